#include "features/sweep/SweepViewModel.h"

#include "core/cli/CLIError.h"
#include "core/safety/OperationLogStore.h"
#include "platform/SystemTools.h"
#include "platform/Trash.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace kelvo {
namespace {

using test::MoSim;

// Takes a path without a leading slash, as the slash is added here.
QString home(const QString &relative)
{
    return test::testHome() + QLatin1Char('/') + relative;
}

// Only the size matters, so the content is one repeated letter. Callers name files in folders that
// do not exist yet and rely on writeFile to make the parents.
void fill(const QString &relative, qsizetype bytes)
{
    test::writeFile(home(relative), QByteArray(bytes, 'x'));
}

// What the stand-in's clean finds, and what it must leave alone.
const QStringList kCleanable = {
    QStringLiteral("Library/Caches/com.example.editor"),
    QStringLiteral("Library/Logs/SampleApp"),
    QStringLiteral("Library/Application Support/Notes/Cache"),
};
// One folder each under Caches, Logs and Application Support. They exist only after
// fillSampleHome(true).
const QStringList kAICaches = {
    QStringLiteral("Library/Caches/com.openai.chat"),
    QStringLiteral("Library/Logs/Cursor"),
    QStringLiteral("Library/Application Support/Claude/Cache"),
};
// The two model files sit beside a cache folder of the same app, so a clean that took the whole
// app folder would be caught.
const QStringList kKept = {
    QStringLiteral("Library/Application Support/Notes/Models/model.bin"),
    QStringLiteral("Library/Application Support/Claude/Models/weights.bin"),
    QStringLiteral("Documents/Report.pdf"),
};

// The three cleanable files add up to 2,400,000 + 640,000 + 900,000 = 3,940,000 bytes, which the
// scan test expects to the byte, so a size changed here must change there too.
void fillSampleHome(bool withAI = false)
{
    fill(QStringLiteral("Library/Caches/com.example.editor/Cache.db"), 2400000);
    fill(QStringLiteral("Library/Logs/SampleApp/app.log"), 640000);
    fill(QStringLiteral("Library/Application Support/Notes/Cache/data"), 900000);
    // Written in both modes. These bytes must not appear in the plan's total.
    for (const QString &kept : kKept) {
        fill(kept, 3000);
    }
    if (withAI) {
        fill(QStringLiteral("Library/Caches/com.openai.chat/blob"), 1200000);
        fill(QStringLiteral("Library/Logs/Cursor/main.log"), 50000);
        fill(QStringLiteral("Library/Application Support/Claude/Cache/data"), 700000);
    }
}

QList<QJsonObject> runsOf(const MoSim &sim, const QStringList &args)
{
    QList<QJsonObject> runs;
    for (const QJsonValue &run : sim.log()) {
        // Both sides become lists of QVariant to be comparable. Length and order count, so asking
        // for "clean" alone does not match a run of "clean --dry-run".
        if (run.toObject().value(QStringLiteral("args")).toArray().toVariantList() ==
            QVariant(args).toList()) {
            runs.append(run.toObject());
        }
    }
    return runs;
}

const QStringList kDryRun = {QStringLiteral("clean"), QStringLiteral("--dry-run")};
const QStringList kRealRun = {QStringLiteral("clean")};

// Full cleans are logged under the kind "sweep" and moves to the Trash under "AI Cleanup", so the
// two are counted apart.
qsizetype logCount(const QString &kind)
{
    qsizetype count = 0;
    for (const HistoryEntry &entry : OperationLogStore::shared().entries()) {
        count += entry.kind == kind ? 1 : 0;
    }
    return count;
}

// The engine found through a stand-in "which" instead of the fixed places.
QString whichScript(const QString &body)
{
    const QString script = test::writeScript(
        test::makeTempDir(QStringLiteral("which")) + QStringLiteral("/which"), body);
    // The override stays until TearDown. Callers also take the engine out of its fixed place,
    // because the lookup is meant to decide only when nothing is found there.
    SystemTools::table().setOverride(QStringLiteral("/usr/bin/which"), script);
    return script;
}

// Needs sim.path to be still there, so a test makes its copies before it removes the installed
// engine.
QString copyEngine(const MoSim &sim, const QString &folder)
{
    const QString path = home(folder) + QStringLiteral("/mo");
    QDir().mkpath(home(folder));
    // QFile::copy does not overwrite, so this relies on SetUp having removed the engines folder of
    // an earlier test.
    QFile::copy(sim.path, path);
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Holds one model together with the scripted user who answers its question. The callback captures
// the fixture by pointer, so the fixture must outlive any clean that may still ask.
class SweepViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests of one process share the home: start each from an empty sandbox.
        for (const char *folder : {"Library", "Documents", ".config/mole", ".mo-sim", "engines"}) {
            QDir(home(QString::fromUtf8(folder))).removeRecursively();
        }
        // Installed after the wipe, so that nothing it puts into those folders is lost again.
        sim = MoSim::install();
        // Plays the alert. The question is recorded first, then beforeAnswer may change the home
        // or the engine at the very moment between review and re-check, and only then does the
        // answer go back.
        model = SweepViewModel::create([this](const SweepViewModel::Confirmation &question) {
            questions.append(question);
            if (beforeAnswer) {
                beforeAnswer();
            }
            return answer;
        });
    }
    void TearDown() override { SystemTools::table().clearOverrides(); }

