/*
 * Checks that a quit from the process list signals the very process that was picked and no other.
 * Each test starts a real shell child that writes a marker file on SIGTERM, so a signal can be
 * seen from outside. The child is described twice: in faked kernel files, which give its owner,
 * short name and start, and in the list the sampler reads. The start is stored in the model at the
 * tap, and quit refuses when it or either description no longer matches. While live metrics run, a
 * quit that goes through also starts a sampler pass.
 */
#include "features/pulse/PulseViewModel.h"

#include "core/services/KelvoRenderGate.h"
#include "core/services/LiveHostMetrics.h"
#include "design/Showcase.h"
#include "platform/UserAccount.h"
#include "support/AsyncWait.h"
#include "support/FakeKernelTree.h"
#include "support/FakeMetricsSources.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kelvo {
namespace {

// A sleeping child that writes `marker` when it gets SIGTERM.
const char *const kSleeper = "trap 'echo term > \"$0\"; exit 0' TERM\n"
                             "while :; do sleep 0.05; done\n";

class PulseQuitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        marker = test::testHome() + QStringLiteral("/terminated");
        // A marker left by an earlier test would look like a signal to this one.
        QFile::remove(marker);
        // With -c, the argument after the script becomes $0, which is where the trap writes. The
        // shell runs a trap only after the current command ends, so the short sleeps in the script
        // keep the answer quick.
        child.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QString::fromUtf8(kSleeper), marker});
        ASSERT_TRUE(child.waitForStarted());
        pid = child.processId();
        tree.proc(QStringLiteral("stat"), "cpu  1 2 3 4\nbtime 1700000000\n");
        record(pid, UserAccount::realUserId(), "sleeper", 4200);

        // The listed name begins with "sleeper", the short name recorded above; identity depends
        // on that match.
        listed = ProcessBlock{pid,
                              1,
                              QStringLiteral("sleeper-script"),
                              QStringLiteral("/bin/sh sleeper-script"),
                              1.5,
                              {},
                              2000000};
        fake.processes = {listed};
        gate.setSampler(&sampler);
        // Puts the child on the live list, without which quit would refuse it.
        ASSERT_TRUE(test::passOnce(sampler));
        model = PulseViewModel::create(sampler, gate);
    }
    void TearDown() override
    {
        // SIGKILL cannot be trapped, so the child ends even when a test never signalled it.
        child.kill();
        child.waitForFinished();
    }

    void record(qint64 id, quint32 uid, const QByteArray &comm, quint64 start) const
    {
        // Writes the files that describe one process; writing the same id again changes its owner,
        // name or start. In the stat line the start is field 22, counted in clock ticks since
        // boot, so the filler numbers before it must keep their count.
        const QString base = QString::number(id) + QLatin1Char('/');
        tree.proc(base + "status", "Name:\t" + comm + "\nUid:\t" + QByteArray::number(uid) + "\t" +
                                       QByteArray::number(uid) + "\t" + QByteArray::number(uid) +
                                       "\t" + QByteArray::number(uid) + "\n");
        tree.proc(base + "comm", comm + "\n");
        tree.proc(base + "stat", QByteArray::number(id) + " (" + comm +
                                     ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                     QByteArray::number(start) + " 100 10\n");
    }

    // Whether the child said it got SIGTERM within the time.
    bool terminated(int waitMs = 2000) const
    {
        // Where no signal is expected the whole time is waited out, so those checks pass a short
        // limit.
        return test::waitUntil([&] { return QFile::exists(marker); }, waitMs);
    }
    // Picks the process as a row tap would, then asks to quit it.
    void tapAndQuit(const ProcessBlock &process)
    {
        // The start has to be stored before quit, which compares it with the start found at that
        // moment. Tests that change the process in between make the two calls themselves.
        model->setSelectedStart(model->identity(process));
        model->quit(process);
    }

    // The gate keeps a pointer to power, and the sampler one to the gate. Members are destroyed in
    // reverse order, so each must stay declared after what it uses.
    test::FakeKernelTree tree;
    test::FakeLowPower power;
    KelvoRenderGate gate{&power};
    test::FakeMetricsSources fake;
    LiveHostMetrics sampler{&gate, fake.sources()};
    std::shared_ptr<PulseViewModel> model;
    QProcess child;
    qint64 pid = 0;
    QString marker;
    ProcessBlock listed;
};

TEST_F(PulseQuitTest, IdentityIsTheStartOfThisUsersProcessWhoseShortNameBeginsTheListedOne)
{
    const long hz = ::sysconf(_SC_CLK_TCK);
    // The identity is the start in microseconds: boot time plus ticks. At 100 ticks a second, 4200
    // ticks are 42 seconds, which gives 1700000042000000.
    EXPECT_EQ(model->identity(listed), 1700000000000000ULL + 4200ULL * 1000000ULL / quint64(hz));

    ProcessBlock other = listed;
    other.name = QStringLiteral("sleepe"); // shorter than the kernel's short name
    EXPECT_FALSE(model->identity(other));
    other.name = QStringLiteral("");
    EXPECT_FALSE(model->identity(other));
    other.name.reset();
    EXPECT_FALSE(model->identity(other));
    other = listed;
    other.pid = 1;
    EXPECT_FALSE(model->identity(other));

    record(pid, UserAccount::realUserId() + 1, "sleeper", 4200);
    EXPECT_FALSE(model->identity(listed)) << "another owner";
    // A start of 0 counts as missing, not as a process that began at boot.
    record(pid, UserAccount::realUserId(), "sleeper", 0);
    EXPECT_FALSE(model->identity(listed)) << "no start";
}

