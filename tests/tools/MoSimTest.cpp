#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

using kelvo::test::MoSim;

namespace {

QProcess *runSim(const MoSim &sim, const QStringList &args, const QByteArray &input = {})
{
    auto *p = new QProcess;
    p->start(sim.path, args);
    p->write(input);
    p->closeWriteChannel();
    p->waitForFinished(10000);
    return p;
}

TEST(MoSimTest, VersionHelpAndLog)
{
    const MoSim sim = MoSim::install();
    std::unique_ptr<QProcess> p(runSim(sim, {QStringLiteral("--version")}));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(p->readAllStandardOutput().startsWith("Mole version 1."));

    p.reset(runSim(sim, {QStringLiteral("--help")}, "hello"));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(p->readAllStandardOutput().contains("Usage: mo"));

    const QJsonObject last = sim.lastRun();
    EXPECT_EQ(last.value(QStringLiteral("args")).toArray().first().toString(), QStringLiteral("--help"));
    EXPECT_EQ(last.value(QStringLiteral("stdin")).toString(), QStringLiteral("hello"));
    EXPECT_EQ(sim.log().size(), 2);
}

TEST(MoSimTest, ScenarioSwitches)
{
    const MoSim sim = MoSim::install();
    sim.setScenario(QJsonObject{
        {QStringLiteral("--version"),
         QJsonObject{{QStringLiteral("exit"), 3}, {QStringLiteral("color"), true},
                     {QStringLiteral("stderr"), QStringLiteral("oops\n")}}}});
    std::unique_ptr<QProcess> p(runSim(sim, {QStringLiteral("--version")}));
    EXPECT_EQ(p->exitCode(), 3);
    EXPECT_TRUE(p->readAllStandardOutput().startsWith("\x1b[1;32mMole version"));
    EXPECT_EQ(p->readAllStandardError(), QByteArray("oops\n"));

    p.reset(runSim(sim, {QStringLiteral("nonsense")}));
    EXPECT_EQ(p->exitCode(), 2);
}

} // namespace
