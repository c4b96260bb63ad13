/*
 * Runs the sampler with its default sources, so the native figures come from the machine running
 * the test, while MoSim answers for the engine. One test makes three passes by hand and compares
 * what is published with the platform classes' own answers; the other lets the timer drive the
 * passes. In both, the gate must know the sampler before it can control its timer.
 */
#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "platform/DefaultRoute.h"
#include "platform/FileSystemSpace.h"
#include "platform/HardwareSensors.h"
#include "platform/LowPowerMode.h"
#include "platform/MemoryPressure.h"

#include "support/AsyncWait.h"
#include "support/FakeMetricsSources.h"
#include "support/MoSim.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A constant flag leaves the gate's outputs to the viewer inputs alone.
class NoPower : public LowPowerMode
{
public:
    bool isEnabled() const override { return false; }
};

TEST(LiveHostMetricsEngine, GoodFailedAndGoodPassesWithThisMachinesReadings)
{
    const test::MoSim sim = test::MoSim::install();
    // One entry is used per status run: the first and third succeed, and the second exits with 3.
    sim.setScenario(
        {{QStringLiteral("status"),
          QJsonObject{{QStringLiteral("sequence"),
                       QJsonArray{QJsonObject{}, QJsonObject{{QStringLiteral("exit"), 3}},
                                  QJsonObject{}}}}}});
    NoPower power;
    KelvoRenderGate gate{&power};
    LiveHostMetrics sampler{&gate};
    gate.setSampler(&sampler);

    ASSERT_TRUE(test::passOnce(sampler, 30000));
    ASSERT_TRUE(sampler.snapshot()) << sampler.lastError().value_or(QString()).toStdString();
    const StatusSnapshot &status = *sampler.snapshot();
    EXPECT_EQ(status.primaryInterface, DefaultRoute::primaryInterface());
    ASSERT_TRUE(status.startupDisk());
    // Only the total is compared, since used space can move between the pass and this second
    // query.
    EXPECT_EQ(status.startupDisk()->total, FileSystemSpace::of(QStringLiteral("/"))->size);
    ASSERT_TRUE(status.memory);
    // A machine that reports no level must give an empty pressure, not a made-up word.
    const std::optional<int> level = MemoryPressure::level();
    EXPECT_EQ(status.memory->pressure,
              level ? LiveHostMetrics::pressureText(*level) : std::optional<QString>());
    ASSERT_TRUE(status.gpu && status.gpu->size() == 1); // the stand-in gives no GPU block
    EXPECT_EQ(status.gpu->first().usage, HardwareSensors::gpuBusyPercent());
    ASSERT_TRUE(status.thermal);
    // The test's own process is the one entry sure to exist on any machine.
    const auto self = std::find_if(
        sampler.processes().begin(), sampler.processes().end(),
        [](const ProcessBlock &p) { return p.pid == QCoreApplication::applicationPid(); });
    ASSERT_NE(self, sampler.processes().end()) << "ps lists this test";
    EXPECT_EQ(sampler.samples().size(), 1);

    ASSERT_TRUE(test::passOnce(sampler, 30000));
    EXPECT_FALSE(sampler.snapshot());
    EXPECT_EQ(sampler.lastError(), QStringLiteral("Kelvo engine exited with code 3."));
    EXPECT_TRUE(sampler.samples().isEmpty());
    EXPECT_TRUE(sampler.processes().isEmpty());

    ASSERT_TRUE(test::passOnce(sampler, 30000));
    EXPECT_TRUE(sampler.snapshot());
    EXPECT_FALSE(sampler.lastError());
    // One and not two: the failed pass emptied the history, so it starts again here.
    EXPECT_EQ(sampler.samples().size(), 1);
    EXPECT_EQ(sim.log().size(), 3);
}

TEST(LiveHostMetricsEngine, TheTimerPublishesEveryTwoSecondsWhileThePanelIsOpen)
{
    test::MoSim::install();
    NoPower power;
    KelvoRenderGate gate{&power};
    LiveHostMetrics sampler{&gate};
    gate.setSampler(&sampler);
    gate.setMenuPanelOpen(true);
    gate.recompute();
    sampler.start();
    // start() samples at once when the gate allows it, so three samples span two intervals, about
    // four seconds.
    ASSERT_TRUE(test::waitUntil([&] { return sampler.samples().size() >= 3; }, 30000));
    const QList<MenuSample> samples = sampler.samples();
    for (qsizetype i = 1; i < samples.size(); ++i) {
        // The interval is 2000 ms; the 500 ms of slack covers passes that take unequal time, as a
        // sample is dated when its pass ends.
        EXPECT_GE(samples[i - 1].date.msecsTo(samples[i].date), 1500) << "ticks, not a loop";
    }

    gate.setMenuPanelOpen(false);
    gate.recompute();
    EXPECT_FALSE(sampler.timer());
}

} // namespace
} // namespace kelvo
