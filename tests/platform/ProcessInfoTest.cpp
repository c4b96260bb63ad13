/*
 * Checks how ProcessInfo turns text from the process table into a record of owner, short name and
 * start time. startTicks is tried on bare lines, read on a FakeKernelTree that process fills with
 * status, comm and stat files, and finally on the running test itself.
 */
#include "platform/ProcessInfo.h"
#include "platform/UserAccount.h"

#include "support/FakeKernelTree.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kelvo {
namespace {

using test::FakeKernelTree;

// The start is the 22nd field of a stat line, the 20th after the bracket that closes the name.
QByteArray statLine(qint64 pid, const QByteArray &name, quint64 start)
{
    return QByteArray::number(pid) + " (" + name +
           ") S 1 1 1 0 -1 4194560 100 0 0 0 3 1 0 0 20 0 1 0 " + QByteArray::number(start) +
           " 1234567 89 18446744073709551615\n";
}

// Only the effective id gets uid; the other ids are 0, so reading the wrong column shows.
void process(const FakeKernelTree &tree, qint64 pid, quint32 uid, const QByteArray &comm,
             quint64 start)
{
    const QString base = QString::number(pid) + QLatin1Char('/');
    tree.proc(base + "status", "Name:\t" + comm +
                                   "\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t0\t" +
                                   QByteArray::number(uid) + "\t0\t0\nGid:\t0\t0\t0\t0\n");
    tree.proc(base + "comm", comm + "\n");
    tree.proc(base + "stat", statLine(pid, comm, start));
}

TEST(ProcessInfo, StartFieldIsCountedAfterTheLastBracket)
{
    // The name itself holds a closing bracket. Counting from the first one would shift the fields
    // by two and give 1 instead of 4242.
    EXPECT_EQ(ProcessInfo::startTicks(statLine(7, "a) (b c", 4242)), 4242u);
    EXPECT_EQ(ProcessInfo::startTicks(statLine(7, "plain", 0)), 0u);
    EXPECT_EQ(ProcessInfo::startTicks("7 (cut) S 1 2 3"), std::nullopt);
    EXPECT_EQ(ProcessInfo::startTicks("no bracket at all"), std::nullopt);
}

TEST(ProcessInfo, ReadsOwnerShortNameAndStartFromTheProcessTable)
{
    FakeKernelTree tree;
    tree.proc(QStringLiteral("stat"), "cpu  1 2 3 4\nbtime 1700000000\nprocesses 99\n");
    const long hz = ::sysconf(_SC_CLK_TCK);
    // This is 25.5 seconds after boot at any even tick rate: at 100 ticks a second it is 2550
    // ticks, and 1700000000 + 25.5 seconds gives the microseconds below.
    process(tree, 4321, 1000, "Safari Web Cont", quint64(hz) * 25 + quint64(hz) / 2);
    const auto record = ProcessInfo::read(4321);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->uid, 1000u); // the effective id, the second number
    EXPECT_EQ(record->comm, "Safari Web Cont");
    EXPECT_EQ(record->startMicroseconds, 1700000025500000ULL);

    // No record: a start of 0, missing files, no boot time, a pid outside the range.
    process(tree, 50, 1000, "zero", 0);
    EXPECT_FALSE(ProcessInfo::read(50));
    EXPECT_FALSE(ProcessInfo::read(51));
    EXPECT_FALSE(ProcessInfo::read(0));
    EXPECT_FALSE(ProcessInfo::read(-4321));
    EXPECT_FALSE(ProcessInfo::read(2147483648LL));
    // Without btime the pid that was read above fails too, so the boot time is not kept from the
    // earlier read.
    tree.proc(QStringLiteral("stat"), "cpu  1 2 3 4\n");
    EXPECT_FALSE(ProcessInfo::read(4321));
}

TEST(ProcessInfo, ReadsThisProcessFromTheRealTable)
{
    const auto record = ProcessInfo::read(QCoreApplication::applicationPid());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->uid, UserAccount::realUserId());
    EXPECT_FALSE(record->comm.isEmpty());
    EXPECT_GT(record->startMicroseconds, 1000000000000000ULL); // after 2001
}

} // namespace
} // namespace kelvo
