/*
 * Checks the menu-bar panel on three levels: the layout chosen for a height, the functions that
 * turn a snapshot into display texts, and the assembled MenuBarView. Most view tests share a
 * fixture that controls the readings, the thermal level and the release feed: a test opens a view,
 * sends passes through the sampler and then reads widgets by object name. Actions are followed
 * through counters for dismissals and opened windows, and through shared objects such as
 * AppActivation and ScreenKeepAlive. Two further tests run the sampler against an installed engine
 * and save images of the panel.
 */
#include "app/menubar/MenuBarView.h"

#include "app/KelvoWindowFocus.h"
#include "app/menubar/MenuBarReadings.h"
#include "app/menubar/MetricCard.h"
#include "app/menubar/PanelChip.h"
#include "app/menubar/PanelCounter.h"
#include "app/menubar/PanelIconButton.h"
#include "app/menubar/PanelProcessList.h"
#include "app/menubar/PanelUpdateBanner.h"
#include "core/safety/OperationLogStore.h"
#include "core/services/KelvoReleases.h"
#include "core/services/ScreenKeepAlive.h"
#include "design/ClampedLabel.h"
#include "design/ShrinkingLabel.h"
#include "platform/AppActivation.h"
#include "platform/DisplaySleep.h"
#include "platform/MainBundle.h"
#include "platform/NotificationCenter.h"

#include "../design/Grab.h"
#include "ShellFixtures.h"
#include "support/AsyncWait.h"
#include "support/FakeWorkspace.h"
#include "support/LocalHttpServer.h"
#include "support/MoSim.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QScrollArea>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Two to the power of 30. Memory is shown in binary units, so 8.5 times this reads as 8.50 GiB,
// while the disk sizes below are decimal and 300'000'000'000 reads as 300.00 GB.
constexpr double kGiB = 1073741824.0;

// A machine with every reading the panel shows.
StatusSnapshot fullSnapshot()
{
    StatusSnapshot s;
    s.hardware = HostHardware{QStringLiteral("MacBook Air"), QStringLiteral("Apple M2"),
                              QStringLiteral("macOS 14.5")};
    s.uptime = QStringLiteral("3d 4h");
    s.health_score = 92;
    s.health_score_msg = QStringLiteral("Excellent");
    // The first, second and last values reach the CPU card: 23.4 becomes 23%, 2.31 becomes Load
    // 2.3, and 8 becomes 8 cores.
    s.cpu = CPUBlock{23.4, 2.31, 2.0, 1.8, 8};
    GPUBlock gpu;
    gpu.name = QStringLiteral("Apple M2");
    gpu.usage = 12;
    s.gpu = QList<GPUBlock>{gpu};
    MemoryBlock memory;
    memory.used = qint64(8.5 * kGiB);
    memory.total = qint64(16 * kGiB);
    // Given separately from used and total. The memory card takes its percentage from here, which
    // is why it still reads 53% in the case where the total is absent.
    memory.used_percent = 53.1;
    memory.pressure = QStringLiteral("Normal");
    s.memory = memory;
    DiskBlock disk;
    disk.mount = QStringLiteral("/");
    disk.used = 300'000'000'000;
    disk.total = 500'000'000'000;
    // Also independent of the sizes: free space is 500 less 300, so 200.00 GB, while the subtitle
    // repeats this 60. When a case sets used to 600 of 500, the sizes turn into dashes but "60%
    // used" remains.
    disk.used_percent = 60;
    s.disks = QList<DiskBlock>{disk};
    NetworkBlock en0;
    en0.name = QStringLiteral("en0");
    // The rates are in units of 1048576 bytes per second but are displayed in decimal units, so
    // 1.0 reads as 1.05 MB/s and the 0.5 below as 524.3 KB/s.
    en0.rx_rate_mbs = 1.0;
    en0.tx_rate_mbs = 0.5;
    s.network = QList<NetworkBlock>{en0};
    s.primaryInterface = QStringLiteral("en0");
    BatteryBlock battery;
    battery.percent = 87;
    battery.status = QStringLiteral("Charging");
    // Shown as "92% health" in the battery strip. It happens to equal the health score above, so a
    // check for 92 has to name the widget it reads.
    battery.capacity = 92;
    battery.cycle_count = 212;
    s.batteries = QList<BatteryBlock>{battery};
    ThermalBlock thermal;
    thermal.cpu_temp = 52;
    // With both temperatures present the thermal card prefers this one: it shows 61°C and names
    // the GPU. The 52 above is used by the CPU card, and by the thermal card once this value is
    // gone.
    thermal.gpu_temp = 61;
    thermal.adapter_power = 30;
    thermal.system_power = 12.34;
    s.thermal = thermal;
    return s;
}

// Nobody to tell of a new release in these tests.
class Silent final : public NotificationCenter
{
public:
    QFuture<NotificationSettings> settings() override
    {
        // The future is already finished and the answer is a refusal, so code that asks for
        // permission gets its result without a prompt or a wait.
        return QtFuture::makeReadyFuture(
            NotificationSettings{NotificationSettings::Authorization::Denied, false});
    }
    QFuture<bool> requestAuthorization() override { return QtFuture::makeReadyFuture(false); }
};

// Owns what a view borrows, so a view made by a test must be gone before the fixture is. The order
// of members matters too: releases keeps a pointer to silent, which is declared earlier and
// therefore destroyed later.
struct Panel : ::testing::Test
{
    test::ShellState shell;
    test::LocalHttpServer server;
    Silent silent;
    std::unique_ptr<KelvoReleases> releases;
    ThermalState::Level thermal = ThermalState::Nominal;
    int dismissed = 0;
    int windowsShown = 0;

    // Kelvo 1.4.0 (11) runs; the release feed is served on 127.0.0.1.
    Panel()
    {
        // The host setting and the running bundle are both in place before KelvoReleases is
        // constructed, so it finds the local server and build 11 no matter when it reads them.
        QSettings().setValue(KelvoReleases::kHostKey, server.url().toString());
        MainBundle::Bundle running;
        running.info = {{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "11"}};
        MainBundle::setForTesting(running);
        KelvoReleases::Environment environment;
        environment.notifications = &silent;
        // Does nothing, so a request to quit through this hook cannot end the test process.
        environment.quit = [] {};
        releases = std::make_unique<KelvoReleases>(environment);
    }
    ~Panel() override
    {
        // Destroyed while the test bundle is still in force; the override is lifted only when no
        // release object is left to read it.
        releases.reset();
        MainBundle::setForTesting(std::nullopt);
    }

    // The feed announces a newer release and a check finds it.
    void announce(const QString &version)
    {
        // Build 12 is one above the running 11, which makes the release newer. The digest is the
        // letter e 64 times, the length of a SHA-256 in hexadecimal; it belongs to no real
        // download, so it is good only for announcing.
        server.route("/downloads/release.json",
                     test::LocalHttpServer::Response::json(
                         QStringLiteral(R"({"version": "%1", "build": 12, "sha256": "%2"})")
                             .arg(version, QString(64, QLatin1Char('e')))
                             .toUtf8()));
        releases->check(false);
        // The check runs asynchronously, so the result is read only after it has ended. A failed
        // ASSERT leaves this helper alone; the calling test continues with its next line.
        ASSERT_TRUE(test::waitUntil([&] { return !releases->isChecking(); }));
        ASSERT_TRUE(releases->available());
    }

    // Hands out plain pointers into the fixture and lambdas that capture it. The thermal level and
    // the time are looked up at each call, so a test can change them while a view is open and see
    // the effect at the next redraw.
    MenuBarView::Services services()
    {
        MenuBarView::Services s;
        s.state = shell.state.get();
        s.gate = &shell.gate;
        s.releases = releases.get();
        s.metrics = shell.metrics.get();
        s.log = &shell.state->operationLog();
        s.awake = &ScreenKeepAlive::observer();
        s.showMainWindow = [this] { ++windowsShown; };
        s.thermalState = [this] { return thermal; };
        s.now = [this] { return shell.readings.now; };
        return s;
    }

