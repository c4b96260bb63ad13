#include "core/cli/MoleCLI.h"
#include "core/cli/CLIError.h"
#include "core/cli/MolePathResolver.h"
#include "core/models/JsonError.h"
#include "platform/SystemTools.h"

#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

using namespace kelvo;
using kelvo::test::MoSim;
using kelvo::test::waitForFuture;

namespace {

// Key of the tool table entry that the tests override; the program at this path is not what runs
// while an override is set.
const QString kWhich = QStringLiteral("/usr/bin/which");

// Waits for the future and returns the exception stored in it, or null when it succeeded. It uses
// EXPECT because ASSERT only works in functions that return void. The result is read as well for
// non-void futures, so a failure that shows up only there is caught too.
template <typename T> std::exception_ptr failureOf(QFuture<T> future)
{
    EXPECT_TRUE(waitForFuture(future, 30000));
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>) {
            (void)future.result();
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Narrows a failure to a CLIError. Success gives an empty optional without a test failure, so
// callers assert on it before using it; an exception of another type is recorded as a test failure
// and also gives an empty optional.
template <typename T> std::optional<CLIError> cliErrorOf(QFuture<T> future)
{
    const std::exception_ptr failure = failureOf(std::move(future));
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const CLIError &error) {
        return error;
    } catch (...) {
        ADD_FAILURE() << "not a CLIError";
    }
    return std::nullopt;
}

// Returns the value of a run that is expected to succeed. On failure it records the message and
// returns a default-constructed T, so T needs a default constructor and the test goes on to its
// own comparisons.
template <typename T> T valueOf(QFuture<T> future)
{
    // The future is copied here, not moved, because the last line still reads the result; copies
    // of a QFuture share one state.
    const std::exception_ptr failure = failureOf(future);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CLIError &error) {
            ADD_FAILURE() << error.errorDescription().toStdString();
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
        return T();
    }
    return future.result();
}

// Every operation, started with the engine path a real run is given.
using Starter = std::function<QFuture<void>(const QString &engine)>;

const std::vector<std::pair<const char *, Starter>> &everyOperation()
{
    // Built on the first call and kept, so the returned reference stays valid. Converting to
    // QFuture<void> drops the value but keeps completion and the stored exception, which lets
    // operations with different result types share one table. A new operation has to be added here
    // to be covered by the test that loops over it.
    static const std::vector<std::pair<const char *, Starter>> ops{
        {"cleanDryRun", [](const QString &) { return QFuture<void>(MoleCLI::cleanDryRun()); }},
        {"cleanDryRunWithEngine",
         [](const QString &) { return QFuture<void>(MoleCLI::cleanDryRunWithEngine()); }},
        {"cleanExecute", [](const QString &e) { return QFuture<void>(MoleCLI::cleanExecute(e)); }},
        {"optimizeDryRun",
         [](const QString &) { return QFuture<void>(MoleCLI::optimizeDryRun()); }},
        {"optimizeExecute",
         [](const QString &e) { return QFuture<void>(MoleCLI::optimizeExecute(e)); }},
        {"analyzeJSON", [](const QString &) { return QFuture<void>(MoleCLI::analyzeJSON()); }},
        {"statusJSON", [](const QString &) { return QFuture<void>(MoleCLI::statusJSON()); }},
        {"historyJSON", [](const QString &) { return QFuture<void>(MoleCLI::historyJSON()); }},
        {"uninstallList", [](const QString &) { return QFuture<void>(MoleCLI::uninstallList()); }},
        {"uninstallDryRun",
         [](const QString &) {
             return QFuture<void>(MoleCLI::uninstallDryRun({QStringLiteral("Zed")}, false, false));
         }},
    };
    return ops;
}

// Base for the tests below. It makes the search path lookup fail, records every invocation and
// lets a test change one before it starts.
class MoleCLITest : public ::testing::Test
{
protected:
    // Guards the recorded state, since the hook runs on worker threads while the test reads from
    // its own.
    QMutex mutex;
    QList<MoleCLI::Invocation> seen;
    // Starts true and is combined with "and", so a single run on the GUI thread turns it false for
    // the rest of the test.
    bool offGuiThread = true;
    // Called with the mutex held, so it must not call invocations(), which takes the same
    // non-recursive lock.
    std::function<void(MoleCLI::Invocation &)> adjust;

