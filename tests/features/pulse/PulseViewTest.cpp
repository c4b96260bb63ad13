/*
 * Drives the whole Pulse screen as a user would and checks what it shows against what the sampler
 * holds. Visibility, the live switch and the presence of the engine decide whether the gate lets
 * the sampler run, so many tests check gate, timer and card texts together. The scripted reports
 * give 12, 34, 56 and 78 % CPU in turn, which makes the CPU number tell which pass is on screen.
 * The later tests cover the process table, the sheet opened by a row and its Quit button, and some
 * tests save pictures in a day and a night theme.
 */
#include "features/pulse/PulseViewFixture.h"

#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "design/EmptyEngineCard.h"
#include "design/Grab.h"
#include "design/KelvoSwitch.h"
#include "design/PlainToolTip.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Showcase.h"
#include "design/ShrinkingLabel.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/pulse/PulseCard.h"
#include "features/pulse/PulseDashboard.h"
#include "features/pulse/PulseGraphPicker.h"
#include "features/pulse/PulseProcessSheet.h"
#include "features/pulse/PulseProcessTable.h"
#include "features/pulse/PulseScreen.h"
#include "features/pulse/PulseVisibility.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/FakeKernelTree.h"
#include "support/FakeMetricsSources.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::MoSim;
using test::PulseViewTest;

// Nothing but open() asks for sampling here. waitPasses(1) would accept more than one run, so the
// exact count is checked separately.
TEST_F(PulseViewTest, FirstShowingStartsTheTimerAndOnePass)
{
    open();
    EXPECT_TRUE(gate.pulseVisible());
    EXPECT_TRUE(gate.liveMetricsEnabled());
    EXPECT_NE(sampler->timer(), nullptr);
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(statusRuns(), 1);
    EXPECT_FALSE(view->showsEngineCard());
    EXPECT_EQ(header("pulse-title"), "Live metrics");
    EXPECT_EQ(header("pulse-time"), PulseView::timeText(fake.now));
    EXPECT_EQ(cardText("pulse-cpu", "number"), "12%");
    // Temperatures come from the fixed readers, not from the engine: 64.2 is shown as 64°C.
    EXPECT_EQ(cardText("pulse-cpu", "value"), "64°C");
    EXPECT_EQ(cardText("pulse-cpu", "line"), "10 cores · Load avg 2.3");
    // Memory is counted in binary units and the disk below in decimal ones: 1288490189 / 2^30 is
    // 1.20 GiB, while 247192397824 / 10^9 is 247.19 GB.
    EXPECT_EQ(cardText("pulse-memory", "line"), "12.34 GiB · 1.20 GiB swap");
    EXPECT_EQ(cardText("pulse-battery", "title"), "Battery · 512 cycles");
    EXPECT_EQ(cardText("pulse-battery", "value"), "91% Health");
    EXPECT_EQ(cardText("pulse-battery", "adapter"), "61 W adapter");
    EXPECT_EQ(cardText("pulse-disk", "number"), "247.19 GB");
    EXPECT_EQ(cardText("pulse-network", "value"), "Wi-Fi");
    // Joins two sources: the signal strength from the fixed Wi-Fi reading and the address from the
    // engine's report, both for en0.
    EXPECT_EQ(cardText("pulse-network", "detail"), "-55 dBm · 192.168.1.20");
    EXPECT_EQ(cardText("pulse-thermal", "cpu"), "64°C");
    // With a single sample, the peak is that sample's own 58.9, rounded to 59.
    EXPECT_EQ(cardText("pulse-thermal", "peak"), "GPU · 5-min peak 59°C");
    EXPECT_FALSE(view->findChild<ShrinkingLabel *>("pulse-error")->isVisible());
}