    // Shows a view 360 wide and waits until the reading started by its appearance has ended, so
    // that a test begins with one sample already stored. With holdStatus set that reading cannot
    // end until the test releases it, and waiting here would only run into the time limit. The
    // default height gives the regular layout.
    std::unique_ptr<MenuBarView> open(int height = 844)
    {
        auto view = std::make_unique<MenuBarView>(services(), [this] { ++dismissed; });
        view->setFixedSize(360, height);
        view->show();
        // Appearing takes a reading (of an empty report unless the test set one).
        if (!shell.readings.holdStatus) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return the view.
            EXPECT_TRUE(test::waitUntil([&] { return !shell.metrics->inFlight(); }));
        }
        return view;
    }

    // Good passes of the engine's report, two seconds apart.
    void passes(const StatusSnapshot &status, int count = 1)
    {
        // The report stays in place after the loop, so a later pass gets it again unless the test
        // sets another one.
        shell.readings.status = status;
        for (int i = 0; i < count; ++i) {
            shell.readings.advance(2);
            ASSERT_TRUE(test::passOnce(*shell.metrics));
        }
    }

    // Matches both type and object name. A child that is not found is reported with its name, but
    // the null pointer is still returned, because EXPECT does not stop the test.
    template <typename T = ShrinkingLabel> static T *find(const MenuBarView &view, const char *name)
    {
        T *child = view.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static MetricCard *card(const MenuBarView &view, const char *name)
    {
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str stays valid for the whole lookup.
        return find<MetricCard>(view, (std::string("panel-card-") + name).c_str());
    }
};

TEST(MenuBarLayout, SizeClasses)
{
    struct Case
    {
        qreal offered;
        bool compact, scrolls;
        qreal content, spacing, rows, grid, battery, footer;
    };
    // The rows sit on both sides of each limit: 756 is the lowest regular height and 755 is
    // compact, 625 is the lowest height that fits and 624 scrolls. Below 625 the content keeps
    // that height, so an offered 600 leaves 25 to scroll. Scrolling changes none of the compact
    // measures.
    const Case cases[] = {
        {844, false, false, 844, 9, 8, 296, 110, 94}, {756, false, false, 756, 9, 8, 296, 110, 94},
        {755, true, false, 755, 6, 6, 255, 85, 78},   {625, true, false, 625, 6, 6, 255, 85, 78},
        {624, true, true, 625, 6, 6, 255, 85, 78},    {600, true, true, 625, 6, 6, 255, 85, 78},
    };
    for (const Case &c : cases) {
        const MenuBarLayout l = MenuBarLayout::forHeight(c.offered);
        EXPECT_EQ(l.compact, c.compact) << c.offered;
        EXPECT_EQ(l.scrolls, c.scrolls) << c.offered;
        EXPECT_EQ(l.contentHeight, c.content) << c.offered;
        EXPECT_EQ(l.sectionSpacing, c.spacing) << c.offered;
        EXPECT_EQ(l.gridRowSpacing, c.rows) << c.offered;
        EXPECT_EQ(l.gridHeight, c.grid) << c.offered;
        EXPECT_EQ(l.batteryHeight, c.battery) << c.offered;
        EXPECT_EQ(l.footerHeight, c.footer) << c.offered;
    }
}

TEST_F(Panel, SectionsTakeTheirFixedHeightsAndScrollBelow625)
{
    // One height for each layout: regular, compact, and compact with scrolling.
    for (const int height : {844, 755, 600}) {
        auto view = open(height);
        // Lets pending layout work finish, since the heights below are read from the live widgets.
        QCoreApplication::processEvents();
        const MenuBarLayout l = MenuBarLayout::forHeight(height);
        EXPECT_EQ(find<QWidget>(*view, "panel-header")->height(), 67);
        EXPECT_EQ(find<QWidget>(*view, "panel-grid")->height(), int(l.gridHeight));
        EXPECT_EQ(find<QWidget>(*view, "panel-battery")->height(), int(l.batteryHeight));
        EXPECT_EQ(find<QWidget>(*view, "panel-footer")->height(), int(l.footerHeight));
        const QWidget *dashboard = find<QWidget>(*view, "panel-dashboard");
        EXPECT_EQ(dashboard->height(), int(l.contentHeight)) << height;
        // The process section takes what is left, down to the footer and the padding.
        const QWidget *footer = find<QWidget>(*view, "panel-footer");
        // QRect::bottom is the last row inside the rectangle, hence the added one. At 844 the
        // footer has to end at 834; at 600, where the dashboard is 625 high, it has to end at 615.
        EXPECT_EQ(footer->geometry().bottom() + 1, dashboard->height() - 10) << height;
        const auto *scroll = find<QScrollArea>(*view, "panel-scroll");
        EXPECT_EQ(scroll->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded, height < 625);
    }
}

TEST_F(Panel, AppearingOpensTheGateStartsTheSamplerAndTakesAReading)
{
    // Set before the view opens, because appearing is what takes the first reading.
    shell.readings.status = fullSnapshot();
    auto view = open();
    EXPECT_TRUE(shell.gate.menuPanelOpen());
    EXPECT_TRUE(shell.gate.liveMetricsEnabled());
    EXPECT_NE(shell.metrics->timer(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return shell.metrics->snapshot().has_value(); }));
    // Exactly one run: opening the gate, starting the timer and taking the first reading must not
    // each ask the engine separately.
    EXPECT_EQ(shell.readings.statusRuns, 1);
    EXPECT_EQ(find(*view, "panel-score")->text(), QStringLiteral("92"));
}

TEST_F(Panel, HeaderWithAndWithoutData)
{
    // Keeps the first pass in flight, so the texts shown before there is data can be read without
    // a race.
    shell.readings.holdStatus = true;
    auto view = open();
    const auto chips = [&] {
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << find<PanelChip>(*view, ("panel-chip-" + std::to_string(i)).c_str())->text();
        return texts;
    };
    // Before the first pass ends.
    ASSERT_TRUE(shell.metrics->inFlight());
    EXPECT_EQ(find(*view, "panel-score")->text(), QStringLiteral("—"));
    EXPECT_EQ(find(*view, "panel-state")->text(), QStringLiteral("Reading…"));
    EXPECT_EQ(chips(), QStringList({"Mac", "—", "macOS", "—"}));

    // The held run has to deliver this report, so it is set before the release. The hold is lifted
    // afterwards, or the next pass would be stopped as well.
    shell.readings.status = fullSnapshot();
    shell.readings.release();
    shell.readings.holdStatus = false;
    ASSERT_TRUE(test::waitUntil([&] { return !shell.metrics->inFlight(); }));
    EXPECT_EQ(find(*view, "panel-score")->text(), QStringLiteral("92"));
    EXPECT_EQ(find(*view, "panel-state")->text(), QStringLiteral("Excellent"));
    // The model loses its "MacBook " prefix, the second chip is the memory total, and the uptime
    // gains "up".
    EXPECT_EQ(chips(), QStringList({"Air", "16 GiB", "macOS 14.5", "up 3d 4h"}));
    EXPECT_FALSE(find<ClampedLabel>(*view, "panel-error")->isVisible());

    // A failed run: no snapshot, "Offline" and the error line with the error as its tooltip.
    shell.readings.status = std::nullopt;
    // The angle brackets are there on purpose: the label has to show them as typed, and the
    // tooltip has to carry them escaped.
    shell.readings.statusError = QStringLiteral("Kelvo engine exited with code 3. <b>");
    ASSERT_TRUE(test::passOnce(*shell.metrics));
    EXPECT_EQ(find(*view, "panel-state")->text(), QStringLiteral("Offline"));
    // This pointer is used again after the next pass, so the view has to update the same label and
    // not replace it.
    auto *error = find<ClampedLabel>(*view, "panel-error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(),
              QStringLiteral("Readings unavailable · Kelvo engine exited with code 3. <b>"));
    // Qt may draw a tooltip as rich text when it looks like HTML, so text from outside must be
    // escaped here or its brackets would be taken as formatting.
    EXPECT_TRUE(error->toolTip().contains(QStringLiteral("code 3. &lt;b&gt;")));
    // A failed pass leaves no snapshot behind: the chips return to their placeholders and do not
    // keep the last good values.
    EXPECT_EQ(chips(), QStringList({"Mac", "—", "macOS", "—"}));

    // The next good pass clears the line.
    passes(fullSnapshot());
    EXPECT_FALSE(error->isVisible());
}

