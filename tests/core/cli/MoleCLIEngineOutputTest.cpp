#include "core/cli/MoleCLI.h"

#include "core/cli/CLIError.h"
#include "core/models/CleanParsers.h"
#include "platform/SystemTools.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(MoleCLIEngineOutput, TheCleanDryRunReportsTheEngineItRan)
{
    // With this "which" failing, the search path cannot supply an engine, so the lookup depends on
    // the fixed places alone.
    SystemTools::table().setOverride(
        QStringLiteral("/usr/bin/which"),
        test::writeScript(test::makeTempDir(QStringLiteral("which")) + QStringLiteral("/which"),
                          QStringLiteral("exit 1\n")));
    const test::MoSim sim = test::MoSim::install();
    // What really runs may differ from the first lookup; the report names what ran.
    const QString other = test::makeTempDir(QStringLiteral("engine")) + QStringLiteral("/mo");
    ASSERT_TRUE(QFile::copy(sim.path, other));
    QFile::setPermissions(other, QFile::permissions(sim.path));
    // The hook holds "other" by reference, so it may stay set only while this test's locals exist.
    MoleCLI::setInvocationHookForTesting([&](MoleCLI::Invocation &run) { run.engine = other; });

    QFuture<MoleCLI::EngineOutput> future = MoleCLI::cleanDryRunWithEngine();
    ASSERT_TRUE(test::waitForFuture(future, 30000));
    // Clear the hook only after the future has finished; before that the run might not have
    // reached it yet.
    MoleCLI::setInvocationHookForTesting({});
    const MoleCLI::EngineOutput result = future.result();
    EXPECT_EQ(result.engine, other);
    EXPECT_TRUE(result.output.contains(QStringLiteral("Dry run complete")));

    // Without the hook the same call reports the looked-up path, which shows that the first result
    // followed the swap and was not a fixed answer.
    QFuture<MoleCLI::EngineOutput> plain = MoleCLI::cleanDryRunWithEngine();
    ASSERT_TRUE(test::waitForFuture(plain, 30000));
    EXPECT_EQ(plain.result().engine, sim.path);
    SystemTools::table().clearOverrides();
}

class EngineDialectTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        sim = test::MoSim::install();
        sim.setScenario({{QStringLiteral("dialect"), QString::fromLatin1(GetParam())}});
    }
    // Comparing through std::string compares the characters; two const char pointers would compare
    // addresses.
    bool current() const { return std::string(GetParam()) == "current"; }

    test::MoSim sim;
};

INSTANTIATE_TEST_SUITE_P(Dialects, EngineDialectTest, ::testing::Values("classic", "current"),
                         [](const auto &info) { return std::string(info.param); });

// The current release exits 1 when one task failed; the preview shows that task as blocked.
TEST_P(EngineDialectTest, TheMaintenancePreviewShowsEveryTask)
{
    QFuture<QString> future = MoleCLI::optimizeDryRun();
    ASSERT_TRUE(test::waitForFuture(future, 30000));
    QString output;
    try {
        output = future.result();
    } catch (const CLIError &error) {
        FAIL() << error.errorDescription().toStdString();
    }
    const QList<OptimizeTask> tasks = CleanParsers::parseOptimizeDryRun(output);
    QStringList seen;
    for (const OptimizeTask &task : tasks) {
        // State and title are joined so that one list comparison covers order, state and wording,
        // for example "planned Flush DNS cache".
        seen.append(OptimizeTask::rawValue(task.state) + QLatin1Char(' ') + task.title);
    }
    const QStringList expected =
        current() ? QStringList{"planned DNS cache flushed",
                                "planned Launch Services database rebuilt",
                                "blocked Failed to verify Spotlight index",
                                "skipped lsregister not found",
                                "done All preference files valid",
                                "blocked User folder permissions: permission denied",
                                "done No QuickLook thumbnail cache found",
                                "skipped Knowledge database not found"}
                  : QStringList{"planned Rebuild Launch Services database",
                                "planned Flush DNS cache",
                                "done Spotlight index is healthy",
                                "blocked Repair user folder permissions: permission denied",
                                "done No QuickLook thumbnail cache found",
                                "planned Refresh font cache",
                                "skipped Time Machine snapshots (not available)"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(output.contains(QChar(0x1b)), current()); // current releases colour even in a pipe
}

// The preview names the engine that ran it, also when current releases exit 1 after it.
TEST_P(EngineDialectTest, TheMaintenancePreviewReportsTheEngineItRan)
{
    SystemTools::table().setOverride(
        QStringLiteral("/usr/bin/which"),
        test::writeScript(test::makeTempDir(QStringLiteral("which")) + QStringLiteral("/which"),
                          QStringLiteral("exit 1\n")));
    const QString other = test::makeTempDir(QStringLiteral("engine")) + QStringLiteral("/mo");
    ASSERT_TRUE(QFile::copy(sim.path, other));
    QFile::setPermissions(other, QFile::permissions(sim.path));
    MoleCLI::setInvocationHookForTesting([&](MoleCLI::Invocation &run) { run.engine = other; });
    QFuture<MoleCLI::EngineOutput> future = MoleCLI::optimizeDryRunWithEngine();
    ASSERT_TRUE(test::waitForFuture(future, 30000));
    MoleCLI::setInvocationHookForTesting({});
    // Both process-wide settings are restored before result() is read, because result() rethrows a
    // stored error and would skip anything after it.
    SystemTools::table().clearOverrides();
    try {
        const MoleCLI::EngineOutput run = future.result();
        EXPECT_EQ(run.engine, other);
        EXPECT_TRUE(run.output.contains(QStringLiteral("Dry Run Complete")));
        EXPECT_TRUE(run.output.contains(QStringLiteral("⚙ macOS")));
    } catch (const CLIError &error) {
        FAIL() << error.errorDescription().toStdString();
    }
}

} // namespace
} // namespace kelvo