    void SetUp() override
    {
        // No engine on the search path either, whatever this machine has.
        const QString dir = kelvo::test::makeTempDir(QStringLiteral("which"));
        SystemTools::table().setOverride(
            kWhich, kelvo::test::writeScript(dir + QStringLiteral("/which"), "exit 1\n"));
        // The adjustment comes before the append, so the list holds the values the engine is
        // really run with.
        MoleCLI::setInvocationHookForTesting([this](MoleCLI::Invocation &run) {
            QMutexLocker lock(&mutex);
            offGuiThread = offGuiThread && QThread::currentThread() != qApp->thread();
            if (adjust) {
                adjust(run);
            }
            seen.append(run);
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture is destroyed.
        MoleCLI::setInvocationHookForTesting({});
        SystemTools::table().clearOverrides();
    }
    // Returns a copy taken under the lock, so the caller can go through it while other runs are
    // still being recorded.
    QList<MoleCLI::Invocation> invocations()
    {
        QMutexLocker lock(&mutex);
        return seen;
    }
};

// --- argument lists, limits and streams -----------------------------------------------------

struct CommandCase
{
    const char *name;
    // Starts the command and turns its result into text to compare.
    std::function<QString(const QString &engine)> run;
    QStringList arguments;
    // In seconds, compared with the invocation's timeoutSeconds.
    double limit;
    bool stdoutOnly;
    // True for the real runs, which answer the engine's question with "y" on standard input.
    bool confirming;
    QString stdoutText; // what the stand-in prints on standard output (it adds "warn\n" on stderr)
    // The text that run() must return: both streams for the plain text commands, the re-encoded or
    // listed report for those that read standard output only.
    QString result;
    QString stdinText = {}; // what a run that is not confirming sends
};

// Compact form, with the keys in QJsonObject's sorted order, so equal objects give equal text and
// can be compared with a literal.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::vector<CommandCase> commandTable()
{
    const QString plan = QStringLiteral("plan\n");
    // Standard output "plan\n" followed by standard error "warn\n", the order in which the two
    // streams are joined.
    const QString joined = QStringLiteral("plan\nwarn\n");
    const QString names[] = {QStringLiteral("Zed"), QStringLiteral("Notes Helper")};
    // Builds the four uninstall variants. Both lambdas capture by value because the rows outlive
    // this function, and a reference to names or the flags would dangle.
    auto dryRun = [names](bool withData, bool permanent) {
        return [=](const QString &) {
            return valueOf(MoleCLI::uninstallDryRun({names[0], names[1]}, withData, permanent));
        };
    };
    return {
        {"cleanDryRun",
         [](const QString &) { return valueOf(MoleCLI::cleanDryRun()); },
         {"clean", "--dry-run"},
         180,
         false,
         false,
         plan,
         joined},
        {"cleanDryRunWithEngine",
         [](const QString &) { return valueOf(MoleCLI::cleanDryRunWithEngine()).output; },
         {"clean", "--dry-run"},
         180,
         false,
         false,
         plan,
         joined},
        {"cleanExecute",
         [](const QString &e) { return valueOf(MoleCLI::cleanExecute(e)); },
         {"clean"},
         900,
         false,
         true,
         plan,
         joined},
        {"optimizeDryRun",
         [](const QString &) { return valueOf(MoleCLI::optimizeDryRun()); },
         {"optimize", "--dry-run"},
         180,
         false,
         false,
         plan,
         joined},
        {"optimizeExecute",
         [](const QString &e) { return valueOf(MoleCLI::optimizeExecute(e)); },
         {"optimize"},
         900,
         false,
         true,
         plan,
         joined},
        {"analyzeJSON",
         [](const QString &) { return json(valueOf(MoleCLI::analyzeJSON()).encode()); },
         {"analyze", "--json"},
         300,
         true,
         false,
         R"({"entries":[]})",
         R"({"entries":[]})"},
        {"analyzeJSON path with blanks",
         [](const QString &) {
             return json(
                 valueOf(MoleCLI::analyzeJSON(QStringLiteral("/Users/me/My Files"))).encode());
         },
         {"analyze", "--json", "/Users/me/My Files"},
         300,
         true,
         false,
         R"({"entries":[],"path":"/Users/me/My Files"})",
         R"({"entries":[],"path":"/Users/me/My Files"})"},
        {"statusJSON",
         [](const QString &) { return json(valueOf(MoleCLI::statusJSON()).encode()); },
         {"status", "--json"},
         30,
         true,
         false,
         R"({"host":"studio"})",
         R"({"host":"studio"})"},
        {"historyJSON",
         [](const QString &) { return valueOf(MoleCLI::historyJSON()); },
         {"history", "--json"},
         30,
         true,
         false,
         "{\"sessions\":[]}\n",
         "{\"sessions\":[]}\n"},
        {"uninstallList",
         [](const QString &) {
             // Only the names are joined, which is enough to show that both entries were read and
             // kept their order.
             QStringList names;
             for (const SoftwareApp &app : valueOf(MoleCLI::uninstallList())) {
                 names.append(app.name);
             }
             return names.join(QLatin1Char(','));
         },
         {"uninstall", "--list"},
         60,
         true,
         false,
         R"([{"name":"Zed"},{"name":"Notes Helper"}])",
         "Zed,Notes Helper"},
        {"uninstallDryRun",
         dryRun(false, false),
         {"uninstall", "--dry-run", "Zed", "Notes Helper"},
         180,
         false,
         false,
         plan,
         joined,
         QStringLiteral("y\n")},
        {"uninstallDryRun with data",
         dryRun(true, false),
         {"uninstall", "--with-data", "--dry-run", "Zed", "Notes Helper"},
         180,
         false,
         false,
         plan,
         joined,
         QStringLiteral("y\n")},
        {"uninstallDryRun permanent",
         dryRun(false, true),
         {"uninstall", "--dry-run", "--permanent", "Zed", "Notes Helper"},
         180,
         false,
         false,
         plan,
         joined,
         QStringLiteral("y\n")},
        {"uninstallDryRun both",
         dryRun(true, true),
         {"uninstall", "--with-data", "--dry-run", "--permanent", "Zed", "Notes Helper"},
         180,
         false,
         false,
         plan,
         joined,
         QStringLiteral("y\n")},
    };
}

TEST_F(MoleCLITest, EachCommandRunsAsWritten)
{
    const MoSim sim = MoSim::install();
    for (const CommandCase &c : commandTable()) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so that a log size of 1 below means this command started the
        // engine exactly once.
        sim.clearLog();
        sim.setScenario({{QStringLiteral("stdout"), c.stdoutText},
                         {QStringLiteral("stderr"), QStringLiteral("warn\n")}});
        // The list of seen runs grows over the whole loop; remembering its size lets mid() cut out
        // the runs of this row only.
        const qsizetype before = invocations().size();

        EXPECT_EQ(c.run(sim.path), c.result);

        const QList<MoleCLI::Invocation> runs = invocations().mid(before);
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].engine, sim.path);
        EXPECT_EQ(runs[0].arguments, c.arguments);
        EXPECT_EQ(runs[0].timeoutSeconds, c.limit);
        EXPECT_EQ(runs[0].stdoutOnly, c.stdoutOnly);
        EXPECT_EQ(runs[0].confirming, c.confirming);

