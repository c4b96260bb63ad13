/*
 * Drives the running application through a real system tray and checks its status item from
 * tooltip to menu. Pointer moves and clicks go through the X server with xdotool, and the results
 * are read back from the Qt objects in this process. Since the window system answers later, nearly
 * every step polls with waitUntil before the next one. The steps build on each other: the icon
 * must be embedded before its position is used, and the panel must be closed again before the menu
 * is opened.
 */
#include "app/KelvoApp.h"
#include "app/KelvoAppDelegate.h"
#include "app/menubar/FloatingPanel.h"
#include "core/services/KelvoRenderGate.h"
#include "core/services/WeatherService.h"
#include "state/AppState.h"

#include "design/Grab.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "tray/TrayDisplay.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvo {
namespace {

// Drives the pointer as a user would, through the X server.
bool xdotool(const QStringList &args)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), args);
    // A program that cannot start or runs longer than 10 seconds gives false, just like a non-zero
    // exit code.
    return run.waitForFinished(10000) && run.exitCode() == 0;
}

bool pointAndClick(const QPoint &at, int button)
{
    // Move and click are chained in one call, so the click lands where the pointer was just put. X
    // numbers the left button 1 and the right one 3.
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// Gives the text of the visible tooltip, or an empty string if there is none. Qt shows tooltips in
// a private label class, so the widget is recognised by its class name.
QString shownToolTip()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(w);
        if (label && label->isVisible() && w->inherits("QTipLabel")) {
            return label->text();
        }
    }
    return {};
}

bool grabScreen(const QString &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Window 0 stands for the whole screen, which brings the tray itself into the picture and not
    // just this application's windows.
    return screen && test::saveGrab(screen->grabWindow(0).toImage(), name);
}

TEST(StatusItemInATray, ShowsItsTooltipTogglesThePanelAndItsMenuSelectsSweep)
{
    if (!test::trayDisplay()) {
        GTEST_SKIP() << "Xvfb could not start here";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
        GTEST_SKIP() << "xdotool or trayer is not installed (scripts/install-deps)";
    }
    // The tray program needs time to register with the display. The status item is expected
    // further down on the strength of this check.
    ASSERT_TRUE(test::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
        << "trayer did not take the system tray";

    // The real app: its engine is the stand-in, its web services closed local ports.
    test::MoSim::install();
    // The addresses are stored before KelvoApp is created, so nothing the app does at launch can
    // come ahead of them.
    QSettings settings;
    for (const char *key :
         {WeatherService::kForecastAddressKey, WeatherService::kGeolocationAddressKey}) {
        settings.setValue(QLatin1String(key), QStringLiteral("http://127.0.0.1:9"));
    }
    settings.setValue(QStringLiteral("kelvo.updates.catalogAddress"),
                      QStringLiteral("http://127.0.0.1:9"));
    KelvoApp app;
    app.launch();
    KelvoAppDelegate &delegate = app.delegate();
    QSystemTrayIcon *item = delegate.statusItem();
    ASSERT_NE(item, nullptr) << "a tray is there, so the status item must be";
    // Embedded: the tray has put the icon at its place on the screen.
    ASSERT_TRUE(test::waitUntil(
        [&] { return item->geometry().width() > 0 && item->geometry().topLeft() != QPoint(); },
        15000))
        << "the tray never embedded the icon";
    // A condition that never holds turns waitUntil into a plain pause, here for the tray to
    // settle. Its result is ignored for that reason.
    test::waitUntil([] { return false; }, 800);
    AppState &state = AppState::shared();
    // Starting from Pulse makes the later switch to Sweep a real change and not a state that was
    // there before.
    state.setSelectedTab(AppState::Tab::Pulse);

    // Its tooltip, as the tray shows it when the pointer rests on it.
    EXPECT_EQ(item->toolTip(), KelvoAppDelegate::statusToolTip(state));
    EXPECT_TRUE(item->toolTip().startsWith(QStringLiteral("Kelvo · ")));
    // Taken once and used for the hover and for the clicks on the icon, so the tray must not move
    // the icon in between.
    const QPoint icon = item->geometry().center();
    ASSERT_TRUE(xdotool(
        {QStringLiteral("mousemove"), QString::number(icon.x()), QString::number(icon.y())}));
    // Qt shows a tooltip only after the pointer has rested for a while, hence the polling.
    EXPECT_TRUE(test::waitUntil([&] { return shownToolTip() == item->toolTip(); }, 8000))
        << shownToolTip().toStdString();
    EXPECT_TRUE(grabScreen(QStringLiteral("tray-tooltip")));

    // A left click opens the panel under the item, the next one closes it.
    ASSERT_TRUE(pointAndClick(icon, 1));
    ASSERT_TRUE(
        test::waitUntil([&] { return delegate.panel() && delegate.panel()->isVisible(); }, 8000));
    EXPECT_TRUE(state.renderGate().menuPanelOpen());
    // The distance between the centres may be at most half the panel's width, so the icon lies
    // within its horizontal span. A panel 400 wide centred at 1000 allows an icon from 800 to
    // 1200.
    EXPECT_LE(std::abs(delegate.panel()->geometry().center().x() - icon.x()),
              delegate.panel()->width() / 2)
        << "the panel stands over the item";
    test::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(grabScreen(QStringLiteral("tray-panel-open")));
    ASSERT_TRUE(pointAndClick(icon, 1));
    // Closing may delete the panel or just hide it, and both count. The render gate has to follow,
    // as it did on opening.
    ASSERT_TRUE(
        test::waitUntil([&] { return !delegate.panel() || !delegate.panel()->isVisible(); }, 8000));
    EXPECT_FALSE(state.renderGate().menuPanelOpen());

    // A right click opens the menu; "Sweep" selects that tab.
    ASSERT_TRUE(pointAndClick(icon, 3));
    QMenu *menu = delegate.statusItemMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 8000));
    EXPECT_TRUE(grabScreen(QStringLiteral("tray-menu-open")));
    // The entry is found by its visible text, so renaming or translating it makes the ASSERT below
    // fail.
    QAction *sweep = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Sweep")) {
            sweep = action;
        }
    }
    ASSERT_NE(sweep, nullptr);
    // actionGeometry is relative to the menu, and the X server needs screen coordinates. The menu
    // was waited for above, as its layout and position have to be final by now.
    ASSERT_TRUE(pointAndClick(menu->mapToGlobal(menu->actionGeometry(sweep).center()), 1));
    // The click reaches the application as an event, so the tab change and the closing of the menu
    // are each waited for.
    ASSERT_TRUE(test::waitUntil([&] { return state.selectedTab() == AppState::Tab::Sweep; }, 8000));
    EXPECT_TRUE(test::waitUntil([&] { return !menu->isVisible(); }, 4000));
    test::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(grabScreen(QStringLiteral("tray-sweep-selected")));
}

} // namespace
} // namespace kelvo