TEST_F(Panel, ALongChipLeavesTheShortOnesWhole)
{
    auto view = open();
    StatusSnapshot s = fullSnapshot();
    s.hardware->os_version = QStringLiteral("Debian GNU/Linux 12 (bookworm) with a long name");
    passes(s);
    // The shortened text depends on the widths that the layout assigns, so the layout has to run
    // before shown() is read.
    QCoreApplication::processEvents();
    for (const char *name : {"panel-chip-0", "panel-chip-1", "panel-chip-3"}) {
        const PanelChip *chip = find<PanelChip>(*view, name);
        // shown() holds what is drawn after shortening and text() the full string; if they are
        // equal, nothing was cut.
        EXPECT_EQ(chip->label()->shown().text, chip->text()) << name;
    }
    const PanelChip *system = find<PanelChip>(*view, "panel-chip-2");
    // The code point is the ellipsis. Only the system chip gives up width, and its tooltip keeps
    // the part that no longer fits.
    EXPECT_TRUE(system->label()->shown().text.endsWith(QChar(0x2026)));
    EXPECT_EQ(system->toolTip().contains(QStringLiteral("bookworm")), true);
}

TEST(MenuBarReadings, HeaderTexts)
{
    struct Case
    {
        const char *name;
        std::function<void(StatusSnapshot &)> change;
        std::optional<QString> error;
        const char *score, *state, *model;
    };
    // A score of 0 is a reading and is shown as 0. An absent message falls back to "Reading…", or
    // to "Offline" when an error is given, while a message that is present but empty is shown as
    // it is. The model loses every "MacBook " with its space, matched by case and without
    // trimming: "MacBook Pro MacBook " leaves "Pro " with its trailing space, and "macbook Air"
    // stays whole.
    const Case cases[] = {
        {"score 0", [](auto &s) { s.health_score = 0; }, {}, "0", "Excellent", "Air"},
        {"no message", [](auto &s) { s.health_score_msg.reset(); }, {}, "92", "Reading…", "Air"},
        {"empty message", [](auto &s) { s.health_score_msg = QString(); }, {}, "92", "", "Air"},
        {"no message after a failure", [](auto &s) { s.health_score_msg.reset(); },
         QStringLiteral("x"), "92", "Offline", "Air"},
        {"Mac mini",
         [](auto &s) { s.hardware->model = QStringLiteral("Mac mini"); },
         {},
         "92",
         "Excellent",
         "Mac mini"},
        {"every MacBook",
         [](auto &s) { s.hardware->model = QStringLiteral("MacBook Pro MacBook "); },
         {},
         "92",
         "Excellent",
         "Pro "},
        {"lower case stays",
         [](auto &s) { s.hardware->model = QStringLiteral("macbook Air"); },
         {},
         "92",
         "Excellent",
         "macbook Air"},
        {"no hardware", [](auto &s) { s.hardware.reset(); }, {}, "92", "Excellent", "Mac"},
    };
    for (const Case &c : cases) {
        StatusSnapshot s = fullSnapshot();
        c.change(s);
        const auto h = MenuBarReadings::header(s, c.error);
        // The expected texts contain characters outside Latin-1, such as the ellipsis, so the
        // tables are decoded as UTF-8.
        EXPECT_EQ(h.score, QString::fromUtf8(c.score)) << c.name;
        EXPECT_EQ(h.state, QString::fromUtf8(c.state)) << c.name;
        // value(0) returns an empty string when there are no chips, so a short list fails the
        // comparison where plain indexing would go out of bounds.
        EXPECT_EQ(h.chips.value(0), QString::fromUtf8(c.model)) << c.name;
    }
}

// Card texts: title, value, subtitle, detail for a changed snapshot (or none).
struct CardCase
{
    const char *name;
    // A plain function pointer. Lambdas without captures convert to it, which is how the thermal
    // cases supply the samples, the time and the system level that the other cards do not take.
    MenuBarReadings::Card (*card)(const MenuBarReadings::Snapshot &);
    std::function<void(StatusSnapshot &)> change; // empty: no snapshot at all
    const char *value, *subtitle, *detail;
};

TEST(MenuBarReadings, CardTexts)
{
    using namespace MenuBarReadings;
    // An empty function means no snapshot; keep is a callable that changes nothing and means the
    // full one. The loop tells them apart by testing change as a boolean.
    const auto none = std::function<void(StatusSnapshot &)>();
    const auto keep = [](StatusSnapshot &) {};
    // Percentages are rounded for display, so 99.5 reads as 100%. The GPU state follows the raw
    // value instead: 0.4 reads as 0% but is Active, and only 0 is Idle. Where the CPU temperature
    // or the core count is absent, its part of the detail goes together with the separator,
    // leaving "8 cores" or "52°C" alone.
    const CardCase cases[] = {
        {"cpu", cpu, keep, "23%", "Load 2.3", "52°C · 8 cores"},
        {"cpu 99.5", cpu, [](auto &s) { s.cpu->usage = 99.5; }, "100%", "Load 2.3",
         "52°C · 8 cores"},
        {"cpu no temperature", cpu, [](auto &s) { s.thermal->cpu_temp.reset(); }, "23%", "Load 2.3",
         "8 cores"},
        {"cpu no cores", cpu, [](auto &s) { s.cpu->core_count.reset(); }, "23%", "Load 2.3",
         "52°C"},
        {"cpu empty block", cpu,
         [](auto &s) {
             // A block that exists but holds no readings must give the same texts as having no
             // snapshot at all.
             s.cpu = CPUBlock{};
             s.thermal.reset();
         },
         "—", "", ""},
        {"cpu none", cpu, none, "—", "", ""},
        {"gpu", gpu, keep, "12%", "Active", "GPU 61°C"},
        {"gpu 0", gpu, [](auto &s) { (*s.gpu)[0].usage = 0; }, "0%", "Idle", "GPU 61°C"},
        {"gpu 0.4", gpu, [](auto &s) { (*s.gpu)[0].usage = 0.4; }, "0%", "Active", "GPU 61°C"},
        {"gpu name", gpu, [](auto &s) { s.thermal->gpu_temp.reset(); }, "12%", "Active",
         "Apple M2"},
        {"gpu nothing", gpu,
         [](auto &s) {
             // The GPU detail falls back in steps: the temperature, then the name of the GPU, then
             // "No GPU sensor". This case takes away the first two, with a list that is present
             // but empty.
             s.thermal->gpu_temp.reset();
             s.gpu = QList<GPUBlock>{};
         },
         "—", "", "No GPU sensor"},
        {"gpu none", gpu, none, "—", "", "No GPU sensor"},
        {"memory", memory, keep, "53%", "Normal", "8.50 / 16.00 GiB"},
        {"memory no total", memory, [](auto &s) { s.memory->total.reset(); }, "53%", "Normal", "—"},
        {"memory no block", memory, [](auto &s) { s.memory.reset(); }, "—", "", "—"},
        {"disk", disk, keep, "200.00 GB", "60% used", "300.00 GB / 500.00 GB"},
        {"disk used above total", disk,
         [](auto &s) {
             (*s.disks)[0].used = 600'000'000'000;
             (*s.disks)[0].total = 500'000'000'000;
         },
         "—", "60% used", "—"},
        {"disk not at /", disk, [](auto &s) { (*s.disks)[0].mount = QStringLiteral("/data"); }, "—",
         "", "—"},
        {"disk none", disk, none, "—", "", "—"},
        {"thermal none",
         [](const Snapshot &s) { return thermal(s, {}, {}, ThermalState::Unknown); }, none, "—", "",
         "No sensor reading"},
        {"thermal battery too hot",
         [](const Snapshot &s) { return thermal(s, {}, {}, ThermalState::Serious); },
         [](auto &s) {
             // The only temperature left is a battery at 150, which the card does not accept as a
             // reading. The subtitle comes from the system level and not from a sensor, so
             // "Serious" still appears.
             s.thermal = ThermalBlock{};
             s.thermal->battery_temp = 150;
         },
         "—", "Serious", "No sensor reading"},
    };
    for (const CardCase &c : cases) {
        Snapshot snapshot;
        // Snapshot starts without a value and stays so when change is empty. Dereferencing it is
        // allowed only after the full snapshot has been assigned.
        if (c.change) {
            snapshot = fullSnapshot();
            c.change(*snapshot);
        }
        const Card card = c.card(snapshot);
        EXPECT_EQ(card.value, QString::fromUtf8(c.value)) << c.name;
        EXPECT_EQ(card.subtitle, QString::fromUtf8(c.subtitle)) << c.name;
        EXPECT_EQ(card.detail, QString::fromUtf8(c.detail)) << c.name;
    }
    // The CPU card must not borrow the battery's temperature: with nothing else in the thermal
    // block its detail is the core count alone.
    const StatusSnapshot cool = [] {
        StatusSnapshot s = fullSnapshot();
        s.thermal = ThermalBlock{};
        s.thermal->battery_temp = 150;
        return s;
    }();
    EXPECT_EQ(cpu(cool).detail, QStringLiteral("8 cores"));
    EXPECT_EQ(memory(fullSnapshot()).title, QStringLiteral("MEM"));
    EXPECT_EQ(disk(fullSnapshot()).title, QStringLiteral("Free space"));
}

