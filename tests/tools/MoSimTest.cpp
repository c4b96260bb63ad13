/*
 * Checks the basic command line of the program that MoSim installs: version and help text, the run
 * log, scenario switches and the exit code for an unknown command. Some tests read a finished
 * QProcess through the local runSim, others use sim.run for decoded text. The default version
 * lines are compared with values the test reads from the same machine.
 */
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <sys/utsname.h>

#include <gtest/gtest.h>

using kelvo::test::MoSim;

namespace {

// Returns the process after waiting up to 10 seconds, so that the caller can read its exit code
// and streams. The caller owns the pointer; the tests hand it to a unique_ptr.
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

    // The last record must belong to the --help run. Its arguments start after the program name,
    // and the text sent to stdin is kept although help has no need of it.
    const QJsonObject last = sim.lastRun();
    EXPECT_EQ(last.value(QStringLiteral("args")).toArray().first().toString(), QStringLiteral("--help"));
    EXPECT_EQ(last.value(QStringLiteral("stdin")).toString(), QStringLiteral("hello"));
    EXPECT_EQ(sim.log().size(), 2);
}

// After the version: this machine's kernel and shell by default, no install or SIP line; the
// scenario names each line's text or leaves it out.
TEST(MoSimTest, VersionEnvironmentLines)
{
    const MoSim sim = MoSim::install();
    struct utsname names;
    ASSERT_EQ(::uname(&names), 0);
    const QString kernel = QStringLiteral("Kernel: %1 %2")
                               .arg(QString::fromLocal8Bit(names.sysname),
                                    QString::fromLocal8Bit(names.release));
    const QString shell = qEnvironmentVariable("SHELL");
    // Only the part after the last slash is shown, so "/bin/bash" gives "bash". An unset or empty
    // SHELL gives "sh".
    const QString shellLine =
        QStringLiteral("Shell: ") +
        (shell.isEmpty() ? QStringLiteral("sh") : shell.section(QLatin1Char('/'), -1));

    MoSim::Run run = sim.run({QStringLiteral("--version")});
    EXPECT_EQ(run.out, QStringLiteral("Mole version 1.14.2\n%1\n%2\n").arg(kernel, shellLine));

    // A string replaces a line's text or adds a line that is missing by default, while false drops
    // the line, here the one for the shell.
    sim.setScenario(QJsonObject{
        {QStringLiteral("--version"),
         QJsonObject{{QStringLiteral("kernel"), QStringLiteral("Darwin 23.5")},
                     {QStringLiteral("install"), QStringLiteral("Homebrew")},
                     {QStringLiteral("sip"), QStringLiteral("enabled")},
                     {QStringLiteral("shell"), false}}}});
    run = sim.run({QStringLiteral("--version")});
    EXPECT_EQ(run.out, QStringLiteral("Mole version 1.14.2\nKernel: Darwin 23.5\n"
                                      "Install: Homebrew\nSIP: enabled\n"));
}

TEST(MoSimTest, ScenarioSwitches)
{
    const MoSim sim = MoSim::install();
    sim.setScenario(QJsonObject{
        {QStringLiteral("--version"),
         QJsonObject{{QStringLiteral("exit"), 3}, {QStringLiteral("color"), true},
                     {QStringLiteral("stderr"), QStringLiteral("oops\n")}}}});
    // The text is still printed although the exit code is 3. "\x1b[1;32m" is the terminal sequence
    // for bold green.
    std::unique_ptr<QProcess> p(runSim(sim, {QStringLiteral("--version")}));
    EXPECT_EQ(p->exitCode(), 3);
    EXPECT_TRUE(p->readAllStandardOutput().startsWith("\x1b[1;32mMole version"));
    EXPECT_EQ(p->readAllStandardError(), QByteArray("oops\n"));

    // The scenario covers just --version, so an unknown command keeps its own exit code, 2.
    p.reset(runSim(sim, {QStringLiteral("nonsense")}));
    EXPECT_EQ(p->exitCode(), 2);
}

} // namespace
