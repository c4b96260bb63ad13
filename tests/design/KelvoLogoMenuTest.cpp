/*
 * Tests the logo menu entry by entry, and separately the panels that cover the screens for
 * cleaning. The fixture builds the menu on real state, release and news objects, but replaces the
 * display-sleep service and turns windows, notices and alerts into counters and string lists. A
 * test triggers an action by its title and then checks what reached those objects. The actions
 * differ in timing: some take effect before trigger() returns, others only once the event loop
 * runs, and the tests pin down which. Settings, the keep-awake switch and the theme are shared by
 * the process and are put back afterwards.
 */
#include "Grab.h"
#include "Showcase.h"

#include "core/services/KelvoReleases.h"
#include "core/services/ScreenKeepAlive.h"
#include "core/services/WhatsNewStore.h"
#include "core/services/WiFiLowLatencyController.h"
#include "design/CleanScreenController.h"
#include "design/Fonts.h"
#include "design/KelvoLogoMenu.h"
#include "platform/DisplaySleep.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/PrivateBus.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

class SwitchableWiFi : public WiFiLowLatencyController
{
public:
    int toggles = 0;
    // Makes the controller report itself as active without any tool being started, so the menu's
    // running state can be tested without a network.
    void run() { setActive(true); }
};

// Grants or refuses the display-sleep assertion.
class FakeDisplaySleep : public DisplaySleep
{
public:
    // Installs itself as the shared service on construction and removes itself on destruction, so
    // that it applies exactly while the object lives.
    FakeDisplaySleep() { setSharedForTesting(this); }
    ~FakeDisplaySleep() override { setSharedForTesting(nullptr); }
    bool grant = true;
    QList<quint32> released;
    void preventSleep(const QString &name, Answer answer) override
    {
        names << name;
        // Answers before returning, which is why tests can check the menu's mark right after
        // trigger(). The number 41 is arbitrary; it only has to come back in `released` when the
        // assertion is given up. An empty answer means the system refused.
        answer(grant ? std::optional<quint32>(41) : std::nullopt);
    }
    void allowSleep(quint32 id) override { released << id; }
    QStringList names;
};

struct LogoMenu : ::testing::Test
{
    LogoMenu()
    {
        QSettings().clear();
        KelvoLogoMenu::Services services;
        services.state = &state;
        services.wifi = &wifi;
        services.awake = &ScreenKeepAlive::observer();
        services.releases = &releases;
        services.whatsNew = &whatsNew;
        services.showMainWindow = [this] { ++mainWindowShown; };
        services.showCleanScreen = [this] { ++cleanScreens; };
        // Title and message are joined with a bar, so one string comparison covers both. The Wi-Fi
        // alerts below are recorded the same way.
        services.notice = [this](const QString &t, const QString &m) { notices << (t + "|" + m); };
        releases.setAlert([this](const QString &m, bool) {
            releaseAlerts << m;
            // The message is recorded and a fixed answer returned, so no dialog waits for a user.
            return false;
        });
        wifi.setAlert([this](const QString &t, const QString &m) { wifiAlerts << (t + "|" + m); });
        menu = std::make_unique<KelvoLogoMenu>(services);
    }
    ~LogoMenu() override
    {
        // The switch is static and outlives the fixture. It is turned off here, while `sleep` is
        // still installed, so that the assertion goes back to the fake that granted it.
        ScreenKeepAlive::setEnabled(false);
        QSettings().clear();
    }
    // Finds an action by the title the user reads. The conversion is from UTF-8 because some
    // titles hold a curly apostrophe or an ellipsis, which must be typed exactly.
    QAction *item(const char *title) { return menu->item(QString::fromUtf8(title)); }

    AppState state;
    SwitchableWiFi wifi;
    KelvoReleases releases;
    WhatsNewStore whatsNew;
    FakeDisplaySleep sleep;
    int mainWindowShown = 0;
    int cleanScreens = 0;
    QStringList releaseAlerts, wifiAlerts, notices;
    // Declared last and so destroyed first, since the menu holds pointers to the objects above it.
    std::unique_ptr<KelvoLogoMenu> menu;
};

} // namespace

TEST_F(LogoMenu, ListsEveryItemInOrder)
{
    QStringList titles;
    // Separators have no text to compare, so a dash marks their place in the list and the grouping
    // is tested along with the order.
    for (QAction *a : menu->menu()->actions())
        titles << (a->isSeparator() ? QStringLiteral("—") : a->text());
    EXPECT_EQ(titles, (QStringList{"Settings", "Keep Screen On", "Clean Screen", "WiFi Low Latency",
                                   "—", "AI Cleanup", "Run Doctor", "Check for Kelvo Updates…",
                                   "What’s New", "—", "About Kelvo"}));
    EXPECT_TRUE(item("Keep Screen On")->isCheckable());
    EXPECT_TRUE(item("WiFi Low Latency")->isCheckable());
    EXPECT_FALSE(item("Settings")->isCheckable());
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("Kelvo menu"));
}