    // True means that the future finished within 30 seconds, not that the scan succeeded. Failures
    // are read from model->error() afterwards, which is why tests of failing scans still assert
    // this.
    bool scan() { return test::waitForFuture(model->scan(), 30000); }
    bool clean() { return test::waitForFuture(model->clean(), 30000); }

    MoSim sim;
    std::shared_ptr<SweepViewModel> model;
    // Kept in the order asked. An empty list after clean() shows that the model stopped before
    // asking.
    QList<SweepViewModel::Confirmation> questions;
    // Runs inside the confirmation callback, while clean() is waiting for the answer.
    std::function<void()> beforeAnswer;
    // True continues with the clean, false cancels it.
    bool answer = true;
};

TEST_F(SweepViewModelTest, StartsWithNothingToReview)
{
    EXPECT_EQ(model->status(), "Preview reclaimable caches before anything leaves.");
    EXPECT_FALSE(model->plan());
    EXPECT_FALSE(model->canSweep());
    EXPECT_TRUE(model->visibleItems().isEmpty());
    EXPECT_FALSE(model->error());
}

TEST_F(SweepViewModelTest, ScanReviewAndFullCleanRemoveExactlyTheListedItems)
{
    fillSampleHome();
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->plan());
    EXPECT_EQ(model->plan()->items.size(), 3);
    EXPECT_EQ(model->status(), "Preview ready · Estimated sizes");
    EXPECT_EQ(model->previewEngine(), sim.path);
    EXPECT_EQ(model->reclaimBytes(), 2400000 + 640000 + 900000);
    EXPECT_TRUE(model->canSweep());

    // Taken just before the clean, because earlier tests in this process may have left entries of
    // the same kind.
    const qsizetype logged = logCount(QStringLiteral("sweep"));
    ASSERT_TRUE(clean());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().message, "Run full cleanup?");
    EXPECT_EQ(questions.first().informativeText,
              "Kelvo will rescan and permanently delete eligible items across all categories. "
              "The list may change. Protected items may be skipped.");
    EXPECT_EQ(questions.first().buttons, (QStringList{"Cancel", "Continue"}));

    for (const QString &gone : kCleanable) {
        EXPECT_FALSE(QFileInfo::exists(home(gone))) << gone.toStdString();
    }
    for (const QString &kept : kKept) {
        EXPECT_TRUE(QFileInfo::exists(home(kept))) << kept.toStdString();
    }
    EXPECT_EQ(runsOf(sim, kDryRun).size(), 2); // the preview and the re-check
    ASSERT_EQ(runsOf(sim, kRealRun).size(), 1);
    // The user has already agreed in the model's own question, so the real run must get its yes
    // through standard input.
    EXPECT_EQ(runsOf(sim, kRealRun).first().value("stdin").toString(), "y\n");

    EXPECT_EQ(model->status(), "Sweep finished. Scan again to review remaining items.");
    EXPECT_FALSE(model->error());
    // A finished clean uses up its plan, so another scan is needed before the next clean.
    EXPECT_FALSE(model->plan());
    EXPECT_FALSE(model->isCleaning());
    EXPECT_FALSE(model->progress());
    EXPECT_EQ(logCount(QStringLiteral("sweep")), logged + 1);
    // Reading the first entry relies on the store listing the newest one first.
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary, "Full cleanup completed");
}

TEST_F(SweepViewModelTest, CancelKeepsTheReviewedPreview)
{
    fillSampleHome();
    ASSERT_TRUE(scan());
    // A copy, so that the comparison below is with the items as they were before the question.
    const CleanPlan reviewed = *model->plan();
    answer = false;
    bool cleaningDuringQuestion = false;
    // The model counts as cleaning from before the question is asked, so cancelling has to reset
    // that state as well.
    beforeAnswer = [&] { cleaningDuringQuestion = model->isCleaning(); };
    ASSERT_TRUE(clean());
    EXPECT_TRUE(cleaningDuringQuestion);
    EXPECT_FALSE(model->isCleaning());
    ASSERT_TRUE(model->plan());
    EXPECT_EQ(model->plan()->items, reviewed.items);
    EXPECT_TRUE(model->canSweep());
    EXPECT_TRUE(runsOf(sim, kRealRun).isEmpty());
    // Still only the preview's dry run: the re-check comes after a yes, not before the question.
    EXPECT_EQ(runsOf(sim, kDryRun).size(), 1);
}

// Ways the home changes between the review and the re-check; each must stop the clean.
struct PlanChange
{
    const char *name;
    std::function<void(const MoSim &)> before;     // before the scan
    std::function<void(const MoSim &)> whileAsked; // while the alert is up
};

