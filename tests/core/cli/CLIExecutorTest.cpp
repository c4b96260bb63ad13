/*
 * Runs real shell scripts through CLIExecutor and checks what a caller gets: the text, a CLIError
 * or a LaunchError, and after how long. Each test writes its scripts into a temporary directory;
 * those that start further processes note the pids in files there, so that the test can look for
 * survivors afterwards. Tests of stopped runs also compare the number of open descriptors before
 * and after. The synchronous call throws directly, while run and runConfirming hand their text or
 * exception over through a QFuture.
 */
#include "core/cli/CLIExecutor.h"
#include "core/cli/CLIError.h"
#include "core/cli/LaunchError.h"

#include "support/AsyncWait.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvo;
using kelvo::test::makeTempDir;
using kelvo::test::processGone;
using kelvo::test::readFile;
using kelvo::test::waitForFuture;
using kelvo::test::waitUntil;
using kelvo::test::writeScript;

namespace {

using Env = CLIExecutor::Environment;

// Gives the CLIError that the call throws, or nullopt if it returns normally. Other exceptions
// pass through, so they fail the test instead of looking like a run without an error.
template <typename F> std::optional<CLIError> cliErrorOf(F &&call)
{
    try {
        call();
    } catch (const CLIError &e) {
        return e;
    }
    return std::nullopt;
}

int openDescriptorCount()
{
    // QDir lists pipes, sockets and devices only with the System filter, and a run's pipes are
    // what these counts are meant to catch.
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

pid_t pidFrom(const QString &path)
{
    // Waits for the line's end, not just for the file: the shell creates the file before echo
    // fills it, so an earlier read could find it empty. If it is still empty after 5 s, the result
    // is 0.
    waitUntil([&] { return readFile(path).endsWith('\n'); }, 5000);
    return static_cast<pid_t>(readFile(path).trimmed().toLong());
}

class CLIExecutorTest : public ::testing::Test
{
protected:
    QString dir = makeTempDir(QStringLiteral("cli"));
    // Numbers the script files, so that a second script in the same test gets its own name:
    // child1.sh, then child2.sh.
    int scripts = 0;

    QString script(const char *body)
    {
        return writeScript(dir + QStringLiteral("/child%1.sh").arg(++scripts),
                           QString::fromUtf8(body));
    }
    // Runs the body with the test's directory as $1 and a limit of 10 s. A missing input and an
    // empty one are different things to the executor, hence the optional.
    QString runText(const char *body, bool stdoutOnly = false,
                    const std::optional<QString> &input = std::nullopt)
    {
        return CLIExecutor::runSync(script(body), {dir}, std::nullopt, 10, input, stdoutOnly);
    }
};

TEST_F(CLIExecutorTest, JoinsStandardOutputThenStandardError)
{
    // The writes alternate between the streams, yet the result holds all of standard output first.
    // The order inside each stream is kept, and the newline between the two parts is the script's
    // own, after O2.
    const char *body = "printf E1 >&2; printf O1; printf E2 >&2; printf 'O2\\n'\n";
    EXPECT_EQ(runText(body), QStringLiteral("O1O2\nE1E2"));
    EXPECT_EQ(runText(body, true), QStringLiteral("O1O2\n"));
}

TEST_F(CLIExecutorTest, PassesArgumentsAsTheyAre)
{
    // A shell between the executor and the child would split "a b", expand $HOME and *, and lose
    // the empty argument. The brackets make that last one visible as [].
    const QString child = script("for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    EXPECT_EQ(CLIExecutor::runSync(
                  child,
                  {QStringLiteral("a b"), QStringLiteral("$HOME"), QStringLiteral("*"), QString()},
                  std::nullopt, 10),
              QStringLiteral("[a b][$HOME][*][]"));
}

// One failing script with the status and the error text it must lead to.
struct ExitCase
{
    const char *body;
    bool stdoutOnly;
    qint64 status;
    const char *text;
};
// GoogleTest finds PrintTo through the parameter's namespace and uses it in its messages; without
// it a failing row would be shown as raw bytes.
void PrintTo(const ExitCase &c, std::ostream *os)
{
    *os << c.body;
}

class CLIExecutorExitTest : public CLIExecutorTest, public ::testing::WithParamInterface<ExitCase>
{
};

// stdoutOnly narrows the text of a successful run only. With it set, a script that prints "out"
// and "err" and exits with 2 still gives "outerr", so the reason for a failure is not lost.
TEST_P(CLIExecutorExitTest, NonZeroStatusCarriesBothStreams)
{
    const ExitCase &c = GetParam();
    const auto error = cliErrorOf([&] { runText(c.body, c.stdoutOnly); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), CLIError::Kind::NonZeroExit);
    EXPECT_EQ(error->exitStatus(), c.status);
    EXPECT_EQ(error->text(), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Table, CLIExecutorExitTest,
                         ::testing::Values(ExitCase{"exit 3\n", false, 3, ""},
                                           ExitCase{"printf word >&2; exit 1\n", true, 1, "word"},
                                           ExitCase{"printf out; printf err >&2; exit 2\n", true, 2,
                                                    "outerr"},
                                           // a signal's number stands for the status
                                           ExitCase{"printf x; kill -KILL $$\n", false, 9, "x"}));

TEST_F(CLIExecutorTest, SuccessWithoutOutputIsEmptyText)
{
    // A run that ends with 0 and prints nothing is a success; runSync does not report it as
    // CLIError::emptyOutput.
    EXPECT_EQ(runText("exit 0\n"), QString());
}

// A script and the window in which a run limited to 1 s must return. The child that ignores
// SIGTERM has 2.9 to 4.5 s, which leaves room for a grace of about 2 s before the kill; the one
// that obeys has 0.9 to 2.5 s.
struct TimeLimitCase
{
    const char *name;
    const char *body;
    double minSeconds;
    double maxSeconds;
};
void PrintTo(const TimeLimitCase &c, std::ostream *os)
{
    *os << c.name;
}

class CLIExecutorTimeLimitTest : public CLIExecutorTest,
                                 public ::testing::WithParamInterface<TimeLimitCase>
{
};

// The child gets SIGTERM at the limit; whether it obeys or not, its whole group is killed
// at the latest after the grace, the child is reaped and no descriptor is left open.
TEST_P(CLIExecutorTimeLimitTest, StopsTheChildAndItsGroup)
{
    const TimeLimitCase &c = GetParam();
    const QString child = script(c.body);
    // Counted after the script is written and right before the run, so a difference at the end
    // comes from the run.
    const int descriptorsBefore = openDescriptorCount();

    QElapsedTimer timer;
    timer.start();
    const auto error = cliErrorOf([&] { CLIExecutor::runSync(child, {dir}, std::nullopt, 1.0); });
    const double seconds = timer.elapsed() / 1000.0;

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), CLIError::Kind::TimedOut);
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);

    const pid_t childPid = pidFrom(dir + QStringLiteral("/child.pid"));
    const pid_t descendant = pidFrom(dir + QStringLiteral("/descendant.pid"));
    ASSERT_GT(childPid, 0);
    ASSERT_GT(descendant, 0);
    int status = 0;
    errno = 0;
    // A result of -1 with ECHILD means that the executor has already collected the child. With 0
    // it would still be running, and its own pid would mean that it stayed a zombie until this
    // call.
    EXPECT_EQ(::waitpid(childPid, &status, WNOHANG), -1) << "child left as a zombie";
    EXPECT_EQ(errno, ECHILD);
    // The descendant is no child of this process, so waitpid cannot ask about it. Its end is
    // polled for, as it may show a little after the kill.
    EXPECT_TRUE(waitUntil([&] { return processGone(descendant); }, 2000));
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

