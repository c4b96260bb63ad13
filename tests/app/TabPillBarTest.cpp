/*
 * Drives a pill bar in a shown window with mouse clicks, focus changes and direct changes of the
 * state, then reads back the selected tab, the pills' fonts and colours and the highlight's
 * rectangle. Control is tested both ways: a click on a pill must reach AppState, and a tab or
 * theme set on AppState must reach the bar. The test that compares the highlight's final place
 * straight after a click turns Reduce Motion on first, because otherwise the highlight would still
 * be sliding.
 */
#include "app/TabPillBar.h"

#include "platform/AppActivation.h"

#include "ShellFixtures.h"
#include "design/Grab.h"
#include "support/AsyncWait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Tab = AppState::Tab;

struct PillBar : ::testing::Test
{
    // The order of the members carries their lifetimes: state refers into shell, and host deletes
    // its child bar while the AppState the bar was built on still exists.
    test::ShellState shell;
    AppState &state = *shell.state;
    QWidget host;
    TabPillBar *bar = new TabPillBar(state, nullptr, &host);

    PillBar()
    {
        host.resize(620, 90);
        bar->move(10, 10);
        bar->adjustSize();
        host.show();
        test::waitUntil([&] { return bar->isVisible(); });
    }
};

TEST_F(PillBar, ListsTheSixTabsWithAPillInOrder)
{
    QStringList titles;
    for (TabPill *pill : bar->allPills()) {
        titles << pill->text();
    }
    EXPECT_EQ(titles, QStringList({"Sweep", "Optimize", "Apps", "Tune", "Disk", "Pulse"}));
    EXPECT_EQ(bar->selectedPill(), bar->pill(Tab::Pulse)); // the default tab
}

TEST_F(PillBar, APillSelectsItsTabHighlightsItAndBringsTheWindowForward)
{
    shell.reduceMotion(true);
    auto &activation = AppActivation::shared();
    // Starting as an accessory makes the later check for Regular show that the click changed the
    // policy.
    activation.setPolicy(ActivationPolicy::Accessory);
    // The activation object is shared by the whole process, so its counter is compared with its
    // value here, not with a fixed number.
    const int requests = activation.activationRequests();

    QTest::mouseClick(bar->pill(Tab::Disk), Qt::LeftButton);

    EXPECT_EQ(state.selectedTab(), Tab::Disk);
    EXPECT_EQ(activation.policy(), ActivationPolicy::Regular);
    EXPECT_EQ(activation.activationRequests(), requests + 1);
    for (TabPill *pill : bar->allPills()) {
        EXPECT_EQ(pill->isSelected(), pill->tab() == Tab::Disk) << pill->text().toStdString();
        EXPECT_EQ(pill->labelFont().weight(),
                  pill->tab() == Tab::Disk ? QFont::DemiBold : QFont::Medium);
    }
    // Reduce Motion: the highlight is there at once, without a slide.
    EXPECT_FALSE(bar->isSliding());
    EXPECT_EQ(bar->highlightRect(), QRectF(bar->pill(Tab::Disk)->geometry()));
}

TEST_F(PillBar, TheFocusRingFollowsKeyboardFocusOnly)
{
    shell.reduceMotion(true);
    // A widget has focus only while its window is active, so the hasFocus() check further down
    // depends on this.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    TabPill *apps = bar->pill(Tab::Apps);
    // The mouse gives no ring.
    QTest::mouseClick(apps, Qt::LeftButton);
    EXPECT_FALSE(apps->showsFocusRing());
    // The keyboard does.
    apps->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(apps->hasFocus());
    EXPECT_TRUE(apps->showsFocusRing());
    // Picking another pill with the mouse leaves only that one looking chosen.
    QTest::mouseClick(bar->pill(Tab::Tune), Qt::LeftButton);
    EXPECT_EQ(state.selectedTab(), Tab::Tune);
    // Apps held the ring a moment ago, so the loop also shows that it lost it.
    for (TabPill *pill : bar->allPills()) {
        EXPECT_FALSE(pill->showsFocusRing()) << pill->text().toStdString();
    }
    // Focus set by a click elsewhere is no keyboard focus either.
    apps->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(apps->showsFocusRing());
}

