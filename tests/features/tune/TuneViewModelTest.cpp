/*
 * Tests the tune model without a screen: a scripted engine supplies previews and runs, and the
 * tests compare the model's fields, the engine's log, the operation log and one cache folder on
 * disk. scan() makes a preview, and apply() asks, makes a second dry run to compare with the
 * first, runs the maintenance and previews again. The number of dry runs in the log therefore
 * tells how far an apply got: one after a cancel, two when it stopped at the recheck or the run
 * failed, three after a good run. One group feeds given texts to the parser; the other repeats
 * every run test in both engine dialects.
 */
#include "features/tune/TuneViewModel.h"

#include "core/cli/CLIError.h"
#include "core/cli/MoleCLI.h"
#include "core/safety/OperationLogStore.h"
#include "platform/SystemTools.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using State = OptimizeTask::State;

// These lists are matched whole. The real run's list is the beginning of the dry run's, so
// matching by prefix would count previews as runs.
const QStringList kDryRun{QStringLiteral("optimize"), QStringLiteral("--dry-run")};
const QStringList kRealRun{QStringLiteral("optimize")};

// This folder is the visible trace of a real run: a good run removes it, while a refused or failed
// one leaves it in place.
QString thumbnailCache(const test::MoSim &sim)
{
    return sim.home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache");
}

// Reads the shared operation log and keeps only the "tune" entries, so that records of another
// kind do not affect the counts.
QList<HistoryEntry> tuneEntries()
{
    QList<HistoryEntry> entries;
    for (const HistoryEntry &entry : OperationLogStore::shared().entries()) {
        if (entry.kind == QStringLiteral("tune")) {
            entries.append(entry);
        }
    }
    return entries;
}

// A model over the stand-in, its alert answered by the test.
class TuneModelFixture
{
protected:
    void setUpModel()
    {
        // No engine on the search path either, whatever this machine has.
        SystemTools::table().setOverride(
            QStringLiteral("/usr/bin/which"),
            test::writeScript(test::makeTempDir(QStringLiteral("which")) + QStringLiteral("/which"),
                              QStringLiteral("exit 1\n")));
        // The answer is read when the question is asked, so a test can set it at any time before
        // apply().
        model = TuneViewModel::create([this](const TuneViewModel::Confirmation &question) {
            questions.append(question);
            return answer;
        });
        // The status is noted at each change signal, which lets tests check the order of steps
        // that are over by the time the future finishes. The model is also the context object, so
        // the connection ends with it.
        QObject::connect(model.get(), &TuneViewModel::changed, model.get(),
                         [this] { statuses.append(model->status()); });
    }

    // The hook and the tool overrides are shared by the whole process. Left in place, they would
    // redirect the engine or the lookup in later tests.
    void tearDownModel()
    {
        MoleCLI::setInvocationHookForTesting({});
        SystemTools::table().clearOverrides();
    }

    // Runs a preview to its end. busy() must already be false when the future finishes, so callers
    // can start the next step at once.
    void scan()
    {
        QFuture<void> done = model->scan();
        ASSERT_TRUE(test::waitForFuture(done, 30000));
        EXPECT_FALSE(model->busy());
    }

    // The limit is twice that of scan(), since one apply can cover a recheck, the run itself and a
    // new preview.
    void apply()
    {
        QFuture<void> done = model->apply();
        ASSERT_TRUE(test::waitForFuture(done, 60000));
        EXPECT_FALSE(model->busy());
    }

    // One line per task with section, state and title, for example "Caches | planned Clear
    // QuickLook thumbnail cache". Comparing these lists shows whether the displayed rows changed
    // in any of the three.
    QStringList shownTasks() const
    {
        QStringList shown;
        for (const OptimizeTask &task : model->tasks()) {
            shown.append(task.section + QStringLiteral(" | ") + OptimizeTask::rawValue(task.state) +
                         QStringLiteral(" ") + task.title);
        }
        return shown;
    }

    // Installed as the member is initialised, so the engine is in place before setUpModel()
    // creates the model.
    test::MoSim sim = test::MoSim::install();
    std::shared_ptr<TuneViewModel> model;
    QList<TuneViewModel::Confirmation> questions;
    QStringList statuses;
    bool answer = true;
};

