/*
 * Checks what one sampling pass does: it merges the engine's status with native readings, ages and
 * trims the history, publishes once, and clears everything when the engine fails.
 * FakeMetricsSources supplies each reading and the clock, so time moves only when a test advances
 * it. Setting holdStatus parks the engine run so that a test can look at the sampler mid-pass, and
 * release() lets it finish. Calling collect() directly needs no open gate; only start() and timer
 * ticks ask it.
 */
#include "core/services/LiveHostMetrics.h"
#include "core/services/KelvoRenderGate.h"
#include "platform/LowPowerMode.h"

#include "support/AsyncWait.h"
#include "support/FakeMetricsSources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::passOnce;

class NoPower : public LowPowerMode
{
public:
    bool isEnabled() const override { return false; }
};

// The sampler reads through readings on each pass, so a test changes the next pass by assigning to
// its fields. It is declared last because it depends on the gate and on readings.
struct Sampler : ::testing::Test
{
    NoPower power;
    KelvoRenderGate gate{&power};
    test::FakeMetricsSources readings;
    LiveHostMetrics sampler{&gate, readings.sources()};

    Sampler() { gate.setSampler(&sampler); }

    // One good pass with the engine saying `status`.
    const StatusSnapshot &pass(const StatusSnapshot &status)
    {
        readings.status = status;
        EXPECT_TRUE(passOnce(sampler));
        EXPECT_TRUE(sampler.snapshot());
        // Static because the function returns a reference. A missing snapshot then shows up as the
        // failed expectation above and not as a dereferenced empty optional. Look at the result
        // before the next pass replaces the snapshot.
        static const StatusSnapshot none;
        return sampler.snapshot() ? *sampler.snapshot() : none;
    }
    // Good passes, `seconds` apart.
    void passes(int count, double seconds = 2)
    {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the pass, so every sample gets a date of its own. A failed
            // ASSERT below leaves only this helper; the calling test carries on.
            readings.advance(seconds);
            ASSERT_TRUE(passOnce(sampler));
        }
    }
};

TEST_F(Sampler, CollectWhileAPassIsInFlightReturnsAtOnce)
{
    readings.holdStatus = true;
    EXPECT_FALSE(sampler.collection());
    sampler.collect();
    ASSERT_TRUE(sampler.inFlight());
    // Copies of a QFuture share one state, so this copy shows whether the original pass is left
    // running by the extra collect() calls.
    const QFuture<void> running = *sampler.collection();
    sampler.collect();
    sampler.collect();
    EXPECT_EQ(readings.statusRuns, 1);
    EXPECT_FALSE(running.isFinished());
    EXPECT_FALSE(sampler.collection()->isFinished()); // still the running pass

    readings.release();
    ASSERT_TRUE(test::waitForFuture(*sampler.collection()));
    EXPECT_TRUE(running.isFinished());
    EXPECT_FALSE(sampler.inFlight());
    EXPECT_TRUE(sampler.snapshot());
    // The next pass gets a task of its own.
    sampler.collect();
    EXPECT_EQ(readings.statusRuns, 2);
    EXPECT_FALSE(sampler.collection()->isFinished());
    readings.release();
    ASSERT_TRUE(test::waitForFuture(*sampler.collection()));
}

TEST_F(Sampler, AGoodPassPublishesOnceWithTheNativeReadings)
{
    ProcessBlock shell;
    shell.pid = 42;
    shell.name = QStringLiteral("zsh");
    readings.processes = {shell};
    readings.wifi = WiFiSignal{QStringLiteral("wlan0"), -51};
    readings.route = QStringLiteral("wlan0");
    // Attached before the pass. Snapshot, wifi, processes and samples all change in it, yet
    // observers must get a single notice.
    QSignalSpy changed(&sampler, &LiveHostMetrics::changed);

    const StatusSnapshot &published = pass(StatusSnapshot{});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(published.primaryInterface, QStringLiteral("wlan0"));
    EXPECT_EQ(sampler.wifi(), readings.wifi);
    ASSERT_EQ(sampler.processes().size(), 1);
    EXPECT_EQ(sampler.processes().first().pid, 42);
    ASSERT_EQ(sampler.samples().size(), 1);
    EXPECT_EQ(sampler.samples().first().date, readings.now);
    EXPECT_FALSE(sampler.lastError());
}

