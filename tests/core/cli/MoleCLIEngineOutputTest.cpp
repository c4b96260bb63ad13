#include "core/cli/MoleCLI.h"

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
    SystemTools::table().setOverride(
        QStringLiteral("/usr/bin/which"),
        test::writeScript(test::makeTempDir(QStringLiteral("which")) + QStringLiteral("/which"),
                          QStringLiteral("exit 1\n")));
    const test::MoSim sim = test::MoSim::install();
    // What really runs may differ from the first lookup; the report names what ran.
    const QString other = test::makeTempDir(QStringLiteral("engine")) + QStringLiteral("/mo");
    ASSERT_TRUE(QFile::copy(sim.path, other));
    QFile::setPermissions(other, QFile::permissions(sim.path));
    MoleCLI::setInvocationHookForTesting([&](MoleCLI::Invocation &run) { run.engine = other; });

    QFuture<MoleCLI::EngineOutput> future = MoleCLI::cleanDryRunWithEngine();
    ASSERT_TRUE(test::waitForFuture(future, 30000));
    MoleCLI::setInvocationHookForTesting({});
    const MoleCLI::EngineOutput result = future.result();
    EXPECT_EQ(result.engine, other);
    EXPECT_TRUE(result.output.contains(QStringLiteral("Dry run complete")));

    QFuture<MoleCLI::EngineOutput> plain = MoleCLI::cleanDryRunWithEngine();
    ASSERT_TRUE(test::waitForFuture(plain, 30000));
    EXPECT_EQ(plain.result().engine, sim.path);
    SystemTools::table().clearOverrides();
}

} // namespace
} // namespace kelvo