// A signal ignored by a shell stays ignored in the programs it starts. After trap '' TERM the
// sleep ignores SIGTERM too, and only SIGKILL ends the pair. In the second script the shell keeps
// the default action and ends at the limit.
INSTANTIATE_TEST_SUITE_P(
    Table, CLIExecutorTimeLimitTest,
    ::testing::Values(
        TimeLimitCase{"IgnoresTerm",
                      "trap '' TERM\necho $$ > \"$1/child.pid\"\n"
                      "sleep 30 &\necho $! > \"$1/descendant.pid\"\n"
                      "while :; do wait; done\n",
                      2.9, 4.5},
        TimeLimitCase{"ObeysTerm",
                      "echo $$ > \"$1/child.pid\"\nsleep 30 &\necho $! > \"$1/descendant.pid\"\n"
                      "wait\n",
                      0.9, 2.5}),
    [](const auto &info) { return std::string(info.param.name); });

// A descendant that left the group survives the kill and still holds both pipes: the run
// still ends on time and closes its read ends instead of waiting for it.
TEST_F(CLIExecutorTest, DescendantOutsideTheGroupDoesNotHoldTheRunUp)
{
    // setsid puts the background sleep into a session and group of its own, out of reach of a kill
    // sent to the child's group, while it keeps the inherited output pipes. The final exec
    // replaces the shell, so the child itself is a plain sleep that obeys SIGTERM.
    const QString child = script("setsid sleep 30 &\necho $! > \"$1/descendant.pid\"\n"
                                 "exec sleep 30\n");
    const int descriptorsBefore = openDescriptorCount();

    QElapsedTimer timer;
    timer.start();
    const auto error = cliErrorOf([&] { CLIExecutor::runSync(child, {dir}, std::nullopt, 1.0); });
    const double seconds = timer.elapsed() / 1000.0;

    const pid_t descendant = pidFrom(dir + QStringLiteral("/descendant.pid"));
    // If the descendant were gone here, nothing would have held the pipes and the test would prove
    // nothing. It is killed before the first ASSERT, because a failed one leaves the function and
    // the sleep would live on.
    EXPECT_FALSE(processGone(descendant));
    ::kill(descendant, SIGKILL);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), CLIError::Kind::TimedOut);
    // Far below the 30 s for which the descendant would keep the pipes open.
    EXPECT_LE(seconds, 2.5);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

