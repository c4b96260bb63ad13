/*
 * Drives a ContentView through the app state and reads back what it puts on screen: the selected
 * tab's screen with its padding, the two notices, the sheets, the backdrop and the release check
 * made on appearing. The fixture owns the state, a release checker on a settable clock and a
 * what's-new store, and hands the view pointers to them through Services. A factory can put labels
 * in place of the real screens, so a test can tell by model and serial which build of a screen it
 * is looking at. make() has to run before show(), which uses the view it created.
 */
#include "app/ContentView.h"
#include "app/AppMenu.h"
#include "app/MainWindow.h"

#include "app/TabPillBar.h"
#include "app/ThemeMenuChip.h"
#include "core/services/KelvoReleases.h"
#include "core/services/WhatsNewStore.h"
#include "design/AtmosphereBackground.h"
#include "design/BorderedButton.h"
#include "design/DiskPermissionAction.h"

#include "ShellFixtures.h"
#include "design/Grab.h"
#include "support/AsyncWait.h"
#include "support/QtPrinters.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QVBoxLayout>

#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

using Tab = AppState::Tab;

// A view model of a screen: empty when new, filled once the user has worked with it.
struct FakeModel
{
    // Build order counted from 1, so a rebuilt model is told apart from an earlier one without
    // comparing addresses.
    int serial = 0;
    bool hasResults = false;
};

// A screen around its own model, built by the injected factory.
class FakeScreen : public QLabel
{
public:
    // The factory's own pointer ends with the factory call, which leaves the screen as the model's
    // only owner.
    FakeScreen(Tab tab, std::shared_ptr<FakeModel> model, QWidget *parent)
        : QLabel(AppState::rawValue(tab), parent), tab(tab), model(std::move(model))
    {
        // The shared name lets a test count how many screens are still children of the view.
        setObjectName(QStringLiteral("fake-screen"));
    }
    Tab tab;
    // A weak_ptr to this model expires once the screen is destroyed, which is how a test proves
    // that an old screen is gone.
    std::shared_ptr<FakeModel> model;
};

// The view is declared last and so destroyed first, while the state, releases and store it points
// to still exist.
struct Content : ::testing::Test
{
    test::ShellState shell;
    // Bound to the shell's state, so the shell has to be declared above it.
    AppState &state = *shell.state;
    // The release checker and the view both read this value on each call; a test moves time for
    // both by assigning to it.
    QDateTime now = QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    KelvoReleases releases{[this] { return now; }};
    WhatsNewStore whatsNew;
    int serials = 0;
    int windowOpens = 0;
    std::unique_ptr<ContentView> view;

    // The body runs before the members are destroyed, so the drain happens while the state is
    // still alive.
    ~Content() override { test::drainProbes(); }

    // The result holds raw pointers to fixture members and lambdas that capture the fixture, so
    // nothing built from it may outlive the test. With fakeScreens false, buildScreen stays unset
    // and the factory is not replaced.
    ContentView::Services services(bool fakeScreens = true)
    {
        ContentView::Services s;
        s.state = &state;
        s.releases = &releases;
        s.whatsNew = &whatsNew;
        if (fakeScreens) {
            s.buildScreen = [this](Tab tab, AppState &, QWidget *parent) -> QWidget * {
                auto model = std::make_shared<FakeModel>();
                // Incremented before use: the first screen built gets 1, the next 2.
                model->serial = ++serials;
                return new FakeScreen(tab, model, parent);
            };
        }
        s.openWindow = [this] { ++windowOpens; };
        s.clock = [this] { return now; };
        return s;
    }

    // Replaces an earlier view, if there is one, and leaves the new one hidden, so a test can
    // change the state before the first appearance.
    ContentView &make(bool fakeScreens = true)
    {
        view = std::make_unique<ContentView>(services(fakeScreens));
        view->resize(1180, 760);
        return *view;
    }
    // A failed assertion here returns from this helper only; the calling test goes on.
    void show()
    {
        view->show();
        ASSERT_TRUE(test::waitUntil([&] { return view->isVisible(); }));
    }
    // The cast is unchecked: use it only on a view made with the fake screens.
    FakeScreen *screen() const { return static_cast<FakeScreen *>(view->tabBody()); }
    static void settle()
    {
        // The condition never holds, so the wait lasts its full time limit and its result is of no
        // interest.
        test::waitUntil([] { return false; }, 30);
    }
};

