/*
 * Checks the health strip of the Pulse view: its texts, its chips and their popovers, and the
 * network and Keep Screen On controls behind the net chip. The first test calls the text function
 * directly; most others open a real view on faked metrics, wait for a sampler pass and then read
 * labels by object name. Tests that use the network must write the addresses to the settings
 * before they start a refresh. Several services touched here are shared by the whole process, so
 * TearDown resets them for the next test.
 */
#include "features/pulse/PulseViewFixture.h"

#include "core/services/NetworkLiveExtras.h"
#include "core/services/NetworkSession.h"
#include "core/services/NetworkSpeedTest.h"
#include "core/services/ScreenKeepAlive.h"
#include "design/PrimaryKelvoButton.h"
#include "features/pulse/PulseChip.h"
#include "features/pulse/PulseColors.h"
#include "features/pulse/PulseHealthStrip.h"
#include "features/pulse/PulseNetworkExtras.h"
#include "features/pulse/PulsePopover.h"
#include "features/sweep/SweepControls.h"
#include "platform/AppActivation.h"
#include "platform/DisplaySleep.h"
#include "support/LocalHttpServer.h"

#include <QTcpServer>

namespace kelvo {
namespace {

using Popover = PulseHealthStrip::Popover;
using test::LocalHttpServer;
using test::PulseViewTest;

// The total lives in the memory block, not in the hardware block. That block is made only when a
// size is given, so passing {} tests a snapshot that has no memory data at all.
StatusSnapshot hardware(std::optional<QString> model, std::optional<QString> cpu,
                        std::optional<qint64> memory)
{
    StatusSnapshot s;
    s.hardware = HostHardware{};
    s.hardware->model = std::move(model);
    s.hardware->cpu_model = std::move(cpu);
    if (memory) {
        s.memory = MemoryBlock{};
        s.memory->total = memory;
    }
    return s;
}

TEST(PulseHealthTexts, ChipsScoreAndPopoversFromTheSnapshot)
{
    // Without a snapshot the chips show general words, while the popover lists keep their full
    // number of rows and fill the unknown ones with dashes.
    const auto none = PulseHealthStrip::texts(std::nullopt, QStringLiteral("—"));
    EXPECT_EQ(none.chip, "Chip");
    EXPECT_EQ(none.memory, "RAM");
    EXPECT_EQ(none.score, "—");
    EXPECT_EQ(none.message, "Measuring…");
    EXPECT_EQ(none.thermal, "System health · — thermal state");
    EXPECT_EQ(none.uptime, "—");
    EXPECT_EQ(none.hardware, (QStringList{"Mac", "—", "—", "RAM"}));
    EXPECT_EQ(none.temps, (QStringList{"CPU  —", "GPU  —", "Battery  —"}));

    // The chip drops a leading "Apple " to stay short, and other processor names stay whole. The
    // popover keeps the full name, as the last part of this test shows.
    EXPECT_EQ(PulseHealthStrip::texts(hardware({}, QStringLiteral("Apple M2 Pro"), {}), {}).chip,
              "M2 Pro");
    EXPECT_EQ(PulseHealthStrip::texts(hardware({}, QStringLiteral("Intel Core i9"), {}), {}).chip,
              "Intel Core i9");
    // No processor name: the chip says "Chip" while the popover names the model.
    const auto modelOnly =
        PulseHealthStrip::texts(hardware(QStringLiteral("MacBook Pro"), {}, {}), {});
    EXPECT_EQ(modelOnly.chip, "Chip");
    EXPECT_EQ(modelOnly.hardware.first(), "MacBook Pro");
    EXPECT_EQ(modelOnly.hardware.at(1), "—");

    // Sizes are rounded to whole GiB: 25769803776 / 1073741824 is 24, and 1000000000 is about
    // 0.93, which gives 1. Zero bytes is a reading and shows "0 GiB"; only a missing size shows
    // "RAM".
    const struct
    {
        qint64 bytes;
        const char *text;
    } memories[] = {
        {8589934592LL, "8 GiB"}, {25769803776LL, "24 GiB"}, {1000000000LL, "1 GiB"}, {0, "0 GiB"}};
    for (const auto &m : memories) {
        const auto t = PulseHealthStrip::texts(hardware({}, {}, m.bytes), {});
        EXPECT_EQ(t.memory, QString::fromUtf8(m.text));
        EXPECT_EQ(t.hardware.last(), QString::fromUtf8(m.text));
    }

    StatusSnapshot full =
        hardware(QStringLiteral("Mac14,10"), QStringLiteral("Apple M2 Pro"), 17179869184LL);
    full.hardware->os_version = QStringLiteral("14.4");
    // A score of 0 and a CPU temperature of 0 are readings and must not turn into dashes. The GPU
    // temperature is left unset to show the difference.
    full.health_score = 0;
    full.health_score_msg = QStringLiteral("Needs attention");
    full.uptime = QStringLiteral("3d 4h");
    full.thermal = ThermalBlock{};
    full.thermal->cpu_temp = 0;
    full.thermal->battery_temp = 31.6;
    const auto t = PulseHealthStrip::texts(full, QStringLiteral("Normal"));
    EXPECT_EQ(t.score, "0");
    EXPECT_EQ(t.message, "Needs attention");
    EXPECT_EQ(t.uptime, "up 3d 4h");
    EXPECT_EQ(t.thermal, "System health · Normal thermal state");
    EXPECT_EQ(t.hardware, (QStringList{"Mac14,10", "Apple M2 Pro", "14.4", "16 GiB"}));
    EXPECT_EQ(t.temps, (QStringList{"CPU  0°C", "GPU  —", "Battery  32°C"}));
}

// Adds short ways to reach the strip and the network controls of the view that open() creates.
// They go through that view, so a test has to call open() before using them.
class PulseHealthTest : public PulseViewTest
{
protected:
    void TearDown() override
    {
        // The presenter set by the gear test captures the fixture and a local variable of that
        // test. Left in the shared AppActivation, it could be called after both are gone.
        AppActivation::shared().setMainWindowPresenter({});
        NetworkSession::setTransferTimeoutForTesting(0);
        ScreenKeepAlive::setEnabled(false);
        PulseViewTest::TearDown();
    }