TEST_F(Sampler, HistoryOlderThan45SecondsIsDroppedWhenAPassStarts)
{
    struct Case
    {
        qint64 gapMs;
        bool stale;
    };
    // The limit is inclusive: a gap of 45000 ms keeps the old sample, giving 1 during the pass and
    // 2 after it, while 45001 ms drops it, giving 0 and then 1. Each case has its own sampler
    // because history carries over between passes.
    for (const Case c : {Case{45000, false}, Case{45001, true}}) {
        test::FakeMetricsSources fresh;
        LiveHostMetrics s{&gate, fresh.sources()};
        ASSERT_TRUE(passOnce(s));
        fresh.now = fresh.now.addMSecs(c.gapMs);
        // With the engine run parked, what is seen next is the work done at the start of the pass,
        // before anything new is published.
        fresh.holdStatus = true;
        s.collect();
        EXPECT_EQ(s.snapshot().has_value(), !c.stale) << c.gapMs;
        EXPECT_EQ(s.samples().size(), c.stale ? 0 : 1) << c.gapMs;
        fresh.release();
        ASSERT_TRUE(test::waitForFuture(*s.collection()));
        EXPECT_EQ(s.samples().size(), c.stale ? 1 : 2) << c.gapMs;
    }
}

TEST_F(Sampler, HistoryThatGrewStaleDuringAPassIsDroppedAtItsEnd)
{
    pass(StatusSnapshot{});
    readings.holdStatus = true;
    sampler.collect();
    // The history was 0 s old when the pass started, so the check at the start let it through. The
    // clock moves while the run is held, and a second check at the end has to drop the old sample.
    // The one left is dated by the clock at the end.
    readings.advance(45.001); // a long engine run
    readings.release();
    ASSERT_TRUE(test::waitForFuture(*sampler.collection()));
    ASSERT_EQ(sampler.samples().size(), 1);
    EXPECT_EQ(sampler.samples().first().date, readings.now);
}

TEST_F(Sampler, TrimKeeps150BeforeTheAppend)
{
    // At 2 s apart, the oldest of these is 298 s old, inside the age limit of 300 s, so the count
    // limit is not blurred by age.
    passes(150);
    EXPECT_EQ(sampler.samples().size(), 150);
    // The trim comes first and finds exactly 150, so nothing goes, and the append makes 151. The
    // oldest sample is now exactly 300 s old and still allowed.
    passes(1);
    EXPECT_EQ(sampler.samples().size(), 151);
    const QDateTime secondOldest = sampler.samples()[1].date;
    // The 151 are cut to the newest 150 before the append, so the size holds steady and the former
    // second sample becomes the first. The dropped one is 302 s old by now, the new first exactly
    // 300 s.
    passes(1);
    EXPECT_EQ(sampler.samples().size(), 151);
    EXPECT_EQ(sampler.samples().first().date, secondOldest);
}

TEST_F(Sampler, ASampleExactly300SecondsOldSurvivesTheTrim)
{
    // One pass at 0 s, seven more up to 280 s, then the last step. With 20000 ms the first sample
    // is 300 s old and stays, giving 9; one millisecond more drops it, giving 8. No step reaches
    // 45 s, so the staleness rule never clears the list in between.
    for (const qint64 lastStepMs : {Q_INT64_C(20000), Q_INT64_C(20001)}) {
        test::FakeMetricsSources fresh;
        LiveHostMetrics s{&gate, fresh.sources()};
        ASSERT_TRUE(passOnce(s));
        const QDateTime first = fresh.now;
        for (int i = 0; i < 7; ++i) { // 40 s apart: never stale
            fresh.advance(40);
            ASSERT_TRUE(passOnce(s));
        }
        fresh.now = fresh.now.addMSecs(lastStepMs); // 300 s, then 300.001 s after the first
        ASSERT_TRUE(passOnce(s));
        EXPECT_EQ(s.samples().first().date == first, lastStepMs == 20000) << lastStepMs;
        EXPECT_EQ(s.samples().size(), lastStepMs == 20000 ? 9 : 8);
    }
}

// Takes an optional list because "no list" and "empty list" are separate inputs to the merge.
StatusSnapshot withGpu(std::optional<QList<GPUBlock>> gpu)
{
    StatusSnapshot s;
    s.gpu = std::move(gpu);
    return s;
}

// The name marks a block as the engine's own; the test uses it to tell such a block from one the
// sampler made.
GPUBlock gpuUsing(std::optional<double> usage)
{
    GPUBlock block;
    block.name = QStringLiteral("Radeon");
    block.usage = usage;
    return block;
}

