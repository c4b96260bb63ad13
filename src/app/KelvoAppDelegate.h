#pragma once

#include "app/menubar/FloatingPanel.h"

#include <QDateTime>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>

namespace kelvo {

class AppState;
class KelvoReleases;
class KelvoRenderGate;

// Start-up, activation, reopening and termination of the app, and its presence in the
// desktop's tray: the status item with the weather scene's symbol, the floating panel its
// left click toggles and the menu of its right click.
class KelvoAppDelegate : public QObject
{
    Q_OBJECT
public:
    // What the delegate works on and the steps it takes; the defaults are the app's own, tests
    // hand in fakes.
    struct Services
    {
        AppState *state = nullptr;
        KelvoReleases *releases = nullptr;
        KelvoRenderGate *gate = nullptr;
        std::function<void()> setRegularPolicy;
        std::function<void()> removeLegacyCredentials; // logs its own failure
        std::function<void()> startReleases;
        std::function<void()> bootstrap;
        std::function<void()> weatherReturnCheck;
        std::function<void()> stopQuickTools;
        std::function<void()> showMainWindow;
        std::function<bool()> trayAvailable;
        std::function<QDateTime()> clock;
    };
    static Services sharedServices();

    explicit KelvoAppDelegate(Services services = sharedServices(), QObject *parent = nullptr);
    ~KelvoAppDelegate() override;

    void applicationDidFinishLaunching();
    // Kelvo opened again while it runs. Answers true: the usual reopen handling follows.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillTerminate();

    void setupStatusItem();
    void togglePanel();
    void openPanel();
    void closePanel();

    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    FloatingPanel *panel() const { return m_panel; }
    QMenu *statusItemMenu() const { return m_statusMenu; }

    // The status item's look for the state as it is now: the scene's symbol (the mountains
    // where the symbol table has none), and "Kelvo · " with the theme's name.
    static QString statusSymbol(const AppState &state);
    static QString statusToolTip(const AppState &state);
    static QIcon statusIcon(const QString &symbol);

private:
    void didBecomeActive();
    void didResignActive();
    void updateStatusItem();
    QDateTime now() const;

    Services m_services;
    QMetaObject::Connection m_themeObserver;
    QPointer<QSystemTrayIcon> m_statusItem;
    QPointer<QMenu> m_statusMenu;
    QPointer<FloatingPanel> m_panel;
    bool m_observing = false;
};

} // namespace kelvo