class SweepPlanChangeTest : public SweepViewModelTest,
                            public ::testing::WithParamInterface<PlanChange>
{
};

TEST_P(SweepPlanChangeTest, AChangedPlanIsRefusedAndNothingIsRemoved)
{
    fillSampleHome();
    // A case may leave either step empty, and calling an empty std::function throws.
    if (GetParam().before) {
        GetParam().before(sim);
    }
    ASSERT_TRUE(scan());
    // Without a plan that can be cleaned, clean() would return before the question and the
    // re-check would not be tested at all.
    ASSERT_TRUE(model->canSweep());
    if (GetParam().whileAsked) {
        beforeAnswer = [this] { GetParam().whileAsked(sim); };
    }
    const qsizetype logged = logCount(QStringLiteral("sweep"));
    ASSERT_TRUE(clean());

    EXPECT_EQ(model->error(), "Preview changed. Scan again before cleaning.");
    // The status keeps the text of the step that was under way and only the error gives the
    // reason. When the re-check itself cannot run, both carry the failure's text.
    EXPECT_EQ(model->status(), "Checking the preview again…");
    EXPECT_FALSE(model->plan());
    EXPECT_FALSE(model->isCleaning());
    EXPECT_TRUE(runsOf(sim, kRealRun).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(home("Library/Caches/com.example.editor/Cache.db")));
    EXPECT_TRUE(QFileInfo::exists(home("Library/Logs/SampleApp/app.log")));
    EXPECT_EQ(logCount(QStringLiteral("sweep")), logged);
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// PlanChange. Without it a failing case would be printed as raw bytes.
void PrintTo(const PlanChange &change, std::ostream *os)
{
    *os << change.name;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SweepPlanChangeTest,
    ::testing::Values(
        PlanChange{
            "OneMoreItemOnTheSecondDryRun",
            [](const MoSim &sim) {
                // The preview is dry run 1 and sees the usual home. The re-check is dry run 2 and
                // meets the extra item.
                sim.setScenario(QJsonObject{{"clean", QJsonObject{{"newCacheFromDryRun", 2}}}});
            },
            {}},
        PlanChange{"SameItemsInAnotherOrder",
                   [](const MoSim &sim) {
                       sim.setScenario(QJsonObject{
                           {"clean", QJsonObject{{"dryRunText", "➤ Browsers\n"
                                                                "  → Chrome cache · 1.2 GB\n"
                                                                "  → Safari cache · 4 MB\n"}}}});
                   },
                   [](const MoSim &sim) {
                       // The same two rows with the same sizes, only swapped. The total stays the
                       // same, so comparing totals or unordered sets would miss this; the order of
                       // the reviewed list counts too.
                       sim.setScenario(QJsonObject{
                           {"clean", QJsonObject{{"dryRunText", "➤ Browsers\n"
                                                                "  → Safari cache · 4 MB\n"
                                                                "  → Chrome cache · 1.2 GB\n"}}}});
                   }},
        PlanChange{
            "AnItemGrew",
            {},
            [](const MoSim &) { fill(QStringLiteral("Library/Logs/SampleApp/more.log"), 500000); }},
        PlanChange{"AnItemWent",
                   {},
                   [](const MoSim &) {
                       // A shorter list is refused as well: two of the three reviewed rows are
                       // left, and the plan no longer matches what the user saw.
                       QDir(home("Library/Application Support/Notes/Cache")).removeRecursively();
                   }},
        PlanChange{"TheEngineWasReplacedElsewhere",
                   {},
                   [](const MoSim &) {
                       // The fixed place is emptied; the lookup now finds another engine.
                       const QString other = home(QStringLiteral("elsewhere/mo"));
                       QDir().mkpath(home(QStringLiteral("elsewhere")));
                       // The engine file is moved and not altered, so the re-check can list the
                       // same items as before. The differing engine path alone must stop the
                       // clean.
                       QFile::rename(home(QStringLiteral(".local/bin/mo")), other);
                       whichScript(QStringLiteral("echo '%1'\n").arg(other));
                   }}),
    test::CaseName());

// A second model of the Sweep screen, made when the user came back to the tab.
struct OtherModel
{
    std::shared_ptr<SweepViewModel> model;
    // Belongs to model and is meaningful only when model is set, which is what the test body and
    // TearDown look at before waiting on it.
    QFuture<void> scan;
};

// Ways the re-check itself cannot run; each stops the clean with the failure's own text.
struct RecheckFailure
{
    const char *name;
    // Runs while the alert is up; returns the text the model must show.
    std::function<QString(const MoSim &, OtherModel &)> whileAsked;
};

class SweepRecheckFailureTest : public SweepViewModelTest,
                                public ::testing::WithParamInterface<RecheckFailure>
{
protected:
    void TearDown() override
    {
        // A failed assertion leaves the test body early, so the wait is done here too; on a
        // finished future it costs nothing. Otherwise a delayed dry run could still be going while
        // the overrides are cleared and the next SetUp empties the home.
        if (other.model) {
            test::waitForFuture(other.scan, 30000);
        }
        SweepViewModelTest::TearDown();
    }

    // A member and not a local of the test body, so that TearDown can still reach it.
    OtherModel other;
};

TEST_P(SweepRecheckFailureTest, StopsTheCleanWithItsTextAndRemovesNothing)
{
    fillSampleHome();
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->canSweep());
    QString expected;
    // The expected text is filled in only when the question comes up, inside clean(), so it must
    // not be read before clean() has returned.
    beforeAnswer = [&] { expected = GetParam().whileAsked(sim, other); };
    const qsizetype logged = logCount(QStringLiteral("sweep"));
    ASSERT_TRUE(clean());

    EXPECT_EQ(model->error(), expected);
    EXPECT_EQ(model->status(), expected);
    EXPECT_FALSE(model->plan());
    EXPECT_FALSE(model->isCleaning());
    EXPECT_FALSE(model->progress());
    EXPECT_TRUE(runsOf(sim, kRealRun).isEmpty());
    // The cleanable folders have to survive here too, since no real run was started.
    for (const QString &kept : kCleanable + kKept) {
        EXPECT_TRUE(QFileInfo::exists(home(kept))) << kept.toStdString();
    }
    EXPECT_EQ(logCount(QStringLiteral("sweep")), logged);
    // Set only by the case in which another model holds the preview.
    if (other.model) {
        // The other model's preview goes on undisturbed.
        ASSERT_TRUE(test::waitForFuture(other.scan, 30000));
        EXPECT_FALSE(other.model->error());
        EXPECT_TRUE(other.model->plan());
    }
}