    PulseHealthStrip *strip() const { return view->health(); }
    QString stripText(const char *name) const
    {
        // The name must belong to a label inside the strip, because the pointer found is used
        // without a check.
        return strip()->findChild<ShrinkingLabel *>(QString::fromLatin1(name))->text();
    }
    void tap(const char *chip) { strip()->chip(QString::fromLatin1(chip))->click(); }
    PulseNetworkExtras *extras() const { return view->networkExtras(); }

    void serveNetwork(LocalHttpServer &server)
    {
        // Both settings point at one server, which tells the requests apart by path: "/" answers
        // with the address and "/__down" with the bytes for the speed test.
        QSettings().setValue(NetworkLiveExtras::kAddressKey, server.url().toString());
        QSettings().setValue(NetworkSpeedTest::kAddressKey, server.url().toString());
    }
};

TEST_F(PulseHealthTest, TheStripShowsTheScoreInPulseGreenAndFreezesWithLiveOff)
{
    open();
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(strip()->chip("pulse-chip-chip")->text(), "M2 Pro");
    EXPECT_EQ(strip()->chip("pulse-chip-memory")->text(), "32 GiB");
    EXPECT_EQ(strip()->chip("pulse-chip-net")->toolTip(), "Network tools and Keep Screen On");
    EXPECT_EQ(stripText("pulse-health-score"), "92");
    EXPECT_EQ(stripText("pulse-health-message"), "Excellent");
    EXPECT_EQ(stripText("pulse-health-uptime"), "up 3d 4h");
    // The same label is kept across the theme change, so this shows that an existing strip changes
    // its colour without a new pass. Night, with the day flag false, matches green(true).
    auto *score = strip()->findChild<ShrinkingLabel *>("pulse-health-score");
    EXPECT_EQ(score->color(), PulseColors::green(false));
    ThemeContext::shared().set(WeatherTheme::Storm, false);
    EXPECT_EQ(score->color(), PulseColors::green(true));
    ThemeContext::shared().set(WeatherTheme::Clear, true);

    view->setLive(false);
    // This is a copy, so it still holds the old texts after the sampler has moved on.
    const PulseHealthStrip::Texts frozen = strip()->shown();
    sim.setScenario(QJsonObject{{"status", QJsonObject{{"document", QJsonObject{
                                                                        {"health_score", 40},
                                                                        {"uptime", "9d"},
                                                                    }}}}});
    fake.advance(2);
    ASSERT_TRUE(test::passOnce(*sampler, 30000));
    settle();
    // Shows that the new score did reach the sampler. Without this check, the unchanged labels
    // below could simply mean that no new data had arrived.
    EXPECT_EQ(sampler->snapshot()->health_score, 40);
    EXPECT_EQ(stripText("pulse-health-score"), "92");
    EXPECT_EQ(stripText("pulse-health-uptime"), "up 3d 4h");
    EXPECT_EQ(strip()->shown().thermal, frozen.thermal);
    // Going live again shows the newest snapshot straight away; no further pass is needed for the
    // 40 to appear.
    view->setLive(true);
    settle();
    EXPECT_EQ(stripText("pulse-health-score"), "40");
}

TEST_F(PulseHealthTest, EachChipTogglesItsPopoverAndADismissalClearsTheFlag)
{
    open();
    ASSERT_TRUE(waitPasses(1));
    tap("pulse-chip-chip");
    EXPECT_TRUE(view->hardware());
    EXPECT_TRUE(strip()->popoverShown(Popover::Hardware));
    // Remembered so that the popover can be compared when another chip opens it.
    const QPoint anchored = strip()->popover(Popover::Hardware)->pos();
    tap("pulse-chip-chip");
    // The flag of the view and the popover on screen are checked together, since a chip has to
    // change both.
    EXPECT_FALSE(view->hardware());
    EXPECT_FALSE(strip()->popoverShown(Popover::Hardware));
    // The memory and system chips open the same popover, still under the first chip.
    tap("pulse-chip-system");
    EXPECT_TRUE(view->hardware());
    EXPECT_EQ(strip()->popover(Popover::Hardware)->pos(), anchored);
    auto *model =
        strip()->popover(Popover::Hardware)->findChild<QLabel *>("pulse-hardware-lines-0");
    EXPECT_EQ(model->text(), "MacBook Pro");
    // Plain text keeps a model name with markup characters from being drawn as rich text.
    EXPECT_EQ(model->textFormat(), Qt::PlainText);
    // The memory chip closes what the system chip opened, because the chips share one flag and not
    // one each.
    tap("pulse-chip-memory");
    EXPECT_FALSE(view->hardware());

    tap("pulse-chip-temps");
    EXPECT_TRUE(view->temps());
    EXPECT_EQ(strip()->popover(Popover::Temps)->findChild<QLabel *>("pulse-temps-lines-0")->text(),
              "CPU  64°C");
    // Closed by the platform (a click elsewhere, Escape): the flag goes back to false.
    strip()->popover(Popover::Temps)->close();
    EXPECT_FALSE(view->temps());

    tap("pulse-chip-net");
    EXPECT_TRUE(view->extras());
    EXPECT_TRUE(strip()->popoverShown(Popover::Extras));
    EXPECT_EQ(strip()->popover(Popover::Extras)->findChild<QWidget *>("pulse-extras-card")->width(),
              470);
    // Escape closes the popover without a chip being tapped, so the view has to learn of it from
    // the popover. A flag left true would make the next tap close instead of open.
    QTest::keyClick(strip()->popover(Popover::Extras), Qt::Key_Escape);
    EXPECT_FALSE(view->extras());
}

TEST_F(PulseHealthTest, GearSelectsSettingsBeforeTheWindowComesForward)
{
    open();
    std::optional<AppState::Tab> tabWhenShown;
    // Notes the tab at the moment the window is asked to come forward. Checking the tab only at
    // the end would also pass if the window had come up first and shown the old tab for a moment.
    // The value stays empty if the presenter is never called.
    AppActivation::shared().setMainWindowPresenter(
        [this, &tabWhenShown] { tabWhenShown = state->selectedTab(); });
    tap("pulse-chip-gear");
    EXPECT_EQ(state->selectedTab(), AppState::Tab::Settings);
    EXPECT_EQ(tabWhenShown, AppState::Tab::Settings);
}

TEST_F(PulseHealthTest, RefreshAgainstARefusedPortShowsBothDashes)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The system picked a free port for the listener. The number has to be read before close(),
    // since a closed QTcpServer reports 0; afterwards nothing listens there and connections are
    // refused.
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    QSettings().setValue(NetworkLiveExtras::kAddressKey, address);
    QSettings().setValue(NetworkSpeedTest::kAddressKey, address);
    open();
    EXPECT_EQ(extras()->addressLine(), "Public IP —");
    EXPECT_EQ(extras()->speedLine(), "Speed —");
    extras()->refreshButton()->click();
    // The labels read the same before and after the failed refresh, so the test waits for the busy
    // flag instead of a change of text.
    ASSERT_TRUE(test::waitUntil([&] { return !view->model()->networkBusy(); }));
    EXPECT_EQ(extras()->addressLine(), "Public IP —");
    EXPECT_EQ(extras()->speedLine(), "Speed —");
    EXPECT_EQ(extras()->refreshButton()->text(), "Refresh");
    EXPECT_TRUE(extras()->refreshButton()->isEnabled());
}

TEST_F(PulseHealthTest, ASlowSpeedTestShowsTheAddressFirstAndKeepsTheButtonDisabled)
{
    LocalHttpServer server;
    serveNetwork(server);
    LocalHttpServer::Response address;
    // The line break at the end is kept in the address line and becomes a space in the one-line
    // card detail, which is why both expected texts below end as they do.
    address.body = "203.0.113.7\n";
    address.contentType = "text/plain";
    server.route(QStringLiteral("/"), address);
    LocalHttpServer::Response slow;
    // The delay of 1.5 seconds opens a gap in which the address is known and the speed is not; the
    // checks between the two waits depend on it.
    slow.body = QByteArray(250000, 'x');
    slow.contentType = "application/octet-stream";
    slow.delayMs = 1500;
    server.route(QStringLiteral("/__down"), slow);
    open();

    extras()->refreshButton()->click();
    // The model is busy as soon as the click returns, before any reply, so a second click cannot
    // start another test.
    EXPECT_TRUE(view->model()->networkBusy());
    EXPECT_EQ(extras()->refreshButton()->text(), "Testing…");
    EXPECT_FALSE(extras()->refreshButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return view->model()->publicIP().has_value(); }));
    EXPECT_EQ(extras()->addressLine(), "Public IP 203.0.113.7\n");
    EXPECT_EQ(view->model()->speedMbps(), std::nullopt);
    EXPECT_FALSE(extras()->refreshButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !view->model()->networkBusy(); }, 20000));
    ASSERT_TRUE(view->model()->speedMbps());
    // The speed depends on the machine, so the expected text is built from the measured value.
    EXPECT_EQ(extras()->speedLine(),
              QString::asprintf("Speed ≈ %.1f Mbps", *view->model()->speedMbps()));
    EXPECT_TRUE(extras()->refreshButton()->isEnabled());
    EXPECT_EQ(extras()->refreshButton()->text(), "Refresh");
    // The Network card's last line shows the address now, on its one line.
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(cardText("pulse-network", "detail"), "-55 dBm · 203.0.113.7 ");
}

