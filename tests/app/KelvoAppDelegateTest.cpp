/*
 * Calls the app's launch, activation, reopen, termination and panel handlers with services that
 * only note their name, so an order of steps can be compared as a list. The release checker is a
 * real one on a settable clock, and the shell's render gate shows what activation and the panel
 * feed into it. Activation comes in as a signal and is worked off later from the event queue, so a
 * test has to call settle() before it reads the result. Reopening, termination and the panel act
 * within the call.
 */
#include "app/KelvoAppDelegate.h"
#include "app/menubar/MenuBarView.h"

#include "core/services/KelvoReleases.h"
#include "platform/AppActivation.h"

#include "ShellFixtures.h"
#include "support/AsyncWait.h"
#include "support/QtPrinters.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Each delegate is a local of its test and so is destroyed before the fixture members its services
// point to.
struct Delegate : ::testing::Test
{
    test::ShellState shell;
    QDateTime now = QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    KelvoReleases releases{[this] { return now; }};
    QStringList steps;
    int windowsShown = 0;
    // False sends the delegate down the path without a status item.
    bool tray = false;

    KelvoAppDelegate::Services services()
    {
        KelvoAppDelegate::Services s;
        s.state = shell.state.get();
        s.releases = &releases;
        s.gate = &shell.gate;
        s.setRegularPolicy = [this] { steps << "regular policy"; };
        s.removeLegacyCredentials = [this] { steps << "legacy clean-up"; };
        s.startReleases = [this] { steps << "release checks"; };
        s.bootstrap = [this] { steps << "bootstrap"; };
        s.weatherReturnCheck = [this] { steps << "weather return check"; };
        s.stopQuickTools = [this] { steps << "quick tools stopped"; };
        s.showMainWindow = [this] { ++windowsShown; };
        // Asking for the tray is logged as a step, which shows where in the launch the status item
        // has its turn.
        s.trayAvailable = [this] {
            steps << "status item";
            return tray;
        };
        s.clock = [this] { return now; };
        return s;
    }

    void finishChecks()
    {
        ASSERT_TRUE(test::waitUntil([&] { return !releases.isChecking(); }));
    }
    // Lets the queued activation work run.
    static void settle()
    {
        // The condition never holds, so events are given the whole time limit.
        test::waitUntil([] { return false; }, 30);
    }
};

TEST_F(Delegate, LaunchRunsItsStepsInOrder)
{
    KelvoAppDelegate delegate(services());
    delegate.applicationDidFinishLaunching();
    // Comparing the whole list also proves that no step ran twice and that the weather return
    // check is not part of the launch.
    EXPECT_EQ(steps, QStringList({"regular policy", "legacy clean-up", "release checks",
                                  "bootstrap", "status item"}));
    // No tray on this desktop: no status item, and Kelvo goes on without one.
    EXPECT_EQ(delegate.statusItem(), nullptr);
}

TEST_F(Delegate, BecomingActiveClearsThePostponedReleaseAndChecksAtMostEvery30Seconds)
{
    KelvoAppDelegate delegate(services());
    delegate.applicationDidFinishLaunching();
    // The release step of the launch only writes its name here, so the test starts that check
    // itself.
    releases.check(false); // the launch check
    finishChecks();
    const int checks = releases.checksStarted();

    for (const int seconds : {10, 30}) {
        releases.setDismissed(7);
        now = now.addSecs(seconds == 10 ? 10 : 20); // 10, then exactly 30 after the check
        emit AppActivation::shared().activeChanged(true);
        settle();
        // The postponed release is cleared even when it is too early for a new check.
        EXPECT_FALSE(releases.dismissed().has_value());
        EXPECT_EQ(releases.checksStarted(), checks);
    }
    // Now 30.001 seconds after the check, just past the limit.
    now = now.addMSecs(1);
    emit AppActivation::shared().activeChanged(true);
    settle();
    EXPECT_EQ(releases.checksStarted(), checks + 1);
    // One for each of the three activations: the 30-second rule holds back release checks only.
    EXPECT_EQ(steps.count(QStringLiteral("weather return check")), 3);
}

TEST_F(Delegate, ActivationDrivesTheRenderGatesAppInput)
{
    KelvoAppDelegate delegate(services());
    delegate.applicationDidFinishLaunching();
    // The open panel gives the live metrics a second reason to run, which lets the test tell the
    // gate's two outputs apart.
    shell.gate.setMenuPanelOpen(true);
    shell.gate.recompute();

    emit AppActivation::shared().activeChanged(false);
    EXPECT_TRUE(shell.gate.appActive()); // queued: not inside the notification
    settle();
    EXPECT_FALSE(shell.gate.appActive());
    // The atmosphere needs an active app, and an open panel does not make up for it.
    EXPECT_FALSE(shell.gate.atmosphereEnabled());
    EXPECT_TRUE(shell.gate.liveMetricsEnabled()); // an open panel keeps sampling

    emit AppActivation::shared().activeChanged(true);
    settle();
    EXPECT_TRUE(shell.gate.appActive());
    EXPECT_TRUE(shell.gate.atmosphereEnabled());
}

