#pragma once

#include <QWidget>

#include <functional>

namespace kelvo {

class AppState;
class BorderedButton;
class KelvoGlassCard;
class PlainTextButton;
class PrimaryKelvoButton;
class ThemedLabel;
class Workspace;

// The card an engine screen shows while the engine is missing: what is needed, the Homebrew
// command to copy (never shown as text), a re-check, the engine's installation page, and after
// a failed re-check the note that the engine is still missing. At most 560 wide, centred in the
// space the screen gives it.
class EmptyEngineCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kCommand = "brew install mole";
    static constexpr const char *kInstallPage = "https://github.com/tw93/Mole#installation";
    static constexpr int kMaxWidth = 560;

    // Puts text on the clipboard; true when it was accepted.
    using Pasteboard = std::function<bool(const QString &)>;

    explicit EmptyEngineCard(const QString &message, QWidget *parent = nullptr);
    EmptyEngineCard(const QString &message, AppState &state, Workspace &workspace,
                    QWidget *parent = nullptr);

    void setPasteboard(Pasteboard pasteboard) { m_pasteboard = std::move(pasteboard); }

    bool copied() const { return m_copied; }
    bool checked() const { return m_checked; }

    KelvoGlassCard *card() const { return m_card; }
    BorderedButton *copyButton() const { return m_copy; }
    PrimaryKelvoButton *checkButton() const { return m_check; }
    PlainTextButton *installLink() const { return m_link; }
    ThemedLabel *failureLabel() const { return m_failure; }
    // Says so when the installation page would not open.
    ThemedLabel *openFailureLabel() const { return m_openFailure; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void copy();
    void openInstallPage();
    void checkInstallation();
    void refresh();
    void placeCard();

    AppState &m_state;
    Workspace &m_workspace;
    Pasteboard m_pasteboard;
    bool m_copied = false;
    bool m_checked = false;
    bool m_checking = false; // the re-check's lookup is still running

    KelvoGlassCard *m_card;
    BorderedButton *m_copy;
    PrimaryKelvoButton *m_check;
    PlainTextButton *m_link;
    ThemedLabel *m_failure;
    ThemedLabel *m_openFailure;
};

} // namespace kelvo