TEST_F(PulseViewTest, HidingOrMinimisingStopsSamplingUnlessThePanelIsOpen)
{
    open();
    ASSERT_TRUE(waitPasses(1));

    stage->hide();
    // The view learns of the hiding through events, so the test waits for it before asking the
    // gate.
    ASSERT_TRUE(test::waitUntil([&] { return !view->visible(); }));
    EXPECT_FALSE(gate.pulseVisible());
    EXPECT_FALSE(gate.liveMetricsEnabled());
    EXPECT_EQ(sampler->timer(), nullptr);

    stage->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    ASSERT_TRUE(test::waitUntil([&] { return view->visible(); }));
    EXPECT_TRUE(gate.liveMetricsEnabled());
    EXPECT_NE(sampler->timer(), nullptr);
    // Showing the window again brings a second run, whose report has 34 % CPU.
    ASSERT_TRUE(waitPasses(2));
    EXPECT_EQ(cardText("pulse-cpu", "number"), "34%");

    // A minimised window is not hidden in the same way, yet it must stop the timer too.
    stage->showMinimized();
    ASSERT_TRUE(test::waitUntil([&] { return !view->visible(); }));
    EXPECT_EQ(sampler->timer(), nullptr);
    stage->showNormal();
    ASSERT_TRUE(test::waitUntil([&] { return view->visible(); }));
    ASSERT_TRUE(waitPasses(3));

    // The panel keeps the sampler going while Pulse cannot be seen.
    gate.setMenuPanelOpen(true);
    // The gate takes the panel into account before the window goes, so the hiding below finds a
    // second reason to keep sampling.
    gate.recompute();
    stage->hide();
    ASSERT_TRUE(test::waitUntil([&] { return !view->visible(); }));
    EXPECT_FALSE(gate.pulseVisible());
    EXPECT_TRUE(gate.liveMetricsEnabled());
    EXPECT_NE(sampler->timer(), nullptr);

    // Unseen, the screen leaves its texts as they are and catches up when shown again.
    EXPECT_EQ(cardText("pulse-cpu", "number"), "56%");
    // Waits here directly, because waitPasses() ends in settle(), which would call refreshNow() on
    // the unseen view and spoil the check that its texts stay put.
    ASSERT_TRUE(test::waitUntil([&] { return statusRuns() >= 4 && !sampler->inFlight(); }, 30000));
    // Lets updates already queued be delivered, so that the unchanged 56% below is not just an
    // update still on its way.
    QApplication::processEvents();
    EXPECT_EQ(sampler->snapshot()->cpu->usage, 78);
    EXPECT_EQ(cardText("pulse-cpu", "number"), "56%");
    stage->show();
    ASSERT_TRUE(test::waitUntil([&] { return view->visible(); }));
    // No settle() before this: becoming visible has to bring the texts up to date by itself.
    EXPECT_EQ(cardText("pulse-cpu", "number"), "78%");
}

TEST_F(PulseViewTest, LiveOffFreezesTheScreenWhileThePanelKeepsUpdating)
{
    open();
    ASSERT_TRUE(waitPasses(1));
    // With the panel open the sampler keeps running after the switch goes off, which lets the
    // frozen screen and the moving sampler be told apart.
    gate.setMenuPanelOpen(true);
    gate.recompute();

    view->findChild<KelvoSwitch *>("pulse-live")->click();
    EXPECT_FALSE(view->live());
    ASSERT_TRUE(view->frozen());
    settle();
    EXPECT_EQ(header("pulse-title"), "Paused");
    const QString time = header("pulse-time");
    EXPECT_EQ(time, PulseView::timeText(fake.now));

    // Moves the fake clock as well, so a header that followed the sampler would show another time
    // than the one kept above.
    fake.advance(2);
    ASSERT_TRUE(test::passOnce(*sampler, 30000));
    settle();
    // The sampler now has two samples and 34 % CPU, while the shown frame still has the one sample
    // it was frozen with.
    EXPECT_EQ(sampler->snapshot()->cpu->usage, 34);
    EXPECT_EQ(sampler->samples().size(), 2);
    EXPECT_TRUE(gate.liveMetricsEnabled()); // the panel's
    EXPECT_FALSE(gate.pulseVisible());
    EXPECT_EQ(cardText("pulse-cpu", "number"), "12%");
    EXPECT_EQ(header("pulse-time"), time);
    EXPECT_EQ(view->shownFrame().samples.size(), 1);
    EXPECT_EQ(view->shownFrame().processes.size(), 1);

    view->findChild<KelvoSwitch *>("pulse-live")->click();
    settle();
    EXPECT_TRUE(view->live());
    EXPECT_FALSE(view->frozen());
    EXPECT_TRUE(gate.pulseVisible());
    EXPECT_EQ(header("pulse-title"), "Live metrics");
    // Runs one and two were the pass at opening and the one made while frozen, so the next is the
    // third, with 56 % CPU.
    ASSERT_TRUE(waitPasses(3));
    EXPECT_EQ(cardText("pulse-cpu", "number"), "56%");
}

