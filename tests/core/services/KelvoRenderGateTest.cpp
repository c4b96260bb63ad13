/*
 * Checks how the gate turns two viewer inputs, the app's active state and the system's power flag
 * into outputs, and how those outputs steer the sampler's timer. The fixture joins a hand-operated
 * power source, a gate and a sampler fed with fake readings. The gate's setters only store their
 * input; recompute() derives the outputs and publishes what changed, so a test calls set() or
 * recompute() before it looks. Ticks are raised by invoking the timer's signal, which spares the
 * tests the real interval.
 */
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "platform/LowPowerMode.h"

#include "support/AsyncWait.h"
#include "support/FakeMetricsSources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Changing enabled is silent; the gate hears of it only through notify(). Tests can therefore
// repeat a notification with the same flag.
class FakePower : public LowPowerMode
{
public:
    bool enabled = false;
    bool isEnabled() const override { return enabled; }
    void notify() { emit powerStateChanged(); }
};

// Member order matters: gate takes a pointer to power, and sampler takes one to gate, so each must
// be built after what it points to and destroyed before it.
struct GateFixture : ::testing::Test
{
    FakePower power;
    KelvoRenderGate gate{&power};
    test::FakeMetricsSources readings;
    LiveHostMetrics sampler{&gate, readings.sources()};

    // The two refer to each other. The sampler needs the gate in its constructor, so the gate can
    // learn of the sampler only afterwards.
    GateFixture() { gate.setSampler(&sampler); }

    // Stores all three inputs before the single recompute(), so a test sees one transition even
    // when several inputs move.
    void set(bool pulse, bool panel, bool active)
    {
        gate.setPulseVisible(pulse);
        gate.setMenuPanelOpen(panel);
        gate.setAppActive(active);
        gate.recompute();
    }
};

TEST_F(GateFixture, StartsWithLiveMetricsOffAnimationOnAndTheSystemsPowerFlag)
{
    EXPECT_FALSE(gate.liveMetricsEnabled());
    EXPECT_TRUE(gate.atmosphereEnabled());
    EXPECT_FALSE(gate.conservePower());
    EXPECT_FALSE(gate.pulseVisible());
    EXPECT_FALSE(gate.menuPanelOpen());
    EXPECT_TRUE(gate.appActive());

    // No notify() is sent here: the flag has to be read while the gate is constructed.
    FakePower saving;
    saving.enabled = true;
    KelvoRenderGate other(&saving);
    EXPECT_TRUE(other.conservePower());
}

TEST_F(GateFixture, OutputsFollowTheTruthTable)
{
    struct Row
    {
        bool pulse, panel, active, live, atmosphere;
    };
    // Live is pulse or panel, whatever the active state; atmosphere follows active alone. So
    // {true, false, false} gives live on and atmosphere off. The rows run on one gate, each
    // starting from the state the last one left.
    const Row rows[] = {
        {false, false, true, false, true},   {true, false, true, true, true},
        {false, true, true, true, true},     {true, true, true, true, true},
        {false, false, false, false, false}, {true, false, false, true, false},
        {false, true, false, true, false},   {true, true, false, true, false},
    };
    for (const Row &row : rows) {
        set(row.pulse, row.panel, row.active);
        EXPECT_EQ(gate.liveMetricsEnabled(), row.live) << row.pulse << row.panel << row.active;
        EXPECT_EQ(gate.atmosphereEnabled(), row.atmosphere) << row.pulse << row.panel << row.active;
    }
}