        // The hook shows what was about to be run; the log shows what the process received.
        // Comparing both catches arguments that get lost or split on the way, such as the path
        // "/Users/me/My Files".
        const QJsonArray log = sim.log();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject received = log[0].toObject();
        EXPECT_EQ(received.value(QStringLiteral("args")).toVariant().toStringList(), c.arguments);
        EXPECT_EQ(received.value(QStringLiteral("stdin")).toString(),
                  c.confirming ? QStringLiteral("y\n") : c.stdinText);
        // For a confirming run the invocation's own input is expected to be unset or empty,
        // although the engine received "y\n": that answer comes from the confirming flag. For an
        // uninstall dry run the "y\n" is in the invocation itself.
        EXPECT_EQ(runs[0].stdinText.value_or(QString()), c.stdinText);
    }
    // Checked once after the loop, as the flag gathers the answer for every row.
    EXPECT_TRUE(offGuiThread);
}

TEST_F(MoleCLITest, DryRunKeepsColourCodesRealRunDropsThem)
{
    const MoSim sim = MoSim::install();
    // The scenario asks for coloured output. The preview must still contain the escape character,
    // while the two real runs must give back exactly the plain line.
    sim.setScenario({{QStringLiteral("stdout"), QStringLiteral("Removed 3 items\n")},
                     {QStringLiteral("color"), true}});
    const QString preview = valueOf(MoleCLI::cleanDryRun());
    EXPECT_TRUE(preview.contains(QChar(0x1b)));
    EXPECT_EQ(valueOf(MoleCLI::cleanExecute(sim.path)), QStringLiteral("Removed 3 items\n"));
    EXPECT_EQ(valueOf(MoleCLI::optimizeExecute(sim.path)), QStringLiteral("Removed 3 items\n"));
}