TEST_F(PulseViewTest, TheThermalCardShowsTheSystemsThermalStateOfTheShownFrame)
{
    test::FakeKernelTree tree;
    // The kernel gives these temperatures in thousandths of a degree, so the passive trip point
    // lies at 90 °C. 95000 is above it and reads as Serious; 45000 is below it and reads as
    // Normal.
    const auto zone = [&](const char *temp) {
        tree.sys(QStringLiteral("class/thermal/thermal_zone0/temp"), temp);
        tree.sys(QStringLiteral("class/thermal/thermal_zone0/trip_point_0_type"), "passive\n");
        tree.sys(QStringLiteral("class/thermal/thermal_zone0/trip_point_0_temp"), "90000\n");
    };
    zone("95000\n");
    open();
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(cardText("pulse-thermal", "value"), "Serious");
    view->setLive(false);
    zone("45000\n");
    // The refresh happens with the zone already cool; a card that read the zone directly and not
    // the frozen frame would change here.
    settle();
    EXPECT_EQ(cardText("pulse-thermal", "value"), "Serious");
    view->setLive(true);
    settle();
    // No further pass is waited for: leaving the frozen frame is enough to pick up the current
    // state.
    EXPECT_EQ(cardText("pulse-thermal", "value"), "Normal");
}

TEST_F(PulseViewTest, OffAndOnBeforeTheNextPassShowsTheSamplersState)
{
    open();
    ASSERT_TRUE(waitPasses(1));
    // The panel is closed in this test, so switching off takes away the last reason to sample and
    // the timer goes.
    view->setLive(false);
    EXPECT_FALSE(gate.pulseVisible());
    EXPECT_FALSE(gate.liveMetricsEnabled());
    EXPECT_EQ(sampler->timer(), nullptr);
    view->setLive(true);
    settle();
    EXPECT_FALSE(view->frozen());
    // The switch was not clicked; it has to follow setLive() called from code as well.
    EXPECT_TRUE(view->findChild<KelvoSwitch *>("pulse-live")->isChecked());
    EXPECT_EQ(view->shownFrame().samples.size(), sampler->samples().size());
    ASSERT_TRUE(waitPasses(2));
    EXPECT_EQ(cardText("pulse-cpu", "number"), "34%");
}

TEST_F(PulseViewTest, AFrameFrozenBeforeAnySampleShowsNoData)
{
    holdReadings();
    open();
    // The run has started but is held by the fake, so the sampler has no snapshot at the moment of
    // freezing.
    EXPECT_EQ(fake.statusRuns, 1);
    view->setLive(false);
    fake.release();
    // Switching live off does not drop the run in flight: it ends and fills the sampler's
    // snapshot, while the frozen frame stays empty.
    ASSERT_TRUE(test::waitUntil([&] { return !sampler->inFlight(); }));
    settle();
    EXPECT_TRUE(sampler->snapshot());
    EXPECT_EQ(header("pulse-title"), "Paused");
    // A frame without a sample has no time to show, so the label is hidden.
    EXPECT_FALSE(view->findChild<QLabel *>("pulse-time")->isVisible());
    EXPECT_FALSE(view->s());
    EXPECT_EQ(cardText("pulse-cpu", "number"), "—");
    EXPECT_EQ(cardText("pulse-memory", "value"), "Pressure —");
    EXPECT_EQ(cardText("pulse-battery", "status"), "Battery data unavailable");
    EXPECT_TRUE(view->shownFrame().processes.isEmpty());
}

TEST_F(PulseViewTest, TheEngineInstalledWhileShownReplacesTheCardAndStartsSampling)
{
    open(false);
    EXPECT_TRUE(view->showsEngineCard());
    EXPECT_FALSE(gate.pulseVisible());
    EXPECT_EQ(sampler->timer(), nullptr);
    EXPECT_EQ(statusRuns(), 0);
    // The card's own re-check finds it.
    engine = sim.path;
    // The engine was set without refreshMole(), so this button alone can make the state notice it.
    view->findChild<EmptyEngineCard *>("pulse-engine-card")->checkButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return state->moleAvailable(); }));
    settle();
    EXPECT_FALSE(view->showsEngineCard());
    EXPECT_TRUE(gate.pulseVisible());
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(cardText("pulse-cpu", "number"), "12%");

    // The way back: losing the engine while the screen is shown brings the card back and closes
    // the gate.
    findEngine(false);
    settle();
    EXPECT_TRUE(view->showsEngineCard());
    EXPECT_FALSE(gate.pulseVisible());
}