// A script whose child exits at once while another process of its group still holds at least one
// output stream.
struct HeldStreamCase
{
    const char *name;
    const char *body;
};
void PrintTo(const HeldStreamCase &c, std::ostream *os)
{
    *os << c.name;
}

class CLIExecutorHeldStreamTest : public CLIExecutorTest,
                                  public ::testing::WithParamInterface<HeldStreamCase>
{
};

// The live processes of a process group (zombies waiting for their reaper do not act).
QList<pid_t> liveMembersOf(pid_t group)
{
    QList<pid_t> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = static_cast<pid_t>(entry.toLong(&numeric));
        // /proc also has directories that are no processes, such as "sys".
        if (!numeric) {
            continue;
        }
        // "pid (name) state ppid pgrp …": the name may hold spaces, so read after its ")".
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // Skips the ")" and the blank after it, so index 0 is the state, 1 the parent and 2 the
        // group: "12 (a b) S 1 7 …" gives S, 1 and 7. A process that ended since the listing
        // leaves no text, hence too few fields, and is passed over.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLong() == group) {
            members.append(pid);
        }
    }
    return members;
}

// The child ends at once, but a descendant (or its own child) keeps a stream open: the run
// gives up about 5 s later, kills the child's whole group, so nothing of the run goes on
// acting, closes its read ends and returns.
TEST_P(CLIExecutorHeldStreamTest, GivesUpFiveSecondsAfterTheChildEndedAndStopsItsGroup)
{
    const QString child = script(GetParam().body);
    const int descriptorsBefore = openDescriptorCount();

    QElapsedTimer timer;
    timer.start();
    // The limit of 30 s is far away, so a return after about 5 s can only come from the rule for
    // held streams.
    const auto error = cliErrorOf([&] { CLIExecutor::runSync(child, {dir}, std::nullopt, 30); });
    const double seconds = timer.elapsed() / 1000.0;

    // The child's pid serves as the group's number, as the child leads the group it runs in.
    const pid_t group = pidFrom(dir + QStringLiteral("/child.pid"));
    const pid_t descendant = pidFrom(dir + QStringLiteral("/descendant.pid"));
    ASSERT_GT(group, 0);
    ASSERT_GT(descendant, 0);
    // Noted before the test's own kills below, which would otherwise make the descendant look
    // stopped by the run.
    const bool gone = waitUntil([&] { return processGone(descendant); }, 2000);
    // A killed member may take a moment to be seen as ended on a loaded machine.
    QList<pid_t> left;
    // The lambda stores every scan in left, so after a timeout it holds the processes found last,
    // for the clean-up and the failure message.
    waitUntil([&] { return (left = liveMembersOf(group)).isEmpty(); }, 2000);
    ::kill(descendant, SIGKILL);
    for (const pid_t pid : left) {
        ::kill(pid, SIGKILL);
    }

    ASSERT_TRUE(error.has_value());
    // The child itself ended normally; the run still counts as timed out because its output never
    // came to an end.
    EXPECT_EQ(error->kind(), CLIError::Kind::TimedOut);
    EXPECT_GE(seconds, 4.9);
    EXPECT_LE(seconds, 6.5);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(left.isEmpty()) << left.size() << " processes of the group still run";
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

// The first sleep inherits both streams. The second has standard output sent to /dev/null and
// holds standard error alone, so waiting for the end of standard output would not be enough. In
// the third an inner shell starts the sleep, one level further down; the trailing sh "$1" hands it
// the directory as its own $1.
INSTANTIATE_TEST_SUITE_P(
    Table, CLIExecutorHeldStreamTest,
    ::testing::Values(HeldStreamCase{"BothStreams", "echo $$ > \"$1/child.pid\"\n"
                                                    "sleep 30 &\necho $! > \"$1/descendant.pid\"\n"
                                                    "echo started\n"},
                      HeldStreamCase{"OnlyStandardError",
                                     "echo $$ > \"$1/child.pid\"\n"
                                     "sleep 30 >/dev/null &\necho $! > \"$1/descendant.pid\"\n"
                                     "echo started\n"},
                      HeldStreamCase{"Grandchild",
                                     "echo $$ > \"$1/child.pid\"\n"
                                     "sh -c 'sleep 30 & echo $! > \"$1/descendant.pid\"; wait' "
                                     "sh \"$1\" &\n"
                                     "echo started\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// The map a caller passes, whether the application has SUDO_ASKPASS_REQUIRE itself, and the three
// values that the child must then see.
struct EnvCase
{
    const char *name;
    std::optional<Env> environment;
    bool appHasRequire;
    const char *expected; // SUDO_ASKPASS|SUDO_ASKPASS_REQUIRE|KELVO_PROBE as the child sees them
};
void PrintTo(const EnvCase &c, std::ostream *os)
{
    *os << c.name;
}

class CLIExecutorEnvironmentTest : public CLIExecutorTest,
                                   public ::testing::WithParamInterface<EnvCase>
{
protected:
    // Changes the environment of the test process, which stands for the application's here.
    // SUDO_ASKPASS_REQUIRE is removed explicitly when a row wants it absent, since the tests may
    // have been started with it set.
    void SetUp() override
    {
        qputenv("SUDO_ASKPASS", "/app/askpass");
        if (GetParam().appHasRequire) {
            qputenv("SUDO_ASKPASS_REQUIRE", "force");
        } else {
            qunsetenv("SUDO_ASKPASS_REQUIRE");
        }
        qputenv("KELVO_PROBE", "app");
    }
    // The environment belongs to the whole process, so values left behind would reach the scripts
    // of later tests.
    void TearDown() override
    {
        qunsetenv("SUDO_ASKPASS");
        qunsetenv("SUDO_ASKPASS_REQUIRE");
        qunsetenv("KELVO_PROBE");
    }
};

TEST_P(CLIExecutorEnvironmentTest, OverlaysTheAppEnvironment)
{
    // ${NAME-unset} prints "unset" only for a variable that does not exist; one that is set but
    // empty would print nothing, so the two cannot be confused.
    const QString child = script("printf '%s|%s|%s' \"${SUDO_ASKPASS-unset}\" "
                                 "\"${SUDO_ASKPASS_REQUIRE-unset}\" \"${KELVO_PROBE-unset}\"\n");
    EXPECT_EQ(CLIExecutor::runSync(child, {}, GetParam().environment, 10),
              QString::fromUtf8(GetParam().expected));
}

const QString kAskpass = QStringLiteral("SUDO_ASKPASS");
const QString kRequire = QStringLiteral("SUDO_ASKPASS_REQUIRE");

// Ordinary variables come from the application unless the caller replaces them. The application's
// SUDO_ASKPASS is held back, and SUDO_ASKPASS_REQUIRE gets through only along with a SUDO_ASKPASS
// from the caller: OnlyRequire passes "force" alone and the child sees neither, while
// AskpassKeepsAppRequire passes "/mine" and the application's "force" comes with it.
INSTANTIATE_TEST_SUITE_P(
    Table, CLIExecutorEnvironmentTest,
    ::testing::Values(
        EnvCase{"NoMap", std::nullopt, true, "unset|unset|app"},
        EnvCase{"EmptyMap", Env{}, true, "unset|unset|app"},
        EnvCase{"AskpassKeepsAppRequire", Env{{kAskpass, QStringLiteral("/mine")}}, true,
                "/mine|force|app"},
        EnvCase{"AskpassWithoutRequire", Env{{kAskpass, QStringLiteral("/mine")}}, false,
                "/mine|unset|app"},
        EnvCase{"AskpassAndOwnRequire",
                Env{{kAskpass, QStringLiteral("/mine")}, {kRequire, QStringLiteral("x")}}, false,
                "/mine|x|app"},
        EnvCase{"OnlyRequire", Env{{kRequire, QStringLiteral("force")}}, true, "unset|unset|app"},
        EnvCase{"CallerReplacesApp", Env{{QStringLiteral("KELVO_PROBE"), QStringLiteral("caller")}},
                true, "unset|unset|caller"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CLIExecutorTest, StandardInputIsAPipeOnlyWhenGiven)
{
    // Without input the child reads from /dev/null. An empty input still makes a pipe, which ends
    // at once, so cat adds nothing after "pipe:". The last check below sends characters outside
    // ASCII there and back.
    const char *body = "if [ -p /dev/stdin ]; then printf 'pipe:'; cat; "
                       "else readlink /proc/self/fd/0; fi\n";
    EXPECT_EQ(runText(body), QStringLiteral("/dev/null\n"));
    EXPECT_EQ(runText(body, false, QString()), QStringLiteral("pipe:"));
    EXPECT_EQ(runText(body, false, QStringLiteral("y\n")), QStringLiteral("pipe:y\n"));
    EXPECT_EQ(runText(body, false, QStringLiteral("é…\n")), QStringLiteral("pipe:é…\n"));
}

TEST_F(CLIExecutorTest, RunConfirmingAnswersYesAndDropsEscapes)
{
    // The script prints the line it was given, so the "y" in the result is the answer that
    // runConfirming sent. Colour sequences go from both streams, but the bell (\a) is no escape
    // sequence and stays.
    const QString child = script("read line\nprintf '\\033[1;32m%s\\033[0m\\n' \"$line\"\n"
                                 "printf '\\033[31mwarn\\033[0m\\a' >&2\n");
    const QFuture<QString> future = CLIExecutor::runConfirming(child, {}, std::nullopt, 10);
    ASSERT_TRUE(waitForFuture(future));
    EXPECT_EQ(future.result(), QStringLiteral("y\nwarn\a"));
}

TEST_F(CLIExecutorTest, RunConfirmingPassesErrorsThrough)
{
    const QString child = script("read line\nprintf '\\033[31mno\\033[0m'; exit 5\n");
    const QFuture<QString> future = CLIExecutor::runConfirming(child, {}, std::nullopt, 10);
    ASSERT_TRUE(waitForFuture(future));
    const auto error = cliErrorOf([&] { future.result(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->exitStatus(), 5);
    // The sequences are dropped from a successful result only; an error carries the child's text
    // as it was printed.
    EXPECT_EQ(error->text(), QStringLiteral("\x1b[31mno\x1b[0m"));
}

TEST_F(CLIExecutorTest, UnlaunchableExecutableIsALaunchError)
{
    const QString plain = dir + QStringLiteral("/plain");
    kelvo::test::writeFile(plain, "echo hi\n");
    // A missing path gives ENOENT. A file without execute permission and a directory both give
    // EACCES.
    const std::pair<QString, int> cases[] = {
        {dir + QStringLiteral("/missing"), ENOENT},
        {plain, EACCES},
        {dir, EACCES},
    };
    for (const auto &[path, expected] : cases) {
        try {
            CLIExecutor::runSync(path, {}, std::nullopt, 10);
            // Reached only if nothing was thrown; unlike an ASSERT it lets the remaining paths be
            // tried.
            ADD_FAILURE() << path.toStdString() << " started";
        } catch (const LaunchError &e) {
            EXPECT_EQ(e.errorNumber(), expected) << path.toStdString();
            EXPECT_TRUE(e.errorDescription().startsWith(QStringLiteral("Could not start ") + path));
        }
    }
    // Started this way, the same failure is not thrown by the call but waits in the future until
    // result() is asked for.
    const QFuture<QString> future =
        CLIExecutor::run(dir + QStringLiteral("/missing"), {}, std::nullopt, 10);
    ASSERT_TRUE(waitForFuture(future));
    EXPECT_THROW(future.result(), LaunchError);
}

TEST_F(CLIExecutorTest, RepairsOutputThatIsNotUtf8)
{
    // The bytes 377 and 300 (octal) never occur in valid UTF-8. Each becomes one replacement
    // character and the text around it survives, in a result as in an error.
    const char *body = "printf 'a\\377b'; printf '\\300' >&2\n";
    const QChar bad = QChar::ReplacementCharacter;
    EXPECT_EQ(runText(body), QStringLiteral("a") + bad + QStringLiteral("b") + bad);
    EXPECT_EQ(runText(body, true), QStringLiteral("a") + bad + QStringLiteral("b"));

    const auto error = cliErrorOf([&] { runText("printf 'bad \\377' >&2; exit 4\n"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), QStringLiteral("bad ") + bad);
}

// More runs at once than the pool has threads, each more talkative than a pipe holds:
// every one completes with all its output.
TEST_F(CLIExecutorTest, ManyConcurrentRunsAllComplete)
{
    // A Linux pipe holds 65536 bytes by default, less than either stream here. A reader that
    // emptied one stream before turning to the other would leave the child blocked in a write.
    const QString child = script("head -c 100000 /dev/zero | tr '\\0' o\n"
                                 "head -c 70000 /dev/zero | tr '\\0' e >&2\n"
                                 "printf \"$1\"; sleep 0.2\n");
    const int runs = 80;
    QList<QFuture<QString>> futures;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i) {
        futures.append(CLIExecutor::run(child, {QString::number(i)}, std::nullopt, 60));
    }
    // Measured after all the starts and before any waiting, so it covers the calls alone.
    EXPECT_LT(timer.elapsed(), 1000) << "run() must not block its caller";
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(futures.begin(), futures.end(),
                               [](const auto &f) { return f.isFinished(); });
        },
        60000));
    for (int i = 0; i < runs; ++i) {
        const QString text = futures[i].result();
        const QString index = QString::number(i);
        // Standard output comes first with its 100000 "o" and the index, then 70000 "e". For run 7
        // that is 170001 characters with "7" at position 100000; an index from another run there
        // would mean mixed-up output.
        EXPECT_EQ(text.size(), 170000 + index.size()) << i;
        EXPECT_EQ(text.count(QLatin1Char('o')), 100000) << i;
        EXPECT_TRUE(text.endsWith(QString(70000, QLatin1Char('e')))) << i;
        EXPECT_EQ(text.mid(100000, index.size()), index) << i;
    }
}

} // namespace