void PrintTo(const RecheckFailure &failure, std::ostream *os)
{
    *os << failure.name;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SweepRecheckFailureTest,
    ::testing::Values(
        RecheckFailure{"TheEngineIsGone",
                       [](const MoSim &sim, OtherModel &) {
                           QFile::remove(sim.path);
                           whichScript(QStringLiteral("exit 1\n"));
                           return CLIError::moleNotFound().errorDescription();
                       }},
        RecheckFailure{"TheDryRunFails",
                       [](const MoSim &sim, OtherModel &) {
                           const QString message = QStringLiteral("Mole: caches are locked\n");
                           sim.setScenario(QJsonObject{
                               {"clean",
                                QJsonObject{{"exit", 4}, {"stdout", ""}, {"stderr", message}}}});
                           // Built with the same exit code and message as the scenario, so the
                           // test follows CLIError's wording and does not repeat it.
                           return CLIError::nonZeroExit(4, message).errorDescription();
                       }},
        RecheckFailure{"AnotherModelsPreviewIsRunning",
                       [](const MoSim &sim, OtherModel &other) {
                           // The new model is still in its dry run when this one's re-check
                           // wants one.
                           sim.setScenario(QJsonObject{{"clean", QJsonObject{{"delay", 3.0}}}});
                           // The log already holds this model's own preview. Left there, it would
                           // satisfy the wait below at once, before the other model's dry run had
                           // begun.
                           sim.clearLog();
                           other.model = SweepViewModel::create();
                           other.scan = other.model->scan();
                           // The question is answered only once the other dry run is under way, so
                           // the re-check is sure to collide with it.
                           test::waitUntil([&] { return !runsOf(sim, kDryRun).isEmpty(); }, 20000);
                           return QStringLiteral("Another preview is running.");
                       }}),
    test::CaseName());

TEST_F(SweepViewModelTest, DeselectingARowWithdrawsTheFullClean)
{
    fillSampleHome();
    ASSERT_TRUE(scan());
    // A copy that keeps its old selected flag. It is passed to toggle twice, first to clear the
    // row and then to select it again, so toggle must not depend on that flag to find the row.
    const CleanPlanItem row = model->plan()->items.at(1);
    const qint64 total = model->plan()->totalBytes;

    model->toggle(row);
    EXPECT_FALSE(model->plan()->items.at(1).selected);
    EXPECT_EQ(model->plan()->totalBytes, total - row.bytes);
    EXPECT_EQ(model->reclaimBytes(), total - row.bytes);
    // The full clean runs the engine across all categories and passes it no selection, so it
    // cannot leave out one row. It is offered only while every row is selected.
    EXPECT_FALSE(model->canSweep());
    // With canSweep() false, clean() still finishes, but asks nothing and runs nothing.
    ASSERT_TRUE(clean());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(runsOf(sim, kRealRun).isEmpty());

    model->toggle(row);
    EXPECT_TRUE(model->canSweep());
    EXPECT_EQ(model->plan()->totalBytes, total);
    EXPECT_EQ(model->previewEngine(), sim.path);
}