// Previews of given engine texts.
class TunePreviewTest : public ::testing::Test, protected TuneModelFixture
{
protected:
    void SetUp() override { setUpModel(); }
    void TearDown() override { tearDownModel(); }
};

TEST_F(TunePreviewTest, StartsIdleWithItsInvitation)
{
    EXPECT_EQ(model->status(), QStringLiteral("Dry-run maintenance tasks before applying."));
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->tasks().isEmpty());
    EXPECT_FALSE(model->engine());
    EXPECT_FALSE(model->canApply());
    // Creating the model must not start the engine; only scan() does.
    EXPECT_TRUE(sim.log().isEmpty());
}

TEST_F(TunePreviewTest, PreviewsAsATable)
{
    // Each case pairs an engine text with the fields expected from it. In "every state" the • and
    // → rows are both planned, which gives 2 planned, and ✓, ◎ and ✗ give one each of done,
    // skipped and blocked. A • row can also count as done through its wording: "already flushed"
    // and "No login items found" bring "only done rows" to 4. Of several machine or summary lines
    // the first wins, with the blanks around it trimmed.
    const struct Case
    {
        const char *name;
        const char *text;
        const char *status;
        const char *system;
        const char *summary;
        // True needs at least one planned row and a summary that does not say 0. A text without a
        // summary line still qualifies, as "every state" shows. The "ten" case makes sure that "10
        // tasks" is not read as "0 tasks".
        bool canApply;
    } cases[] = {
        {"every state",
         "➤ System\n  • Rebuild caches\n  ✓ Spotlight index is healthy\n  ◎ Time Machine\n"
         "  ✗ Repair permissions: permission denied\n  → Flush DNS cache\n",
         "2 planned · 1 done · 1 skipped · 1 blocked", "", "", true},
        {"indented lines, the first of each kind",
         "  \t⚙ macOS 14.5 · Apple M2  \n⚙ another machine\n➤ System\n  • Flush DNS cache\n"
         "\t Would apply 1 tasks \t\nWould apply 9 tasks\n",
         "1 planned · 0 done · 0 skipped · 0 blocked", "⚙ macOS 14.5 · Apple M2",
         "Would apply 1 tasks", true},
        {"would apply nothing", "➤ System\n  • Flush DNS cache\n\nWould apply 0 tasks\n",
         "1 planned · 0 done · 0 skipped · 0 blocked", "", "Would apply 0 tasks", false},
        {"would apply ten", "➤ System\n  • Flush DNS cache\n\nWould apply 10 tasks\n",
         "1 planned · 0 done · 0 skipped · 0 blocked", "", "Would apply 10 tasks", true},
        {"only done rows",
         "➤ System\n  ✓ Spotlight index is healthy\n  ✓ Rebuilt\n  • DNS already flushed\n"
         "  • No login items found\n",
         "0 planned · 4 done · 0 skipped · 0 blocked", "", "", false},
        {"no recognised rows", "Optimize and Check\n  • General line\nSomething else\n",
         "No recognized maintenance plan.", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.setScenario({{QStringLiteral("optimize"),
                          QJsonObject{{QStringLiteral("dryRun"), QString::fromUtf8(c.text)}}}});
        scan();
        EXPECT_EQ(model->status(), QString::fromUtf8(c.status));
        EXPECT_EQ(model->system(), QString::fromUtf8(c.system));
        EXPECT_EQ(model->summary(), QString::fromUtf8(c.summary));
        // The log keeps the text as the engine wrote it, blanks included; only the parsed fields
        // are trimmed.
        EXPECT_EQ(model->log(), QString::fromUtf8(c.text));
        EXPECT_EQ(model->canApply(), c.canApply);
        // Only a plan that would apply something names its engine.
        const bool nothing = model->summary().startsWith(QStringLiteral("Would apply 0 "));
        // An empty summary does not count as "nothing" here. The cases with only done rows or no
        // recognised rows therefore still expect the engine's path, although canApply is false for
        // them.
        EXPECT_EQ(model->engine(), nothing ? std::nullopt : std::optional<QString>(sim.path));
    }
}

TEST_F(TunePreviewTest, ThePreviewStepsInOrder)
{
    // Colour codes and Windows line ends in one text: the parser has to find the section and the
    // row in spite of both.
    sim.setScenario({{QStringLiteral("optimize"),
                      QJsonObject{{QStringLiteral("dryRun"),
                                   QStringLiteral("\x1b[1m➤ Disk\x1b[0m\r\n  • Trim\r\n")}}}});
    scan();
    // Exactly two changes are announced, one at the start and one with the result. An extra signal
    // in between would add an entry and fail this check.
    EXPECT_EQ(statuses,
              (QStringList{QStringLiteral("Checking this Mac…"),
                           QStringLiteral("1 planned · 0 done · 0 skipped · 0 blocked")}));
    // Colour codes go; line breaks stay as the engine wrote them.
    EXPECT_EQ(model->log(), QStringLiteral("➤ Disk\r\n  • Trim\r\n"));
    ASSERT_EQ(model->tasks().size(), 1);
    EXPECT_EQ(model->tasks()[0].section, QStringLiteral("Disk"));
    EXPECT_EQ(model->tasks()[0].id, 0);
}

TEST_F(TunePreviewTest, AFailingDryRunLeavesTheFieldsCleared)
{
    // The first scan fills the fields, and the two assertions confirm it. Otherwise the empty
    // fields after the failure would prove nothing.
    scan();
    ASSERT_FALSE(model->tasks().isEmpty());
    ASSERT_FALSE(model->system().isEmpty());
    sim.setScenario(
        {{QStringLiteral("optimize"),
          QJsonObject{{QStringLiteral("stdout"), QStringLiteral("mole: lost the disk\n")},
                      {QStringLiteral("exit"), 2}}}});
    scan();
    // The engine's message becomes the status, with its own name replaced by the app's and the
    // final line break kept.
    EXPECT_EQ(model->status(), QStringLiteral("Kelvo: lost the disk\n"));
    EXPECT_TRUE(model->tasks().isEmpty());
    EXPECT_TRUE(model->log().isEmpty());
    EXPECT_TRUE(model->system().isEmpty());
    EXPECT_TRUE(model->summary().isEmpty());
    EXPECT_FALSE(model->engine());
    EXPECT_FALSE(model->canApply());

    // Without an engine nothing runs.
    QFile::remove(sim.path);
    // Drops the runs of the two scans above, so an empty log at the end means that this scan
    // started nothing.
    sim.clearLog();
    scan();
    EXPECT_EQ(model->status(),
              QStringLiteral("Kelvo couldn’t find its engine. Open Settings to check the "
                             "installation."));
    EXPECT_TRUE(sim.log().isEmpty());
}

TEST_F(TunePreviewTest, AScanWhileBusyChangesNothing)
{
    // The delay keeps the first scan busy while the second call is made.
    sim.setScenario({{QStringLiteral("optimize"), QJsonObject{{QStringLiteral("delay"), 0.5}}}});
    QFuture<void> first = model->scan();
    ASSERT_TRUE(model->busy());
    statuses.clear();
    // The refused call returns a finished future and announces no change, so the running scan's
    // status stays as it is. The log later shows a single dry run.
    QFuture<void> second = model->scan();
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_FALSE(model->canApply());
    ASSERT_TRUE(test::waitForFuture(first, 30000));
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 1);
    // And apply() while busy is refused through canApply.
    QFuture<void> again = model->scan();
    EXPECT_TRUE(model->apply().isFinished());
    EXPECT_TRUE(questions.isEmpty());
    // Waits for the scan still under way, so that it does not outlive the test.
    ASSERT_TRUE(test::waitForFuture(again, 30000));
}