TEST_F(PulseHealthTest, AModelGoneMidRequestDropsTheResult)
{
    LocalHttpServer server;
    serveNetwork(server);
    LocalHttpServer::Response late;
    late.body = "203.0.113.7";
    late.contentType = "text/plain";
    late.delayMs = 400;
    server.route(QStringLiteral("/"), late);
    server.route(QStringLiteral("/__down"), late);
    // The test makes its own model instead of opening a view, so that it decides when the model
    // goes away.
    auto model = PulseViewModel::create(*sampler, gate);
    int changes = 0;
    QObject::connect(model.get(), &PulseViewModel::changed, [&] { ++changes; });
    model->refreshNetworkExtras();
    // This one change is reported by the call itself, before any answer has come.
    EXPECT_EQ(changes, 1);
    model.reset();
    // Both requests still reach the server, so there are late answers to drop. They are held for
    // 400 ms, and the wait of 700 ms leaves them time to arrive; a callback that used the dead
    // model would show up here.
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 2; }));
    QTest::qWait(700);
    EXPECT_EQ(changes, 1);
}

// Grants every request at once, as a desktop with a screen saver would.
class GrantingDisplaySleep : public DisplaySleep
{
public:
    // Takes over as the shared object for its own lifetime, so it has to be created before
    // anything asks to keep the screen on.
    GrantingDisplaySleep() { setSharedForTesting(this); }
    ~GrantingDisplaySleep() override { setSharedForTesting(nullptr); }
    // The answer comes inside the call, which lets the test check the box right after a click
    // without waiting.
    void preventSleep(const QString &, Answer answer) override { answer(7); }
    void allowSleep(quint32) override {}
};