// --- errors -----------------------------------------------------------------------------------

TEST_F(MoleCLITest, NoEngineNothingRuns)
{
    // A stand-in outside every place the lookup knows would log any run.
    const MoSim stray = MoSim::install(kelvo::test::makeTempDir(QStringLiteral("stray")));
    // The real runs are given a path to an engine that exists and works, and still must not use
    // it, because the lookup itself finds nothing.
    for (const auto &[name, start] : everyOperation()) {
        SCOPED_TRACE(name);
        const std::optional<CLIError> error = cliErrorOf(start(stray.path));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CLIError::Kind::MoleNotFound);
    }
    // Neither the hook nor the stray engine's log may show a run: the error has to come before
    // anything is started.
    EXPECT_TRUE(invocations().isEmpty());
    EXPECT_TRUE(stray.log().isEmpty());
}

// The replaced "which" takes a second to answer. Starting two commands must still return at once,
// which is only possible if the lookup is not done on the calling thread.
TEST_F(MoleCLITest, LookupRunsOffTheGuiThread)
{
    const QString dir = kelvo::test::makeTempDir(QStringLiteral("slow"));
    SystemTools::table().setOverride(
        kWhich, kelvo::test::writeScript(dir + QStringLiteral("/which"), "sleep 1\nexit 1\n"));
    QElapsedTimer timer;
    timer.start();
    QFuture<StatusSnapshot> status = MoleCLI::statusJSON();
    QFuture<QString> clean = MoleCLI::cleanExecute(QStringLiteral("/opt/homebrew/bin/mo"));
    // Half the time of a single lookup, so even one that blocks the caller breaks the limit.
    EXPECT_LT(timer.elapsed(), 500);
    // The wait happens here, after the time was measured.
    EXPECT_EQ(cliErrorOf(status)->kind(), CLIError::Kind::MoleNotFound);
    EXPECT_EQ(cliErrorOf(clean)->kind(), CLIError::Kind::MoleNotFound);
}

// A real run takes the path noted for the preview and must refuse when the lookup no longer gives
// the same one.
TEST_F(MoleCLITest, RealRunRefusesAnotherEngineThanThePreviews)
{
    const MoSim sim = MoSim::install();
    const MoSim other = MoSim::install(kelvo::test::makeTempDir(QStringLiteral("other")));
    // The path the screens note for the preview they show.
    const QString previewEngine = MolePathResolver::resolve().value_or(QString());
    ASSERT_EQ(previewEngine, sim.path);
    // Another working engine, the right path with a blank added, the right path one character
    // short, and no path. The near misses show that the comparison is exact, with no trimming or
    // prefix match.
    const QString changed[] = {other.path, sim.path + QLatin1Char(' '),
                               sim.path.left(sim.path.size() - 1), QString()};
    for (const QString &engine : changed) {
        SCOPED_TRACE(engine.toStdString());
        EXPECT_EQ(cliErrorOf(MoleCLI::cleanExecute(engine))->kind(), CLIError::Kind::MoleNotFound);
        EXPECT_EQ(cliErrorOf(MoleCLI::optimizeExecute(engine))->kind(),
                  CLIError::Kind::MoleNotFound);
    }
    // The previewed engine is gone by the time of the real run.
    QFile::remove(previewEngine);
    EXPECT_EQ(cliErrorOf(MoleCLI::cleanExecute(previewEngine))->kind(),
              CLIError::Kind::MoleNotFound);
    EXPECT_TRUE(sim.log().isEmpty());
    EXPECT_TRUE(other.log().isEmpty());
}