// Runs against the stand-in in both dialects.
class TuneRunTest : public ::testing::TestWithParam<const char *>, protected TuneModelFixture
{
protected:
    void SetUp() override
    {
        setUpModel();
        // The cache must exist before the preview; only then is clearing it a planned task and its
        // removal by the run something to observe.
        test::writeFile(thumbnailCache(sim) + QStringLiteral("/index.sqlite"), "thumbs");
        setScenario({});
    }
    void TearDown() override { tearDownModel(); }

    // The parameter is a C string, so it is turned into a std::string first; == on the pointers
    // would compare addresses.
    bool current() const { return std::string(GetParam()) == "current"; }

    // Sends the dialect along every time, so a test that changes the engine's behaviour cannot
    // lose it by accident.
    void setScenario(const QJsonObject &optimize) const
    {
        sim.setScenario({{QStringLiteral("dialect"), QString::fromLatin1(GetParam())},
                         {QStringLiteral("optimize"), optimize}});
    }

    // A preview that may be run.
    void review()
    {
        scan();
        ASSERT_TRUE(model->canApply()) << model->status().toStdString();
        ASSERT_EQ(model->engine(), sim.path);
    }

    // A refused run: nothing ran, the reviewed rows stay, only a new preview allows a run.
    void expectRefused(const QStringList &reviewedRows)
    {
        EXPECT_EQ(model->status(), QStringLiteral("Tasks changed. Preview again."));
        EXPECT_TRUE(sim.runsOf(kRealRun).isEmpty());
        EXPECT_EQ(shownTasks(), reviewedRows);
        EXPECT_FALSE(model->engine());
        EXPECT_FALSE(model->canApply());
        EXPECT_TRUE(tuneEntries().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(thumbnailCache(sim)));
    }
};