TEST_F(SweepViewModelTest, ASecondPreviewWhileOneRunsIsRefused)
{
    fillSampleHome();
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"delay", 1.5}}}});
    const QFuture<void> first = model->scan();
    // Makes sure that the first dry run has started. Otherwise the second model might get in first
    // and the refusal would land on the wrong one.
    ASSERT_TRUE(test::waitUntil([&] { return !runsOf(sim, kDryRun).isEmpty(); }, 20000));

    // The screen was left and shown again: a new model while the first still waits.
    const std::shared_ptr<SweepViewModel> second = SweepViewModel::create();
    ASSERT_TRUE(test::waitForFuture(second->scan(), 20000));
    EXPECT_EQ(second->error(), "Another preview is running.");
    EXPECT_EQ(second->status(), "Another preview is running.");
    EXPECT_FALSE(second->plan());
    EXPECT_FALSE(second->isScanning());

    ASSERT_TRUE(test::waitForFuture(first, 30000));
    EXPECT_FALSE(model->error());
    ASSERT_TRUE(model->plan());
    EXPECT_EQ(model->plan()->items.size(), 3);
    // The refused preview never reached the engine. The limit holds across models and not just
    // within one.
    EXPECT_EQ(runsOf(sim, kDryRun).size(), 1);

    // Once the first is done, previews are possible again.
    ASSERT_TRUE(test::waitForFuture(second->scan(), 30000));
    // A new scan also clears the error left by the refused one.
    EXPECT_FALSE(second->error());
    EXPECT_TRUE(second->plan());
}

TEST_F(SweepViewModelTest, AFailingDryRunShowsTheEnginesCleanedMessage)
{
    fillSampleHome();
    // The message is wrapped in terminal colour codes, which must not reach the screen.
    const QString message = QStringLiteral("\x1b[31mMole could not read the caches\x1b[0m\n");
    sim.setScenario(
        QJsonObject{{"clean", QJsonObject{{"exit", 3}, {"stdout", ""}, {"stderr", message}}}});
    ASSERT_TRUE(scan());
    const QString expected = CLIError::nonZeroExit(3, message).errorDescription();
    // The expected text comes from CLIError itself, so comparing with it would not show whether
    // the escape codes are gone. This line checks that separately.
    EXPECT_FALSE(expected.contains(QChar(0x1B)));
    EXPECT_EQ(model->error(), expected);
    EXPECT_EQ(model->status(), expected);
    EXPECT_FALSE(model->plan());
    EXPECT_FALSE(model->isScanning());
    EXPECT_FALSE(model->canSweep());
}

TEST_F(SweepViewModelTest, AFailingRealCleanIsShownAndNotLogged)
{
    fillSampleHome();
    const QString message = QStringLiteral("Mole: cleanup interrupted\n");
    // These keys affect only the real run: the preview and the re-check succeed, and the failure
    // comes after the user's yes.
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"runExit", 5}, {"runMessage", message}}}});
    ASSERT_TRUE(scan());
    const qsizetype logged = logCount(QStringLiteral("sweep"));
    ASSERT_TRUE(clean());
    EXPECT_EQ(runsOf(sim, kRealRun).size(), 1);
    EXPECT_EQ(model->error(), CLIError::nonZeroExit(5, message).errorDescription());
    EXPECT_EQ(model->status(), *model->error());
    EXPECT_FALSE(model->isCleaning());
    // The plan goes even though the clean failed, since an interrupted run may already have
    // removed some of its items.
    EXPECT_FALSE(model->plan());
    EXPECT_EQ(logCount(QStringLiteral("sweep")), logged);
    EXPECT_TRUE(QFileInfo::exists(home("Library/Caches/com.example.editor/Cache.db")));
}

TEST_F(SweepViewModelTest, NoEngineFound)
{
    QFile::remove(sim.path);
    whichScript(QStringLiteral("exit 1\n"));
    ASSERT_TRUE(scan());
    EXPECT_EQ(model->error(), CLIError::moleNotFound().errorDescription());
    EXPECT_EQ(model->status(), CLIError::moleNotFound().errorDescription());
    EXPECT_FALSE(model->plan());
}

TEST_F(SweepViewModelTest, AnEmptyPlanDisablesTheSweep)
{
    // The home was never filled, so the scan succeeds with zero items. That is a plan and not an
    // error, but there is nothing to sweep.
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->plan());
    EXPECT_TRUE(model->plan()->items.isEmpty());
    EXPECT_EQ(model->status(), "No recognized cleanup items. Sweep disabled.");
    EXPECT_FALSE(model->canSweep());
}

TEST_F(SweepViewModelTest, UnmeasuredRowsAnywhereQualifyTheEstimate)
{
    // Two rows, one with a size and one without.
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"dryRunText", "➤ Developer tools\n"
                                                                     "  → Claude cache · 1 GB\n"
                                                                     "  → Old builds\n"}}}});
    model->setAIOnly(true);
    ASSERT_TRUE(scan());
    // AI-only mode hides "Old builds", so the one visible row has a size. The status still
    // mentions unmeasured items, because it is worked out from the whole plan and not from the
    // visible rows.
    ASSERT_EQ(model->visibleItems().size(), 1);
    EXPECT_TRUE(model->visibleItems().first().measured);
    EXPECT_EQ(model->status(), "Estimate excludes unmeasured items.");
}