TEST_F(PillBar, TheHighlightSlidesToTheNewPill)
{
    shell.reduceMotion(false);
    // Pulse is the default tab and the last pill, Sweep the first, so the slide crosses the whole
    // bar.
    const QRectF from = bar->highlightRect();
    QTest::mouseClick(bar->pill(Tab::Sweep), Qt::LeftButton);
    EXPECT_TRUE(bar->isSliding());
    // The slide has to start from the old rectangle; a highlight that jumped to the new pill would
    // differ here.
    EXPECT_EQ(bar->highlightRect(), from);
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isSliding(); }, 3000));
    EXPECT_EQ(bar->highlightRect(), QRectF(bar->pill(Tab::Sweep)->geometry()));
}

TEST_F(PillBar, NoPillIsHighlightedOnSettingsAndDoctor)
{
    for (const Tab tab : {Tab::Settings, Tab::Doctor}) {
        // The second pass goes from Settings to Doctor, which covers a change between two tabs
        // without a pill.
        state.setSelectedTab(tab);
        EXPECT_EQ(bar->selectedPill(), nullptr);
        EXPECT_TRUE(bar->highlightRect().isEmpty());
        for (TabPill *pill : bar->allPills()) {
            EXPECT_FALSE(pill->isSelected());
            EXPECT_EQ(pill->labelFont().weight(), QFont::Medium);
        }
    }
}

// One row of theme and time of day, with the daylight look expected from them. Rain and Storm
// count as dark even by day.
struct DaylightCase
{
    WeatherTheme theme;
    bool isDay;
    bool daylight;
};

TEST_F(PillBar, TextAndHighlightColoursFollowDaylight)
{
    const DaylightCase cases[] = {
        {WeatherTheme::Clear, true, true},   {WeatherTheme::Winter, true, true},
        {WeatherTheme::Autumn, true, true},  {WeatherTheme::Cloudy, true, true},
        {WeatherTheme::Rain, true, false},   {WeatherTheme::Storm, true, false},
        {WeatherTheme::Clear, false, false}, {WeatherTheme::Cloudy, false, false},
    };
    // With Apps chosen, each row can read a selected pill (Apps) and an unselected one (Sweep).
    state.setSelectedTab(Tab::Apps);
    for (const DaylightCase &c : cases) {
        state.setManualTheme(c.theme);
        // The manual theme fixes the scene, and the report brings in the day flag. Cloudy by day
        // expects black on Sweep and white on Apps; Cloudy at night expects the reverse.
        state.applyWeather({c.theme, c.isDay, QStringLiteral("Sky"), false, 10.0, 0});
        SCOPED_TRACE(WeatherThemes::rawValue(c.theme).toStdString() +
                     (c.isDay ? " day" : " night"));
        const QColor unselected = c.daylight ? Qt::black : Qt::white;
        const QColor selected = c.daylight ? Qt::white : Qt::black;
        EXPECT_EQ(bar->pill(Tab::Sweep)->textColor(), unselected);
        EXPECT_EQ(bar->pill(Tab::Apps)->textColor(), selected);
        EXPECT_EQ(TabPillBar::highlightColor(c.daylight),
                  c.daylight ? QColor::fromRgbF(0.11f, 0.16f, 0.23f) : QColor(Qt::white));
    }
}

TEST_F(PillBar, GrabsInDaylightAndAtNight)
{
    // Without a slide the highlight already stands on Tune when the picture is taken.
    shell.reduceMotion(true);
    state.setSelectedTab(Tab::Tune);
    state.setManualTheme(WeatherTheme::Clear);
    EXPECT_TRUE(test::saveGrab(host, QStringLiteral("pill-bar-clear-day")));
    state.setManualTheme(WeatherTheme::Storm);
    EXPECT_TRUE(test::saveGrab(host, QStringLiteral("pill-bar-storm")));
}

} // namespace
} // namespace kelvo