TEST_F(Delegate, ReopeningChecksAtOnceAndShowsTheWindowOnlyWhenNoneIsVisible)
{
    KelvoAppDelegate delegate(services());
    releases.check(false);
    finishChecks();
    const int checks = releases.checksStarted();
    releases.setDismissed(3);

    // The argument says whether a window is visible. The call returns true either way, and only
    // false makes it show the main window.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_EQ(releases.checksStarted(), checks + 1); // no 30-second rule here
    EXPECT_FALSE(releases.dismissed().has_value());
    EXPECT_EQ(windowsShown, 0);
    // The check just started has to end before the next reopening asks for another.
    finishChecks();

    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_EQ(windowsShown, 1);
}

TEST_F(Delegate, TerminationStopsTheQuickTools)
{
    KelvoAppDelegate delegate(services());
    delegate.applicationWillTerminate();
    // This delegate was never launched, so the list holds what termination did and nothing else.
    EXPECT_EQ(steps, QStringList({"quick tools stopped"}));
}

TEST_F(Delegate, ThePanelOpensAtTheTopRightAndTogglesTheLiveInput)
{
    KelvoAppDelegate delegate(services());
    delegate.togglePanel();
    ASSERT_NE(delegate.panel(), nullptr);
    EXPECT_TRUE(delegate.panel()->isVisible());
    EXPECT_TRUE(shell.gate.menuPanelOpen());
    EXPECT_TRUE(shell.gate.liveMetricsEnabled());

    // No status item to stand under: the top right of the screen, 360 wide.
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    // At most 856 high, less 12: a screen with 1080 free gives 844, one with 800 gives 788.
    const int height = std::min(visible.height(), 856) - 12;
    // right() + 1 is the true outer edge, as QRect::right() falls one short. On an area 1920 wide
    // starting at 0, x is 1920 - 360 - 8 = 1552, and the top is 6 below the area's own.
    EXPECT_EQ(delegate.panel()->geometry(),
              QRect(visible.right() + 1 - 360 - 8, visible.top() + 6, 360, height));
    EXPECT_EQ(delegate.panel()->content()->size(), QSize(360, height));

    delegate.togglePanel();
    // The pointer is empty as soon as the panel is closed, so panel() also tells whether one is
    // open.
    EXPECT_EQ(delegate.panel(), nullptr);
    EXPECT_FALSE(shell.gate.menuPanelOpen());
    EXPECT_FALSE(shell.gate.liveMetricsEnabled());
}

TEST_F(Delegate, AHiddenPanelCountsAsClosed)
{
    KelvoAppDelegate delegate(services());
    delegate.openPanel();
    // A QPointer turns null when its object is deleted, so the old panel can be examined after the
    // toggle.
    QPointer<FloatingPanel> first = delegate.panel();
    first->hide();
    // Were the hidden panel taken for an open one, this toggle would close it and leave none.
    delegate.togglePanel();
    ASSERT_NE(delegate.panel(), nullptr);
    EXPECT_NE(delegate.panel(), first.data());
    EXPECT_TRUE(delegate.panel()->isVisible());
    EXPECT_TRUE(first.isNull());
}

TEST_F(Delegate, ThePanelsDismissActionClosesIt)
{
    KelvoAppDelegate delegate(services());
    delegate.openPanel();
    auto *content = qobject_cast<MenuBarView *>(delegate.panel()->content());
    // The cast gives null if the panel holds another kind of widget.
    ASSERT_NE(content, nullptr);
    content->dismiss();
    EXPECT_EQ(delegate.panel(), nullptr);
    EXPECT_FALSE(shell.gate.menuPanelOpen());
}

TEST_F(Delegate, TheStatusItemShowsTheScenesSymbolAndTheThemeName)
{
    AppState &state = *shell.state;
    EXPECT_EQ(KelvoAppDelegate::statusSymbol(state), QStringLiteral("sun.max.fill"));
    EXPECT_EQ(KelvoAppDelegate::statusToolTip(state), QStringLiteral("Kelvo · Clear"));

    state.setManualTheme(WeatherTheme::Cloudy);
    // Theme and weather differ on purpose: the cloud in the symbol and the name in the tool tip
    // come from the fixed theme, the moon from the weather.
    state.applyWeather({WeatherTheme::Rain, false, QStringLiteral("Rain"), false, 8.0, 61});
    EXPECT_EQ(KelvoAppDelegate::statusSymbol(state), QStringLiteral("cloud.moon.fill"));
    EXPECT_EQ(KelvoAppDelegate::statusToolTip(state), QStringLiteral("Kelvo · Cloudy"));
    EXPECT_FALSE(KelvoAppDelegate::statusIcon(KelvoAppDelegate::statusSymbol(state)).isNull());
}

} // namespace
} // namespace kelvo