TEST_F(PulseQuitTest, TheChildGetsSigtermAndAPassStartsWhileLiveMetricsRun)
{
    gate.setMenuPanelOpen(true);
    gate.recompute();
    // Counted after live metrics are on, so that only the pass asked for by quit makes the
    // difference.
    const int runs = fake.statusRuns;
    tapAndQuit(listed);
    EXPECT_TRUE(terminated());
    EXPECT_EQ(fake.statusRuns, runs + 1);
    EXPECT_TRUE(child.waitForFinished(5000));
}

TEST_F(PulseQuitTest, WithLiveMetricsOffTheSignalGoesButNoPassStarts)
{
    ASSERT_FALSE(gate.liveMetricsEnabled());
    const int runs = fake.statusRuns;
    tapAndQuit(listed);
    EXPECT_TRUE(terminated());
    EXPECT_EQ(fake.statusRuns, runs);
}

TEST_F(PulseQuitTest, NoSignalUnlessItIsStillTheVeryProcessPicked)
{
    // Live metrics are on, so a refused quit that still asked for a pass would be noticed.
    gate.setMenuPanelOpen(true);
    gate.recompute();
    const int runs = fake.statusRuns;
    const quint32 me = UserAccount::realUserId();
    // The cases share one child, so each act puts the records and the list back. Otherwise the
    // next case could be refused for the wrong reason.
    struct Case
    {
        const char *name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Kelvo itself",
         [&] {
             const qint64 own = QCoreApplication::applicationPid();
             // Owner, short name and list entry all match, which leaves being Kelvo's own process
             // as the reason to refuse.
             record(own, me, "kelvo_features", 4200);
             ProcessBlock self{own, 1, QStringLiteral("kelvo_features_tests"), {}, 1, {}, 1};
             fake.processes = {listed, self};
             ASSERT_TRUE(test::passOnce(sampler));
             tapAndQuit(self);
             fake.processes = {listed};
             ASSERT_TRUE(test::passOnce(sampler));
         }},
        {"pid 1",
         [&] {
             ProcessBlock init = listed;
             init.pid = 1;
             // Set by hand, so that the refusal does not rest on a missing start.
             model->setSelectedStart(4200);
             model->quit(init);
         }},
        {"no start taken at the tap",
         [&] {
             model->setSelectedStart(std::nullopt);
             model->quit(listed);
         }},
        {"another owner",
         [&] {
             record(pid, me + 1, "sleeper", 4200);
             // For another owner there is no identity, so this stores none; the second try sets a
             // start by hand to get past that check.
             tapAndQuit(listed);
             model->setSelectedStart(1700000000000000ULL);
             model->quit(listed);
             record(pid, me, "sleeper", 4200);
         }},
        {"the pid reused since the tap",
         [&] {
             model->setSelectedStart(model->identity(listed));
             // Same pid, owner and name, but a later start, as when the kernel gives the number to
             // a new process.
             record(pid, me, "sleeper", 9900);
             model->quit(listed);
             record(pid, me, "sleeper", 4200);
         }},
        {"a short name the listed name does not begin with",
         [&] {
             record(pid, me, "other", 4200);
             tapAndQuit(listed);
             record(pid, me, "sleeper", 4200);
         }},
        {"gone from the live list",
         [&] {
             model->setSelectedStart(model->identity(listed));
             fake.processes = {};
             // The kernel files still match; only the list has changed, and it takes a pass for
             // the model to see that.
             ASSERT_TRUE(test::passOnce(sampler));
             model->quit(listed);
             fake.processes = {listed};
             ASSERT_TRUE(test::passOnce(sampler));
         }},
        {"a changed command",
         [&] {
             ProcessBlock changed = listed;
             changed.command = QStringLiteral("/bin/sh something-else");
             fake.processes = {changed};
             ASSERT_TRUE(test::passOnce(sampler));
             tapAndQuit(listed);
             ProcessBlock noCommand = listed;
             noCommand.command.reset();
             tapAndQuit(noCommand);
             fake.processes = {listed};
             ASSERT_TRUE(test::passOnce(sampler));
         }},
    };
    int passes = 0;
    for (const Case &c : cases) {
        const int before = fake.statusRuns;
        c.act();
        // Counts the passes a case ran itself. One started later, during the wait below, is
        // missing here and would break the total after the loop.
        passes += fake.statusRuns - before;
        EXPECT_FALSE(terminated(150)) << c.name;
        // A signal other than SIGTERM would leave no marker, so the child must also still be
        // running.
        EXPECT_EQ(child.state(), QProcess::Running) << c.name;
    }
    // Only the test's own passes ran: no refused quit asked for one.
    EXPECT_EQ(fake.statusRuns, runs + passes);

    // And the very process, unchanged, still can be quit.
    tapAndQuit(listed);
    // Shows that the refusals came from the checks and not from a child that could no longer be
    // signalled.
    EXPECT_TRUE(terminated());
}

} // namespace
} // namespace kelvo