TEST(MenuBarReadings, NetworkCard)
{
    using namespace MenuBarReadings;
    const auto wifi = [](const char *name) {
        return std::optional<WiFiSignal>(WiFiSignal{QString::fromLatin1(name), -61});
    };
    struct Case
    {
        const char *name;
        std::function<void(StatusSnapshot &)> change;
        std::optional<WiFiSignal> wifi;
        const char *value, *subtitle, *detail, *tip;
    };
    // The value is the sum of both directions: 1.0 and 0.5 make 1572864 bytes per second, shown as
    // 1.57 MB/s. The subtitle is the signal strength only when the Wi-Fi interface is the one on
    // the card, otherwise the interface name. With a receive rate of -1 the value becomes a dash,
    // while the detail still prints the negative figure. A rate of 999 bytes stays in B/s.
    const Case cases[] = {
        {"en0 over Wi-Fi", [](auto &) {}, wifi("en0"), "1.57 MB/s", "-61 dBm",
         "↑ 524.3 KB/s  ↓ 1.05 MB/s", "en0"},
        {"Wi-Fi on another interface",
         [](auto &s) {
             (*s.network)[0].name = QStringLiteral("en7");
             // The only entry is now called en7, so the primary name en0 would no longer match it.
             // With no primary set the card shows en7, and the signal measured on en0 must not be
             // credited to it.
             s.primaryInterface.reset();
         },
         wifi("en0"), "1.57 MB/s", "en7", "↑ 524.3 KB/s  ↓ 1.05 MB/s", "en7"},
        {"negative rate",
         [](auto &s) { (*s.network)[0].rx_rate_mbs = -1; },
         {},
         "—",
         "en0",
         "↑ 524.3 KB/s  ↓ -1048576 B/s",
         "en0"},
        {"bytes and kilobytes",
         [](auto &s) {
             (*s.network)[0].rx_rate_mbs = 999 / 1048576.0;
             (*s.network)[0].tx_rate_mbs = 0;
         },
         {},
         "999 B/s",
         "en0",
         "↑ 0 B/s  ↓ 999 B/s",
         "en0"},
        {"no name",
         [](auto &s) {
             (*s.network)[0].name.reset();
             // With no interface name there is nothing to match against en0, so the signal is left
             // out, and the tooltip falls back to "Busiest interface".
             s.primaryInterface.reset();
         },
         wifi("en0"), "1.57 MB/s", "", "↑ 524.3 KB/s  ↓ 1.05 MB/s", "Busiest interface"},
        {"no interface", [](auto &s) { s.network.reset(); }, wifi("en0"), "—", "", "↑ —  ↓ —",
         "Busiest interface"},
        {"no snapshot", {}, wifi("en0"), "—", "", "↑ —  ↓ —", "Busiest interface"},
    };
    for (const Case &c : cases) {
        Snapshot snapshot;
        if (c.change) {
            snapshot = fullSnapshot();
            c.change(*snapshot);
        }
        const Card card = network(snapshot, c.wifi);
        EXPECT_EQ(card.value, QString::fromUtf8(c.value)) << c.name;
        EXPECT_EQ(card.subtitle, QString::fromUtf8(c.subtitle)) << c.name;
        EXPECT_EQ(card.detail, QString::fromUtf8(c.detail)) << c.name;
        EXPECT_EQ(card.toolTip, QString::fromUtf8(c.tip)) << c.name;
    }
}

TEST(MenuBarReadings, ThermalPeakCountsFiveMinutesOfTheSameSensor)
{
    using namespace MenuBarReadings;
    // A fixed time, so the ages of the samples are exact to the second and do not depend on when
    // the test runs.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const auto at = [&](int secondsAgo, double degrees, const char *sensor) {
        MenuSample s;
        s.date = now.addSecs(-secondsAgo);
        s.values[MenuSample::Temperature] = degrees;
        s.sensor = QString::fromLatin1(sensor);
        return s;
    };
    // Has the right sensor but no temperature, so it has to be passed over when the peak is taken.
    MenuSample missing = at(10, 0, "GPU");
    missing.values[MenuSample::Temperature].reset();
    // The window is 300 seconds with its edge included. The 90 at 301 seconds is too old, the 80
    // comes from another sensor, and the last sample holds no value. That leaves 70 and 61, so the
    // peak is 70.
    const QList<MenuSample> samples = {at(301, 90, "GPU"), at(300, 70, "GPU"), at(100, 80, "CPU"),
                                       at(5, 61, "GPU"), missing};
    const Card card = thermal(fullSnapshot(), samples, now, ThermalState::Fair);
    EXPECT_EQ(card.value, QStringLiteral("61°C"));
    EXPECT_EQ(card.subtitle, QStringLiteral("Fair"));
    EXPECT_EQ(card.detail, QStringLiteral("GPU · 5m peak 70°C"));
    // The only sample is outside the window, so the peak is a dash although the snapshot itself
    // reads 61: the current value is not counted until it has been stored as a sample.
    EXPECT_EQ(thermal(fullSnapshot(), {at(301, 90, "GPU")}, now, ThermalState::Unknown).detail,
              QStringLiteral("GPU · 5m peak —"));

    // Paired by position with the texts below, so both arrays must keep the same order and length.
    // An unknown level gives an empty text, and Nominal is worded "Normal".
    const ThermalState::Level levels[] = {ThermalState::Unknown, ThermalState::Nominal,
                                          ThermalState::Fair, ThermalState::Serious,
                                          ThermalState::Critical};
    const char *texts[] = {"", "Normal", "Fair", "Serious", "Critical"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(thermalStateText(levels[i]), QString::fromLatin1(texts[i]));
}