TEST_F(PulseHealthTest, KeepScreenOnFollowsTheSwitchWhoeverSetsIt)
{
    GrantingDisplaySleep sleep;
    open();
    SweepCheckbox *box = extras()->keepScreenOn();
    EXPECT_FALSE(box->isChecked());
    // As the menu-bar panel sets it.
    ScreenKeepAlive::setEnabled(true);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(ScreenKeepAlive::isEnabled());
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(ScreenKeepAlive::observer().enabled());
    // Switched off while the granting object still exists: local variables are gone by the time
    // TearDown runs.
    ScreenKeepAlive::setEnabled(false);
}

TEST_F(PulseHealthTest, KeepScreenOnFallsBackToOffWhenTheSystemRefuses)
{
    // No session bus in the tests: the desktop's screen saver cannot be asked, so it refuses.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    open();
    SweepCheckbox *box = extras()->keepScreenOn();
    box->click();
    // The refusal may come after the click has returned, so the box is given up to five seconds to
    // clear.
    ASSERT_TRUE(test::waitUntil([&] { return !box->isChecked(); }, 5000));
    EXPECT_FALSE(ScreenKeepAlive::isEnabled());
}

// Saves pictures for a person to look at. Nothing compares them with earlier ones; the test fails
// only if a pass, a popover or a save fails.
TEST_F(PulseHealthTest, GrabsOfTheStripAndItsPopovers)
{
    for (const bool day : {true, false}) {
        ThemeContext::shared().set(day ? WeatherTheme::Clear : WeatherTheme::Storm, day);
        open();
        ASSERT_TRUE(waitPasses(day ? 1 : 2));
        const QString theme = day ? QStringLiteral("-day") : QStringLiteral("-night");
        ASSERT_TRUE(strip()->grab().save(test::grabPath("pulse-strip" + theme)));
        for (const auto &[chip, which, name] :
             {std::tuple{"pulse-chip-chip", Popover::Hardware, "hardware"},
              std::tuple{"pulse-chip-temps", Popover::Temps, "temps"},
              std::tuple{"pulse-chip-net", Popover::Extras, "net"}}) {
            tap(chip);
            // Lets waiting show and layout events run, so the popover is complete when it is drawn
            // into the picture.
            QApplication::processEvents();
            ASSERT_TRUE(strip()->popoverShown(which));
            ASSERT_TRUE(strip()->popover(which)->grab().save(
                test::grabPath(QStringLiteral("pulse-popover-") + name + theme)));
            // A second tap closes the popover, so the next one opens by itself.
            tap(chip);
        }
        // The next open() has to build a new view for the other theme, and the cleared pointer
        // keeps anything from reaching the deleted one.
        delete view;
        view = nullptr;
    }
}

} // namespace
} // namespace kelvo
