/*
 * Runs a KelvoApp with its real windows and menu, and follows the ways a window comes up: the
 * stored open-window action, opening Kelvo again, the release reveal and the menu items. AppState
 * and KelvoReleases are shared by the whole process, so what a test leaves in them can reach the
 * next one; the fixture removes its alert hook, and tests wait for running checks. Menu items are
 * looked up in the main window, so openMainWindow() has to come first.
 */
#include "app/KelvoApp.h"

#include "app/KelvoWindowFocus.h"
#include "core/services/KelvoReleases.h"
#include "state/AppState.h"

#include "ShellFixtures.h"
#include "support/AsyncWait.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The app's windows and menu, without the start-up that would reach for the engine and the
// weather.
struct App : ::testing::Test
{
    KelvoApp app;
    // Messages the release checker would have shown to the user, in order.
    QStringList alerts;

    App()
    {
        // The hook captures this fixture, but the shared checker outlives it.
        KelvoReleases::shared().setAlert([this](const QString &m, bool) {
            alerts << m;
            return false;
        });
    }
    ~App() override
    {
        // Without this, a later check would call a lambda whose fixture no longer exists.
        KelvoReleases::shared().setAlert({});
        test::drainProbes();
    }

    // Looks the action up by object name. An unknown name gives null, which the callers do not
    // test for.
    QAction *menuItem(const char *name)
    {
        return app.mainWindow()->findChild<QAction *>(QString::fromLatin1(name));
    }
};

TEST_F(App, TheMainWindowIsKelvoMainAt1180By760AndNoSmallerThan960By640)
{
    app.openMainWindow();
    MainWindow *window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("kelvo-main"));
    EXPECT_EQ(window->size(), QSize(1180, 760));
    // The larger of hint and minimum is cut down to 960 by 640, so the result equals that size
    // only if the real minimum is at least as large. A minimum width of 900 would come out as 900
    // and fail.
    EXPECT_EQ(
        window->minimumSizeHint().expandedTo(window->minimumSize()).boundedTo(QSize(960, 640)),
        QSize(960, 640));
    // A request below the minimum has to be raised to it.
    window->resize(400, 300);
    EXPECT_GE(window->width(), 960);
    EXPECT_GE(window->height(), 640);
}

TEST_F(App, TheStoredOpenWindowActionBringsAClosedMainWindowBack)
{
    app.openMainWindow();
    ASSERT_TRUE(test::waitUntil([&] { return app.mainWindow()->isVisible(); }));
    ASSERT_TRUE(KelvoReleases::shared().openWindow);

    test::drainProbes();
    // Deleting the window, unlike hiding it, leaves nothing to show again; the app's own pointer
    // to it must become null by itself.
    delete app.mainWindow(); // the user closed it for good
    ASSERT_EQ(app.mainWindow(), nullptr);
    // The action is kept by the release checker, so it still works when the window that was there
    // before is gone.
    KelvoReleases::shared().openWindow();
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
}

TEST_F(App, TheAppMenuHasAboutCheckForUpdatesSettingsAndQuit)
{
    app.openMainWindow();
    auto *menu = app.mainWindow()->findChild<QMenu *>(QStringLiteral("app-menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Kelvo"));
    QStringList texts;
    for (QAction *action : menu->actions()) {
        // A separator has no text of its own; the dash makes its place in the order visible.
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    EXPECT_EQ(texts, QStringList({"About Kelvo", "Check for Updates…", "—", "Settings…", "—",
                                  "Quit Kelvo"}));
}

TEST_F(App, AboutOnlyRaisesTheFlag)
{
    app.openMainWindow();
    // A hidden window does not open the About sheet, so the flag alone can be observed.
    app.mainWindow()->hide();
    const int windows = int(QApplication::topLevelWidgets().size());
    menuItem("app-about")->trigger();
    EXPECT_TRUE(AppState::shared().showAbout());
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows); // nothing opened
    // The state is shared: a flag left raised would open the sheet in the next test that shows a
    // window.
    AppState::shared().setShowAbout(false);
}

TEST_F(App, CheckForUpdatesAnswersTheUser)
{
    app.openMainWindow();
    // Opening the window starts a check of its own; it has to be over, so that the answer below
    // belongs to the menu item.
    ASSERT_TRUE(test::waitUntil([] { return !KelvoReleases::shared().isChecking(); }));
    menuItem("app-check-updates")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !alerts.isEmpty(); }));
    // Exactly one message: a check the user asked for reports its failure, and reports it once.
    EXPECT_EQ(alerts,
              QStringList{QStringLiteral("Couldn’t check for Kelvo updates. Try again later.")});
}

TEST_F(App, OpeningKelvoAgainBringsTheHiddenMainWindowBack)
{
    app.openMainWindow();
    app.mainWindow()->hide();
    // Set so that the test can see the reopening clear it.
    KelvoReleases::shared().setDismissed(4);
    app.reopen();
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_FALSE(KelvoReleases::shared().dismissed().has_value());
}

TEST_F(App, SettingsOpensTheSettingsWindow)
{
    app.openMainWindow();
    menuItem("app-settings")->trigger();
    SettingsWindow *settings = app.settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), QStringLiteral("kelvo-settings"));
    EXPECT_EQ(settings->minimumSize(), QSize(520, 420));
    EXPECT_TRUE(settings->isVisible());
    // The window has to hold the settings screen, not just carry the right name.
    EXPECT_EQ(settings->screen()->objectName(), QStringLiteral("screen-settings"));
}

// The release notice's reveal: the main window comes forward, restored when minimised, or a
// new one opens when there is none.
TEST_F(App, RevealBringsTheMainWindowForwardOrOpensOne)
{
    KelvoWindowFocus::install();
    app.openMainWindow();
    MainWindow *window = app.mainWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvo"));
    KelvoReleases &releases = KelvoReleases::shared();
    // The check made on opening must not overlap the one that reveal() starts.
    ASSERT_TRUE(test::waitUntil([&] { return !releases.isChecking(); }));

    // Shown: it stays the one window.
    const int windows = int(QApplication::topLevelWidgets().size());
    releases.setDismissed(7);
    releases.reveal();
    EXPECT_EQ(app.mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(releases.dismissed().has_value());
    // An equal count rules out a second window opened behind the first.
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    ASSERT_TRUE(test::waitUntil([&] { return !releases.isChecking(); }));

    // Minimised: restored.
    window->showMinimized();
    // Makes sure there is something to restore, or the check after reveal() would prove nothing.
    ASSERT_TRUE(window->isMinimized());
    releases.reveal();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !releases.isChecking(); }));

    // Closed for good: the stored action opens a new one.
    test::drainProbes();
    // The local pointer dangles from here on; the test goes through app.mainWindow() instead.
    delete window;
    ASSERT_EQ(app.mainWindow(), nullptr);
    releases.reveal();
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !releases.isChecking(); }));
    // None of the three reveals may have produced a message, unlike a check started from the menu.
    EXPECT_TRUE(alerts.isEmpty()); // its check is a silent one
}

} // namespace
} // namespace kelvo
