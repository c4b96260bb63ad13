#include "platform/ProcessSignal.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Result = ProcessSignal::Result;

struct Sleeper
{
    QProcess process;
    Sleeper()
    {
        process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        process.waitForStarted();
    }
    ~Sleeper()
    {
        process.kill();
        process.waitForFinished();
    }
    qint64 pid() const { return process.processId(); }
};

TEST(ProcessSignal, SignalsOnlyWhenTheCheckPassesWhileTheHandleIsHeld)
{
    Sleeper refused;
    bool asked = false;
    EXPECT_EQ(ProcessSignal::terminateIf(refused.pid(), [&] { return asked = true, false; }),
              Result::Refused);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(refused.process.waitForFinished(200));

    Sleeper sent;
    EXPECT_EQ(ProcessSignal::terminateIf(sent.pid(), [] { return true; }), Result::Sent);
    ASSERT_TRUE(sent.process.waitForFinished(5000));
    EXPECT_EQ(sent.process.exitStatus(), QProcess::CrashExit);
}

TEST(ProcessSignal, AProcessThatEndsDuringTheCheckGetsNothing)
{
    // The child ends and is reaped while the check runs: the held handle still names it, so the
    // signal cannot reach whatever takes its pid next.
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const Result result = ProcessSignal::terminateIf(pid, [&] {
        child.kill();
        child.waitForFinished();
        return true;
    });
    EXPECT_EQ(result, Result::Failed);
}

TEST(ProcessSignal, NoSuchProcessIsGoneAndOutOfRangeIsRefused)
{
    // Above the kernel's largest pid (pid_max is at most 2^22), so never a process.
    bool asked = false;
    EXPECT_EQ(ProcessSignal::terminateIf(2147483646, [&] { return asked = true; }), Result::Gone);
    EXPECT_EQ(ProcessSignal::terminateIf(0, [&] { return asked = true; }), Result::Refused);
    EXPECT_EQ(ProcessSignal::terminateIf(-1, [&] { return asked = true; }), Result::Refused);
    EXPECT_FALSE(asked);
}

} // namespace
} // namespace kelvo
