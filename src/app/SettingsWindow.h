#pragma once

#include <QWidget>

namespace kelvo {

class AppState;
class AtmosphereBackground;

// The Settings window: the Settings screen on the weather backdrop, at least 520 by 420.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kIdentifier = "kelvo-settings";

    explicit SettingsWindow(AppState &state);

    QWidget *screen() const { return m_screen; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void applyScene();

    AppState &m_state;
    AtmosphereBackground *m_backdrop;
    QWidget *m_screen;
};

} // namespace kelvo