TEST_F(Sampler, GpuLoadIsTheNativeReadingElseAnEnginePercentage)
{
    struct Case
    {
        const char *why;
        std::optional<QList<GPUBlock>> engine;
        std::optional<double> native;
        std::optional<double> usage;
        qsizetype entries;
    };
    // A native reading replaces the first entry's usage: with 80 and 20 from the engine and 37
    // native, the first becomes 37 and both entries stay. Without one, the engine's figure is kept
    // from 0 to 100 inclusive; 100.5 or -1 is removed, but its entry remains. An empty or missing
    // list becomes one entry that carries just the native usage, if there is any.
    const Case cases[] = {
        {"100 kept", QList<GPUBlock>{gpuUsing(100)}, std::nullopt, 100.0, 1},
        {"0 kept", QList<GPUBlock>{gpuUsing(0)}, std::nullopt, 0.0, 1},
        {"100.5 removed", QList<GPUBlock>{gpuUsing(100.5)}, std::nullopt, std::nullopt, 1},
        {"-1 removed", QList<GPUBlock>{gpuUsing(-1)}, std::nullopt, std::nullopt, 1},
        {"native wins", QList<GPUBlock>{gpuUsing(80), gpuUsing(20)}, 37.0, 37.0, 2},
        {"native over a bad one", QList<GPUBlock>{gpuUsing(-1)}, 37.0, 37.0, 1},
        {"empty list", QList<GPUBlock>{}, std::nullopt, std::nullopt, 1},
        {"empty list, native", QList<GPUBlock>{}, 12.0, 12.0, 1},
        {"no list", std::nullopt, std::nullopt, std::nullopt, 1},
    };
    for (const Case &c : cases) {
        // Assigned for every case, even when empty, because the fixture is shared and the previous
        // case's value would otherwise stay in force.
        readings.gpuLoad = c.native;
        const StatusSnapshot &out = pass(withGpu(c.engine));
        ASSERT_TRUE(out.gpu) << c.why;
        ASSERT_EQ(out.gpu->size(), c.entries) << c.why;
        EXPECT_EQ(out.gpu->first().usage, c.usage) << c.why;
        const bool fromEngine = c.engine && !c.engine->isEmpty();
        EXPECT_EQ(out.gpu->first().name.has_value(), fromEngine) << c.why;
        EXPECT_FALSE(out.gpu->first().core_count) << c.why;
    }
}

TEST_F(Sampler, TemperaturesTakeThePlausibleNativeReadingFirst)
{
    struct Case
    {
        const char *why;
        std::optional<double> nativeCpu, nativeGpu, engineCpu, engineGpu;
        std::optional<double> cpu, gpu;
    };
    const std::optional<double> none;
    // CPU and GPU are settled separately: the first value strictly between 0 and 150 wins, native
    // before engine. In "gpu from engine" the native 151 is out of range, so the engine's 61 is
    // used, and the CPU has no native value, so it gets 60. When both sources fail the range, the
    // field ends up empty.
    const Case cases[] = {
        {"native 0, engine 55", 0.0, none, 55.0, none, 55.0, none},
        {"native 48 over 55", 48.0, none, 55.0, none, 48.0, none},
        {"0 and 150 rejected", none, 150.0, 0.0, 150.0, none, none},
        {"just inside", 0.5, 149.9, none, none, 0.5, 149.9},
        {"gpu from engine", none, 151.0, 60.0, 61.0, 60.0, 61.0},
        {"nothing", none, none, none, none, none, none},
    };
    for (const Case &c : cases) {
        readings.temperatures = {c.nativeCpu, c.nativeGpu};
        StatusSnapshot engine;
        engine.thermal = ThermalBlock{};
        engine.thermal->cpu_temp = c.engineCpu;
        engine.thermal->gpu_temp = c.engineGpu;
        engine.thermal->fan_speed = 1200;
        const StatusSnapshot &out = pass(engine);
        ASSERT_TRUE(out.thermal) << c.why;
        EXPECT_EQ(out.thermal->cpu_temp, c.cpu) << c.why;
        EXPECT_EQ(out.thermal->gpu_temp, c.gpu) << c.why;
        // The fan speed has no native source in this test, so it shows that the engine's other
        // thermal fields survive the merge.
        EXPECT_EQ(out.thermal->fan_speed, 1200.0) << c.why;
    }

    readings.temperatures = {52.0, std::nullopt};
    const StatusSnapshot &created = pass(StatusSnapshot{});
    ASSERT_TRUE(created.thermal); // a block of its own, the engine's fields all empty
    EXPECT_EQ(created.thermal->cpu_temp, 52.0);
    EXPECT_FALSE(created.thermal->system_power || created.thermal->battery_temp);
}