// The error keeps the exit code and both streams, also for commands that otherwise read standard
// output only.
TEST_F(MoleCLITest, NonZeroExitCarriesBothStreams)
{
    const MoSim sim = MoSim::install();
    // With no output to quote, the description falls back to the exit code.
    sim.setScenario({{QStringLiteral("exit"), 3}, {QStringLiteral("stdout"), QString()}});
    std::optional<CLIError> error = cliErrorOf(MoleCLI::statusJSON());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CLIError::Kind::NonZeroExit);
    EXPECT_EQ(error->exitStatus(), 3);
    EXPECT_EQ(error->errorDescription(), QStringLiteral("Kelvo engine exited with code 3."));

    sim.setScenario(
        {{QStringLiteral("exit"), 1},
         {QStringLiteral("stdout"), QStringLiteral("{\"host\":\"h\"}")},
         {QStringLiteral("stderr"), QStringLiteral("\nmole could not read the disk\n")}});
    // Two commands that read standard output only and one that joins the streams; all three must
    // build the same error. The valid JSON on standard output must not turn exit code 1 into a
    // success.
    const std::function<QFuture<void>()> starts[] = {
        [] { return QFuture<void>(MoleCLI::statusJSON()); },
        [] { return QFuture<void>(MoleCLI::uninstallList()); },
        [] { return QFuture<void>(MoleCLI::cleanDryRun()); },
    };
    for (const auto &start : starts) {
        error = cliErrorOf(start());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CLIError::Kind::NonZeroExit);
        // The text is the raw streams joined, and the line break in the middle is the first
        // character of standard error. The description differs in one word, as "mole" is shown to
        // the user as "Kelvo".
        EXPECT_EQ(error->text(),
                  QStringLiteral("{\"host\":\"h\"}\nmole could not read the disk\n"));
        EXPECT_EQ(error->errorDescription(),
                  QStringLiteral("{\"host\":\"h\"}\nKelvo could not read the disk\n"));
    }
}

// Current releases exit 1 from the maintenance dry run when a task failed, after the whole
// preview; a failure that never reached the preview's end stays a failure.
TEST_F(MoleCLITest, MaintenancePreviewWithAFailedTaskIsAPreview)
{
    const MoSim sim = MoSim::install();
    // The closing line decides, not the exit code: it may be wrapped in colour codes, end in a
    // carriage return or have blanks before it, and exit code 3 passes as well as 1. The same
    // words in the middle of a sentence do not count, nor does a preview that breaks off after
    // some tasks.
    const struct
    {
        const char *out;
        int exit;
        bool preview;
    } cases[] = {
        {"➤ System\n  ◎ Failed to verify Spotlight index\n\nDry Run Complete, No Changes Made\n"
         "11 unchanged | 4 failed\n",
         1, true},
        {"\x1b[?25l\x1b[1mDry Run Complete\x1b[0m\r\n", 3, true},
        {"  \t Dry Run Complete\n", 1, true},
        {"➤ System\n  → DNS cache flushed\nerror: lost the disk\n", 1, false},
        {"The Dry Run Complete line never came\n", 1, false},
        {"", 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        sim.setScenario({{QStringLiteral("stdout"), QString::fromUtf8(c.out)},
                         {QStringLiteral("exit"), c.exit}});
        QFuture<QString> run = MoleCLI::optimizeDryRun();
        ASSERT_TRUE(kelvo::test::waitForFuture(run, 20000));
        // cliErrorOf works on a copy, so the run's result can still be read below.
        const std::optional<CLIError> error = cliErrorOf(run);
        if (c.preview) {
            ASSERT_FALSE(error) << error->errorDescription().toStdString();
            // The preview is handed over unchanged, escape codes and carriage return included.
            EXPECT_EQ(run.result(), QString::fromUtf8(c.out));
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), CLIError::Kind::NonZeroExit);
            EXPECT_EQ(error->exitStatus(), c.exit);
        }
    }
}

TEST_F(MoleCLITest, TimeLimitStopsTheEngine)
{
    const MoSim sim = MoSim::install();
    sim.setScenario({{QStringLiteral("delay"), 5}});
    // Shortens the limit in the hook, since the commands' own limits of 30 and 180 seconds are too
    // long to wait for.
    adjust = [](MoleCLI::Invocation &run) { run.timeoutSeconds = 0.3; };
    QElapsedTimer timer;
    timer.start();
    const std::optional<CLIError> status = cliErrorOf(MoleCLI::statusJSON());
    const std::optional<CLIError> dryRun = cliErrorOf(MoleCLI::optimizeDryRun());
    EXPECT_LT(timer.elapsed(), 4500);
    ASSERT_TRUE(status && dryRun);
    EXPECT_EQ(status->kind(), CLIError::Kind::TimedOut);
    EXPECT_EQ(dryRun->errorDescription(),
              QStringLiteral("Kelvo engine took too long and was stopped."));
}