TEST_F(SweepViewModelTest, ThePreviewEngineIsTheOneTheDryRunRan)
{
    fillSampleHome();
    // No engine in the fixed places; the lookup names one engine first and another after.
    const QString first = copyEngine(sim, QStringLiteral("engines/first"));
    const QString second = copyEngine(sim, QStringLiteral("engines/second"));
    QFile::remove(sim.path);
    // Each lookup is a new process, so the count has to be kept in a file.
    const QString counter = test::makeTempDir(QStringLiteral("count")) + QStringLiteral("/n");
    // The first call finds no file, counts 0 + 1 = 1 and names the first engine. The second call
    // counts 2 and names the second engine, as does every later one.
    whichScript(QStringLiteral("n=$(cat '%1' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '%1'\n"
                               "if [ $n -le 1 ]; then echo '%2'; else echo '%3'; fi\n")
                    .arg(counter, first, second));
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->plan());
    // One scan thus looks the engine up more than once. The path remembered must be the one the
    // dry run used, or the re-check would see a different engine and refuse the clean.
    EXPECT_EQ(model->previewEngine(), second);
    // The re-check and the real run meet the same engine, so the clean goes ahead.
    ASSERT_TRUE(clean());
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->status(), "Sweep finished. Scan again to review remaining items.");
}

// The clean-list file counts only when this dry run wrote it.
TEST_F(SweepViewModelTest, ARewrittenCleanListGivesThePlanItsPaths)
{
    fillSampleHome();
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"writeCleanList", true}}}});
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->plan());
    QStringList paths;
    for (const CleanPlanItem &item : model->plan()->items) {
        paths += item.paths;
    }
    // Sorted on both sides, since the order of the rows is not what is tested here.
    paths.sort();
    QStringList expected;
    for (const QString &relative : kCleanable) {
        expected.append(home(relative));
    }
    expected.sort();
    EXPECT_EQ(paths, expected);

    // The next dry run leaves the file as it was: its text is no longer used.
    sim.setScenario(QJsonObject{});
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->plan());
    // The three rows now come from the dry run's text alone. The old list is still on disk, and
    // its paths would be out of date.
    EXPECT_EQ(model->plan()->items.size(), 3);
    for (const CleanPlanItem &item : model->plan()->items) {
        EXPECT_TRUE(item.paths.isEmpty()) << item.title.toStdString();
    }
}

// A large clean list is read and parsed off the GUI thread: a timer is served all the while,
// never held up for as long as half the scan.
TEST_F(SweepViewModelTest, ALargeCleanListLeavesTheGuiThreadFree)
{
    fillSampleHome();
    // The padding makes the list large enough that reading it on the GUI thread would show up as a
    // long gap between ticks.
    sim.setScenario(QJsonObject{
        {"clean", QJsonObject{{"writeCleanList", true}, {"cleanListPadding", 500000}}}});
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Measures the longest gap between ticks. With ticks at 5, 10 and 310 ms the gaps are 5, 5
        // and 300, so longest ends as 300.
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    timer.start();
    // Waits on the future directly, because the fixture's scan() gives up after 30 seconds.
    ASSERT_TRUE(test::waitForFuture(model->scan(), 100000));
    const qint64 total = clock.elapsed();
    ASSERT_TRUE(model->plan());
    // The three caches of the home and a row per padding folder.
    EXPECT_EQ(model->plan()->items.size(), 1003);
    // The limit is relative, so a slow machine does not fail the test: with a scan of 4000 ms, a
    // gap of up to 1999 ms passes.
    EXPECT_LT(longest, total / 2) << "longest " << longest << " ms of " << total << " ms";
}

// A link or a folder put in the list's place while the dry run runs is no list the engine wrote.
class SweepCleanListStandInTest : public SweepViewModelTest,
                                  public ::testing::WithParamInterface<bool>
{
};

TEST_P(SweepCleanListStandInTest, IsNotRead)
{
    const bool asLink = GetParam();
    fillSampleHome();
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"writeCleanList", true}}}});
    // This first scan makes the engine write a real list, whose copy later serves as the target of
    // the link.
    ASSERT_TRUE(scan());
    const QString list = SweepViewModel::cleanListPath();
    const QString copy = test::makeTempDir(QStringLiteral("list")) + QStringLiteral("/copy.txt");
    ASSERT_TRUE(QFile::copy(list, copy));

    // This scenario writes no list, so whatever changes at that path during the rescan is the
    // test's doing. The delay leaves time for the swap.
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"delay", 1.0}}}});
    // The first scan's dry run must leave the log, or the wait below would end before the rescan
    // has started its own.
    sim.clearLog();
    const QFuture<void> rescan = model->scan();
    ASSERT_TRUE(test::waitUntil([&] { return !runsOf(sim, kDryRun).isEmpty(); }, 20000));
    // A fresh file behind the path: followed, it would look like a list the dry run wrote.
    QFile::remove(list);
    if (asLink) {
        ASSERT_TRUE(QFile::link(copy, list));
    } else {
        ASSERT_TRUE(QDir().mkpath(list));
    }
    ASSERT_TRUE(test::waitForFuture(rescan, 30000));
    ASSERT_TRUE(model->plan());
    EXPECT_EQ(model->plan()->items.size(), 3);
    for (const CleanPlanItem &item : model->plan()->items) {
        // Paths here would mean that the model had followed the link and used the copied list.
        EXPECT_TRUE(item.paths.isEmpty()) << item.title.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(LinkOrFolder, SweepCleanListStandInTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Link" : "Folder");
                         });