TEST_F(LogoMenu, SettingsSelectsTheTabAndBringsTheWindowForward)
{
    item("Settings")->trigger();
    EXPECT_EQ(state.selectedTab(), AppState::Tab::Settings);
    EXPECT_EQ(mainWindowShown, 1);
}

TEST_F(LogoMenu, RunDoctorTwiceRaisesTheCounterByTwo)
{
    item("Run Doctor")->trigger();
    item("Run Doctor")->trigger();
    // A counter and not a flag, so a second run is noticed even though the Doctor tab is already
    // selected.
    EXPECT_EQ(state.doctorRun(), 2);
    EXPECT_EQ(state.selectedTab(), AppState::Tab::Doctor);
    EXPECT_EQ(mainWindowShown, 2);
}

TEST_F(LogoMenu, AICleanupRequestsBeforeSwitchingTheTab)
{
    std::optional<bool> requestedWhenSwitched;
    // Samples the request at the moment the tab changes. If the tab were switched first, this
    // would record false and whoever reacts to the change would miss the request; if the signal
    // never came, the value would stay empty.
    QObject::connect(&state, &AppState::selectedTabChanged, &state,
                     [&] { requestedWhenSwitched = state.requestAI(); });
    item("AI Cleanup")->trigger();
    EXPECT_EQ(requestedWhenSwitched, true);
    EXPECT_EQ(state.selectedTab(), AppState::Tab::Sweep);
    EXPECT_EQ(mainWindowShown, 1);
}

TEST_F(LogoMenu, SheetsAndTheUpdateCheckDoNotMoveTheWindow)
{
    item("What’s New")->trigger();
    EXPECT_TRUE(whatsNew.shouldShow());
    item("About Kelvo")->trigger();
    EXPECT_TRUE(state.showAbout());
    item("Check for Kelvo Updates…")->trigger();
    EXPECT_EQ(releases.checksStarted(), 1);
    // Waiting for the check to end before looking at the window and the tab means that a late
    // reaction to its result would be caught too.
    ASSERT_TRUE(test::waitUntil([&] { return !releaseAlerts.isEmpty(); }));
    EXPECT_EQ(releaseAlerts.first(), QString::fromUtf8(KelvoReleases::kCheckFailedMessage));
    EXPECT_EQ(mainWindowShown, 0);
    EXPECT_EQ(state.selectedTab(), AppState::Tab::Pulse);
}

TEST_F(LogoMenu, KeepScreenOnShowsWhatIsHeld)
{
    QAction *keep = item("Keep Screen On");
    // Qt flips a checkable action's mark before its handler runs, so the mark alone proves little.
    // The tests therefore compare it with what the keep-awake switch really holds.
    keep->trigger();
    EXPECT_TRUE(ScreenKeepAlive::isEnabled());
    EXPECT_TRUE(keep->isChecked());
    EXPECT_EQ(sleep.names, QStringList{"Kelvo Keep Screen On"});
    // Switched off elsewhere in the app: the mark follows.
    ScreenKeepAlive::setEnabled(false);
    EXPECT_FALSE(keep->isChecked());
    EXPECT_EQ(sleep.released, QList<quint32>{41});
    EXPECT_TRUE(notices.isEmpty());
    // Refused by the system: stays unchecked, and says why.
    sleep.grant = false;
    // Traced: Qt sets the mark, the fake answers with nothing, and the menu has to take the mark
    // off again and send one notice.
    keep->trigger();
    EXPECT_FALSE(keep->isChecked());
    EXPECT_FALSE(ScreenKeepAlive::observer().enabled());
    EXPECT_EQ(notices, QStringList{QStringLiteral("Keep Screen On isn’t available here.|Keeping "
                                                  "the screen on needs the desktop’s screen-saver "
                                                  "service (org.freedesktop.ScreenSaver on the "
                                                  "session bus), and none answered.")});
}