TEST_F(Content, TheSelectedTabsScreenIsPaddedPerTab)
{
    make();
    show();
    struct Case
    {
        Tab tab;
        int sides;
        int bottom;
    };
    // Doctor reaches the side and bottom edges, Disk has a narrow margin, and the other tabs share
    // 36 and 20.
    const Case cases[] = {{Tab::Doctor, 0, 0},     {Tab::Disk, 13, 10},    {Tab::Sweep, 36, 20},
                          {Tab::Optimize, 36, 20}, {Tab::Apps, 36, 20},    {Tab::Tune, 36, 20},
                          {Tab::Pulse, 36, 20},    {Tab::Settings, 36, 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(AppState::rawValue(c.tab).toStdString());
        state.setSelectedTab(c.tab);
        // A tab change only marks the layout as due; activating it places the new screen now,
        // before its geometry is read.
        view->screenArea()->layout()->activate();
        const QRect area = view->screenArea()->rect();
        const QRect body = view->tabBody()->geometry();
        EXPECT_EQ(body.left(), c.sides);
        // QRect::right() is left + width - 1 for both rectangles, so the missing pixel cancels
        // out: an area 1180 wide ends at 1179, a body with 36 at each side at 1143, and the
        // difference is 36.
        EXPECT_EQ(area.right() - body.right(), c.sides);
        EXPECT_EQ(area.bottom() - body.bottom(), c.bottom);
        EXPECT_EQ(body.top(), 12);
    }
}

TEST_F(Content, TheFullDiskAccessNoticeShowsOnDiskSweepAndTuneOnly)
{
    make();
    show();
    for (const Tab tab : AppState::allTabs) {
        state.setSelectedTab(tab);
        const bool expected = tab == Tab::Disk || tab == Tab::Sweep || tab == Tab::Tune;
        // isVisibleTo() asks whether the notice itself is hidden within the view, whatever the
        // state of the window around it. The static rule below is held to the same expectation, so
        // the rule and the widget cannot drift apart.
        EXPECT_EQ(view->diskNotice()->isVisibleTo(view.get()), expected)
            << AppState::rawValue(tab).toStdString();
        EXPECT_EQ(ContentView::showsDiskNotice(tab), expected);
    }
}

TEST_F(Content, TheLocationBannerNeedsAutoThemeNoDismissalAndAnUnaskedPermission)
{
    struct Case
    {
        bool manual;
        bool dismissed;
        LocationAuthorization authorization;
        bool shows;
    };
    using A = LocationAuthorization;
    // The first row meets all three conditions. The next five each break just one of them, and the
    // last breaks all three at once.
    const Case cases[] = {
        {false, false, A::NotDetermined, true}, {true, false, A::NotDetermined, false},
        {false, true, A::NotDetermined, false}, {false, false, A::Denied, false},
        {false, false, A::Authorized, false},   {false, false, A::Restricted, false},
        {true, true, A::Authorized, false},
    };
    for (const Case &c : cases) {
        // A new state for each row, so a dismissal or a fixed theme set on one row's state object
        // is not carried to the next.
        test::ShellState local;
        AppState &s = *local.state;
        local.location->status = c.authorization;
        local.weather->checkOnReturn(); // takes the status over
        s.setLocationBannerDismissed(c.dismissed);
        if (c.manual) {
            s.setManualTheme(WeatherTheme::Rain);
        }
        ContentView::Services sv = services();
        // Only the state is swapped; the release checker and the store stay those of the fixture.
        // The view is declared after the local state and so goes before it.
        sv.state = &s;
        ContentView content(sv);
        content.show();
        EXPECT_EQ(content.shouldShowLocationBanner(), c.shows);
        EXPECT_EQ(content.locationBanner()->isVisibleTo(&content), c.shows);
        // Still inside the loop body, while this row's view and state exist.
        test::drainProbes();
    }
}

TEST_F(Content, TheLocationBannerGoesWhenTheUserAnswersDismissesOrPicksATheme)
{
    make();
    show();
    ASSERT_TRUE(view->locationBanner()->isVisibleTo(view.get()));

    shell.location->answer(LocationAuthorization::Denied);
    // The answer reaches the banner later, hence the wait. The state changes further down act at
    // once and are checked directly.
    EXPECT_TRUE(test::waitUntil([&] { return !view->locationBanner()->isVisibleTo(view.get()); }));

    // Back to unasked, since the remaining steps need a banner that is showing.
    shell.location->answer(LocationAuthorization::NotDetermined);
    ASSERT_TRUE(test::waitUntil([&] { return view->locationBanner()->isVisibleTo(view.get()); }));
    state.setManualTheme(WeatherTheme::Winter);
    EXPECT_FALSE(view->locationBanner()->isVisibleTo(view.get()));
    // A fixed theme hides the banner without dismissing it, so going back to automatic brings it
    // up again.
    state.setAutoTheme();
    EXPECT_TRUE(view->locationBanner()->isVisibleTo(view.get()));
    state.setLocationBannerDismissed(true);
    EXPECT_FALSE(view->locationBanner()->isVisibleTo(view.get()));
}

TEST_F(Content, ALocationRequestWithNoLocationServiceKeepsTheBannerToSaySo)
{
    make();
    show();
    // The request has to come from the banner's own button: the plain Restricted status, without a
    // request, shows no banner.
    view->locationBanner()->enableButton()->click();
    shell.location->answer(LocationAuthorization::Restricted);
    ASSERT_TRUE(test::waitUntil([&] { return view->locationBanner()->showsUnavailable(); }, 15000));
    // The general rule already says no, yet the banner stays up to carry its message. Its
    // visibility therefore cannot be derived from shouldShowLocationBanner() alone.
    EXPECT_FALSE(view->shouldShowLocationBanner());
    EXPECT_TRUE(view->locationBanner()->isVisibleTo(view.get()));
    settle();
    EXPECT_TRUE(test::saveGrab(*view, QStringLiteral("main-window-location-unavailable")));
    view->locationBanner()->dismissButton()->click();
    EXPECT_FALSE(view->locationBanner()->isVisibleTo(view.get()));
}

TEST_F(Content, EveryVisitOfATabGetsAFreshScreenAndViewModel)
{
    state.setSelectedTab(Tab::Sweep);
    make();
    show();
    ASSERT_EQ(screen()->tab, Tab::Sweep);
    // Held weakly, so the test does not itself keep the first model alive.
    std::weak_ptr<FakeModel> first = screen()->model;
    screen()->model->hasResults = true; // a preview was made

    // Redraws while the tab stays keep the screen and its model.
    state.setManualTheme(WeatherTheme::Autumn);
    // Selecting the tab that is already selected must not count as a new visit, or the user would
    // lose the results.
    state.setSelectedTab(Tab::Sweep);
    EXPECT_EQ(screen()->model.get(), first.lock().get());

    state.setSelectedTab(Tab::Pulse);
    EXPECT_EQ(screen()->tab, Tab::Pulse);
    state.setSelectedTab(Tab::Sweep);
    EXPECT_EQ(screen()->tab, Tab::Sweep);
    EXPECT_FALSE(screen()->model->hasResults); // an empty screen again
    // Sweep was built as 1, Pulse as 2 and the second Sweep as 3, so the first Sweep was not kept
    // and reused.
    EXPECT_EQ(screen()->model->serial, 3);
    // Deferred deletions are otherwise carried out by an event loop, which this test does not
    // return to; they are delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // deleted later
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(view->findChildren<QWidget *>(QStringLiteral("fake-screen")).size(), 1);
}

TEST_F(Content, AppearingHandsOverTheOpenWindowActionAndChecksAtMostEvery30Seconds)
{
    make();
    show(); // first appearance: never checked before
    EXPECT_EQ(releases.checksStarted(), 1);
    ASSERT_TRUE(releases.openWindow);
    // Goes through the checker's stored copy of the action, which must end in the function passed
    // in Services.
    releases.openWindow();
    EXPECT_EQ(windowOpens, 1);
    // The first check has to be over, so that a check still running cannot be the reason why no
    // further one starts.
    ASSERT_TRUE(test::waitUntil([&] { return !releases.isChecking(); }));

    struct Step
    {
        int secondsLater;
        int checks;
    };
    // 10 s later, then exactly 30 s after the check: cleared, not checked; then just over.
    for (const Step step : {Step{10, 1}, Step{20, 1}}) {
        releases.setDismissed(12);
        // Emptied first, so that finding it set below proves this appearance set it.
        releases.openWindow = nullptr;
        now = now.addSecs(step.secondsLater);
        view->hide();
        view->show();
        EXPECT_FALSE(releases.dismissed().has_value());
        EXPECT_TRUE(releases.openWindow); // replaced on every appearance
        EXPECT_EQ(releases.checksStarted(), step.checks);
    }
    // One millisecond past the 30 seconds, the smallest step that allows the second check.
    now = now.addMSecs(1);
    view->hide();
    view->show();
    EXPECT_EQ(releases.checksStarted(), 2);
}

TEST_F(Content, TheAboutAndWhatsNewSheetsFollowTheirFlags)
{
    QWidget window;
    window.resize(1180, 760);
    view = std::make_unique<ContentView>(services());
    // The window becomes the view's Qt parent while the unique_ptr still owns it. The view has to
    // be reset before the window goes, or it would be deleted twice.
    view->setParent(&window);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return view->isVisible(); }));

    state.setShowAbout(true);
    ASSERT_NE(view->aboutSheet(), nullptr);
    EXPECT_TRUE(view->aboutSheet()->isVisible());
    // Closing the sheet must lower the flag too, or raising it later would be no change. The sheet
    // itself disappears a little later, hence the wait.
    view->aboutSheet()->reject();
    EXPECT_FALSE(state.showAbout());
    ASSERT_TRUE(test::waitUntil([&] { return view->aboutSheet() == nullptr; }));

    // Shown again each time it is asked for: the seen mark does not hide it.
    for (int round = 0; round < 2; ++round) {
        whatsNew.setShouldShow(true);
        ASSERT_NE(view->whatsNewSheet(), nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return view->whatsNewSheet()->isVisible(); }));
        auto *proceed =
            view->whatsNewSheet()->findChild<QPushButton *>(QStringLiteral("whats-new-continue"));
        ASSERT_NE(proceed, nullptr);
        proceed->click();
        EXPECT_FALSE(whatsNew.shouldShow());
        // The seen mark is written to the settings, under the store's own key, as soon as the user
        // continues.
        EXPECT_EQ(QSettings().value(whatsNew.key()), QVariant(true));
        ASSERT_TRUE(test::waitUntil([&] { return view->whatsNewSheet() == nullptr; }));
    }
    test::drainProbes();
    view.reset(); // before its window
}

