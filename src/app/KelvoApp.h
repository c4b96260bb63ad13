#pragma once

#include "app/KelvoAppDelegate.h"
#include "app/MainWindow.h"
#include "app/SettingsWindow.h"

#include <QObject>
#include <QPointer>

namespace kelvo {

class AppState;

// The application: its delegate, the shared state, the main window "kelvo-main", the
// Settings window and the application menu. Build it once the QApplication exists.
class KelvoApp : public QObject
{
    Q_OBJECT
public:
    KelvoApp();
    ~KelvoApp() override;

    // Starts Kelvo and runs it until it quits.
    int exec();
    // Launch without the event loop: the delegate's start-up, then the main window.
    void launch();

    // Kelvo opened again while it runs (a second start).
    void reopen();
    // The one line a start prints when it hands over to the Kelvo already running.
    static QString handOverLine(const QString &dataFolder);

    // Shows the main window, building a new one when there is none.
    void openMainWindow();
    void openSettings();

    MainWindow *mainWindow() const { return m_main; }
    SettingsWindow *settingsWindow() const { return m_settings; }
    KelvoAppDelegate &delegate() { return m_delegate; }

private:
    void followAppearance();

    KelvoAppDelegate m_delegate;
    AppState &m_state;
    QPointer<MainWindow> m_main;
    QPointer<SettingsWindow> m_settings;
    bool m_launched = false;
};

} // namespace kelvo
