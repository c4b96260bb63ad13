#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace kelvo {

class BorderedButton;
class KelvoGlassCard;
class KelvoReleases;
class LinearProgressBar;
class SymbolLabel;

// The update strip under the main window's header, drawn from the release checker alone: the
// offer of a newer Kelvo, the self-update's progress, or why it failed. Hidden (taking no
// space) unless a release is available and not postponed for its build.
class KelvoReleaseBanner : public QWidget
{
    Q_OBJECT
public:
    enum class Face { Hidden, Offer, Progress, Failure };

    static constexpr int kInnerPadding = 10;
    static constexpr int kOuterPadding = 24;
    static constexpr const char *kUpdateSymbol = "arrow.down.circle.fill";

    explicit KelvoReleaseBanner(KelvoReleases &releases, QWidget *parent = nullptr);

    Face face() const { return m_face; }
    bool hasContent() const { return m_face != Face::Hidden; }
    // The percentage as shown in the user's locale (42 %, …), or nothing.
    static QString percentText(double fraction);

private:
    void refresh();

    KelvoReleases &m_releases;
    Face m_face = Face::Hidden;
    KelvoGlassCard *m_card;
    SymbolLabel *m_title;
    QLabel *m_failure;
    BorderedButton *m_appManagement;
    LinearProgressBar *m_bar;
    QWidget *m_percent;
    QWidget *m_spacer;
    BorderedButton *m_download;
    BorderedButton *m_later;
};

} // namespace kelvo
