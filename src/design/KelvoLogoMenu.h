#pragma once

#include "core/services/ScreenKeepAlive.h"

#include <QAbstractButton>

class QAction;
class QMenu;

namespace kelvo {

class AppState;
class KelvoReleases;
class WhatsNewStore;
class WiFiLowLatencyController;

// The brand menu at the head of the pill bar: a chevron whose whole 26-point square opens the
// app-wide commands and quick tools (settings, keep the screen on, screen cleaning, Wi-Fi low
// latency, AI clean-up, Doctor, update check, what's new, about).
class KelvoLogoMenu : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSide = 26;

    // What the items act on; the defaults are the shared instances.
    struct Services
    {
        AppState *state = nullptr;
        WiFiLowLatencyController *wifi = nullptr;
        ScreenKeepAlive::Observer *awake = nullptr;
        KelvoReleases *releases = nullptr;
        WhatsNewStore *whatsNew = nullptr;
        // Brings the main window forward (regular policy, activation, first main window).
        std::function<void()> showMainWindow;
        std::function<void(bool)> setKeepScreenOn;
        std::function<void()> showCleanScreen;
        // Tells the user why a quick tool could not act (a small alert by default).
        std::function<void(const QString &title, const QString &message)> notice;
    };

    static constexpr const char *kKeepScreenOnRefusedTitle = "Keep Screen On isn’t available here.";
    static constexpr const char *kKeepScreenOnRefusedMessage =
        "Keeping the screen on needs the desktop’s screen-saver service "
        "(org.freedesktop.ScreenSaver on the session bus), and none answered.";

    KelvoLogoMenu(WiFiLowLatencyController &wifi, ScreenKeepAlive::Observer &awake,
                  QWidget *parent = nullptr);
    explicit KelvoLogoMenu(Services services, QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    // The item with this title, for tests and the shell.
    QAction *item(const QString &title) const;

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void build();
    void syncChecks();
    void openMenu();

    Services m_services;
    QMenu *m_menu;
    QAction *m_keepScreenOn = nullptr;
    QAction *m_wifi = nullptr;
};

} // namespace kelvo