// The parameter doubles as the test name's ending, so a failure shows which dialect it came from.
INSTANTIATE_TEST_SUITE_P(Dialects, TuneRunTest, ::testing::Values("classic", "current"),
                         [](const auto &info) { return std::string(info.param); });

TEST_P(TuneRunTest, CancelChangesNothing)
{
    review();
    const QList<OptimizeTask> tasks = model->tasks();
    const QString status = model->status();
    answer = false;
    apply();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].message, QStringLiteral("Apply Tune?"));
    EXPECT_EQ(questions[0].informativeText,
              QStringLiteral("Kelvo will run its full maintenance routine. Protected steps may "
                             "be skipped."));
    EXPECT_EQ(questions[0].buttons,
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Continue")}));
    EXPECT_EQ(model->tasks(), tasks);
    EXPECT_EQ(model->status(), status);
    EXPECT_EQ(model->engine(), sim.path);
    EXPECT_TRUE(model->canApply());
    // Still the one dry run of the first preview: the question comes before the recheck, and a
    // cancel costs no engine run.
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 1);
    EXPECT_TRUE(sim.runsOf(kRealRun).isEmpty());
}

TEST_P(TuneRunTest, AnotherEngineAtTheRecheckRunsNothing)
{
    review();
    const QStringList reviewed = shownTasks();
    // The reviewed engine is gone; the search path now names another copy.
    const QString other = test::makeTempDir(QStringLiteral("engine")) + QStringLiteral("/mo");
    // The copy behaves exactly like the engine that made the preview, so a refusal can only come
    // from its different path.
    ASSERT_TRUE(QFile::copy(sim.path, other));
    QFile::setPermissions(other, QFile::permissions(sim.path));
    // Once the known engine is gone, the lookup goes on to `which`, which the override below makes
    // print the path of the copy.
    ASSERT_TRUE(QFile::remove(sim.path));
    SystemTools::table().setOverride(
        QStringLiteral("/usr/bin/which"),
        test::writeScript(test::makeTempDir(QStringLiteral("which")) + QStringLiteral("/which"),
                          QStringLiteral("echo '%1'\n").arg(other)));
    apply();
    expectRefused(reviewed);
    // Stopped before any second preview.
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 1);
}

TEST_P(TuneRunTest, ADryRunByAnotherEngineAtTheRecheckRunsNothing)
{
    review();
    const QStringList reviewed = shownTasks();
    // The lookup still finds the reviewed engine, but another executable runs the dry run.
    const QString other = test::makeTempDir(QStringLiteral("engine")) + QStringLiteral("/mo");
    ASSERT_TRUE(QFile::copy(sim.path, other));
    QFile::setPermissions(other, QFile::permissions(sim.path));
    // Installed after the first preview, so only the recheck is redirected. The lookup itself
    // still reports the old path, which means the model has to compare the engine that actually
    // ran.
    MoleCLI::setInvocationHookForTesting([other](MoleCLI::Invocation &run) {
        if (run.arguments == kDryRun) {
            run.engine = other;
        }
    });
    apply();
    expectRefused(reviewed);
    // Two runs, the preview and the recheck: here the difference shows only after the second dry
    // run has been made.
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 2);
}