TEST_F(Content, AboutWaitsForTheWindowToBeShown)
{
    make();
    // The flag stays raised while the view is hidden, and the first appearance picks it up.
    state.setShowAbout(true);
    EXPECT_EQ(view->aboutSheet(), nullptr); // nothing on screen yet
    show();
    ASSERT_NE(view->aboutSheet(), nullptr);
    view->aboutSheet()->reject();
    EXPECT_FALSE(state.showAbout());
}

TEST_F(Content, DaylightIsTheLightPalette)
{
    EXPECT_TRUE(ContentView::daylight(WeatherTheme::Clear, true));
    EXPECT_TRUE(ContentView::daylight(WeatherTheme::Autumn, true));
    // A true second argument is not enough: Rain and Storm stay dark with it.
    EXPECT_FALSE(ContentView::daylight(WeatherTheme::Rain, true));
    EXPECT_FALSE(ContentView::daylight(WeatherTheme::Storm, true));
    EXPECT_FALSE(ContentView::daylight(WeatherTheme::Winter, false));
}

TEST_F(Content, AThemeChangeFadesTheBackdropUnlessMotionIsReduced)
{
    make();
    show();
    shell.reduceMotion(false);
    state.setManualTheme(WeatherTheme::Storm);
    EXPECT_TRUE(view->isFadingTheme());
    // The backdrop already reports the new theme while the fade is still running.
    EXPECT_EQ(view->backdrop()->weather(), WeatherTheme::Storm);

    shell.reduceMotion(true);
    // The earlier fade has to finish first, or the check below could see its remains instead of
    // the effect of reduced motion.
    ASSERT_TRUE(test::waitUntil([&] { return !view->isFadingTheme(); }, 3000));
    state.setManualTheme(WeatherTheme::Winter);
    EXPECT_FALSE(view->isFadingTheme());
    EXPECT_EQ(view->backdrop()->weather(), WeatherTheme::Winter);
}

