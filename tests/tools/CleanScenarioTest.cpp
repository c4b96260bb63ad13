/*
 * Checks the simulator's scenario switches for "clean": a cache that turns up later, a real run
 * that fails, and one that is slow. Each test writes files into the test home, installs the
 * simulator, sets one scenario, and does a dry run before the real run, which acts on what was
 * listed last.
 */
#include "core/models/CleanParsers.h"

#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::MoSim;

QString home(const QString &relative)
{
    return test::testHome() + QLatin1Char('/') + relative;
}

// Parses a dry run's output and returns the sorted item titles, so tests can compare them whatever
// order they were printed in.
QStringList titles(const QString &dryRun)
{
    QStringList names;
    for (const CleanPlanItem &item : CleanParsers::parseDryRun(dryRun).items) {
        names.append(item.title);
    }
    names.sort();
    return names;
}

TEST(CleanScenarioTest, ANewCacheAppearsFromTheChosenDryRunOn)
{
    test::writeFile(home("Library/Caches/com.example.editor/Cache.db"), QByteArray(2000, 'x'));
    const MoSim sim = MoSim::install();
    // Dry runs are counted from 1: with the value 2 the first lists only the editor's cache, and
    // the second adds the newcomer.
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"newCacheFromDryRun", 2}}}});

    const MoSim::Run first = sim.run({"clean", "--dry-run"});
    EXPECT_EQ(titles(first.out), QStringList{"com.example.editor · Cache"});
    const MoSim::Run second = sim.run({"clean", "--dry-run"});
    EXPECT_EQ(titles(second.out),
              (QStringList{"com.example.editor · Cache", "com.mosim.newcomer · Cache"}));

    // The real run takes what the last dry run listed, the newcomer included.
    ASSERT_EQ(sim.run({"clean"}, "y\n").exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(home("Library/Caches/com.mosim.newcomer")));
    EXPECT_FALSE(QFileInfo::exists(home("Library/Caches/com.example.editor")));
}

TEST(CleanScenarioTest, AFailingRealRunRemovesNothing)
{
    test::writeFile(home("Library/Logs/SampleApp/app.log"), QByteArray(640, 'x'));
    const MoSim sim = MoSim::install();
    sim.setScenario(
        QJsonObject{{"clean", QJsonObject{{"runExit", 4},
                                          {"runMessage", "Mole could not clean: disk busy\n"}}}});
    // The failure settings apply to the real run only, so the dry run still has to succeed.
    ASSERT_EQ(sim.run({"clean", "--dry-run"}).exitCode, 0);

    // Consent is given, so exit code 4 comes from the scenario and not from a refusal.
    const MoSim::Run run = sim.run({"clean"}, "y\n");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "Mole could not clean: disk busy\n");
    EXPECT_TRUE(QFileInfo::exists(home("Library/Logs/SampleApp/app.log")));
}

TEST(CleanScenarioTest, ASlowRealRunWaitsBeforeRemoving)
{
    test::writeFile(home("Library/Logs/SampleApp/app.log"), QByteArray(640, 'x'));
    const MoSim sim = MoSim::install();
    // The delay is in seconds: 0.6 matches the 600 milliseconds checked below.
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"runDelay", 0.6}}}});
    ASSERT_EQ(sim.run({"clean", "--dry-run"}).exitCode, 0);

    QElapsedTimer timer;
    // Started after the dry run, so only the real run is timed.
    timer.start();
    const MoSim::Run run = sim.run({"clean"}, "y\n");
    // Only a lower bound, so a slow machine cannot make the test fail.
    EXPECT_GE(timer.elapsed(), 600);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(home("Library/Logs/SampleApp")));
}

} // namespace
} // namespace kelvo