TEST_F(PulseViewTest, LeavingTheTabAndReturningStartsAfresh)
{
    findEngine(true);
    stage = std::make_unique<test::Showcase>(QSize(1180, 800));
    stage->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    // Built through PulseScreen and not open(), so that gate and sampler reach the view through
    // the AppState hooks.
    QWidget *screen = PulseScreen::build(*state, stage.get());
    stage->column->addWidget(screen);
    screen->show();
    // Kept in the fixture's pointer, because settle() and TearDown() work through it.
    view = qobject_cast<PulseView *>(screen);
    ASSERT_TRUE(view);
    ASSERT_TRUE(test::waitUntil([&] { return gate.pulseVisible(); }));
    ASSERT_TRUE(waitPasses(1));
    view->setLive(false);
    view->setLive(true);
    // Leaves the first view switched off, so a live state that outlived the view would show in the
    // second one.
    view->setLive(false);

    delete view;
    // The widget is gone; without this, TearDown() would delete it a second time.
    view = nullptr;
    EXPECT_FALSE(gate.pulseVisible());
    EXPECT_FALSE(gate.liveMetricsEnabled());
    EXPECT_EQ(sampler->timer(), nullptr);

    view = qobject_cast<PulseView *>(PulseScreen::build(*state, stage.get()));
    stage->column->addWidget(view);
    view->show();
    // The second view starts from the defaults, and nothing the first one was left with carries
    // over.
    EXPECT_TRUE(view->live());
    EXPECT_FALSE(view->frozen());
    EXPECT_EQ(view->search(), "");
    EXPECT_EQ(view->order(), "% CPU");
    EXPECT_TRUE(view->descending());
    EXPECT_FALSE(view->model()->publicIP());
    ASSERT_TRUE(test::waitUntil([&] { return gate.pulseVisible(); }));
    // The total includes the first view's run, so two means that the new view caused one of its
    // own.
    ASSERT_TRUE(waitPasses(2));
}

TEST_F(PulseViewTest, TheGraphsPickerWritesTheSharedStyle)
{
    open();
    auto *picker = view->findChild<PulseGraphPicker *>("pulse-graphs");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->width(), 170);
    QMenu *menu = picker->menu();
    QStringList titles;
    for (QAction *action : menu->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Segments", "Bar", "Line", "Area", "Ring", "Dots", "Wave",
                                   "Steps", "Heat", "Dual", "Gauge"}));
    // One choice has to arrive in three places: the shared state, the stored setting and the check
    // mark in the menu.
    menu->findChild<QAction *>("pulse-graph-heat")->trigger();
    EXPECT_EQ(state->graphStyle(), MetricGraphStyle::Heat);
    EXPECT_EQ(QSettings().value("graphStyle").toString(), "heat");
    // The menu is fetched again here, so the check does not depend on the picker keeping the
    // earlier menu object.
    EXPECT_TRUE(picker->menu()->findChild<QAction *>("pulse-graph-heat")->isChecked());
}