TEST_F(SweepViewModelTest, AModelWhoseScreenIsGoneFinishesItsCleanAndLogsIt)
{
    fillSampleHome();
    sim.setScenario(QJsonObject{{"clean", QJsonObject{{"runDelay", 1.0}}}});
    ASSERT_TRUE(scan());
    const qsizetype logged = logCount(QStringLiteral("sweep"));
    // A weak pointer does not keep the model alive, so it can show later that the model was
    // released.
    const std::weak_ptr<SweepViewModel> watch = model;
    const QFuture<void> running = model->clean();
    // The screen goes only after the real run has started, when the question has been answered and
    // the deletion is under way.
    ASSERT_TRUE(test::waitUntil([&] { return !runsOf(sim, kRealRun).isEmpty(); }, 20000));
    // Drops the fixture's own reference, so the running clean has to keep the model alive by
    // itself until it has logged the result.
    model.reset(); // the screen went away with its model

    ASSERT_TRUE(test::waitForFuture(running, 30000));
    EXPECT_EQ(logCount(QStringLiteral("sweep")), logged + 1);
    EXPECT_FALSE(QFileInfo::exists(home("Library/Caches/com.example.editor")));
    // The last reference may go slightly after the future finishes, hence the wait. A model that
    // never expires would mean that something still holds on to it.
    EXPECT_TRUE(test::waitUntil([&] { return watch.expired(); }, 5000));
}

// AI-only mode: the app itself moves verified AI caches and logs to the Trash.
class SweepAICleanupTest : public SweepViewModelTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: it empties the home that is filled next and creates the model
        // that is configured below.
        SweepViewModelTest::SetUp();
        fillSampleHome(true);
        // The paths of the rows come only from the clean list, and without paths the AI rows
        // cannot be moved.
        sim.setScenario(QJsonObject{{"clean", QJsonObject{{"writeCleanList", true}}}});
        model->setAIOnly(true);
        model->setShowPaths(true);
    }

    QStringList aiPaths() const
    {
        QStringList paths;
        for (const QString &relative : kAICaches) {
            paths.append(home(relative));
        }
        return paths;
    }
};

TEST_F(SweepAICleanupTest, MovesTheSelectedAICachesToTheTrashAndLogsIt)
{
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->plan());
    // The plan covers the ordinary caches as well; the AI-only filter brings it down to these
    // three rows.
    const QList<CleanPlanItem> visible = model->visibleItems();
    ASSERT_EQ(visible.size(), 3);
    for (const CleanPlanItem &item : visible) {
        EXPECT_TRUE(item.isAI) << item.title.toStdString();
    }
    QStringList selected = model->selectedPaths();
    selected.sort();
    QStringList expected = aiPaths();
    expected.sort();
    EXPECT_EQ(selected, expected);
    ASSERT_TRUE(model->canSweep());

    const qsizetype logged = logCount(QStringLiteral("AI Cleanup"));
    ASSERT_TRUE(clean());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().message, "Move selected AI caches and logs to Trash?");
    EXPECT_EQ(questions.first().informativeText, "Review all 3 paths before continuing.");
    EXPECT_EQ(questions.first().buttons, (QStringList{"Cancel", "Move to Trash"}));
    QStringList asked = questions.first().paths;
    asked.sort();
    EXPECT_EQ(asked, expected);

    for (const QString &path : aiPaths()) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
    // In a freedesktop.org Trash the moved item itself lies under files, here with its own name.
    EXPECT_TRUE(
        QFileInfo::exists(Trash::homeLocation() + QStringLiteral("/files/com.openai.chat")));
    for (const QString &relative : kCleanable + kKept) {
        EXPECT_TRUE(QFileInfo::exists(home(relative))) << relative.toStdString();
    }
    EXPECT_TRUE(runsOf(sim, kRealRun).isEmpty()); // the engine's clean never runs here

    const QString summary = QStringLiteral("Moved 3 of 3 AI cache and log paths to Trash.");
    EXPECT_EQ(logCount(QStringLiteral("AI Cleanup")), logged + 1);
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary, summary);
    EXPECT_EQ(runsOf(sim, kDryRun).size(), 2); // the rescan after the moves
    // The status joins the result of the moves to that of the rescan, so the summary is not
    // overwritten by the new preview.
    EXPECT_EQ(model->status(), summary + QStringLiteral(" Preview ready · Estimated sizes"));
    EXPECT_FALSE(model->isCleaning());
    ASSERT_TRUE(model->plan());
    // The plan exists again but has no AI rows left, as all three folders have been moved.
    EXPECT_TRUE(model->visibleItems().isEmpty());
}