TEST_F(Sampler, MemoryPressureFillsOnlyAnEmptyEngineWord)
{
    struct Case
    {
        const char *why;
        bool memory;
        std::optional<QString> engine;
        std::optional<int> level;
        std::optional<QString> pressure;
        bool read;
    };
    // The level is read only when there is a memory block without a word from the engine. Levels
    // 1, 2 and 4 have words. Level 3 has none and leaves the pressure unset, whereas a failed read
    // leaves the engine's value as it was.
    const Case cases[] = {
        {"empty, level 2", true, QString(), 2, QStringLiteral("Warning"), true},
        {"empty, level 3", true, QString(), 3, std::nullopt, true},
        {"nil, level 1", true, std::nullopt, 1, QStringLiteral("Normal"), true},
        {"nil, level 4", true, std::nullopt, 4, QStringLiteral("Critical"), true},
        {"empty, failed read", true, QString(), std::nullopt, QString(), true},
        {"engine word kept", true, QStringLiteral("Normal"), 4, QStringLiteral("Normal"), false},
        {"no memory block", false, std::nullopt, 4, std::nullopt, false},
    };
    for (const Case &c : cases) {
        StatusSnapshot engine;
        if (c.memory) {
            engine.memory = MemoryBlock{};
            engine.memory->pressure = c.engine;
        }
        readings.pressureLevel = c.level;
        // The counter runs on across cases, so only its growth during this pass tells whether the
        // level was read.
        const int readsBefore = readings.pressureReads;
        const StatusSnapshot &out = pass(engine);
        EXPECT_EQ(out.memory.has_value(), c.memory) << c.why;
        if (out.memory) {
            EXPECT_EQ(out.memory->pressure, c.pressure) << c.why;
        }
        EXPECT_EQ(readings.pressureReads > readsBefore, c.read) << c.why;
    }
}

// The percentage is fixed at 50 whatever the other figures say, so a 50 in the result means the
// entry was left alone.
DiskBlock disk(std::optional<QString> mount, qint64 total, qint64 used)
{
    DiskBlock d;
    d.mount = std::move(mount);
    d.total = total;
    d.used = used;
    d.used_percent = 50;
    return d;
}

TEST_F(Sampler, TheStartupDiskTakesTheFileSystemsOwnFigures)
{
    // Positions matter below: index 2 is the first "/" entry, the one to be patched, and index 3
    // is a second "/" that must keep its total of 7. The first entry has no mount at all and must
    // not be taken for the root.
    const QList<DiskBlock> engineDisks{
        disk(std::nullopt, 1, 1), disk(QStringLiteral("/data"), 8, 4),
        disk(QStringLiteral("/"), 1000, 500), disk(QStringLiteral("/"), 7, 7)};
    struct Case
    {
        const char *why;
        QList<DiskBlock> disks;
        std::optional<FileSystemSpace> space;
        qint64 total, used;
        double percent;
        bool asked;
    };
    // Space is given as size, then free. Used is size less free: 400 and 100 give 300 used, or 75
    // percent. If the query fails, the size is 0, or free is negative or above the size, the
    // engine's 1000, 500 and 50 stand. With no "/" entry the file system is not even asked, and
    // that row's zeros are not compared.
    const Case cases[] = {
        {"patched", engineDisks, FileSystemSpace{400, 100}, 400, 300, 75.0, true},
        {"full disk", engineDisks, FileSystemSpace{400, 0}, 400, 400, 100.0, true},
        {"free above size", engineDisks, FileSystemSpace{400, 401}, 1000, 500, 50.0, true},
        {"size 0", engineDisks, FileSystemSpace{0, 0}, 1000, 500, 50.0, true},
        {"negative free", engineDisks, FileSystemSpace{400, -1}, 1000, 500, 50.0, true},
        {"failed query", engineDisks, std::nullopt, 1000, 500, 50.0, true},
        {"no root entry",
         {disk(QStringLiteral("/data"), 8, 4)},
         FileSystemSpace{400, 100},
         0,
         0,
         0,
         false},
    };
    for (const Case &c : cases) {
        StatusSnapshot engine;
        engine.disks = c.disks;
        readings.space = c.space;
        // Cleared so that the list holds this pass's queries only; one query for "/" is expected
        // although two entries have that mount.
        readings.spaceQueries.clear();
        const StatusSnapshot &out = pass(engine);
        ASSERT_TRUE(out.disks) << c.why;
        ASSERT_EQ(out.disks->size(), c.disks.size()) << c.why; // nothing added
        EXPECT_EQ(!readings.spaceQueries.isEmpty(), c.asked) << c.why;
        if (!c.asked) {
            EXPECT_EQ(out.disks->first().total, 8) << c.why;
            // This case has a single disk, so index 2 below does not exist.
            continue;
        }
        EXPECT_EQ(readings.spaceQueries, QStringList{QStringLiteral("/")}) << c.why;
        const DiskBlock &root = (*out.disks)[2];
        EXPECT_EQ(root.total, c.total) << c.why;
        EXPECT_EQ(root.used, c.used) << c.why;
        // A missing percentage becomes -1, which matches no case and so fails the comparison.
        EXPECT_DOUBLE_EQ(root.used_percent.value_or(-1), c.percent) << c.why;
        EXPECT_EQ((*out.disks)[3].total, 7) << c.why; // only the first "/" entry
    }
}