TEST(MenuBarReadings, BatteryStrip)
{
    using namespace MenuBarReadings;
    struct Case
    {
        const char *name;
        std::function<void(StatusSnapshot &)> change;
        const char *cycles, *health, *charge, *status, *power;
    };
    // A positive capacity is shown as a percentage. A capacity of 0 counts as unknown, and the
    // health word takes its place; without either the text is empty. The draw of 12.34 W is
    // rounded to one decimal.
    const Case cases[] = {
        {"full", [](auto &) {}, "212 cycles", "92% health", "87%", "Charging · 30 W adapter",
         "System draw  12.3 W"},
        {"capacity 0",
         [](auto &s) {
             (*s.batteries)[0].capacity = 0;
             (*s.batteries)[0].health = QStringLiteral("Good");
         },
         "212 cycles", "Good", "87%", "Charging · 30 W adapter", "System draw  12.3 W"},
        {"capacity 95", [](auto &s) { (*s.batteries)[0].capacity = 95; }, "212 cycles",
         "95% health", "87%", "Charging · 30 W adapter", "System draw  12.3 W"},
        {"neither", [](auto &s) { (*s.batteries)[0].capacity.reset(); }, "212 cycles", "", "87%",
         "Charging · 30 W adapter", "System draw  12.3 W"},
        {"no adapter, no draw",
         [](auto &s) {
             // An adapter of 0 W drops out of the status and does not read "0 W adapter". The
             // power line is then empty and not "Battery data unavailable", because there is a
             // battery and only the draw is unknown.
             s.thermal->adapter_power = 0;
             s.thermal->system_power.reset();
         },
         "212 cycles", "92% health", "87%", "Charging", ""},
        {"desktop",
         [](auto &s) {
             // An empty battery list here and an absent list in the next case must both be treated
             // as a machine without a battery. The notice appears only when the system draw is
             // unknown too.
             s.batteries = QList<BatteryBlock>{};
             s.thermal->system_power.reset();
             s.thermal->adapter_power.reset();
         },
         "", "", "—", "", "Battery data unavailable"},
        {"desktop with system power",
         [](auto &s) {
             s.batteries.reset();
             s.thermal->adapter_power.reset();
         },
         "", "", "—", "", "System draw  12.3 W"},
        {"no snapshot", {}, "", "", "—", "", "Battery data unavailable"},
    };
    for (const Case &c : cases) {
        Snapshot snapshot;
        if (c.change) {
            snapshot = fullSnapshot();
            c.change(*snapshot);
        }
        const Battery b = battery(snapshot);
        EXPECT_EQ(b.cycles, QString::fromUtf8(c.cycles)) << c.name;
        EXPECT_EQ(b.health, QString::fromUtf8(c.health)) << c.name;
        EXPECT_EQ(b.charge, QString::fromUtf8(c.charge)) << c.name;
        EXPECT_EQ(b.status, QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(b.power, QString::fromUtf8(c.power)) << c.name;
    }
}

TEST_F(Panel, CardsAndStripShowTheSamplersReadings)
{
    auto view = open();
    // Three passes on top of the reading taken by open() make four samples, the number expected of
    // the graphs below.
    passes(fullSnapshot(), 3);
    struct Expect
    {
        const char *card, *title, *value, *subtitle, *detail;
    };
    // The same texts as in the tables above, now read from the widgets. The thermal peak is 61 and
    // not a dash, because the passes have stored samples inside the five-minute window.
    const Expect expects[] = {
        {"cpu", "CPU", "23%", "Load 2.3", "52°C · 8 cores"},
        {"gpu", "GPU", "12%", "Active", "GPU 61°C"},
        {"memory", "MEM", "53%", "Normal", "8.50 / 16.00 GiB"},
        {"disk", "Free space", "200.00 GB", "60% used", "300.00 GB / 500.00 GB"},
        {"network", "Network", "1.57 MB/s", "en0", "↑ 524.3 KB/s  ↓ 1.05 MB/s"},
        {"thermal", "Thermal", "61°C", "Normal", "GPU · 5m peak 61°C"},
    };
    for (const Expect &e : expects) {
        MetricCard *c = card(*view, e.card);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->title()->text(), QString::fromUtf8(e.title)) << e.card;
        EXPECT_EQ(c->value()->text(), QString::fromUtf8(e.value)) << e.card;
        EXPECT_EQ(c->subtitle()->text(), QString::fromUtf8(e.subtitle)) << e.card;
        EXPECT_EQ(c->detail()->text(), QString::fromUtf8(e.detail)) << e.card;
        EXPECT_EQ(c->graph()->samples().size(), 4) << e.card; // the empty first reading too
    }
    EXPECT_TRUE(card(*view, "network")->toolTip().contains(QStringLiteral("en0")));
    // Throughput and degrees are not shares of 100, so these two graphs must not be drawn on a
    // percentage scale as the CPU graph is.
    EXPECT_FALSE(card(*view, "network")->graph()->percentage());
    EXPECT_FALSE(card(*view, "thermal")->graph()->percentage());
    EXPECT_TRUE(card(*view, "cpu")->graph()->percentage());
    EXPECT_EQ(find(*view, "battery-charge")->text(), QStringLiteral("87%"));
    EXPECT_EQ(find(*view, "battery-status")->text(), QStringLiteral("Charging · 30 W adapter"));
    EXPECT_EQ(find(*view, "battery-power")->text(), QStringLiteral("System draw  12.3 W"));
    EXPECT_EQ(find<PanelChip>(*view, "battery-health")->text(), QStringLiteral("92% health"));
    EXPECT_EQ(find<MetricSparkline>(*view, "battery-graph")->samples().size(), 4);
    EXPECT_EQ(find<MetricSparkline>(*view, "panel-score-graph")->samples().size(), 4);
    // The opening reading had no score. It has to stay in the series as a gap, since a zero would
    // draw a drop that never happened.
    EXPECT_EQ(find<MetricSparkline>(*view, "panel-score-graph")->samples().first(), std::nullopt);

    // The system thermal state is read at every redraw.
    thermal = ThermalState::Critical;
    view->refresh();
    EXPECT_EQ(card(*view, "thermal")->subtitle()->text(), QStringLiteral("Critical"));
}

TEST_F(Panel, ASensorChangeLeavesTheOlderTemperaturesAsGaps)
{
    auto view = open();
    passes(fullSnapshot(), 2); // GPU 61
    StatusSnapshot cpuOnly = fullSnapshot();
    cpuOnly.thermal->gpu_temp.reset();
    passes(cpuOnly, 1); // CPU 52
    // Four samples in order: the opening one, two from the GPU at 61 and one from the CPU at 52.
    // Only the newest sensor's samples keep their values; joining the others to them would draw a
    // fall from 61 to 52 that no sensor measured.
    const auto points = card(*view, "thermal")->graph()->samples();
    // The empty first reading had no sensor: a gap too.
    EXPECT_EQ(points, (MetricSparkline::Series{std::nullopt, std::nullopt, std::nullopt, 52}));
    // The peak follows the same rule: the 61 is recent enough, but it belongs to the other sensor.
    EXPECT_EQ(card(*view, "thermal")->detail()->text(), QStringLiteral("CPU · 5m peak 52°C"));
}

TEST_F(Panel, TheBannerClosesThePanelAndRevealsTheRelease)
{
    int windowsOpened = 0;
    releases->openWindow = [&] { ++windowsOpened; };
    auto view = open();
    // The banner exists from the start and is merely hidden, so the same pointer can be checked
    // again after the announcement.
    auto *banner = find<PanelUpdateBanner>(*view, "panel-update-banner");
    EXPECT_FALSE(banner->isVisible());

    announce(QStringLiteral("2.4.0"));
    releases->setDismissed(12); // postponed in the main window: the panel still shows it
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), QStringLiteral("Kelvo 2.4.0 available · View update"));
    // announce() has already started a check, and the activation counter is shared between tests,
    // so both are compared with their values just before the click.
    const int checks = releases->checksStarted();
    const int activations = AppActivation::shared().activationRequests();
    QTest::mouseClick(banner, Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_EQ(AppActivation::shared().policy(), ActivationPolicy::Regular);
    EXPECT_EQ(AppActivation::shared().activationRequests(), activations + 1);
    // The click also withdraws the postponement of build 12 set above, and starts a fresh check.
    EXPECT_FALSE(releases->dismissed().has_value());
    EXPECT_EQ(releases->checksStarted(), checks + 1);
}

TEST_F(Panel, OpenPulseClosesThePanelFirst)
{
    auto view = open();
    // Moves away from Pulse first, so that finding Pulse selected afterwards is the work of the
    // button.
    shell.state->setSelectedTab(AppState::Tab::Sweep);
    QStringList order;
    auto *button = find<QAbstractButton>(*view, "panel-open-pulse");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Open Pulse"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(shell.state->selectedTab(), AppState::Tab::Pulse);
    EXPECT_EQ(windowsShown, 1);
}

TEST_F(Panel, HeatIsStoredAndDrawnAtOnce)
{
    auto view = open();
    passes(fullSnapshot(), 2);
    QMenu *menu = view->graphStyleMenu();
    QStringList titles;
    for (QAction *item : menu->actions())
        titles << item->text();
    EXPECT_EQ(titles, QStringList({"Segments", "Bar", "Line", "Area", "Ring", "Dots", "Wave",
                                   "Steps", "Heat", "Dual", "Gauge"}));
    // Area is the style in force before a choice is made.
    EXPECT_TRUE(menu->findChild<QAction *>(QStringLiteral("graph-style-area"))->isChecked());
    EXPECT_EQ(find<QWidget>(*view, "panel-graph-style")->toolTip(), QStringLiteral("Graph style"));

    // Triggering the action has to do three things at once: store the style under its key, restyle
    // the graphs that are already on screen, and move the check mark.
    menu->findChild<QAction *>(QStringLiteral("graph-style-heat"))->trigger();
    EXPECT_EQ(QSettings().value(QStringLiteral("graphStyle")).toString(), QStringLiteral("heat"));
    const auto graphs = view->findChildren<MetricSparkline *>();
    // Six cards, the battery strip and the score make eight. A graph added to the panel changes
    // this number, and has to follow the chosen style as well.
    EXPECT_EQ(graphs.size(), 8);
    for (const MetricSparkline *graph : graphs)
        EXPECT_EQ(graph->style(), MetricGraphStyle::Heat);
    // Fetched from the view again, so the check holds whether the menu is kept or rebuilt after a
    // change.
    EXPECT_TRUE(view->graphStyleMenu()
                    ->findChild<QAction *>(QStringLiteral("graph-style-heat"))
                    ->isChecked());
}