TEST_F(MoleCLITest, EmptyOutputOfJsonCommands)
{
    const MoSim sim = MoSim::install();
    // Output made only of a line break counts as empty too, and the text on standard error does
    // not fill in for it.
    for (const QString &nothing : {QString(), QStringLiteral("\n")}) {
        sim.setScenario({{QStringLiteral("stdout"), nothing},
                         {QStringLiteral("stderr"), QStringLiteral("only a log line\n")}});
        // Each call waits for its end before the next one starts, so the scenario is the same for
        // all three.
        const std::optional<CLIError> errors[] = {cliErrorOf(MoleCLI::statusJSON()),
                                                  cliErrorOf(MoleCLI::analyzeJSON()),
                                                  cliErrorOf(MoleCLI::uninstallList())};
        for (const auto &error : errors) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), CLIError::Kind::EmptyOutput);
            EXPECT_EQ(error->errorDescription(),
                      QStringLiteral("Kelvo engine returned no output."));
        }
        // The history report is handed over as text, empty or not.
        EXPECT_EQ(valueOf(MoleCLI::historyJSON()), nothing);
    }
}

// A report is read whole or not at all. One wrong value, such as the "9" given as a string for the
// second disk, rejects the entire status and does not just drop that disk.
TEST_F(MoleCLITest, MalformedReportsFailWhole)
{
    const MoSim sim = MoSim::install();
    // In turn: no JSON, text after a complete object, a value of the wrong type, a process entry
    // with nothing but a name, and an array where an object is expected.
    const char *reports[] = {
        "Mole status: all good",
        "{\"host\": \"studio\"}\nstatus done\n",
        R"({"host": "studio", "disks": [{"mount": "/", "used": 1}, {"mount": "/x", "used": "9"}]})",
        R"({"top_processes": [{"name": "x"}]})",
        "[]",
    };
    for (const char *report : reports) {
        SCOPED_TRACE(report);
        sim.setScenario({{QStringLiteral("stdout"), QString::fromUtf8(report)}});
        const std::optional<CLIError> error = cliErrorOf(MoleCLI::statusJSON());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CLIError::Kind::ParseFailed);
        EXPECT_TRUE(error->errorDescription().startsWith(
            QStringLiteral("Could not parse Kelvo status data: ")));
    }
    // A size of 1.5 must not be rounded. The message names the place as "entries[0].size", so the
    // faulty entry can be found in a long report.
    sim.setScenario({{QStringLiteral("stdout"), QStringLiteral(R"({"entries": [{"name": "a",
        "path": "/a", "size": 1.5}]})")}});
    const std::optional<CLIError> analyze = cliErrorOf(MoleCLI::analyzeJSON());
    ASSERT_TRUE(analyze);
    EXPECT_EQ(analyze->errorDescription(),
              QStringLiteral("Could not parse Kelvo status data: Expected an integer at "
                             "“entries[0].size”, found a number that is not a 64-bit whole "
                             "number."));
}

// The app list lets the reader's JsonError through and does not wrap it in a CLIError, so the test
// uses failureOf; cliErrorOf would report that type as a failure.
TEST_F(MoleCLITest, BadAppListFailsWithTheReadersOwnError)
{
    const MoSim sim = MoSim::install();
    for (const char *list : {R"([{"name": "A"}, {"name": "B", "size": 12}])", "{}", "apps:"}) {
        sim.setScenario({{QStringLiteral("stdout"), QString::fromUtf8(list)}});
        const std::exception_ptr failure = failureOf(MoleCLI::uninstallList());
        ASSERT_TRUE(failure) << list;
        EXPECT_THROW(std::rethrow_exception(failure), JsonError) << list;
    }
    // An empty array is a valid answer meaning no apps, unlike empty output, which is an error.
    sim.setScenario({{QStringLiteral("stdout"), QStringLiteral("[]")}});
    EXPECT_TRUE(valueOf(MoleCLI::uninstallList()).isEmpty());
}