TEST_F(GateFixture, PublishesOnlyWhenAnOutputChanges)
{
    QSignalSpy changed(&gate, &KelvoRenderGate::changed);
    QSignalSpy live(&gate, &KelvoRenderGate::liveMetricsEnabledChanged);
    QSignalSpy atmosphere(&gate, &KelvoRenderGate::atmosphereEnabledChanged);

    gate.recompute();
    EXPECT_EQ(changed.count(), 0);

    set(true, false, true);
    EXPECT_EQ(live.count(), 1);
    EXPECT_EQ(atmosphere.count(), 0);
    EXPECT_EQ(changed.count(), 1);

    set(true, true, true); // still live: nothing to publish
    gate.recompute();
    EXPECT_EQ(changed.count(), 1);

    set(false, false, false); // both outputs change in one go: one change notice
    // Counts add up over the test: live went on and then off, which makes two, while atmosphere
    // has moved for the first time.
    EXPECT_EQ(live.count(), 2);
    EXPECT_EQ(atmosphere.count(), 1);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(GateFixture, AnInputWithoutRecomputeHasNoEffect)
{
    gate.setPulseVisible(true);
    gate.setAppActive(false);
    EXPECT_FALSE(gate.liveMetricsEnabled());
    EXPECT_TRUE(gate.atmosphereEnabled());
    gate.recompute();
    EXPECT_TRUE(gate.liveMetricsEnabled());
    EXPECT_FALSE(gate.atmosphereEnabled());
}

TEST_F(GateFixture, ClosingThePanelWhilePulseIsVisibleKeepsTheTimer)
{
    set(true, true, true);
    sampler.start();
    ASSERT_NE(sampler.timer(), nullptr);
    QTimer *timer = sampler.timer();

    set(true, false, true);
    EXPECT_TRUE(gate.liveMetricsEnabled());
    EXPECT_EQ(sampler.timer(), timer);
    EXPECT_TRUE(timer->isActive());
}

TEST_F(GateFixture, ClosingTheLastViewerTearsTheTimerDown)
{
    set(false, true, true);
    sampler.start();
    ASSERT_NE(sampler.timer(), nullptr);
    // A QPointer turns null when its object is destroyed, which tells a deleted timer from one the
    // sampler has merely let go of.
    QPointer<QTimer> timer = sampler.timer();

    set(false, false, true);
    EXPECT_FALSE(gate.liveMetricsEnabled());
    EXPECT_EQ(sampler.timer(), nullptr);
    // A deferred delete waits for an event loop, and none runs here, so the event is delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(timer.isNull());
}

TEST_F(GateFixture, ResigningActiveStopsOnlyTheAnimation)
{
    set(false, true, true);
    sampler.start();
    set(false, true, false);
    EXPECT_FALSE(gate.atmosphereEnabled());
    EXPECT_TRUE(gate.liveMetricsEnabled());
    EXPECT_NE(sampler.timer(), nullptr);
}

TEST_F(GateFixture, PowerNotificationsUpdateConservePowerEveryTime)
{
    QSignalSpy conserve(&gate, &KelvoRenderGate::conservePowerChanged);
    power.enabled = true;
    power.notify();
    EXPECT_TRUE(gate.conservePower());
    power.notify(); // same flag: observers still hear of it
    EXPECT_EQ(conserve.count(), 2);
    power.enabled = false;
    power.notify();
    EXPECT_FALSE(gate.conservePower());
    EXPECT_EQ(conserve.count(), 3);

    gate.recompute(); // recompute leaves the power flag alone
    EXPECT_EQ(conserve.count(), 3);
}

TEST_F(GateFixture, StartTakesAReadingOnlyWhenAllowedAndKeepsOneTimer)
{
    sampler.start(); // nobody watches: no reading, but the timer is scheduled
    EXPECT_EQ(readings.statusRuns, 0);
    ASSERT_NE(sampler.timer(), nullptr);
    EXPECT_EQ(sampler.timer()->interval(), 2000);
    QTimer *first = sampler.timer();

    set(false, true, true);
    sampler.start(); // a timer exists: returns at once
    EXPECT_EQ(sampler.timer(), first);
    EXPECT_EQ(readings.statusRuns, 0);

    // start() returns early while a timer exists, so the old one must go before a second start can
    // take a reading.
    sampler.invalidateTimer();
    sampler.start();
    EXPECT_EQ(readings.statusRuns, 1);
    EXPECT_NE(sampler.timer(), nullptr);
}

TEST_F(GateFixture, TicksSampleOnlyWhileLiveMetricsAreAllowed)
{
    sampler.start();
    ASSERT_NE(sampler.timer(), nullptr);
    // The timer runs even with nobody watching; the gate is asked at each tick. The same tick
    // samples once pulse is visible.
    QMetaObject::invokeMethod(sampler.timer(), "timeout");
    EXPECT_EQ(readings.statusRuns, 0);

    set(true, false, true);
    QMetaObject::invokeMethod(sampler.timer(), "timeout");
    EXPECT_EQ(readings.statusRuns, 1);
}

TEST(LiveHostMetricsShared, IsIdleUntilStarted)
{
    EXPECT_EQ(&LiveHostMetrics::shared(), &LiveHostMetrics::shared());
    // Holds only while nothing else in this test process has started the shared sampler.
    EXPECT_EQ(LiveHostMetrics::shared().timer(), nullptr);
    EXPECT_EQ(&KelvoRenderGate::shared(), &KelvoRenderGate::shared());
}

} // namespace
} // namespace kelvo