TEST_P(TuneRunTest, TheRecheckComparesWhatWouldRun)
{
    // Only the change to a done row's title lets the run go ahead, as that row would not be run. A
    // change to a planned title, a state or a section, or an added row, refuses it.
    const struct
    {
        const char *change;
        bool runs;
    } cases[] = {
        {"doneTitle", true}, {"plannedTitle", false}, {"state", false},
        {"section", false},  {"rowAdded", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        // All cases share one test and one home, so each starts by installing the engine again and
        // emptying its log. The cache is written anew as well, because the run in the first case
        // removes it.
        test::MoSim::install();
        sim.clearLog();
        test::writeFile(thumbnailCache(sim) + QStringLiteral("/index.sqlite"), "thumbs");
        // The change begins with the second dry run, which is the recheck, so the preview itself
        // is still the unchanged plan.
        setScenario({{QStringLiteral("changeFromDryRun"), 2},
                     {QStringLiteral("change"), QString::fromLatin1(c.change)}});
        review();
        const QStringList reviewed = shownTasks();
        // Entries add up over the cases, so each case compares with the number it started from.
        const qsizetype entries = tuneEntries().size();
        apply();
        // Three for a run that went ahead: preview, recheck and the new preview after it. Two when
        // the recheck refused.
        EXPECT_EQ(sim.runsOf(kDryRun).size(), c.runs ? 3 : 2);
        if (c.runs) {
            EXPECT_EQ(sim.runsOf(kRealRun).size(), 1);
            EXPECT_TRUE(model->status().startsWith(QStringLiteral("Tune finished. ")))
                << model->status().toStdString();
            EXPECT_EQ(tuneEntries().size(), entries + 1);
        } else {
            EXPECT_EQ(model->status(), QStringLiteral("Tasks changed. Preview again."));
            EXPECT_TRUE(sim.runsOf(kRealRun).isEmpty());
            EXPECT_EQ(shownTasks(), reviewed);
            EXPECT_FALSE(model->canApply());
            EXPECT_EQ(tuneEntries().size(), entries);
        }
    }
}

TEST_P(TuneRunTest, AFailingRunIsNeitherPreviewedAgainNorLogged)
{
    setScenario({{QStringLiteral("runExit"), 3},
                 {QStringLiteral("runMessage"), QStringLiteral("mole could not reach the disk")}});
    review();
    apply();
    EXPECT_TRUE(model->status().contains(QStringLiteral("Kelvo could not reach the disk")))
        << model->status().toStdString();
    EXPECT_EQ(sim.runsOf(kRealRun).size(), 1);
    // The preview and the recheck only: after a failed run no new preview is made, so the engine's
    // error stays as the status.
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 2);
    EXPECT_TRUE(tuneEntries().isEmpty());
    // The plan cannot be tried again as it stands; another run needs a new preview first.
    EXPECT_FALSE(model->engine());
    EXPECT_FALSE(model->canApply());
    EXPECT_TRUE(QFileInfo::exists(thumbnailCache(sim)));
}