TEST_F(PulseViewTest, AFailedPassShowsItsErrorOnOneLine)
{
    // Set before open(), since showing the view already starts the first pass. The engine then
    // exits with code 3 and gives no report.
    sim.setScenario(
        QJsonObject{{"status", QJsonObject{{"sequence", QJsonArray{QJsonObject{{"exit", 3}}}}}}});
    open();
    ASSERT_TRUE(waitPasses(1));
    auto *error = view->findChild<ShrinkingLabel *>("pulse-error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), sampler->lastError().value_or(QString()));
    // Without this, a missing error and an empty label would count as equal in the comparison
    // above.
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_EQ(error->toolTip(), plainToolTip(error->text()));
    EXPECT_EQ(cardText("pulse-cpu", "number"), "—");
}

TEST_F(PulseViewTest, GrabsWithoutDataInTwoThemes)
{
    // The held run keeps the screen empty through both pictures; with the ordinary sampler a
    // report could arrive between them.
    holdReadings();
    open();
    for (const bool day : {true, false}) {
        ThemeContext::shared().set(day ? WeatherTheme::Clear : WeatherTheme::Storm, day);
        settle();
        ASSERT_TRUE(test::saveGrab(*stage, day ? "pulse-empty-day" : "pulse-empty-night"));
    }
    // Lets the held run end before TearDown() removes the sampler.
    fake.release();
}

TEST_F(PulseViewTest, GrabsWithDataInTwoThemes)
{
    open();
    ASSERT_TRUE(waitPasses(1));
    // Adds three passes to the first, two seconds apart on the fake clock, so the graphs have four
    // samples to draw.
    for (int pass = 2; pass <= 4; ++pass) {
        fake.advance(2);
        ASSERT_TRUE(test::passOnce(*sampler, 30000));
    }
    for (const bool day : {true, false}) {
        ThemeContext::shared().set(day ? WeatherTheme::Clear : WeatherTheme::Storm, day);
        settle();
        ASSERT_TRUE(test::saveGrab(*stage, day ? "pulse-day" : "pulse-night"));
    }
}

ProcessBlock process(qint64 pid, const QString &name, double cpu, qint64 memory,
                     const QString &command = {})
{
    ProcessBlock p;
    p.pid = pid;
    p.name = name;
    p.cpu = cpu;
    p.memory_bytes = memory;
    // An empty command leaves the field unset, so a process without a command differs from one
    // whose command is blank.
    if (!command.isEmpty()) {
        p.command = command;
    }
    return p;
}

TEST_F(PulseViewTest, TheProcessTableListsFiltersAndSortsTheSamplersProcesses)
{
    fake.processes = {process(143, "Safari", 12.5, 512000000), process(4321, "kernel_task", 30, 0),
                      process(77, "zsh", 0.4, 6000000)};
    open();
    ASSERT_TRUE(waitPasses(1));
    PulseProcessTable *table = view->processTable();
    EXPECT_EQ(table->countText(), "(3)");
    EXPECT_EQ(table->emptyText(), "");
    EXPECT_EQ(view->findChild<QAbstractButton *>("pulse-column-% CPU")->text(), "% CPU ↓");
    EXPECT_EQ(table->filter()->placeholderText(), "Filter apps & services");

    // Typed into the field, so the path from the widget to view->search() is tested too. 43
    // matches inside the pids 143 and 4321.
    QTest::keyClicks(table->filter(), "43");
    EXPECT_EQ(view->search(), "43");
    ASSERT_EQ(table->rows().size(), 2);
    EXPECT_EQ(table->countText(), "(2)");
    table->filter()->clear();
    QTest::keyClicks(table->filter(), "nothing");
    EXPECT_TRUE(table->rows().isEmpty());
    EXPECT_EQ(table->emptyText(), "No matching processes");
    // Clears the filter from the keyboard, as a user would, where the step before used clear().
    table->filter()->selectAll();
    QTest::keyClick(table->filter(), Qt::Key_Backspace);
    EXPECT_EQ(table->rows().size(), 3);

    view->findChild<QAbstractButton *>("pulse-column-NAME")->click();
    EXPECT_EQ(view->order(), "NAME");
    EXPECT_FALSE(view->descending());
    EXPECT_EQ(view->findChild<QAbstractButton *>("pulse-column-NAME")->text(), "NAME ↑");
    EXPECT_EQ(view->findChild<QAbstractButton *>("pulse-column-% CPU")->text(), "% CPU");
    // Case is ignored: kernel_task comes before Safari, although capitals sort first in a plain
    // comparison.
    EXPECT_EQ(table->rows().first().name, "kernel_task");
    view->findChild<QAbstractButton *>("pulse-column-MEM")->click();
    // A first tap on MEM sorts descending, which puts the 512000000 bytes of pid 143 on top.
    EXPECT_TRUE(view->descending());
    EXPECT_EQ(table->rows().first().pid, 143);
    EXPECT_EQ(view->findChild<QLabel *>("pulse-column-PWR")->toolTip(),
              "Per-process power unavailable");

    // The filter is clear by now, so the empty list comes from the sampler and gets a different
    // text from a filter without matches.
    fake.processes = {};
    fake.advance(2);
    ASSERT_TRUE(test::passOnce(*sampler, 30000));
    settle();
    EXPECT_EQ(table->countText(), "(0)");
    EXPECT_EQ(table->emptyText(), "No process data");
}

TEST_F(PulseViewTest, ARowTapOpensTheSheetWithQuitOnlyForAnotherOfTheUsersProcesses)
{
    // Two processes that must not be quit from here: the program itself, whose pid is real, and
    // pid 1. The enabled button is covered by the next test.
    const qint64 own = QCoreApplication::applicationPid();
    fake.processes = {process(own, "kelvo_features_tests", 3, 90000000, "kelvo_features_tests"),
                      process(1, "init", 0, 1000000, "/sbin/init")};
    open();
    ASSERT_TRUE(waitPasses(1));
    PulseProcessTable *table = view->processTable();
    ASSERT_EQ(table->rows().size(), 2);

    for (int row = 0; row < 2; ++row) {
        QListView *list = table->list();
        // visualRect() is in the viewport's coordinates, so the click has to go to the viewport
        // and not to the list.
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_TRUE(view->sheet());
        EXPECT_EQ(view->model()->detail()->pid, table->rows()[row].pid);
        EXPECT_FALSE(view->sheet()->quitButton()->isEnabled());
        if (row == 0) {
            EXPECT_TRUE(view->model()->selectedStart()) << "Kelvo has an identity";
        } else {
            EXPECT_FALSE(view->model()->selectedStart()) << "pid 1 has none";
        }
        view->sheet()->closeButton()->click();
        // The sheet goes away through the event loop, so events must run before the pointers are
        // checked.
        QApplication::processEvents();
        EXPECT_FALSE(view->model()->detail());
        EXPECT_FALSE(view->sheet());
    }
}

TEST_F(PulseViewTest, QuitFromTheSheetSignalsOnlyAProcessStillInTheLiveList)
{
    QProcess child;
    // A real process is needed, because Quit sends a real signal. Thirty seconds is longer than
    // the waits on the child below, so it does not end by itself in between.
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const ProcessBlock sleeper = process(child.processId(), "sleep", 0.1, 800000, "sleep 30");
    fake.processes = {sleeper};
    open();
    ASSERT_TRUE(waitPasses(1));

    // Frozen with the child listed; the live list loses it.
    view->setLive(false);
    fake.processes = {};
    ASSERT_TRUE(test::passOnce(*sampler, 30000));
    settle();
    // The frozen table still offers the child although the sampler has lost it, and Quit is
    // therefore still enabled.
    ASSERT_EQ(view->processTable()->rows().size(), 1);
    view->tapRow(view->processTable()->rows().first());
    ASSERT_TRUE(view->sheet());
    ASSERT_TRUE(view->sheet()->quitButton()->isEnabled());
    view->sheet()->quitButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(view->sheet());
    EXPECT_FALSE(view->model()->detail());
    // The child must still be running after 300 ms: Quit checks the live list, not the frozen one
    // the row came from.
    EXPECT_FALSE(child.waitForFinished(300));

    // Live again with the child listed: Quit reaches it.
    view->setLive(true);
    fake.processes = {sleeper};
    ASSERT_TRUE(test::passOnce(*sampler, 30000));
    settle();
    view->tapRow(view->processTable()->rows().first());
    view->sheet()->quitButton()->click();
    ASSERT_TRUE(child.waitForFinished(5000));
    // QProcess reports an end by signal as a crash on Unix, whereas a sleep that ran out would be
    // a normal exit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

TEST_F(PulseViewTest, GrabsOfTheTableAndTheSheet)
{
    // The rows hold extremes for the pictures: CPU above 100 and below 0, no memory in use, and a
    // name too long for its column.
    fake.processes = {
        process(143, "Safari", 12.5, 512000000, "/Applications/Safari.app/Contents/MacOS/Safari"),
        process(4321, "kernel_task", 250, 0), process(77, "zsh", -1, 6000000),
        process(912, "Google Chrome Helper (Renderer) with a very long name", 48.2, 1234567890)};
    for (const bool day : {true, false}) {
        ThemeContext::shared().set(day ? WeatherTheme::Clear : WeatherTheme::Storm, day);
        open();
        // Run counts go on across the loop, so the second opening waits for a total of two.
        ASSERT_TRUE(waitPasses(day ? 1 : 2));
        ASSERT_TRUE(test::saveGrab(*stage, day ? "pulse-table-day" : "pulse-table-night"));
        view->tapRow(view->processTable()->rows().first());
        ASSERT_TRUE(view->sheet());
        QApplication::processEvents();
        ASSERT_TRUE(test::saveGrab(*view->sheet(), day ? "pulse-sheet-day" : "pulse-sheet-night"));
        view->sheet()->closeButton()->click();
        // The next open() replaces the stage that holds this view. The view is deleted first and
        // its pointer cleared, so that neither TearDown() nor settle() meets a widget that is
        // gone.
        delete view;
        view = nullptr;
    }
}

} // namespace
} // namespace kelvo
