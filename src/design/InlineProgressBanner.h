#pragma once

#include "design/KelvoGlassCard.h"

#include <optional>

namespace kelvo {

class ActivitySpinner;
class LinearProgressBar;
class ThemedLabel;

// A one-line progress card: the title over a determinate bar, or over the small indeterminate
// indicator while no fraction is known.
class InlineProgressBanner : public KelvoGlassCard
{
    Q_OBJECT
public:
    InlineProgressBanner(const QString &title, std::optional<double> progress,
                         QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setProgress(std::optional<double> progress);
    std::optional<double> progress() const { return m_progress; }

    LinearProgressBar *bar() const { return m_bar; }
    ActivitySpinner *spinner() const { return m_spinner; }

private:
    ThemedLabel *m_title;
    LinearProgressBar *m_bar;
    ActivitySpinner *m_spinner;
    std::optional<double> m_progress;
};

} // namespace kelvo