TEST_F(Panel, FortyOneSamplesDrawTheNewestForty)
{
    auto view = open();
    passes(fullSnapshot(), 40); // and the first reading
    EXPECT_EQ(shell.metrics->samples().size(), 41);
    // The limit of 40 belongs to what the panel draws. The sampler still holds all 41, and the one
    // left out is the empty opening sample.
    EXPECT_EQ(card(*view, "cpu")->graph()->samples().size(), 40);
}

// The panel over the stand-in engine's real report and this machine's own readings.
TEST(PanelWithTheStandIn, ShowsTheEnginesReadings)
{
    // Installed before the sampler exists, so the first reading already finds this engine; its log
    // shows further down that it was really called.
    const test::MoSim sim = test::MoSim::install();
    test::ShellState shell;
    LiveHostMetrics sampler(&shell.gate);
    // The gate and the sampler need to know each other: the sampler is built over the gate, and
    // the gate has to be told which sampler it switches on and off.
    shell.gate.setSampler(&sampler);
    KelvoReleases releases;
    // The thermal level and the clock are left unset, unlike in the fixture, so the view has to
    // manage without them.
    MenuBarView::Services services;
    services.state = shell.state.get();
    services.gate = &shell.gate;
    services.releases = &releases;
    services.metrics = &sampler;
    services.log = &shell.state->operationLog();
    services.awake = &ScreenKeepAlive::observer();
    services.showMainWindow = [] {};
    MenuBarView view(services, [] {});
    view.setFixedSize(360, 844);
    view.show();
    // Here a pass has to wait for an engine run, so the limit is longer than the default. On a
    // failure the sampler's last error is printed with the assertion.
    ASSERT_TRUE(test::waitUntil([&] { return sampler.snapshot().has_value(); }, 30000))
        << sampler.lastError().value_or(QString()).toStdString();
    // These values depend on the engine's report and on the machine, so the checks ask only that
    // something other than the placeholder is shown.
    EXPECT_NE(view.findChild<ShrinkingLabel *>("panel-score")->text(), QStringLiteral("—"));
    const auto *memory = view.findChild<MetricCard *>("panel-card-memory");
    EXPECT_NE(memory->value()->text(), QStringLiteral("—"));
    EXPECT_TRUE(memory->detail()->text().endsWith(QStringLiteral(" GiB")));
    EXPECT_NE(view.findChild<MetricCard *>("panel-card-disk")->value()->text(),
              QStringLiteral("—"));
    EXPECT_GE(sim.log().size(), 1);
    // The gate is told that the panel is closed and then evaluated again; after that the sampler
    // must have no timer left.
    shell.gate.setMenuPanelOpen(false);
    shell.gate.recompute();
    EXPECT_EQ(sampler.timer(), nullptr);
    // Stopping the timer does not end a pass that is already running. Waiting for it keeps the
    // sampler from being destroyed in the middle of one.
    test::waitUntil([&] { return !sampler.inFlight(); });
}