// A null reads like a missing field, an unknown field is ignored, and whole numbers keep all 64
// bits.
TEST_F(MoleCLITest, NullIsAbsentAndSizesStayExact)
{
    const MoSim sim = MoSim::install();
    sim.setScenario({{QStringLiteral("stdout"),
                      QStringLiteral(R"({"memory": {"total": 9007199254740993, "pressure": null},
                             "thermal": null, "later_field": {"x": 1}})")}});
    const StatusSnapshot status = valueOf(MoleCLI::statusJSON());
    ASSERT_TRUE(status.memory);
    // This is 2^53 + 1, the first whole number a double cannot hold; going through one would give
    // 9007199254740992.
    EXPECT_EQ(status.memory->total, Q_INT64_C(9007199254740993));
    EXPECT_FALSE(status.memory->pressure);
    EXPECT_FALSE(status.thermal);

    sim.setScenario(
        {{QStringLiteral("stdout"), QStringLiteral(R"({"entries": [{"name": "vm", "path": "/vm",
                        "size": 9223372036854775807, "is_dir": null}], "total_size": null})")}});
    const AnalyzePayload payload = valueOf(MoleCLI::analyzeJSON());
    ASSERT_EQ(payload.entries.size(), 1);
    // The largest signed 64-bit value, 9223372036854775807, has to pass without overflow or
    // rounding.
    EXPECT_EQ(payload.entries[0].size, std::numeric_limits<qint64>::max());
    EXPECT_FALSE(payload.entries[0].is_dir);
    EXPECT_FALSE(payload.total_size);
}

// --- refused before anything runs ---------------------------------------------------------------

TEST_F(MoleCLITest, AnalyzeTakesOnlyAbsolutePaths)
{
    const MoSim sim = MoSim::install();
    // Each of these does not begin with a slash, the last because of its leading blank. "--help"
    // would otherwise reach the engine as an option, and "~" is not expanded. An empty path that
    // is passed in is refused, while leaving the argument out is allowed, as the command table
    // shows.
    for (const QString &path : {QString(), QStringLiteral("Documents"), QStringLiteral("--help"),
                                QStringLiteral("~/Downloads"), QStringLiteral(" /tmp")}) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<CLIError> error = cliErrorOf(MoleCLI::analyzeJSON(path));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CLIError::Kind::Cancelled);
    }
    EXPECT_TRUE(sim.log().isEmpty());
    EXPECT_TRUE(invocations().isEmpty());
}

// App names go straight into the argument list, so a name that starts with a dash or holds a
// control or line-separating character is refused before a run.
TEST_F(MoleCLITest, UninstallDryRunRefusesUnfitNames)
{
    const MoSim sim = MoSim::install();
    // An empty list and an empty name are refused as well. In the third row the first name is
    // fine, which shows that one unfit name rejects the whole list. The characters built from
    // numbers are delete, next line and the Unicode line separator, which a check for "\n" and
    // "\r" alone would let through.
    const QStringList refused[] = {
        {},
        {QString()},
        {QStringLiteral("Zed"), QStringLiteral("--permanent")},
        {QStringLiteral("-rf")},
        {QStringLiteral("Zed\nNotes")},
        {QStringLiteral("Zed\rNotes")},
        {QStringLiteral("Zed\tNotes")},
        {QStringLiteral("Zed") + QChar(0x7f)},
        {QStringLiteral("Zed") + QChar(0x85)},
        {QStringLiteral("Zed") + QChar(0x2028) + QStringLiteral("Notes")},
    };
    for (const QStringList &names : refused) {
        SCOPED_TRACE(names.join(QLatin1Char('|')).toStdString());
        // The public check and the command must agree, so that a caller can ask first and get the
        // same answer.
        EXPECT_FALSE(MoleCLI::acceptsAppNames(names));
        const std::optional<CLIError> error =
            cliErrorOf(MoleCLI::uninstallDryRun(names, true, true));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CLIError::Kind::Cancelled);
    }
    EXPECT_TRUE(sim.log().isEmpty());
    // Blanks, accented letters and a dash inside a name are ordinary; only a leading dash is a
    // problem.
    EXPECT_TRUE(MoleCLI::acceptsAppNames(
        {QStringLiteral("Notes Helper"), QStringLiteral("Café-2"), QStringLiteral("a-b")}));
}

} // namespace