TEST_F(Sampler, AnEmptyNativeListFallsBackToTheEnginesProcesses)
{
    ProcessBlock engineProcess;
    engineProcess.pid = 7;
    StatusSnapshot engine;
    engine.top_processes = QList<ProcessBlock>{engineProcess};

    readings.processes = {};
    pass(engine);
    ASSERT_EQ(sampler.processes().size(), 1);
    EXPECT_EQ(sampler.processes().first().pid, 7);

    // With both lists empty the result is empty: the pid 7 published by the last pass must not
    // linger.
    pass(StatusSnapshot{});
    EXPECT_TRUE(sampler.processes().isEmpty());

    ProcessBlock native;
    native.pid = 99;
    readings.processes = {native};
    pass(engine);
    ASSERT_EQ(sampler.processes().size(), 1);
    EXPECT_EQ(sampler.processes().first().pid, 99);
    // The record keeps the engine's own list.
    EXPECT_EQ(sampler.snapshot()->top_processes->first().pid, 7);
}

TEST_F(Sampler, AFailedRunAfterGoodPassesClearsEverythingAndSaysWhy)
{
    readings.wifi = WiFiSignal{QStringLiteral("wlan0"), -60};
    ProcessBlock p;
    p.pid = 5;
    readings.processes = {p};
    passes(3);
    ASSERT_EQ(sampler.samples().size(), 3);

    // Without a status the fake engine run fails with statusError.
    readings.status.reset();
    QSignalSpy changed(&sampler, &LiveHostMetrics::changed);
    // Two seconds is far below the 45 s limit, so the cleared history is due to the failure and
    // not to its age.
    readings.advance(2);
    ASSERT_TRUE(passOnce(sampler));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(sampler.snapshot());
    EXPECT_TRUE(sampler.samples().isEmpty());
    EXPECT_TRUE(sampler.processes().isEmpty());
    EXPECT_FALSE(sampler.wifi());
    EXPECT_EQ(sampler.lastError(), readings.statusError);

    readings.status = StatusSnapshot{};
    readings.advance(2);
    ASSERT_TRUE(passOnce(sampler));
    EXPECT_FALSE(sampler.lastError());
    // One sample and not four: recovery starts a new history.
    EXPECT_EQ(sampler.samples().size(), 1);
}

TEST_F(Sampler, ATimerTickStartsAPassOnlyWhileTheGateAllows)
{
    gate.setMenuPanelOpen(true);
    gate.recompute();
    sampler.start();
    // The gate was opened before start(), so the first pass is already under way and has a future
    // to wait for.
    ASSERT_TRUE(sampler.collection());
    ASSERT_TRUE(test::waitForFuture(*sampler.collection()));
    EXPECT_EQ(readings.statusRuns, 1);

    readings.holdStatus = true;
    // The first tick starts run 2, which is held, so the second tick finds a pass in flight.
    QMetaObject::invokeMethod(sampler.timer(), "timeout");
    QMetaObject::invokeMethod(sampler.timer(), "timeout"); // lost: a pass is running
    EXPECT_EQ(readings.statusRuns, 2);
    readings.release();

    // Closing the panel removes the timer at once but does not cancel the pass, whose future can
    // still be waited for.
    gate.setMenuPanelOpen(false);
    gate.recompute();
    EXPECT_FALSE(sampler.timer());
    // The pass in flight still completes and publishes.
    ASSERT_TRUE(test::waitForFuture(*sampler.collection()));
    EXPECT_TRUE(sampler.snapshot());
}

} // namespace
} // namespace kelvo
