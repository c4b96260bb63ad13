/*
 * Runs the application from the claim on a single instance to the end of the event loop. exec
 * claims the instance, then launch sets the style, appearance and update prompt before the
 * delegate starts and the main window opens. That order matters because showing the window can
 * begin a release check. Windows are held in QPointers, built when first needed and rebuilt if
 * they have been destroyed.
 */
#include "app/KelvoApp.h"

#include "app/AppMenu.h"
#include "app/AppearancePalette.h"
#include "app/KelvoWindowFocus.h"
#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "core/services/KelvoReleases.h"
#include "core/services/WhatsNewStore.h"
#include "design/WarningAlert.h"
#include "platform/AppInstance.h"
#include "platform/AppPaths.h"
#include "state/AppState.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleFactory>
#include <QSystemTrayIcon>

#include <cstdio>

namespace kelvo {

KelvoApp::KelvoApp() : m_state(AppState::shared())
{
}

KelvoApp::~KelvoApp()
{
    // Both windows are built without a parent, so they are deleted here while the delegate and
    // other members still exist. A window already destroyed reads as null, and deleting null does
    // nothing.
    delete m_settings;
    delete m_main;
}

void KelvoApp::followAppearance()
{
    // Light or dark standard controls, as the theme in effect prefers.
    const auto apply = [this] {
        QApplication::setPalette(AppearancePalette::forTheme(
            KelvoThemePalette::palette(m_state.resolvedTheme(), m_state.isDaytime())));
    };
    connect(&m_state, &AppState::sceneChanged, this, apply);
    // The signal covers later changes only, so the current theme is applied once by hand.
    apply();
}

void KelvoApp::launch()
{
    if (m_launched) {
        return;
    }
    m_launched = true;

    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // QApplication takes ownership of the style. If Fusion cannot be created, the platform's
        // default stays.
        QApplication::setStyle(fusion);
    }
    followAppearance();
    KelvoWindowFocus::install();

    // With a status item Kelvo lives on after its last window closes; without a tray there
    // would be no way back to it, so closing the last window ends it.
    QApplication::setQuitOnLastWindowClosed(!QSystemTrayIcon::isSystemTrayAvailable());

    // The handler's result tells the release service whether the user chose to download; a plain
    // notice returns false.
    KelvoReleases::shared().setAlert([this](const QString &message, bool offersDownload) {
        QWidget *parent = m_main && m_main->isVisible() ? m_main.data() : nullptr;
        if (!offersDownload) {
            WarningAlert::notice(message, QString(), parent)->exec();
            return false;
        }
        QMessageBox box(QMessageBox::Information, QStringLiteral("Kelvo"), message,
                        QMessageBox::NoButton, parent ? parent : QApplication::activeWindow());
        // Plain text keeps any markup in the message from being rendered.
        box.setTextFormat(Qt::PlainText);
        QPushButton *download =
            box.addButton(QString::fromUtf8(KelvoReleases::kDownloadButton), QMessageBox::AcceptRole);
        QPushButton *later =
            box.addButton(QString::fromUtf8(KelvoReleases::kLaterButton), QMessageBox::RejectRole);
        box.setDefaultButton(download);
        // Escape counts as Later, so dismissing the box returns false.
        box.setEscapeButton(later);
        WarningAlert::polish(box, WarningAlert::Kind::Information);
        box.exec();
        return box.clickedButton() == download;
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { m_delegate.applicationWillTerminate(); });

    m_delegate.applicationDidFinishLaunching();
    openMainWindow();
}

int KelvoApp::exec()
{
    // The claim is a local of exec, so it lasts as long as the event loop run below.
    AppInstance instance;
    if (!instance.claim()) {
        // The running Kelvo was told to come forward; say so, as nothing else shows here.
        std::fprintf(stdout, "%s\n", qUtf8Printable(handOverLine(AppPaths::kelvoFolder())));
        std::fflush(stdout);
        return 0;
    }
    // Connected before launch, so a request during start-up already has a receiver.
    connect(&instance, &AppInstance::reopenRequested, this, &KelvoApp::reopen);
    launch();
    return QApplication::exec();
}

QString KelvoApp::handOverLine(const QString &dataFolder)
{
    return QStringLiteral("Kelvo is already running with the data in %1; it was asked to come "
                          "forward.")
        .arg(QDir::toNativeSeparators(dataFolder));
}

void KelvoApp::reopen()
{
    bool visible = false;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && KelvoWindowFocus::canBecomeMain(window)) {
            visible = true;
        }
    }
    // The usual handling that follows: a main window when none is left to bring forward.
    if (m_delegate.applicationShouldHandleReopen(visible) && !visible && !m_main) {
        openMainWindow();
    }
}

void KelvoApp::openMainWindow()
{
    if (!m_main) {
        auto *menuBar = new QMenuBar;
        AppMenu::build(m_state, KelvoReleases::shared(),
                       {[this] { openSettings(); }, [] { QCoreApplication::quit(); }}, menuBar);
        ContentView::Services services = ContentView::sharedServices();
        // ContentView::appear passes this on to the release service, which can then bring the
        // window back after it has been closed.
        services.openWindow = [this] { openMainWindow(); };
        m_main = new MainWindow(services, menuBar);
    }
    // These run for new and existing windows alike: show reveals a hidden one, raise lifts it
    // above the others and activateWindow asks for the focus.
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

void KelvoApp::openSettings()
{
    // An existing Settings window is reused, so asking twice does not open a second one.
    if (!m_settings) {
        m_settings = new SettingsWindow(m_state);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

} // namespace kelvo