// Written without the fixture, because that would install the fake. Here the real screen-saver
// client talks to a private bus on which no such service is running.
TEST(LogoMenuKeepScreenOn, ASessionWithoutTheScreenSaverExplainsInAnAlert)
{
    test::PrivateBus bus;
    if (!bus.running())
        GTEST_SKIP() << "no dbus-daemon";
    ScreenSaverDisplaySleep empty(bus.connect(QStringLiteral("keep-screen-on")));
    DisplaySleep::setSharedForTesting(&empty);
    AppState state;
    SwitchableWiFi wifi;
    KelvoReleases releases;
    WhatsNewStore whatsNew;
    test::Showcase stage(QSize(640, 420));
    // The empty hooks leave the menu to show its own message box, which is the thing under test.
    // The stage owns the menu once it is added.
    auto *menu = new KelvoLogoMenu(KelvoLogoMenu::Services{
        &state, &wifi, &ScreenKeepAlive::observer(), &releases, &whatsNew, {}, {}, {}, {}});
    stage.column->addWidget(menu);
    stage.show();
    // The window has to be on screen first, as the centring check further down compares frame
    // positions.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));

    menu->item(QStringLiteral("Keep Screen On"))->trigger();
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The box is not handed out by the menu, so it is searched for among the top-level
        // windows, and only a visible one counts.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                alert = box;
        return alert != nullptr;
    }));
    EXPECT_FALSE(ScreenKeepAlive::observer().enabled());
    EXPECT_EQ(alert->text(), QString::fromUtf8(KelvoLogoMenu::kKeepScreenOnRefusedTitle));
    EXPECT_EQ(alert->informativeText(),
              QString::fromUtf8(KelvoLogoMenu::kKeepScreenOnRefusedMessage));
    // The interface font, the symbol table's icon sized to the text, centred on its window.
    EXPECT_EQ(alert->font().family(), Fonts::system(13).family());
    ASSERT_FALSE(alert->iconPixmap().isNull());
    // The expected icon height is one line of the bold 13 heading plus one line of the 11 detail
    // font. It is computed from the metrics because line heights differ between systems.
    const QFontMetrics heading(Fonts::system(13, QFont::Bold)), detail(Fonts::system(11));
    EXPECT_EQ(alert->iconPixmap().deviceIndependentSize().toSize().height(),
              heading.height() + detail.height());
    EXPECT_GE(alert->width(), 380);
    // Manhattan length adds the horizontal and vertical offsets, so 2 leaves one pixel of rounding
    // for each direction.
    EXPECT_LE((alert->frameGeometry().center() - stage.frameGeometry().center()).manhattanLength(),
              2);
    EXPECT_TRUE(test::saveGrab(*alert, QStringLiteral("alert-keep-screen-on-refused")));
    alert->close();
    // `empty` is a local object, so the shared pointer must be cleared before it goes out of
    // scope.
    DisplaySleep::setSharedForTesting(nullptr);
}

TEST_F(LogoMenu, CleanScreenRunsAfterTheActionReturns)
{
    item("Clean Screen")->trigger();
    // Still zero here: the hook must run from the event loop and not inside trigger(). A direct
    // call would fail this line.
    EXPECT_EQ(cleanScreens, 0);
    ASSERT_TRUE(test::waitUntil([&] { return cleanScreens == 1; }));
}

TEST_F(LogoMenu, WiFiLowLatencyLetsTheToolDecide)
{
    QAction *wifiItem = item("WiFi Low Latency");
    EXPECT_TRUE(wifi.hasConfirm()); // the menu asks with "Start" and "Cancel"
    // Inactive: the tool explains and stays off, whatever the mark the user clicked.
    wifiItem->trigger();
    // The click set the mark, but the tool is not running, so the menu must already have removed
    // it. The explanation has not arrived at this point and is waited for below.
    EXPECT_FALSE(wifiItem->isChecked());
    EXPECT_TRUE(wifiAlerts.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !wifiAlerts.isEmpty(); }));
    EXPECT_EQ(wifiAlerts.first(), QStringLiteral("WiFi Low Latency|Connect to Wi-Fi with a private "
                                                 "IPv4 router as your primary connection."));
    EXPECT_FALSE(wifi.active());
    // Active: checked, and choosing it stops the tool without asking.
    wifi.run();
    EXPECT_TRUE(wifiItem->isChecked());
    wifiItem->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !wifi.active(); }));
    EXPECT_FALSE(wifiItem->isChecked());
    // Still the single alert from the first attempt, so stopping added none.
    EXPECT_EQ(wifiAlerts.size(), 1);
}