TEST_F(Panel, Grabs)
{
    // The height selects the layout: 844 is regular, 700 is compact and fits, and 620 is compact
    // and scrolls.
    struct Shot
    {
        const char *name;
        int height;
        bool data;
        bool dark;
    };
    OperationLogStore &log = shell.state->operationLog();
    // Without data first: the sampler keeps what it read for the later shots.
    const Shot shots[] = {
        {"panel-empty", 844, false, false},      {"panel-empty-dark", 620, false, true},
        {"panel-regular", 844, true, false},     {"panel-compact", 700, true, false},
        {"panel-regular-dark", 844, true, true}, {"panel-compact-dark", 700, true, true},
    };
    for (const Shot &shot : shots) {
        // The manual theme and the weather are set to the same theme, so the shot has its intended
        // colours whichever of the two the state follows.
        shell.state->setManualTheme(shot.dark ? WeatherTheme::Storm : WeatherTheme::Clear);
        shell.state->applyWeather({shot.dark ? WeatherTheme::Storm : WeatherTheme::Clear,
                                   !shot.dark, QStringLiteral("Weather"), false, 12.0, 1});
        auto view = open(shot.height);
        if (shot.data) {
            // The list is shared by the shots, and without clearing it each one would add another
            // 24 processes.
            shell.readings.processes.clear();
            const char *names[] = {"WindowServer", "kernel_task", "Safari", "Xcode",
                                   "com.apple.WebKit.WebContent", "Mail", "Finder", "Music"};
            for (int i = 0; i < 24; ++i) {
                ProcessBlock p;
                p.pid = 300 + i * 17;
                // The sixth process gets no name, so its row has to fall back to its number: 300
                // plus 5 times 17 is PID 385.
                if (i != 5)
                    p.name = QString::fromLatin1(names[i % 8]);
                // Falls steadily as 120, 60, 40, 30, so the list is in CPU order from the start
                // and its first two rows are at or above the busy limit of 50.
                p.cpu = 120.0 / (i + 1);
                // The divisor runs from 1 to 7 and starts over, so the memory column does not
                // simply fall along with the CPU column.
                p.memory_bytes = qint64(2'400'000'000.0 / (i % 7 + 1));
                shell.readings.processes << p;
            }
            log.log(QStringLiteral("sweep"), QStringLiteral("Full cleanup completed"));
            StatusSnapshot s = fullSnapshot();
            // Forty passes fill the graphs completely, as they draw 40 samples. The values vary to
            // give the lines a shape; the CPU swings around 30 by up to 25, so it stays between 5
            // and 55.
            for (int i = 0; i < 40; ++i) {
                s.cpu->usage = 30 + 25 * std::sin(i / 3.0);
                s.health_score = 80 + i % 7;
                (*s.batteries)[0].percent = 60 + i / 2;
                (*s.network)[0].rx_rate_mbs = 0.5 + (i % 9) / 4.0;
                s.thermal->gpu_temp = 55 + (i % 11);
                (*s.gpu)[0].usage = i % 5 == 0 ? 70 : 15;
                passes(s);
            }
            // The release stays available in the fixture for the later shots, so one announcement
            // is enough.
            if (!releases->available())
                announce(QStringLiteral("2.4.0"));
        }
        // Lets the layout settle after the last pass, or the image could show stale geometry.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::saveGrab(*view, QString::fromLatin1(shot.name)));
    }
}

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

// The optional parameters let a case leave a reading out. Empty braces passed as the name mean a
// process without one, which is different from a process with an empty name.
ProcessBlock process(qint64 pid, std::optional<QString> name, std::optional<double> cpu,
                     std::optional<qint64> memory)
{
    ProcessBlock p;
    p.pid = pid;
    p.name = std::move(name);
    p.cpu = cpu;
    p.memory_bytes = memory;
    return p;
}

// Reduces rows to their process numbers, so that both the order and the selection show up in a
// single comparison.
QList<qint64> pids(const QList<ProcessBlock> &rows)
{
    QList<qint64> out;
    for (const ProcessBlock &p : rows)
        out << p.pid;
    return out;
}

TEST(MenuBarReadings, ProcessRows)
{
    struct Case
    {
        const char *name;
        ProcessBlock process;
        const char *shownName, *memory, *cpu, *tip;
        bool busy;
    };
    // A process without a name is listed by its PID, but its tooltip starts with nothing before
    // the first separator. Busy is decided on the raw value: 49.6 is shown as 50% and is not busy,
    // while exactly 50 is. CPU is counted per core and may pass 100. Memory is decimal, with up to
    // one place in MB and two in GB: 2'048'000 reads as 2 MB and 12'345'678'901 as 12.35 GB. A
    // memory of 0 is "0 KB", an absent one a dash.
    const Case cases[] = {
        {"nameless", process(42, std::nullopt, 3, 2'048'000), "PID 42", "2 MB", "3%",
         " · PID 42 · Resident memory · CPU per core", false},
        {"49.6", process(7, QStringLiteral("<b>Safari</b>"), 49.6, 1'500'000), "<b>Safari</b>",
         "1.5 MB", "50%", "<b>Safari</b> · PID 7 · Resident memory · CPU per core", false},
        {"50", process(8, QStringLiteral("kernel_task"), 50, std::nullopt), "kernel_task", "—",
         "50%", "kernel_task · PID 8 · Resident memory · CPU per core", true},
        {"absent", process(9, QStringLiteral("x"), std::nullopt, 0), "x", "0 KB", "—",
         "x · PID 9 · Resident memory · CPU per core", false},
        {"over a core", process(10, QStringLiteral("cc1plus"), 398.2, 12'345'678'901), "cc1plus",
         "12.35 GB", "398%", "cc1plus · PID 10 · Resident memory · CPU per core", true},
    };
    for (const Case &c : cases) {
        const auto row = MenuBarReadings::processRow(c.process);
        EXPECT_EQ(row.name, QString::fromUtf8(c.shownName)) << c.name;
        EXPECT_EQ(row.memory, QString::fromUtf8(c.memory)) << c.name;
        EXPECT_EQ(row.cpu, QString::fromUtf8(c.cpu)) << c.name;
        EXPECT_EQ(row.toolTip, QString::fromUtf8(c.tip)) << c.name;
        EXPECT_EQ(row.busy, c.busy) << c.name;
    }
}

TEST(MenuBarReadings, RowSourcesAndMemoryOrder)
{
    using MenuBarReadings::held;
    using MenuBarReadings::rows;
    // Listed in falling CPU order. Processes 2 and 4 tie at 500 bytes, and 1 and 5 have no memory
    // reading, which exercises ties and absent values in the sort.
    const QList<ProcessBlock> live = {process(1, {}, 90, std::nullopt), process(2, {}, 80, 500),
                                      process(3, {}, 70, 900), process(4, {}, 60, 500),
                                      process(5, {}, 50, std::nullopt)};
    StatusSnapshot withTop;
    withTop.top_processes = QList<ProcessBlock>{process(9, {}, 1, 1)};
    // The engine answered with a list that has no entries. That is different from not having a
    // list, as the held() checks below show.
    StatusSnapshot emptyTop;
    emptyTop.top_processes = QList<ProcessBlock>{};

    EXPECT_EQ(pids(rows({}, live, withTop, false)), (QList<qint64>{1, 2, 3, 4, 5}));
    // By memory: absent as 0 at the end, ties in CPU order.
    EXPECT_EQ(pids(rows({}, live, withTop, true)), (QList<qint64>{3, 2, 4, 1, 5}));
    // The snapshot's own list is used only when the live one is empty; above, process 9 did not
    // appear beside the live rows.
    EXPECT_EQ(pids(rows({}, {}, withTop, false)), (QList<qint64>{9}));
    EXPECT_TRUE(rows({}, {}, std::nullopt, true).isEmpty());
    // Held rows win, also when empty.
    EXPECT_TRUE(rows(QList<ProcessBlock>{}, live, withTop, false).isEmpty());
    // mid(3) leaves processes 4 and 5. The held rows still pass through the memory sort, where 500
    // comes before an absent reading.
    EXPECT_EQ(pids(rows(QList<ProcessBlock>{live.mid(3)}, live, withTop, true)),
              (QList<qint64>{4, 5}));

    // held() picks what to freeze: the live rows if there are some, otherwise the engine's list.
    EXPECT_EQ(pids(*held(live, withTop)), pids(live));
    EXPECT_EQ(pids(*held({}, withTop)), (QList<qint64>{9}));
    // An empty engine list is still something to hold, so the result has a value. Only without a
    // list, or without a snapshot, is there nothing to freeze.
    ASSERT_TRUE(held({}, emptyTop).has_value());
    EXPECT_TRUE(held({}, emptyTop)->isEmpty());
    EXPECT_FALSE(held({}, StatusSnapshot{}).has_value());
    EXPECT_FALSE(held({}, std::nullopt).has_value());
}

TEST(MenuBarReadings, CountersFromTheLog)
{
    const auto entry = [](const char *kind, const char *summary) {
        HistoryEntry e;
        e.kind = QString::fromUtf8(kind);
        e.summary = QString::fromUtf8(summary);
        return e;
    };
    // The kind alone is not enough, the summary decides as well: three uninstall entries yield 1,
    // and so do the three under "Optimize". The two identical sweep entries count as 2, so repeats
    // are not merged. Kinds are compared by case, and the lower-case "optimize" entry does not
    // raise the count.
    const QList<HistoryEntry> log = {
        entry("sweep", "Full cleanup completed"),
        entry("sweep", "Full cleanup completed"),
        entry("uninstall", "Uninstalled Sketchpad"),
        entry("uninstall", "Removed Sketchpad"),
        entry("uninstall", "Uninstalled"),
        entry("Optimize", "12 preferences applied"),
        entry("Optimize", "0 preferences changed"),
        entry("Optimize", "Restored 3 · Remove profiles separately"),
        entry("optimize", "lower case kind"),
        entry("AI Cleanup", "Moved 3 items to the Trash"),
        entry("tune", "Maintenance finished"),
    };
    struct Case
    {
        const char *kind;
        int count;
    };
    for (const Case &c : {Case{"sweep", 2}, Case{"uninstall", 1}, Case{"Optimize", 1},
                          Case{"AI Cleanup", 1}, Case{"tune", 1}}) {
        EXPECT_EQ(MenuBarReadings::completed(log, QString::fromUtf8(c.kind)), c.count) << c.kind;
    }
    EXPECT_EQ(MenuBarReadings::completed({}, QStringLiteral("sweep")), 0);
}

void enter(QWidget *widget)
{
    // The event is sent straight to the widget, so the test does not depend on where the real
    // pointer is. sendEvent works synchronously and does not take ownership, so an event on the
    // stack is fine and its effect is visible on return.
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Walks through one pointer visit after another on the same view. Entering captures the rows of
// that moment, and leaving drops them and shows the current ones. What is captured depends on the
// last pass, so each stage sets the readings and runs a pass before the pointer enters.
TEST_F(Panel, TheListFreezesUnderThePointer)
{
    auto view = open();
    auto *list = find<PanelProcessList>(*view, "panel-process-list");
    auto *title = find(*view, "panel-process-title");

    // No processes and no snapshot list: nothing freezes.
    enter(list);
    // No value at all, so the title must not claim to be paused. The stage below captures an empty
    // list, which does count as paused.
    EXPECT_FALSE(view->heldRows());
    EXPECT_EQ(title->text(), QStringLiteral("Top Processes"));
    leave(list);

    // The engine's list is empty: an empty list freezes.
    StatusSnapshot s = fullSnapshot();
    s.top_processes = QList<ProcessBlock>{};
    passes(s);
    enter(list);
    ASSERT_TRUE(view->heldRows());
    EXPECT_TRUE(view->heldRows()->isEmpty());
    EXPECT_EQ(title->text(), QStringLiteral("Top Processes · Paused"));
    leave(list);

    // The sampler's own list, frozen while new passes come, re-sorted while frozen.
    shell.readings.processes = {process(1, QStringLiteral("a"), 90, 100),
                                process(2, QStringLiteral("b"), 10, 900)};
    passes(s);
    EXPECT_EQ(pids(list->rows()), (QList<qint64>{1, 2}));
    enter(list);
    // The pass brings process 3 while 1 and 2 are held; the sampler moves on, and only the list
    // stands still.
    shell.readings.processes = {process(3, QStringLiteral("c"), 99, 5)};
    passes(s);
    EXPECT_EQ(pids(list->rows()), (QList<qint64>{1, 2}));
    QTest::mouseClick(find<QAbstractButton>(*view, "panel-sort-memory"), Qt::LeftButton);
    EXPECT_TRUE(view->memorySort());
    // Sorting works on the held rows: process 2 with 900 comes before process 1 with 100, and
    // process 3 stays out until the pointer leaves.
    EXPECT_EQ(pids(list->rows()), (QList<qint64>{2, 1}));
    leave(list);
    EXPECT_EQ(title->text(), QStringLiteral("Top Processes"));
    EXPECT_EQ(pids(list->rows()), (QList<qint64>{3}));
    // Back to CPU order, which the row numbers in the last stage rely on.
    QTest::mouseClick(find<QAbstractButton>(*view, "panel-sort-cpu"), Qt::LeftButton);
    EXPECT_FALSE(view->memorySort());

    // Every process, no cap; rows 22 high with plain-text tooltips.
    QList<ProcessBlock> many;
    // CPU falls from 300 to 1 as the number rises, so PID 1000 is in row 0. Memory rises instead,
    // so the wrong sort order would put another process there.
    for (int i = 0; i < 300; ++i)
        many << process(1000 + i, QStringLiteral("<i>p%1</i>").arg(i), 300 - i, i);
    shell.readings.processes = many;
    passes(s);
    EXPECT_EQ(list->model()->rowCount(), 300);
    EXPECT_EQ(list->sizeHintForRow(0), PanelProcessList::kRowHeight);
    // The process name comes from outside and contains brackets; the tooltip has to carry them
    // escaped.
    EXPECT_TRUE(list->model()
                    ->index(0, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("&lt;i&gt;p0&lt;/i&gt; · PID 1000")));
}

TEST_F(Panel, CountersCountTheLogAndOpenTheirScreen)
{
    OperationLogStore &log = shell.state->operationLog();
    auto view = open();
    // Logged after the view was opened, so the counters must follow the log without the panel
    // being reopened.
    log.log(QStringLiteral("sweep"), QStringLiteral("Full cleanup completed"));
    log.log(QStringLiteral("uninstall"), QStringLiteral("Uninstalled Sketchpad"));
    log.log(QStringLiteral("uninstall"), QStringLiteral("Removed Sketchpad"));
    log.log(QStringLiteral("Optimize"), QStringLiteral("0 preferences changed"));
    auto *cleaned = find<PanelCounter>(*view, "panel-count-cleaned");
    auto *uninstalled = find<PanelCounter>(*view, "panel-count-uninstalled");
    auto *optimize = find<PanelCounter>(*view, "panel-count-optimize");
    EXPECT_GE(cleaned->count(), 1);
    // Compared with completed() over the same log, not with a fixed number, so entries that were
    // already in the log do no harm.
    const int before = MenuBarReadings::completed(log.entries(), QStringLiteral("sweep"));
    EXPECT_EQ(cleaned->count(), before);
    EXPECT_EQ(uninstalled->count(),
              MenuBarReadings::completed(log.entries(), QStringLiteral("uninstall")));
    EXPECT_EQ(optimize->count(),
              MenuBarReadings::completed(log.entries(), QStringLiteral("Optimize")));
    EXPECT_EQ(uninstalled->toolTip(), QStringLiteral("Completed actions in recent history"));

    // Closes the panel, selects the apps tab, brings the window forward and makes none.
    MenuBarView::Services s = services();
    // This second view raises a real window through KelvoWindowFocus in place of the fixture's
    // counter, so its click does not add to windowsShown.
    s.showMainWindow = [] { KelvoWindowFocus::showMainWindow(); };
    MenuBarView real(s, [this] { ++dismissed; });
    real.setFixedSize(360, 844);
    // Taken after the second view exists, so that only a window made by the click itself could
    // change the number.
    const int windows = int(QApplication::topLevelWidgets().size());
    QTest::mouseClick(real.findChild<QAbstractButton *>(QStringLiteral("panel-count-uninstalled")),
                      Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(shell.state->selectedTab(), AppState::Tab::Apps);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    QTest::mouseClick(find<QAbstractButton>(*view, "panel-count-optimize"), Qt::LeftButton);
    EXPECT_EQ(shell.state->selectedTab(), AppState::Tab::Optimize);
    QTest::mouseClick(find<QAbstractButton>(*view, "panel-count-cleaned"), Qt::LeftButton);
    EXPECT_EQ(shell.state->selectedTab(), AppState::Tab::Sweep);
    QTest::mouseClick(find<QAbstractButton>(*view, "panel-open-kelvo"), Qt::LeftButton);
    EXPECT_EQ(shell.state->selectedTab(), AppState::Tab::Pulse);
    // Four clicks closed the panel: one on the second view and three on the first. Only the latter
    // three went through the counting callback, hence 3 below.
    EXPECT_EQ(dismissed, 4);
    EXPECT_EQ(windowsShown, 3);
}

TEST_F(Panel, PrivacyShortcutsCloseThePanelThenOpenThePane)
{
    test::FakeWorkspace workspace;
    // At each dismissal, stores how many panes had been opened by then. That makes the order
    // testable: the first entry must be 0, the next 1, then 2, whereas opening first would give 1,
    // 2, 3.
    QList<int> openedAtDismissal;
    MenuBarView view(services(), [&] { openedAtDismissal << int(workspace.opened.size()); });
    view.setFixedSize(360, 844);
    struct Case
    {
        const char *button, *help, *anchor;
    };
    const Case cases[] = {
        {"panel-privacy-camera", "Camera privacy settings", "Camera"},
        {"panel-privacy-microphone", "Microphone privacy settings", "Microphone"},
        {"panel-privacy-screen", "Screen recording privacy settings", "ScreenCapture"},
    };
    int i = 0;
    // The anchor is the last part of the address that opens the pane. It is listed apart from the
    // help text because the screen pane's anchor, ScreenCapture, does not follow from its wording.
    for (const Case &c : cases) {
        auto *button = view.findChild<QAbstractButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.help));
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(c.help));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(workspace.opened.size(), i + 1);
        EXPECT_EQ(
            workspace.opened.last().toString(),
            QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_") +
                QString::fromLatin1(c.anchor));
        EXPECT_EQ(openedAtDismissal.value(i), i); // dismissed before the opening
        ++i;
    }
    // A failed opening changes nothing more.
    workspace.fail << QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera");
    // The panel closes before the outcome of the opening is known, so a failure still adds a
    // dismissal: three clicks and this call make four.
    view.privacy(QStringLiteral("Camera"));
    EXPECT_EQ(openedAtDismissal.size(), 4);
}

// Grants or refuses the display-sleep assertion.
class ScriptedDisplaySleep final : public DisplaySleep
{
public:
    // Registers itself as the shared instance for as long as it lives, so a test needs one before
    // the first click on the switch.
    ScriptedDisplaySleep() { setSharedForTesting(this); }
    ~ScriptedDisplaySleep() override { setSharedForTesting(nullptr); }
    bool grant = true;
    int requests = 0;
    void preventSleep(const QString &, Answer answer) override
    {
        ++requests;
        // Answers before preventSleep returns, so the state can be checked right after a click
        // without waiting. An empty answer stands for a refusal.
        answer(grant ? std::optional<quint32>(7) : std::nullopt);
    }
    void allowSleep(quint32) override {}
};

TEST_F(Panel, KeepAwakeFollowsTheSwitchAndARefusalLeavesItOff)
{
    // Declared before the view, so it is still registered while the view is being destroyed.
    ScriptedDisplaySleep sleep;
    auto view = open();
    auto *button = find<PanelIconButton>(*view, "panel-keep-awake");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Keep screen awake"));
    EXPECT_EQ(button->symbol(), QStringLiteral("cup.and.saucer"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(ScreenKeepAlive::isEnabled());
    EXPECT_EQ(button->symbol(), QStringLiteral("cup.and.saucer.fill"));
    EXPECT_EQ(dismissed, 0); // the panel stays open
    // The second click on the same button switches it off again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(ScreenKeepAlive::isEnabled());
    EXPECT_EQ(button->symbol(), QStringLiteral("cup.and.saucer"));

    sleep.grant = false;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(ScreenKeepAlive::isEnabled());
    EXPECT_EQ(button->symbol(), QStringLiteral("cup.and.saucer"));
    // Only switching on asks for the assertion: once when it was granted and once when it was
    // refused. The click that switched it off made no request.
    EXPECT_EQ(sleep.requests, 2);
}

} // namespace
} // namespace kelvo
