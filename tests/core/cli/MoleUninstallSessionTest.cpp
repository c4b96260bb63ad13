/*
 * Runs MoleCLI::uninstall against a simulated engine in a test home and checks which files go,
 * which bytes the engine received at its terminal and how a failure is reported. The shared
 * fixture sets up three apps and a scenario, takes a dry run as the reviewed plan, starts the
 * session with it and turns the finished future into an Outcome. The dialect has to be set before
 * the scenario is written, and the scenario before the session starts. Confirmations run on the
 * GUI thread, which is also the thread the test waits on, so they can change the fixture's members
 * without locking.
 */
#include "core/cli/MoleUninstallSession.h"
#include "core/cli/CLIError.h"
#include "core/cli/EngineDisplay.h"
#include "core/cli/MoleCLI.h"

#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace kelvo;
using kelvo::test::MoSim;

namespace {

using namespace std::chrono_literals;

// Open pipes and terminals: what a session opens. (Other descriptors come and go with Qt's
// own threads.)
int pipeAndTerminalCount()
{
    int count = 0;
    // The entries are symbolic links to things that are mostly not regular files, so QDir::System
    // is needed for pipes and terminals to be listed at all.
    for (const QFileInfo &fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        // The link text "pipe:[123]" is no absolute path and Qt puts the directory in front of it,
        // hence contains() and not startsWith(). The prefix /dev/pt covers both /dev/ptmx and
        // /dev/pts/3, the two ends of a pseudo-terminal.
        if (target.contains(QStringLiteral("pipe:")) ||
            target.startsWith(QStringLiteral("/dev/pt"))) {
            ++count;
        }
    }
    return count;
}

// What a session left behind: a result if the future returned, otherwise one of the two errors. An
// empty result equals neither true nor false, so a test that compares it also fails when some
// other exception arrived.
struct Outcome
{
    std::optional<bool> result;
    std::optional<CLIError> error;
    QString otherError;
};

class UninstallSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Everything after this line depends on the home that install() sets up. The directories
        // are cleared first because a leftover .Trash/Foo.app would satisfy the trash check
        // without any removal.
        sim = MoSim::install();
        home = sim.home;
        QDir(home + QStringLiteral("/Applications")).removeRecursively();
        QDir(home + QStringLiteral("/Library")).removeRecursively();
        QDir(home + QStringLiteral("/.Trash")).removeRecursively();
        // Old key input would be taken for bytes sent by the session under test.
        QFile::remove(home + QStringLiteral("/.mo-sim/terminal-input"));
        sim.clearLog();
        makeApp(QStringLiteral("Foo"));
        makeApp(QStringLiteral("Bar"));
        makeApp(QStringLiteral("Keep"));
        scenario({});
    }

    // Gives each app a bundle and a separate cache, so a removal with personal data can be told
    // from one without. Repeating the call after a removal restores the same contents.
    void makeApp(const QString &name)
    {
        test::writeFile(home + QStringLiteral("/Applications/%1.app/Contents/Info.plist").arg(name),
                        QByteArray(1500, 'p'));
        test::writeFile(home + QStringLiteral("/Library/Caches/%1/cache.db").arg(name),
                        QByteArray(2500, 'c'));
    }

    bool appExists(const QString &name) const
    {
        return QFileInfo::exists(home + QStringLiteral("/Applications/%1.app").arg(name));
    }

    // The installed apps, each with its cache as personal data, and the run's own switches.
    void scenario(QJsonObject uninstall) const
    {
        QJsonArray apps;
        for (const QString &name :
             {QStringLiteral("Foo"), QStringLiteral("Bar"), QStringLiteral("Keep")}) {
            apps.append(QJsonObject{
                {QStringLiteral("name"), name},
                {QStringLiteral("path"), home + QStringLiteral("/Applications/%1.app").arg(name)},
                {QStringLiteral("data"),
                 QJsonArray{home + QStringLiteral("/Library/Caches/%1").arg(name)}}});
        }
        // Replaces any "apps" entry the caller passed, so a test names just the switches it needs.
        uninstall.insert(QStringLiteral("apps"), apps);
        // The dialect is read at this moment. A test that changes it after SetUp has to call
        // scenario() again, or the engine keeps speaking the earlier one.
        sim.setScenario(QJsonObject{{QStringLiteral("dialect"), dialect},
                                    {QStringLiteral("uninstall"), uninstall}});
    }

    // What the current dialect's question took before the keypress: "y" and a line feed.
    QByteArray answered(const QByteArray &keys) const
    {
        // For the key "\r" the classic dialect expects that one byte, the current one the three
        // bytes "y\n\r".
        return (current() ? QByteArray("y\n") : QByteArray()) + keys;
    }
    bool current() const { return dialect == QStringLiteral("current"); }

    // The dry run the user reviewed, as the Apps screen hands it over: escape sequences removed.
    QString preview(const QStringList &names, bool withData, bool permanent) const
    {
        // Starts the engine for real, under whatever scenario is set, and so leaves an entry in
        // its log. Switches that would spoil a dry run must be set after this call.
        QFuture<QString> dryRun = MoleCLI::uninstallDryRun(names, withData, permanent);
        EXPECT_TRUE(test::waitForFuture(dryRun, 20000));
        return EngineDisplay::stripEscapeCodes(dryRun.result());
    }

    QByteArray terminalInput() const
    {
        return test::readFile(home + QStringLiteral("/.mo-sim/terminal-input"));
    }

    // Runs one whole session and waits for its end. Without a reviewed text it takes a fresh dry
    // run first; with no names it hands over an empty plan instead. An empty engine path means the
    // simulated engine, the same one the dry run uses.
    Outcome remove(const QStringList &names, MoleCLI::ConfirmRemoval confirm,
                   const MoleCLI::UninstallLimits &limits = {}, bool withData = true,
                   bool permanent = false, std::optional<QString> reviewed = std::nullopt,
                   const QString &engine = QString())
    {
        const QString plan =
            reviewed ? *reviewed
                     : (names.isEmpty() ? QString() : preview(names, withData, permanent));
        // Drops the dry run's entry, so that lastRun() speaks of the session and an empty log
        // proves that no engine was started for it.
        sim.clearLog();
        // Counted after the dry run, so that whatever the preview opened and closed does not enter
        // the comparison.
        const int descriptorsBefore = pipeAndTerminalCount();
        QFuture<bool> future =
            MoleCLI::uninstall(engine.isEmpty() ? sim.path : engine, names, withData, permanent,
                               plan, std::move(confirm), limits);
        Outcome outcome;
        // The confirmation is called on this very thread, so the wait has to keep events running;
        // a plain blocking wait would leave the session without an answer.
        EXPECT_TRUE(test::waitForFuture(future, 20000));
        // However the session ended, its terminal and its output pipe are closed.
        EXPECT_EQ(pipeAndTerminalCount(), descriptorsBefore);
        try {
            // result() throws what the session failed with. CLIError is caught first to keep its
            // kind and exit status; another QException is kept as text.
            outcome.result = future.result();
        } catch (const CLIError &error) {
            outcome.error = error;
        } catch (const QException &error) {
            outcome.otherError = QString::fromUtf8(error.what());
        }
        return outcome;
    }

    // A confirmation that counts its calls and checks it runs on the GUI thread.
    MoleCLI::ConfirmRemoval answer(bool value)
    {
        // The closure points into the fixture, which therefore has to outlive the session.
        // remove() ensures this in the normal case by waiting for the future.
        return [this, value] {
            ++asked;
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            return value;
        };
    }

    MoSim sim;
    QString home;
    // Either "classic" or "current"; the second adds a yes/no question before the file list and
    // the keypress.
    QString dialect = QStringLiteral("classic");
    int asked = 0;
    bool onGuiThread = false;
};