TEST_F(LogoMenu, TheWholeSquareOpensTheMenu)
{
    QWidget host;
    auto *button = new KelvoLogoMenu(
        KelvoLogoMenu::Services{
            &state, &wifi, &ScreenKeepAlive::observer(), &releases, &whatsNew, {}, {}, {}, {}},
        &host);
    host.resize(100, 60);
    button->move(10, 10);
    host.show();
    EXPECT_EQ(button->size(), QSize(26, 26));
    // In a 26 by 26 button the last pixel is 25, so these points are three outer corners and the
    // middle. A corner that did not react would mean the clickable area is smaller than the
    // square.
    for (const QPoint corner : {QPoint(0, 0), QPoint(25, 25), QPoint(25, 0), QPoint(13, 13)}) {
        QTest::mouseClick(button, Qt::LeftButton, {}, corner);
        ASSERT_TRUE(test::waitUntil([&] { return button->menu()->isVisible(); }, 2000))
            << corner.x() << "," << corner.y();
        // Hidden before the next round, otherwise a menu still open from this click would satisfy
        // the next check.
        button->menu()->hide();
    }
}

TEST_F(LogoMenu, GrabsTheChevronInTwoThemes)
{
    for (const auto &[theme, day, name] : {std::tuple{WeatherTheme::Clear, true, "clear-day"},
                                           {WeatherTheme::Storm, true, "storm-day"}}) {
        ThemeContext::shared().set(theme, day);
        test::Showcase stage(QSize(240, 90));
        stage.column->addWidget(new KelvoLogoMenu(KelvoLogoMenu::Services{
            &state, &wifi, &ScreenKeepAlive::observer(), &releases, &whatsNew, {}, {}, {}, {}}));
        stage.show();
        EXPECT_TRUE(test::saveGrab(stage, QStringLiteral("logo-menu-%1").arg(name)));
    }
    ThemeContext::shared().set(WeatherTheme::Clear, true);
}

TEST(CleanScreen, CoversEveryScreenUntilEscOrClick)
{
    CleanScreenController controller;
    controller.show();
    EXPECT_TRUE(controller.isOn());
    const auto panels = controller.panels();
    // One panel for each screen, compared with what Qt reports so the test also holds on a machine
    // with several screens.
    ASSERT_EQ(panels.size(), QGuiApplication::screens().size());
    for (QWidget *panel : panels) {
        auto *hint = panel->findChild<QLabel *>(QStringLiteral("cleanScreenHint"));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text(), QStringLiteral("Press Esc or click to restore · 30 seconds"));
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. On a panel 800
        // high, a hint whose bottom is 751 leaves 800 - 751 - 1 = 48 free rows.
        EXPECT_EQ(panel->height() - hint->geometry().bottom() - 1, 48);
        EXPECT_NEAR(hint->geometry().center().x(), panel->width() / 2, 1);
    }
    // Another key is swallowed and changes nothing.
    QTest::keyClick(panels.first(), Qt::Key_A);
    EXPECT_TRUE(controller.isOn());
    QTest::keyClick(panels.first(), Qt::Key_Escape);
    EXPECT_FALSE(controller.isOn());
    // The list is fetched again, because the pointers in `panels` should not be used once the
    // controller has ended.
    EXPECT_TRUE(controller.panels().isEmpty());

    controller.show();
    // The right button is used on purpose, to show that ending is not tied to the left one.
    QTest::mouseClick(controller.panels().first(), Qt::RightButton);
    EXPECT_FALSE(controller.isOn());
}

TEST(CleanScreen, EndsByItselfAndRestartsOnAnotherShow)
{
    CleanScreenController controller;
    // With 300 ms the first timer would end at 300. The second show at 200 moves the end to 500,
    // so at 400 the panels must still be there; without a restart they would be gone.
    controller.setDurationForTesting(300);
    controller.show();
    QTest::qWait(200);
    controller.show(); // fresh panels and a fresh timer
    QTest::qWait(200);
    EXPECT_TRUE(controller.isOn());
    ASSERT_TRUE(test::waitUntil([&] { return !controller.isOn(); }, 2000));
}

TEST_F(LogoMenu, GrabsTheOpenMenu)
{
    sleep.grant = true;
    // Gives the grabbed menu a checked entry.
    item("Keep Screen On")->trigger();
    for (const auto &[theme, name] :
         {std::pair{WeatherTheme::Winter, "light"}, {WeatherTheme::Storm, "dark"}}) {
        ThemeContext::shared().set(theme, true);
        // popup() returns at once, whereas exec() would block here until the menu closed and leave
        // no chance to grab it.
        menu->menu()->popup(QPoint(20, 20));
        ASSERT_TRUE(test::waitUntil([&] { return menu->menu()->isVisible(); }));
        menu->menu()->setActiveAction(item("Run Doctor"));
        EXPECT_TRUE(test::saveGrab(*menu->menu(), QStringLiteral("logo-menu-open-%1").arg(name)));
        menu->menu()->hide();
    }
    ThemeContext::shared().set(WeatherTheme::Clear, true);
}