TEST_P(TuneRunTest, AGoodRunPreviewsAgainAndLogs)
{
    review();
    // The dialects word the same task differently, so the expected row depends on the parameter.
    EXPECT_TRUE(shownTasks().contains(current() ? QStringLiteral("Caches | planned QuickLook "
                                                                 "thumbnail cache cleared")
                                                : QStringLiteral("Caches | planned Clear "
                                                                 "QuickLook thumbnail cache")));
    // Removes the first preview's entries. Its "Checking this Mac…" would otherwise be found first
    // and upset the order check below.
    statuses.clear();
    apply();
    EXPECT_FALSE(QFileInfo::exists(thumbnailCache(sim)));
    const QList<QJsonObject> runs = sim.runsOf(kRealRun);
    ASSERT_EQ(runs.size(), 1);
    // The engine asks before it runs, and the model answers through standard input; without this
    // line the prompt would stay unanswered.
    EXPECT_EQ(runs[0].value(QStringLiteral("stdin")).toString(), QStringLiteral("y\n"));
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 3);

    // The report starts with the run's output, then an empty line, then the new preview's.
    const QString runOutput = QStringLiteral("Run maintenance now? [y/N] \n➤ System maintenance\n");
    EXPECT_TRUE(model->log().startsWith(runOutput)) << model->log().toStdString();
    const QString marker = QStringLiteral("Maintenance complete: 4 task(s) done.\n\n\n");
    ASSERT_TRUE(model->log().contains(marker)) << model->log().toStdString();
    // Cuts the report after the run's part, so the checks below look at the new preview alone. It
    // no longer finds the cache that the run has just removed.
    const QString preview = model->log().mid(model->log().indexOf(marker) + marker.size());
    EXPECT_TRUE(preview.contains(QStringLiteral("No QuickLook thumbnail cache found")));
    EXPECT_FALSE(preview.contains(QChar(0x1b)));

    const QString counts = current() ? QStringLiteral("2 planned · 2 done · 2 skipped · 2 blocked")
                                     : QStringLiteral("3 planned · 2 done · 1 skipped · 1 blocked");
    EXPECT_EQ(model->status(), QStringLiteral("Tune finished. ") + counts);
    const qsizetype verifying = statuses.indexOf(QStringLiteral("Checking the reviewed plan…"));
    const qsizetype running = statuses.indexOf(QStringLiteral("Running maintenance…"));
    const qsizetype previewing = statuses.indexOf(QStringLiteral("Checking this Mac…"));
    // indexOf() gives -1 for a missing status. With the first index at least 0 and each one
    // greater than the last, all three must be present and in order.
    EXPECT_TRUE(verifying >= 0 && verifying < running && running < previewing)
        << statuses.join(QStringLiteral(" / ")).toStdString();
    const QList<HistoryEntry> entries = tuneEntries();
    ASSERT_EQ(entries.size(), 1);
    // The history records the same sentence the user sees, with the counts of the new preview.
    EXPECT_EQ(entries[0].summary, model->status());
    // The new preview may be run in turn.
    EXPECT_EQ(model->engine(), sim.path);
    EXPECT_TRUE(model->canApply());
}

TEST_P(TuneRunTest, AGoodRunWhoseNewPreviewFailsIsStillLogged)
{
    review();
    // The third dry run, the one after the real run, fails.
    const QString failing =
        test::writeScript(test::makeTempDir(QStringLiteral("engine")) + QStringLiteral("/mo"),
                          QStringLiteral("echo 'mole: preview failed' >&2\nexit 4\n"));
    // Shared pointers, because the hook is copied and its captures are constant: all copies must
    // use the same counter. The mutex protects it in case the hook is called from another thread.
    auto dryRuns = std::make_shared<int>(0);
    auto mutex = std::make_shared<QMutex>();
    MoleCLI::setInvocationHookForTesting([=](MoleCLI::Invocation &run) {
        QMutexLocker lock(mutex.get());
        // Only dry runs raise the counter, as the arguments are compared first. The hook was set
        // after the first preview, so 1 is the recheck and 2 the preview after the run, the third
        // dry run overall.
        if (run.arguments == kDryRun && ++*dryRuns == 2) {
            run.engine = failing;
        }
    });
    apply();
    EXPECT_EQ(sim.runsOf(kRealRun).size(), 1);
    // The result of the run and the error of the new preview share one status: the maintenance did
    // succeed, so it is still reported and logged.
    EXPECT_EQ(model->status(), QStringLiteral("Tune finished. Kelvo: preview failed\n"));
    EXPECT_TRUE(model->log().startsWith(QStringLiteral("Run maintenance now? [y/N] \n")));
    // The report ends with the run's part and the empty lines after it, since the failed preview
    // adds nothing.
    EXPECT_TRUE(model->log().endsWith(QStringLiteral("task(s) done.\n\n\n")))
        << model->log().toStdString();
    EXPECT_TRUE(model->tasks().isEmpty());
    EXPECT_FALSE(model->canApply());
    const QList<HistoryEntry> entries = tuneEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].summary, model->status());
}

TEST_P(TuneRunTest, TheEngineGoneBeforeTheRunRunsNothing)
{
    review();
    ASSERT_TRUE(QFile::remove(sim.path));
    apply();
    EXPECT_EQ(model->status(),
              QStringLiteral("Kelvo couldn’t find its engine. Open Settings to check the "
                             "installation."));
    EXPECT_FALSE(model->canApply());
    // The rows of the last preview stay on show. The numbers agree with the counts in the good-run
    // test: 2 + 2 + 2 + 2 = 8 for "current" and 3 + 2 + 1 + 1 = 7 for "classic".
    EXPECT_EQ(model->tasks().size(), current() ? 8 : 7);
}

} // namespace
} // namespace kelvo