// Keep is installed but left out of the request, which lets a test check that an app nobody asked
// for survives.
const QStringList kFooBar{QStringLiteral("Foo"), QStringLiteral("Bar")};

const auto kDialects = ::testing::Values("classic", "current");

// The main road in both of the stand-in's dialects.
class UninstallDialectTest : public UninstallSessionTest,
                             public ::testing::WithParamInterface<const char *>
{
protected:
    // The dialect comes first because the base SetUp already writes the scenario with it.
    void SetUp() override
    {
        dialect = QString::fromLatin1(GetParam());
        UninstallSessionTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Dialects, UninstallDialectTest, kDialects,
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

TEST_P(UninstallDialectTest, MatchingPlanConfirmedRemovesExactlyTheReviewedApps)
{
    // The confirmation shows a dialog in the app; spinning a nested loop here stands for it.
    const Outcome outcome = remove(kFooBar, [this] {
        ++asked;
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        // For 50 ms the GUI thread handles other events while the session waits for the answer, as
        // it would under an open dialog. The answer must still arrive once, and on this thread.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        return true;
    });
    ASSERT_FALSE(outcome.error) << outcome.error->errorDescription().toStdString();
    EXPECT_EQ(outcome.result, true);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(onGuiThread);
    // Exact equality: a second confirming byte would fail here as well as a lost one.
    EXPECT_EQ(terminalInput(), answered("\r"));
    EXPECT_FALSE(appExists(QStringLiteral("Foo")));
    EXPECT_FALSE(appExists(QStringLiteral("Bar")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Library/Caches/Foo")));
    // Without the permanent flag the bundle is moved to the trash, not deleted.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.Trash/Foo.app")));
    EXPECT_TRUE(appExists(QStringLiteral("Keep")));

    const QJsonObject run = sim.lastRun();
    // Options come before the names, and the names keep the order in which they were requested.
    EXPECT_EQ(run.value(QStringLiteral("args")).toArray().toVariantList(),
              QVariantList({QStringLiteral("uninstall"), QStringLiteral("--with-data"),
                            QStringLiteral("Foo"), QStringLiteral("Bar")}));
    // The session has to give the engine a terminal as standard input, not a pipe.
    EXPECT_TRUE(run.value(QStringLiteral("stdinIsTerminal")).toBool());
}

// The confirmation may hold the screen's view model, which must not end on a worker thread
// when the session outlives the screen.
TEST_F(UninstallSessionTest, ConfirmationIsLetGoOnTheGuiThread)
{
    // Notes the thread its destructor runs on. The pointer leads to a local variable of the test,
    // which has to outlive the model.
    struct ScreenModel : QObject
    {
        QThread **endedOn;
        explicit ScreenModel(QThread **where) : endedOn(where) {}
        ~ScreenModel() override { *endedOn = QThread::currentThread(); }
    };
    QThread *endedOn = nullptr;
    const QString reviewed = preview(kFooBar, true, false);
    // The confirmed round comes first and really removes the apps, so they are made again for the
    // declined round; the plan reviewed once then fits both.
    for (const bool confirmed : {true, false}) {
        endedOn = nullptr;
        auto model = std::make_shared<ScreenModel>(&endedOn);
        MoleCLI::ConfirmRemoval confirm = [model, confirmed] { return confirmed; };
        QFuture<bool> future =
            MoleCLI::uninstall(sim.path, kFooBar, true, false, reviewed, std::move(confirm));
        model.reset(); // the screen is gone; only the session holds its model now
        ASSERT_TRUE(test::waitForFuture(future, 20000));
        // The callback may be released after the future has finished, so its end is awaited
        // separately. Reading endedOn right after the first wait could still find null.
        ASSERT_TRUE(test::waitUntil([&] { return endedOn != nullptr; }, 5000)) << confirmed;
        EXPECT_EQ(endedOn, QCoreApplication::instance()->thread()) << confirmed;
        if (confirmed) {
            EXPECT_TRUE(future.result());
            makeApp(QStringLiteral("Foo"));
            makeApp(QStringLiteral("Bar"));
        }
    }
}

TEST_F(UninstallSessionTest, PermanentRemovalDropsTheEngineVariables)
{
    // The first five must not reach the engine, whatever the parent process has set. The sixth is
    // an ordinary variable and shows that the rest of the environment is passed on, not wiped.
    qputenv("MOLE_DRY_RUN", "1");
    qputenv("MOLE_TEST_MODE", "1");
    qputenv("MOLE_DELETE_MODE", "trash");
    qputenv("SUDO_ASKPASS", "/bin/false");
    qputenv("SUDO_ASKPASS_REQUIRE", "force");
    qputenv("KELVO_TEST_KEPT", "yes");
    const Outcome outcome =
        remove({QStringLiteral("Foo")}, answer(true), {}, /*withData=*/false, /*permanent=*/true);
    // Unset before the first ASSERT, which leaves the test on failure; the variables belong to the
    // whole process and would otherwise leak into later tests.
    for (const char *name : {"MOLE_DRY_RUN", "MOLE_TEST_MODE", "MOLE_DELETE_MODE", "SUDO_ASKPASS",
                             "SUDO_ASKPASS_REQUIRE", "KELVO_TEST_KEPT"}) {
        qunsetenv(name);
    }
    ASSERT_FALSE(outcome.error) << outcome.error->errorDescription().toStdString();
    EXPECT_EQ(outcome.result, true);

    const QJsonObject run = sim.lastRun();
    EXPECT_EQ(run.value(QStringLiteral("args")).toArray().toVariantList(),
              QVariantList({QStringLiteral("uninstall"), QStringLiteral("--permanent"),
                            QStringLiteral("Foo")}));
    const QJsonObject env = run.value(QStringLiteral("env")).toObject();
    for (const char *name : {"MOLE_DRY_RUN", "MOLE_TEST_MODE", "MOLE_DELETE_MODE", "SUDO_ASKPASS",
                             "SUDO_ASKPASS_REQUIRE"}) {
        EXPECT_FALSE(env.contains(QLatin1String(name))) << name;
    }
    EXPECT_EQ(env.value(QStringLiteral("KELVO_TEST_KEPT")).toString(), QStringLiteral("yes"));
    EXPECT_FALSE(appExists(QStringLiteral("Foo")));
    // A permanent removal leaves nothing in the trash, and without personal data the cache stays
    // where it was.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.Trash/Foo.app")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Library/Caches/Foo")));
}

TEST_P(UninstallDialectTest, DeclinedSendsEscapeAndRemovesNothing)
{
    const Outcome outcome = remove(kFooBar, answer(false));
    ASSERT_FALSE(outcome.error) << outcome.error->errorDescription().toStdString();
    // Declining is an ordinary outcome: the future returns false and carries no error.
    EXPECT_EQ(outcome.result, false);
    EXPECT_EQ(asked, 1);
    // The engine is stopped right after the Escape byte is written, so it may go before the
    // byte reaches it; what matters is that no confirming byte did.
    QThread::msleep(300);
    const QByteArray input = terminalInput();
    // In the current dialect "y\n" is already there, because the session answers the question
    // itself before it asks the user. Only the keypress at the final prompt carries the user's
    // decision.
    EXPECT_TRUE(input == answered("") || input == answered("\x1b")) << input.toHex().toStdString();
    EXPECT_TRUE(appExists(QStringLiteral("Foo")));
    EXPECT_TRUE(appExists(QStringLiteral("Bar")));
}

// Each scenario ends the session before anything is removed.
struct Refusal
{
    const char *name;
    const char *scenario; // JSON object for the "uninstall" command
    CLIError::Kind kind;
    const char *description; // empty: not checked
    // How often the user is asked: 0 if the session stops before the confirmation, 1 if the
    // trouble starts after it.
    int asked;
    const char *sent; // after the current dialect's "y" to its question, if it came
    // Time limit of the whole session. The row that waits for the limit lowers it to one second so
    // that it ends soon.
    std::chrono::milliseconds session = 20s;
    bool beforeQuestion = false; // the session ends before the question is asked
};

const char *const kPlanChanged = "Removal plan changed. Refresh the preview and review it again.";
const char *const kPasswordAsked = "Administrator access is required. No password was sent. "
                                   "Check the refreshed list for remaining apps.";

class UninstallRefusalTest : public UninstallSessionTest,
                             public ::testing::WithParamInterface<std::tuple<Refusal, const char *>>
{
protected:
    void SetUp() override
    {
        dialect = QString::fromLatin1(std::get<1>(GetParam()));
        UninstallSessionTest::SetUp();
    }

    // Checks a refusal from four sides: the error, the number of questions to the user, the
    // engine's end and the bytes it got. The apps must still be there afterwards.
    void expectRefused(const Refusal &c)
    {
        MoleCLI::UninstallLimits limits;
        // 65536, small enough for the row with a flood of 200000 to go over it. Under the default
        // limits UninstallConfirmedTest expects a flood of 500000 to pass.
        limits.outputCap = 64 * 1024;
        limits.session = c.session;
        const Outcome outcome = remove(kFooBar, answer(true), limits);
        ASSERT_TRUE(outcome.error) << "result " << outcome.result.value_or(false);
        EXPECT_EQ(outcome.error->kind(), c.kind) << outcome.error->errorDescription().toStdString();
        if (*c.description) {
            EXPECT_EQ(outcome.error->errorDescription().toStdString(), c.description);
        }
        EXPECT_EQ(asked, c.asked);
        const auto engine =
            static_cast<pid_t>(sim.lastRun().value(QStringLiteral("pid")).toInteger());
        // A pid of 0 would make kill() address the test's own process group, which exists, and the
        // next wait would run out for the wrong reason.
        ASSERT_GT(engine, 0);
        // Signal 0 delivers nothing and just reports whether the process exists. An ended child
        // that nobody has waited for still counts as existing, so this also needs the engine to
        // have been reaped.
        EXPECT_TRUE(test::waitUntil([&] { return ::kill(engine, 0) != 0; }, 5000))
            << "engine left running";
        QThread::msleep(300); // a byte sent at the end would have reached the engine by now
        const QByteArray expected = c.beforeQuestion ? QByteArray(c.sent) : answered(c.sent);
        const QByteArray input = terminalInput();
        // A refusal ("n" and a line feed) may reach the engine only after it was stopped.
        const QByteArray unanswered = expected.endsWith("n\n") ? expected.chopped(2) : expected;
        // For question_after_the_keypress the full input is "y\n\rn\n" and the part that must be
        // there is "y\n\r". Accepted are that part, the part plus "n", and the whole; a further
        // "y" or a missing "\r" fails.
        EXPECT_TRUE(expected.startsWith(input) && input.startsWith(unanswered))
            << input.toStdString() << " instead of " << expected.toStdString();
        EXPECT_TRUE(appExists(QStringLiteral("Foo")));
        EXPECT_TRUE(appExists(QStringLiteral("Bar")));
    }
};

// Adds the dialect to the row's name, as in changed_plan_classic, since each row runs once per
// dialect and test names must differ.
std::string refusalName(const ::testing::TestParamInfo<std::tuple<Refusal, const char *>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
}

TEST_P(UninstallRefusalTest, StopsWithoutRemoving)
{
    const Refusal &c = std::get<0>(GetParam());
    // Replaces the plain scenario from SetUp. The dry run inside remove() then runs under these
    // switches too.
    scenario(QJsonDocument::fromJson(c.scenario).object());
    expectRefused(c);
}

// Seven rows in two dialects make 14 tests. second_prompt is the one row here where the user is
// asked and "\r" goes out, because its trouble comes after a plan that matched. The flood sets
// beforeQuestion, so not even the current dialect's "y" may have been sent.
INSTANTIATE_TEST_SUITE_P(
    Table, UninstallRefusalTest,
    ::testing::Combine(
        ::testing::Values(
            Refusal{"changed_plan", R"({"planChange": true})", CLIError::Kind::AdminRequired,
                    kPlanChanged, 0, ""},
            Refusal{"second_prompt", R"({"secondPrompt": true})", CLIError::Kind::AdminRequired,
                    kPlanChanged, 1, "\r"},
            Refusal{"password_prompt", R"({"password": true})", CLIError::Kind::AdminRequired,
                    kPasswordAsked, 0, ""},
            Refusal{"password_prompt_in_colour", R"({"password": true, "color": true})",
                    CLIError::Kind::AdminRequired, kPasswordAsked, 0, ""},
            Refusal{"exit_without_prompt", R"({"noPrompt": true})", CLIError::Kind::NonZeroExit, "",
                    0, ""},
            Refusal{"more_output_than_the_cap", R"({"flood": 200000})",
                    CLIError::Kind::AdminRequired,
                    "Kelvo engine printed more output than expected and was stopped.", 0, "", 20s,
                    true},
            Refusal{"no_prompt_until_the_limit", R"({"stall": 30})", CLIError::Kind::TimedOut,
                    "Kelvo engine took too long and was stopped.", 0, "", 1s}),
        kDialects),
    refusalName);

// The current dialect's question: answered only for exactly the reviewed apps, and only once.
INSTANTIATE_TEST_SUITE_P(
    Question, UninstallRefusalTest,
    ::testing::Combine(::testing::Values(
                           // Nothing answered yes: no "y", no keypress.
                           Refusal{"other_apps_matched", R"({"renamedMatch": true})",
                                   CLIError::Kind::AdminRequired, kPlanChanged, 0, "n\n", 20s,
                                   true},
                           Refusal{"question_asked_twice", R"({"askTwice": true})",
                                   CLIError::Kind::AdminRequired, kPlanChanged, 0, "n\n"},
                           Refusal{"question_after_the_keypress", R"({"otherQuestion": true})",
                                   CLIError::Kind::AdminRequired, kPlanChanged, 1, "\rn\n"}),
                       ::testing::Values("current")),
    refusalName);

TEST_F(UninstallSessionTest, CurrentDialectQuestionOutsideTheSessionIsAborted)
{
    dialect = QStringLiteral("current");
    scenario({});
    // End of input, a refusal and the word "yes" must all abort: just a plain "y" is taken as
    // consent. With two argument lists this makes six runs, with and without --dry-run.
    for (const QByteArray &input : {QByteArray(), QByteArray("n\n"), QByteArray("yes\n")}) {
        for (const QStringList &args :
             {QStringList{"uninstall", "--dry-run", "Foo"}, QStringList{"uninstall", "Foo"}}) {
            const MoSim::Run run = sim.run(args, input);
            const QString out = EngineDisplay::stripEscapeCodes(run.out);
            EXPECT_TRUE(out.contains(QStringLiteral("Proceed with uninstallation? [y/N]")))
                << out.toStdString();
            EXPECT_TRUE(out.trimmed().endsWith(QStringLiteral("Aborted."))) << out.toStdString();
            EXPECT_FALSE(out.contains(QStringLiteral("Files to be removed:")));
            EXPECT_TRUE(appExists(QStringLiteral("Foo")));
        }
    }
}

TEST_F(UninstallSessionTest, CurrentDialectDryRunIsAPreviewTheSessionMatches)
{
    dialect = QStringLiteral("current");
    // SetUp has already written the scenario for the classic dialect, so it is written again after
    // the change.
    scenario({});
    const QString reviewed = preview(kFooBar, true, false);
    // The dry run of this dialect asks too, and uninstallDryRun has to answer it through standard
    // input; otherwise the preview would end at "Aborted." without a file list.
    EXPECT_EQ(sim.lastRun().value(QStringLiteral("stdin")).toString(), QStringLiteral("y\n"));
    for (const char *part :
         {"Matched 2 app(s):", "1. Foo  ", "2. Bar  ", "Files to be removed:", "➤ Remove 2 apps, ",
          "Enter confirm, ESC cancel:", "Uninstall dry run complete",
          "[DRY RUN] Would refresh LaunchServices and update Dock entries"}) {
        EXPECT_TRUE(reviewed.contains(QString::fromUtf8(part))) << part;
    }
    EXPECT_FALSE(reviewed.contains(QChar(0x1b)));
    // Hands over the text examined above, so the session is compared with exactly that preview and
    // not with a second dry run.
    const Outcome outcome = remove(kFooBar, answer(true), {}, true, false, reviewed);
    ASSERT_FALSE(outcome.error) << outcome.error->errorDescription().toStdString();
    EXPECT_EQ(outcome.result, true);
    EXPECT_FALSE(appExists(QStringLiteral("Foo")));
    EXPECT_TRUE(appExists(QStringLiteral("Keep")));
}

TEST_F(UninstallSessionTest, ExitWithoutPromptReportsCodeZeroAndTheOutputsEnd)
{
    scenario(QJsonObject{{QStringLiteral("noPrompt"), true}});
    const Outcome outcome = remove(kFooBar, answer(true));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::NonZeroExit);
    // An engine that leaves before its prompt has failed even with exit code 0. The kind is still
    // NonZeroExit, so callers cannot conclude from it that the status differs from 0.
    EXPECT_EQ(outcome.error->exitStatus(), 0);
    EXPECT_TRUE(outcome.error->text().endsWith(QStringLiteral("Nothing was removed.\n")))
        << outcome.error->text().toStdString();
}

TEST_F(UninstallSessionTest, FailingEngineAfterConfirmationReportsItsCode)
{
    // Taken before the failing scenario is set, and passed to remove() so that no dry run happens
    // under it.
    const QString reviewed = preview(kFooBar, true, false);
    scenario(QJsonObject{{QStringLiteral("exit"), 1}}); // would fail the dry run too
    const Outcome outcome = remove(kFooBar, answer(true), {}, true, false, reviewed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::NonZeroExit);
    EXPECT_EQ(outcome.error->exitStatus(), 1);
    // Only the end of the output is reported; a character cut at its start is replaced.
    const QString text = outcome.error->text();
    EXPECT_TRUE(text.endsWith(QStringLiteral("freed.\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Matched 2 app(s):"))) << text.toStdString();
    // A tail of 400 bytes that begins with one stray byte of a cut character grows by two: the
    // replacement character takes three bytes in UTF-8, so 399 + 3 = 402.
    EXPECT_LE(text.toUtf8().size(), 400 + 2);
}

TEST_F(UninstallSessionTest, StandInOutsideItsSandboxRemovesNothing)
{
    const QString reviewed = preview(kFooBar, true, false);
    // Takes away the marker after the preview, so the engine can still print a matching plan and
    // refuses at the point where it would change files.
    QFile::remove(home + QStringLiteral("/.mo-sim/sandbox"));
    const Outcome outcome = remove(kFooBar, answer(true), {}, true, false, reviewed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::NonZeroExit);
    EXPECT_EQ(outcome.error->exitStatus(), 1);
    EXPECT_TRUE(outcome.error->text().contains(QStringLiteral("refusing to change files")));
    EXPECT_TRUE(appExists(QStringLiteral("Foo")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Library/Caches/Foo")));
}

TEST_F(UninstallSessionTest, EngineThatClosesItsOutputButStaysIsStopped)
{
    scenario(QJsonObject{{QStringLiteral("linger"), 30}});
    const Outcome outcome = remove(kFooBar, answer(true));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::NonZeroExit);
    // No exit code of its own is available for an engine that had to be stopped, and -1 stands for
    // that.
    EXPECT_EQ(outcome.error->exitStatus(), -1);
    const qint64 pid = sim.lastRun().value(QStringLiteral("pid")).toInteger();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(test::waitUntil([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 5000));
}

// An engine that hands its work to a helper process: a stopped session stops the helper too,
// even though the engine itself obeys the termination signal at once.
TEST_F(UninstallSessionTest, StoppedEngineTakesItsHelpersAlong)
{
    const QString helperPid = home + QStringLiteral("/helper.pid");
    // Overwrites the simulated engine with a shell script that starts a sleeping helper, stores
    // its pid, prints a prompt and then waits. The closing wait keeps the script alive, so both
    // processes are running when the session decides.
    test::writeScript(sim.path,
                      QStringLiteral("sleep 30 &\n"
                                     "echo $! > '%1'\n"
                                     "printf 'Matched 1 app(s):\\nFiles to be removed:\\n"
                                     "  Foo.app\\nRemove 1 app? Enter confirm, ESC cancel: '\n"
                                     "wait\n")
                          .arg(helperPid));
    // The reviewed text lists Other.app where the script prints Foo.app, which makes the session
    // refuse the plan and stop the engine without asking the user.
    const Outcome outcome =
        remove({QStringLiteral("Foo")}, answer(true), {}, true, false,
               QStringLiteral("Files to be removed:\n  Other.app\nDry run complete\n"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->errorDescription(),
              QStringLiteral("Removal plan changed. Refresh the preview and review it again."));
    EXPECT_EQ(asked, 0);

    const pid_t helper = static_cast<pid_t>(test::readFile(helperPid).trimmed().toLong());
    // An empty or unreadable pid file gives 0, and the SIGKILL below would then hit the test's own
    // process group.
    ASSERT_GT(helper, 0);
    const bool stopped = test::waitUntil([helper] { return test::processGone(helper); }, 5000);
    // Cleans up after a failure, so that the helper does not go on sleeping once the test is over.
    if (!stopped) {
        ::kill(helper, SIGKILL);
    }
    EXPECT_TRUE(stopped);
}

TEST_F(UninstallSessionTest, ConfirmationAfterTheEngineWentIsCancelled)
{
    // Kills the engine while the user is still deciding. The pause gives the session time to
    // notice before the answer arrives; the yes then has no one to go to, and the result is
    // Cancelled, not true.
    const Outcome outcome = remove(kFooBar, [this] {
        ++asked;
        const qint64 pid = sim.lastRun().value(QStringLiteral("pid")).toInteger();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QThread::msleep(300);
        return true;
    });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::Cancelled);
    EXPECT_TRUE(appExists(QStringLiteral("Foo")));
}

TEST_F(UninstallSessionTest, ConfirmationAfterTheLimitIsNotSent)
{
    MoleCLI::UninstallLimits limits;
    // The callback sleeps for 2100 ms, 100 ms past this limit, so its yes comes too late although
    // the plan matched.
    limits.session = 2s;
    const Outcome outcome = remove(
        kFooBar,
        [this] {
            ++asked;
            QThread::msleep(2100); // the user took longer than the session may last
            return true;
        },
        limits);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::TimedOut);
    EXPECT_EQ(asked, 1);
    QThread::msleep(300);
    // This test runs in the classic dialect, where no question is answered beforehand, so the
    // engine must have received no byte at all.
    EXPECT_TRUE(terminalInput().isEmpty());
    EXPECT_TRUE(appExists(QStringLiteral("Foo")));
    EXPECT_TRUE(appExists(QStringLiteral("Bar")));
}

// Output shapes that must not disturb a matching plan.
class UninstallConfirmedTest
    : public UninstallSessionTest,
      public ::testing::WithParamInterface<std::tuple<const char *, const char *>>
{
protected:
    void SetUp() override
    {
        dialect = QString::fromLatin1(std::get<1>(GetParam()));
        UninstallSessionTest::SetUp();
    }
};

TEST_P(UninstallConfirmedTest, RemovesTheReviewedApps)
{
    // The switches change how the engine prints, in colour, in pieces or with extra output, but
    // not what it plans to remove, so the session has to reach the same end as with plain output.
    scenario(QJsonDocument::fromJson(std::get<0>(GetParam())).object());
    const Outcome outcome = remove(kFooBar, answer(true));
    ASSERT_FALSE(outcome.error) << outcome.error->errorDescription().toStdString();
    EXPECT_EQ(outcome.result, true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(terminalInput(), answered("\r"));
    EXPECT_FALSE(appExists(QStringLiteral("Foo")));
    EXPECT_FALSE(appExists(QStringLiteral("Bar")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UninstallConfirmedTest,
    ::testing::Combine(::testing::Values(R"({"color": true})", R"({"splitPrompt": true})",
                                         R"({"flood": 500000})", R"({"running": true})"),
                       kDialects),
    [](const auto &info) {
        // Builds a valid test name from the JSON by keeping its letters: {"flood": 500000} becomes
        // flood_classic, {"color": true} becomes colortrue_current.
        QString name = QString::fromLatin1(std::get<0>(info.param));
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString() + "_" + std::get<1>(info.param);
    });

struct NameCase
{
    const char *name;
    QStringList names;
};

class UninstallNamesTest : public UninstallSessionTest,
                           public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(UninstallNamesTest, RefusedBeforeAnythingRuns)
{
    // Passing a reviewed text keeps remove() from starting a dry run with these names. Its content
    // does not matter, since the names have to be refused before any comparison.
    const Outcome outcome = remove(GetParam().names, answer(true), {}, true, false,
                                   QStringLiteral("Files to be removed:"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::Cancelled);
    EXPECT_EQ(asked, 0);
    // The empty log is the real check: the engine was not started even once.
    EXPECT_TRUE(sim.log().isEmpty());
}

// Names that begin with a dash could be read as options, and a line break would split one name
// over two rows of the matched list. The explicit length 7 keeps the NUL inside the string;
// without it the conversion would stop after "Foo". One bad name is enough to refuse the whole
// list, as empty_name and double_dash show.
INSTANTIATE_TEST_SUITE_P(
    Table, UninstallNamesTest,
    ::testing::Values(NameCase{"no_names", {}}, NameCase{"empty_name", {QStringLiteral("Foo"), {}}},
                      NameCase{"dash", {QStringLiteral("-rf")}},
                      NameCase{"double_dash", {QStringLiteral("Foo"), QStringLiteral("--dry-run")}},
                      NameCase{"line_feed", {QStringLiteral("Foo\nBar")}},
                      NameCase{"carriage_return", {QStringLiteral("Foo\r")}},
                      // would reach the engine as "Foo"
                      NameCase{"nul", {QString::fromUtf8("Foo\0Bar", 7)}},
                      NameCase{"line_separator", {QStringLiteral("Foo\u2028Bar")}}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

TEST_F(UninstallSessionTest, OtherEngineThanThePreviewsIsRefused)
{
    // The added slash makes the path differ from the one the dry run used, so the plan is refused
    // for this engine. The preview's log entry is already cleared, and the log must stay empty.
    const Outcome outcome = remove(kFooBar, answer(true), {}, true, false, std::nullopt,
                                   sim.path + QStringLiteral("/"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::Cancelled);
    EXPECT_TRUE(sim.log().isEmpty());
}

TEST_F(UninstallSessionTest, MissingEngineIsNotFound)
{
    const QString reviewed = preview(kFooBar, true, false);
    // Deleted after the preview, which needs a working engine. The session must report this as
    // MoleNotFound and not as a failed exit.
    QFile::remove(sim.path);
    const Outcome outcome = remove(kFooBar, answer(true), {}, true, false, reviewed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), CLIError::Kind::MoleNotFound);
}

} // namespace