TEST_F(Content, GrabsTheMainWindowInTwoThemes)
{
    // Without motion, a theme change is complete at once and no grab catches it half faded.
    shell.reduceMotion(true);
    state.setSelectedTab(Tab::Sweep);
    auto *menuBar = new QMenuBar;
    AppMenu::build(state, releases, {[] {}, [] {}}, menuBar);
    // With the factory unset, the window builds its real screens for the pictures.
    MainWindow window(services(false), menuBar);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return window.isVisible(); }));
    // The Full Disk Access probe answers off the GUI thread.
    auto *notice = window.findChild<DiskPermissionAction *>();
    ASSERT_TRUE(test::waitUntil([&] { return notice->access().has_value(); }));
    settle();
    EXPECT_TRUE(test::saveGrab(window, QStringLiteral("main-window-clear-day")));

    // The fixed theme decides the scene, while the weather applied below still supplies the night.
    state.setManualTheme(WeatherTheme::Storm);
    state.setSelectedTab(Tab::Pulse);
    state.applyWeather({WeatherTheme::Storm, false, QStringLiteral("Storm"), false, 12.0, 95});
    settle();
    EXPECT_TRUE(test::saveGrab(window, QStringLiteral("main-window-storm-night")));

    // Automatic again, so that the Winter weather applied next also chooses the theme.
    state.setAutoTheme();
    state.applyWeather(
        {WeatherTheme::Winter, true, QStringLiteral("Snow · −3°C"), false, -3.0, 71});
    state.setSelectedTab(Tab::Disk);
    settle();
    EXPECT_TRUE(test::saveGrab(window, QStringLiteral("main-window-winter-disk")));
    test::drainProbes();
}

} // namespace
} // namespace kelvo