TEST_F(SweepAICleanupTest, AnItemReplacedAfterTheAlertIsNotMoved)
{
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->canSweep());
    const QString replaced = home(QStringLiteral("Library/Logs/Cursor"));
    const QString moved = test::makeTempDir(QStringLiteral("aside")) + QStringLiteral("/Cursor");
    beforeAnswer = [&] {
        // Another folder takes the path while the user reads the list.
        std::filesystem::rename(replaced.toStdString(), moved.toStdString());
        // The original lives on in the other folder, so the new one at this path cannot have its
        // file number. The next test covers the harder case.
        fill(QStringLiteral("Library/Logs/Cursor/other.log"), 10);
    };
    ASSERT_TRUE(clean());
    EXPECT_TRUE(QFileInfo::exists(replaced + QStringLiteral("/other.log")));
    EXPECT_FALSE(QFileInfo::exists(home("Library/Caches/com.openai.chat")));
    // One refused path does not stop the others: the two unchanged folders are moved and the count
    // tells the difference.
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary,
              "Moved 2 of 3 AI cache and log paths to Trash.");
}

// Deleted and made again while the alert is up: the new folder usually gets the old one's
// file number, but it is not the folder the user reviewed.
TEST_F(SweepAICleanupTest, AFolderDeletedAndMadeAgainAfterTheAlertIsNotMoved)
{
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->canSweep());
    const QString replaced = home(QStringLiteral("Library/Logs/Cursor"));
    beforeAnswer = [&] {
        // The pause makes the new folder's timestamps clearly later than the old one's. When the
        // file number is reused, a difference of that kind is what still tells the two apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QDir(replaced).removeRecursively();
        fill(QStringLiteral("Library/Logs/Cursor/other.log"), 10);
    };
    ASSERT_TRUE(clean());
    EXPECT_TRUE(QFileInfo::exists(replaced + QStringLiteral("/other.log")));
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary,
              "Moved 2 of 3 AI cache and log paths to Trash.");
}

TEST_F(SweepAICleanupTest, ALinkInPlaceOfAFolderDisablesTheButton)
{
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->canSweep());
    const QString folder = home(QStringLiteral("Library/Caches/com.openai.chat"));
    const QString aside = test::makeTempDir(QStringLiteral("aside")) + QStringLiteral("/chat");
    std::filesystem::rename(folder.toStdString(), aside.toStdString());
    QFile::link(aside, folder);
    // No scan has run since the swap, so canSweep() must look at the disk when it is called and
    // not just at the plan.
    EXPECT_FALSE(model->canSweep());
    ASSERT_TRUE(clean());
    EXPECT_TRUE(questions.isEmpty());
    // The folder behind the link keeps its content.
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("/blob")));
}

TEST_F(SweepAICleanupTest, CancelMovesAndLogsNothing)
{
    ASSERT_TRUE(scan());
    const CleanPlan reviewed = *model->plan();
    const qsizetype logged = logCount(QStringLiteral("AI Cleanup"));
    answer = false;
    ASSERT_TRUE(clean());
    EXPECT_EQ(questions.size(), 1);
    for (const QString &path : aiPaths()) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    EXPECT_EQ(logCount(QStringLiteral("AI Cleanup")), logged);
    EXPECT_FALSE(model->isCleaning());
    ASSERT_TRUE(model->plan());
    EXPECT_EQ(model->plan()->items, reviewed.items);
    // A cancelled cleanup does not rescan; the reviewed preview simply stays.
    EXPECT_EQ(runsOf(sim, kDryRun).size(), 1);
}

TEST_F(SweepAICleanupTest, EveryMoveRefusedIsStillLogged)
{
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->canSweep());
    // A file where the Trash folder should be: no move can succeed.
    QDir(Trash::homeLocation()).removeRecursively();
    test::writeFile(Trash::homeLocation(), "not a folder");
    const qsizetype logged = logCount(QStringLiteral("AI Cleanup"));
    // Failed moves do not stop the clean from finishing; they show only in the summary.
    ASSERT_TRUE(clean());
    for (const QString &path : aiPaths()) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    // Unlike a failed engine clean, which leaves no entry, an attempt to move files is logged even
    // when the count is 0 of 3.
    EXPECT_EQ(logCount(QStringLiteral("AI Cleanup")), logged + 1);
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary,
              "Moved 0 of 3 AI cache and log paths to Trash.");
    // Only the beginning is compared, because the text of the rescan follows the summary.
    EXPECT_TRUE(model->status().startsWith("Moved 0 of 3 AI cache and log paths to Trash. "));
}

TEST_F(SweepAICleanupTest, WithoutPathsTheAIRowsCannotBeCleaned)
{
    sim.setScenario(QJsonObject{}); // the dry-run text names rows but lists no paths
    ASSERT_TRUE(scan());
    ASSERT_TRUE(model->plan());
    // The rows are still shown for review, but the app moves AI items itself and has no path to
    // move, so the button stays off.
    EXPECT_FALSE(model->visibleItems().isEmpty());
    EXPECT_FALSE(model->canSweep());
}

} // namespace
} // namespace kelvo
