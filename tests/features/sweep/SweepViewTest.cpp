/*
 * Drives the sweep screen with real mouse clicks and checks what it then shows, against a scripted
 * engine and real files under a test home. The fixture wipes that home, installs the engine script
 * and builds the app state; open() then creates the model and the view on a stage. From there a
 * click starts work in the model, waitIdle() waits for the scan or clean to end, and the test
 * reads labels, rows, the engine's log and the disk. Confirmation questions are answered by a
 * callback instead of an alert, so a test sets its answer before it clicks. The alert and the byte
 * text are tested on their own, without the fixture.
 */
#include "features/sweep/SweepView.h"

#include "core/safety/OperationLogStore.h"
#include "design/BorderedButton.h"
#include "design/Grab.h"
#include "design/InlineProgressBanner.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/PrimaryKelvoButton.h"
#include "design/ThemedLabel.h"
#include "features/sweep/StaleInstallersCard.h"
#include "features/sweep/SweepControls.h"
#include "features/sweep/SweepReviewList.h"
#include "features/sweep/SweepReviewModel.h"
#include "platform/Trash.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/FakeWorkspace.h"
#include "support/MoSim.h"
#include "support/QtPrinters.h"
#include "support/ScreenFixture.h"
#include "support/TestEnvironment.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::MoSim;
using Layout = SweepView::Layout;

// The joining slash is added here, so pass a path such as "Documents/Report.pdf" without a leading
// one.
QString home(const QString &relative)
{
    return test::testHome() + QLatin1Char('/') + relative;
}

// The content is filler; only the path and the exact length matter to the tests. 2400000 bytes,
// for example, is a file the screen would show as "2.4 MB".
void fill(const QString &relative, qsizetype bytes)
{
    test::writeFile(home(relative), QByteArray(bytes, 'x'));
}

// A sample home as the demo lays it out: caches, logs and AI caches.
void fillSampleHome()
{
    fill(QStringLiteral("Library/Caches/com.example.editor/Cache.db"), 2400000);
    fill(QStringLiteral("Library/Logs/SampleApp/app.log"), 640000);
    // This cache and the Cursor log below are the two AI paths. The Trash test counts on exactly
    // these ("Moved 2 of 2"), so adding another AI path here changes its expected status.
    fill(QStringLiteral("Library/Caches/com.openai.chat/blob"), 1200000);
    fill(QStringLiteral("Library/Logs/Cursor/main.log"), 50000);
    // Not a cleanup candidate: it is here so that a full clean can be shown to leave documents
    // alone.
    fill(QStringLiteral("Documents/Report.pdf"), 3000);
}

// Counts the engine runs whose arguments are exactly "clean --dry-run". Tests use it to prove that
// an action started a scan, or that it did not; a real clean, which lacks the second argument,
// adds nothing.
qsizetype dryRuns(const MoSim &sim)
{
    qsizetype runs = 0;
    for (const QJsonValue &run : sim.log()) {
        const QJsonArray args = run.toObject().value(QStringLiteral("args")).toArray();
        // The size is compared first, so a longer command line that merely begins with the same
        // two words is not counted.
        runs += args.size() == 2 && args[0].toString() == QStringLiteral("clean") &&
                        args[1].toString() == QStringLiteral("--dry-run")
                    ? 1
                    : 0;
    }
    return runs;
}

// Fixture for the whole screen. The members used here but not declared here, such as engine,
// state, stage, view, child(), text(), settle() and place(), come from ScreenFixture. Tests
// normally call open() once and then scanFromLanding(), but may change the engine, the scenario or
// the state before open().
class SweepViewTest : public ::testing::Test, protected test::ScreenFixture<SweepView>
{
protected:
    // The order matters: old files go first, including the ".mo-sim" folder, then the engine
    // script is installed, and only then is the state built from its path. Clearing after the
    // install could remove what it had just written.
    void SetUp() override
    {
        for (const char *folder :
             {"Library", "Documents", "Downloads", "Desktop", ".config/mole", ".mo-sim"}) {
            // A folder that does not exist counts as removed, so the first test needs no special
            // case.
            QDir(home(QString::fromUtf8(folder))).removeRecursively();
        }
        sim = MoSim::install();
        sim.setScenario({{QStringLiteral("writeCleanList"), true}});
        // Tests that need a missing engine reset this value before they call open().
        engine = sim.path;
        makeState(sim.path);
    }

    void TearDown() override { closeScreen(); }

    // Looks for the engine and waits for the answer, then a moment more.
    void findEngine(bool found)
    {
        // The qualified name is required: this method hides the base one, and an unqualified call
        // would recurse without end.
        ScreenFixture::findEngine(found);
        // A fatal failure in the base call only returns from that call, so it has to be checked
        // here before more time is spent waiting.
        if (!HasFatalFailure()) {
            // The condition never holds, so the call lasts until its time limit of 50 runs out.
            // That gives late reactions to the lookup a chance to show up.
            test::waitUntil([] { return false; }, 50);
        }
    }

    // Builds the screen in the order the app would meet it: engine lookup, stage, model, view.
    // With engineFound false the lookup is skipped, and the view starts without a known engine.
    // Scenarios and state requests meant to affect the first layout must be set before this call.
    void open(bool engineFound = true)
    {
        if (engineFound) {
            findEngine(true);
        }
        showStage(QSize(980, 720));
        model = SweepViewModel::create();
        view = std::make_unique<SweepView>(model, *state, stage.get());
        // Each question is recorded and answered with the value `answer` has at that moment, so
        // one test can cancel first and accept later without installing a new callback.
        view->setConfirm([this](const SweepViewModel::Confirmation &question) {
            questions << question;
            return answer;
        });
        place();
    }

    // Waits until the model neither scans nor cleans, then lets the view catch up. It returns
    // false if the limit ran out first, and settles in that case too, so callers must assert the
    // result rather than just call it.
    bool waitIdle()
    {
        const bool idle =
            test::waitUntil([&] { return !model->isScanning() && !model->isCleaning(); }, 30000);
        settle();
        return idle;
    }

    // Only clicks: the test settles where it needs to.
    void click(const char *name) { QTest::mouseClick(child<QWidget>(name), Qt::LeftButton); }

    // Needs the landing on show, since that is where the scan button is clicked. The assertions
    // are fatal only to this helper: after a failure the calling test carries on, and its later
    // checks may fail as a consequence.
    void scanFromLanding()
    {
        click("sweep-scan");
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(view->layoutShown(), Layout::Review);
    }

    SweepReviewList *list() const { return child<SweepReviewList>("sweep-review-list"); }

    // Clicks the item row with this title.
    void clickRow(const QString &title)
    {
        // Finds the first item row with this title and clicks the middle of its rectangle. A title
        // that is not listed is reported as a failure, but the test continues.
        SweepReviewModel *rows = list()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            // item() gives null for rows that carry no item, so it is tested before the title is
            // read.
            if (rows->item(row) && rows->item(row)->title == title) {
                const QRect rect = list()->view()->visualRect(rows->index(row));
                // visualRect() is in viewport coordinates, so the click has to go to the viewport
                // and not to the list view around it.
                QTest::mouseClick(list()->view()->viewport(), Qt::LeftButton, {}, rect.center());
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no row " << title.toStdString();
    }

    // Titles in the order shown, with rows that carry no item left out. The size can therefore be
    // compared directly with the number of plan items.
    QStringList rowTitles() const
    {
        QStringList titles;
        SweepReviewModel *rows = list()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->item(row)) {
                titles << rows->item(row)->title;
            }
        }
        return titles;
    }

    MoSim sim;
    std::shared_ptr<SweepViewModel> model;
    // Grows through the whole test and is never cleared, so after a cancelled and then an accepted
    // question the first one is still at index 0.
    QList<SweepViewModel::Confirmation> questions;
    // Accepts by default; a test that wants to cancel sets it to false before the click.
    bool answer = true;
};

TEST(SweepViewBytes, TheScreensByteRule)
{
    // Units step by 1000, not 1024: 999 stays in bytes, 1000 becomes "1 KB" without a ".0", and
    // 2'400'000 / 1'000'000 gives "2.4 MB".
    const std::pair<qint64, QString> cases[] = {
        {0, "0 B"}, {999, "999 B"}, {1000, "1 KB"}, {2'400'000, "2.4 MB"}};
    for (const auto &[bytes, shown] : cases) {
        EXPECT_EQ(SweepView::byteText(bytes), shown) << bytes;
    }
}

TEST_F(SweepViewTest, TheSetUpCardWhileTheEngineIsMissingThenTheLanding)
{
    // Must come before open(), so that the view is built with no engine to find.
    engine.reset();
    open(false);
    EXPECT_EQ(view->layoutShown(), Layout::EngineSetup);
    findEngine(true);
    settle();
    EXPECT_EQ(view->layoutShown(), Layout::Landing);
    EXPECT_FALSE(child<QWidget>("sweep-landing-message")->isVisibleTo(view.get()))
        << "the initial status is not shown on the landing";
    // Nor its empty panel.
    for (auto *panel :
         child<QWidget>("sweep-landing")->findChildren<KelvoFrostPanelBackground *>()) {
        EXPECT_FALSE(panel->isVisibleTo(view.get()));
    }
    // Finding the engine only changes the layout. A scan still needs a click or an AI request.
    EXPECT_EQ(dryRuns(sim), 0);
}

TEST_F(SweepViewTest, ScanReviewsThePlanWithItsFigures)
{
    fillSampleHome();
    // A dry run slow enough that the scan's own state is seen before its plan arrives.
    sim.setScenario({{QStringLiteral("writeCleanList"), true},
                     {QStringLiteral("clean"), QJsonObject{{QStringLiteral("delay"), 2.0}}}});
    open();
    ASSERT_EQ(view->layoutShown(), Layout::Landing);
    // The click is followed by settle() alone, not waitIdle(), because the checks below describe
    // the screen while the dry run is still held up by its delay.
    click("sweep-scan");
    settle();
    EXPECT_EQ(view->layoutShown(), Layout::Review);
    EXPECT_TRUE(child<InlineProgressBanner>("sweep-progress")->isVisibleTo(view.get()));
    EXPECT_EQ(child<InlineProgressBanner>("sweep-progress")->title(), "Building dry-run plan…");
    EXPECT_FALSE(child<QWidget>("sweep-controls")->isEnabled());

    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(child<InlineProgressBanner>("sweep-progress")->isVisibleTo(view.get()));
    EXPECT_EQ(text("sweep-total-label"), "Estimated reclaimable");
    // The expected figure is taken from the model's plan, so the test checks that label and plan
    // agree and does not depend on how the engine sizes its items.
    const QString total = SweepView::byteText(model->plan()->totalBytes);
    EXPECT_EQ(text("sweep-total"), total);
    // Every item starts selected, so the selected figure equals the total until a row is toggled.
    EXPECT_EQ(text("sweep-selected"), total);
    EXPECT_EQ(text("sweep-selected-count"),
              QStringLiteral("%1 items").arg(model->plan()->items.size()));
    EXPECT_EQ(text("sweep-status"), "Preview ready · Estimated sizes");
    EXPECT_EQ(
        text("sweep-help"),
        "Full cleanup requires all items selected. Protect paths in Settings and scan again.");
    EXPECT_TRUE(child<PrimaryKelvoButton>("sweep-primary")->isEnabled());
    EXPECT_EQ(child<PrimaryKelvoButton>("sweep-primary")->text(), "Sweep with Kelvo");
    EXPECT_EQ(rowTitles().size(), model->plan()->items.size());
    EXPECT_EQ(dryRuns(sim), 1);
}

TEST_F(SweepViewTest, ARowToggledOffHidesTheFullClean)
{
    fillSampleHome();
    open();
    scanFromLanding();
    const QString help = text("sweep-help");
    const QString first = rowTitles().first();
    clickRow(first);
    // Relies on the first row of the list being the first item of the plan; sorting the list
    // differently would break this check, not the toggle.
    EXPECT_FALSE(model->plan()->items.first().selected);
    EXPECT_FALSE(child<PrimaryKelvoButton>("sweep-primary")->isEnabled());
    EXPECT_EQ(text("sweep-help"), help);
    EXPECT_EQ(text("sweep-selected-count"),
              QStringLiteral("%1 items").arg(model->plan()->items.size() - 1));
    // Holds only while the item toggled off has a size that shows: a zero-byte first item would
    // leave both figures alike.
    EXPECT_NE(text("sweep-selected"), text("sweep-total"));

    clickRow(first);
    EXPECT_TRUE(child<PrimaryKelvoButton>("sweep-primary")->isEnabled());

    // Clear unchecks every visible row; Select all brings them back.
    click("sweep-clear");
    settle();
    EXPECT_EQ(text("sweep-selected"), "0 B");
    EXPECT_EQ(text("sweep-selected-count"), "0 items");
    EXPECT_FALSE(child<PrimaryKelvoButton>("sweep-primary")->isEnabled());
    click("sweep-select-all");
    settle();
    EXPECT_TRUE(child<PrimaryKelvoButton>("sweep-primary")->isEnabled());
}

TEST_F(SweepViewTest, CleanAsksThenCleansAndTheLandingSaysSoThenScanAgain)
{
    fillSampleHome();
    open();
    scanFromLanding();

    // Declining first and then clicking again on the same preview shows that a cancel leaves the
    // plan both on show and still runnable.
    answer = false;
    click("sweep-primary");
    settle();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].message, "Run full cleanup?");
    EXPECT_EQ(questions[0].buttons, (QStringList{"Cancel", "Continue"}));
    EXPECT_EQ(view->layoutShown(), Layout::Review) << "Cancel keeps the preview";
    EXPECT_TRUE(QFileInfo::exists(home("Library/Caches/com.example.editor/Cache.db")));

    answer = true;
    click("sweep-primary");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(view->layoutShown(), Layout::Landing);
    EXPECT_TRUE(child<QWidget>("sweep-landing-message")->isVisibleTo(view.get()));
    EXPECT_EQ(text("sweep-landing-message"),
              "Sweep finished. Scan again to review remaining items.");
    EXPECT_FALSE(QFileInfo::exists(home("Library/Caches/com.example.editor/Cache.db")));
    EXPECT_TRUE(QFileInfo::exists(home("Documents/Report.pdf")));

    // The screen is back on its landing, so a second scan can start the usual way. The cleaned
    // files are gone from disk, which is why its plan comes back empty.
    scanFromLanding();
    EXPECT_TRUE(rowTitles().isEmpty());
    EXPECT_EQ(list()->emptyLabel()->text(), "No cleanup candidates found.");
    EXPECT_TRUE(list()->emptyLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(text("sweep-total"), "0 B");
    EXPECT_EQ(text("sweep-status"), "No recognized cleanup items. Sweep disabled.");
}

TEST_F(SweepViewTest, TheReviewedPlanStaysOnShowWhileItsCleanRechecksAndRuns)
{
    fillSampleHome();
    open();
    scanFromLanding();
    const QStringList reviewed = rowTitles();
    ASSERT_FALSE(reviewed.isEmpty());
    const QString total = text("sweep-total");
    const QString selected = text("sweep-selected");
    const QString count = text("sweep-selected-count");
    // Set after the scan, so the preview is quick and only the clean is held long enough for the
    // loop below to watch it.
    sim.setScenario({{QStringLiteral("writeCleanList"), true}, {QStringLiteral("runDelay"), 1.5}});

    answer = true;
    click("sweep-primary");
    QStringList statuses;
    // Samples the screen until the clean ends. Each pass settles, notes a status not seen before
    // and checks that rows and figures are still those captured before the click.
    while (model->isCleaning()) {
        settle();
        SCOPED_TRACE(model->status().toStdString());
        if (!statuses.contains(model->status()))
            statuses << model->status();
        // The finished clean goes back to the landing before its last step ends.
        if (model->status().startsWith(QStringLiteral("Sweep finished")))
            break;
        ASSERT_EQ(view->layoutShown(), Layout::Review);
        // During a clean plan() is empty, while the list keeps its rows. The plan being cleaned is
        // held in cleaningPlan(), which the last line of this test expects to be empty again.
        EXPECT_FALSE(model->plan()) << "the re-read plan is only compared";
        EXPECT_EQ(rowTitles(), reviewed);
        EXPECT_EQ(text("sweep-total"), total);
        EXPECT_EQ(text("sweep-selected"), selected);
        EXPECT_EQ(text("sweep-selected-count"), count);
        EXPECT_FALSE(list()->isEnabled());
        EXPECT_FALSE(list()->emptyLabel()->isVisibleTo(view.get()));
        QTest::qWait(50);
    }
    // Proves that the loop saw the run itself. Had the clean ended before the first pass, all
    // checks inside the loop would have been skipped unnoticed.
    EXPECT_TRUE(statuses.contains("Running full cleanup…"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(view->layoutShown(), Layout::Landing);
    EXPECT_FALSE(model->cleaningPlan());
}

TEST_F(SweepViewTest, AFailedScanShowsItsTextOnTheLanding)
{
    open();
    // The error text contains markup on purpose, to show that the landing treats engine output as
    // plain text.
    sim.setScenario({{QStringLiteral("clean"), QJsonObject{{QStringLiteral("exit"), 3},
                                                           {QStringLiteral("stderr"),
                                                            QStringLiteral("disk <b>busy</b>")}}}});
    click("sweep-scan");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(view->layoutShown(), Layout::Landing);
    // Fatal, because the error is dereferenced on the next line.
    ASSERT_TRUE(model->error());
    EXPECT_EQ(text("sweep-landing-message"), *model->error());
    // QLabel's default format guesses rich text from the content and would show "busy" in bold
    // without its tags.
    EXPECT_EQ(child<QLabel>("sweep-landing-message")->textFormat(), Qt::PlainText);
}

TEST_F(SweepViewTest, TheAIRequestIsConsumedAtOnceAndScansOnce)
{
    fillSampleHome();
    findEngine(true);
    // Raised before the view exists, so the request has to be picked up while open() builds the
    // view rather than by a change signal.
    state->setRequestAI(true);
    open();
    EXPECT_FALSE(state->requestAI());
    EXPECT_TRUE(model->aiOnly());
    EXPECT_TRUE(model->showPaths());
    ASSERT_TRUE(waitIdle());
    // One run in total: the request started the scan itself, and nothing else in open() started a
    // second one.
    EXPECT_EQ(dryRuns(sim), 1);
    EXPECT_EQ(text("sweep-total-label"), "AI Cleanup");
    EXPECT_EQ(child<PrimaryKelvoButton>("sweep-primary")->text(), "Trash AI caches & logs");
    EXPECT_TRUE(child<SweepCheckbox>("sweep-ai-only")->isChecked());
    EXPECT_TRUE(child<SweepCheckbox>("sweep-paths")->isChecked());
    EXPECT_EQ(text("sweep-help"), "Only selected AI caches and logs with verified paths can move "
                                  "to Trash. Uncheck other rows to proceed.");
    for (const CleanPlanItem &item : model->visibleItems()) {
        EXPECT_TRUE(item.isAI) << item.title.toStdString();
    }

    // A second request with a preview present switches without a rescan.
    model->setAIOnly(false);
    // This time the view is already there and reacts within the setter, so the flag is down again
    // on the next line without any settling.
    state->setRequestAI(true);
    EXPECT_FALSE(state->requestAI());
    EXPECT_TRUE(model->aiOnly());
    settle();
    EXPECT_EQ(dryRuns(sim), 1);
}

TEST_F(SweepViewTest, AnAIRequestWhileTheEngineIsMissingOnlySetsTheView)
{
    // With no engine the request still switches the view to AI items and paths, but it must
    // neither start a scan nor leave the set-up card.
    engine.reset();
    open(false);
    state->setRequestAI(true);
    EXPECT_FALSE(state->requestAI());
    EXPECT_TRUE(model->aiOnly());
    EXPECT_TRUE(model->showPaths());
    settle();
    EXPECT_EQ(view->layoutShown(), Layout::EngineSetup);
    EXPECT_EQ(dryRuns(sim), 0);
}

TEST_F(SweepViewTest, AnAIRequestDuringACleanIsDropped)
{
    fillSampleHome();
    open();
    scanFromLanding();
    bool during = false;
    // Replaces the fixture's callback, so `questions` stays empty in this test. The body runs
    // while the question is open, which is the only moment to raise a request during a clean.
    view->setConfirm([&](const SweepViewModel::Confirmation &) {
        state->setRequestAI(true);
        during = !state->requestAI() && !model->aiOnly() && !model->showPaths();
        settle();
        // The alert is up while the model already cleans.
        EXPECT_TRUE(child<InlineProgressBanner>("sweep-progress")->isVisibleTo(view.get()));
        EXPECT_EQ(child<InlineProgressBanner>("sweep-progress")->title(), model->status());
        EXPECT_FALSE(child<QWidget>("sweep-controls")->isEnabled());
        EXPECT_FALSE(list()->isEnabled());
        return false;
    });
    // `during` is read right after this click, so the question must be asked within the click. It
    // also starts as false, so the test fails if the callback never runs.
    click("sweep-primary");
    EXPECT_TRUE(during);
}

TEST_F(SweepViewTest, AIOnlySelectsOnlyItsRowsAndBackReturnsToTheLanding)
{
    fillSampleHome();
    open();
    scanFromLanding();
    const QStringList all = rowTitles();
    click("sweep-ai-only");
    settle();
    EXPECT_TRUE(model->aiOnly());
    EXPECT_LT(rowTitles().size(), all.size());
    // With the AI filter on, Clear reaches only the visible rows. Once the filter is off, the AI
    // items are therefore unselected and all others still selected.
    click("sweep-clear");
    settle();
    click("sweep-ai-only");
    settle();
    EXPECT_EQ(rowTitles(), all);
    int unselected = 0;
    for (const CleanPlanItem &item : model->visibleItems()) {
        unselected += item.selected ? 0 : 1;
        EXPECT_EQ(item.selected, !item.isAI) << item.title.toStdString();
    }
    // Guards the loop above: without a single AI item in the plan it would prove nothing about
    // Clear.
    EXPECT_GT(unselected, 0);

    click("sweep-paths");
    click("sweep-ai-only");
    settle();
    // Back drops the AI filter but keeps the choice to show paths. The second scan then shows that
    // both still hold in a new preview.
    click("sweep-back");
    settle();
    EXPECT_EQ(view->layoutShown(), Layout::Landing);
    EXPECT_FALSE(model->aiOnly());
    EXPECT_TRUE(model->showPaths());
    scanFromLanding();
    EXPECT_FALSE(model->aiOnly());
    EXPECT_TRUE(child<SweepCheckbox>("sweep-paths")->isChecked());
}

TEST_F(SweepViewTest, TheAICleanUpAsksWithEveryPathAndMovesThemToTheTrash)
{
    fillSampleHome();
    // Set before open(), which finds the engine and builds the view, so the AI scan starts without
    // a click.
    state->setRequestAI(true);
    open();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(child<PrimaryKelvoButton>("sweep-primary")->isEnabled());
    click("sweep-primary");
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].message, "Move selected AI caches and logs to Trash?");
    EXPECT_EQ(questions[0].buttons, (QStringList{"Cancel", "Move to Trash"}));
    EXPECT_FALSE(questions[0].paths.isEmpty());
    // The whole cache folder is gone, not just the file in it, while the other app's cache below
    // is untouched.
    EXPECT_FALSE(QFileInfo::exists(home("Library/Caches/com.openai.chat")));
    EXPECT_TRUE(QFileInfo::exists(home("Library/Caches/com.example.editor/Cache.db")));
    EXPECT_TRUE(text("sweep-status").startsWith("Moved 2 of 2 AI cache and log paths to Trash."));
}

TEST_F(SweepViewTest, StaleInstallersOpenCollapsedAndTrashAfterConfirmation)
{
    fillSampleHome();
    fill(QStringLiteral("Downloads/Installer-2.4.dmg"), 800);
    // The upper-case extension shows that installers are matched without regard to case.
    fill(QStringLiteral("Desktop/Setup.DMG"), 800);
    open();
    scanFromLanding();
    auto *area = child<QScrollArea>("sweep-installers");
    EXPECT_FALSE(area->isVisibleTo(view.get()));
    click("sweep-installers-toggle");
    settle();
    ASSERT_TRUE(area->isVisibleTo(view.get()));
    // The open group scrolls inside a limited height, so a long list of installers cannot push the
    // review rows away.
    EXPECT_LE(area->height(), 125);
    auto *card = child<StaleInstallersCard>("sweep-installers-card");
    ASSERT_EQ(card->rowCount(), 2);
    EXPECT_EQ(card->rowName(0), "Installer-2.4.dmg");

    answer = false;
    // The question is asked within the click, so it can be checked without settling first.
    QTest::mouseClick(card->trashButton(0), Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].message, "Move installer to Trash?");
    EXPECT_EQ(questions[0].informativeText, home("Downloads/Installer-2.4.dmg"));
    EXPECT_EQ(questions[0].buttons, (QStringList{"Cancel", "Continue"}));
    settle();
    EXPECT_EQ(text("sweep-status"), "Preview ready · Estimated sizes");
    EXPECT_TRUE(QFileInfo::exists(home("Downloads/Installer-2.4.dmg")));

    answer = true;
    QTest::mouseClick(card->trashButton(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(text("sweep-status"), "Installer moved to Trash.");
    EXPECT_FALSE(QFileInfo::exists(home("Downloads/Installer-2.4.dmg")));
    EXPECT_EQ(card->rowCount(), 1);
    // Rows move up after a removal, so row 0 is now the other installer. Fetch the buttons by
    // index again after each change instead of keeping a pointer.
    EXPECT_EQ(card->rowName(0), "Setup.DMG");

    // Has to exist before the click so that it receives the request. What is opened is the folder
    // that holds the installer, not the installer.
    test::FakeWorkspace workspace;
    QTest::mouseClick(card->revealButton(0), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !workspace.opened.isEmpty(); }));
    EXPECT_EQ(workspace.opened.first(), QUrl::fromLocalFile(home("Desktop")));
}

TEST_F(SweepViewTest, WithNoStaleInstallersTheOpenGroupIsEmpty)
{
    fillSampleHome();
    open();
    scanFromLanding();
    // The group is switched open, yet its area stays hidden, as there is no row to put in it.
    click("sweep-installers-toggle");
    settle();
    EXPECT_FALSE(child<QScrollArea>("sweep-installers")->isVisibleTo(view.get()));
}

TEST(SweepViewAlert, PlainTextCancelFirstAndThePathsUnderTheText)
{
    // The first path carries tags, so a text field that read rich text would alter it, and the
    // comparison with the joined paths would fail.
    SweepViewModel::Confirmation question{
        QStringLiteral("Move selected AI caches and logs to Trash?"),
        QStringLiteral("Review all 2 paths before continuing."),
        {QStringLiteral("Cancel"), QStringLiteral("Move to Trash")},
        {QStringLiteral("/Users/ada/Library/Caches/<b>Claude</b>"),
         QStringLiteral("/Users/ada/Library/Logs/Cursor")}};
    std::unique_ptr<QMessageBox> alert = SweepView::buildAlert(question, nullptr);
    EXPECT_EQ(alert->text(), question.message);
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    // This is the object name Qt itself gives the informative label. QMessageBox has no accessor
    // for it, hence the lookup and the null check.
    auto *informative = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    // The symbol table's warning sign, not the style's stock icon.
    EXPECT_FALSE(alert->iconPixmap().isNull());
    ASSERT_NE(alert->defaultButton(), nullptr);
    EXPECT_EQ(alert->defaultButton()->text(), "Cancel");
    auto *paths = alert->findChild<QPlainTextEdit *>(QStringLiteral("sweep-alert-paths"));
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(paths->toPlainText(), question.paths.join('\n'));
    EXPECT_TRUE(paths->isReadOnly());
    EXPECT_EQ(paths->size(), QSize(440, 155));

    // show() returns at once, where exec() would block the test until someone answered. The events
    // are processed so that the alert is laid out before it is grabbed.
    alert->show();
    QApplication::processEvents();
    EXPECT_TRUE(test::saveGrab(*alert, QStringLiteral("sweep-alert-ai")));
    // Return answers the first button.
    QTest::keyClick(alert.get(), Qt::Key_Return);
    ASSERT_NE(alert->clickedButton(), nullptr);
    EXPECT_EQ(alert->clickedButton()->text(), "Cancel");
}

TEST_F(SweepViewTest, GrabsTheLandingAndTheReviewInTwoThemes)
{
    fillSampleHome();
    fill(QStringLiteral("Downloads/Installer-2.4.dmg"), 800);
    fill(QStringLiteral("Downloads/driver.pkg"), 800);
    open();
    // Each pass takes the landing and then the review in one theme, and the name becomes part of
    // the file name, as in "sweep-landing-clear-day".
    for (const auto &[theme, day, name] : {std::tuple{WeatherTheme::Clear, true, "clear-day"},
                                           std::tuple{WeatherTheme::Storm, false, "storm-night"}}) {
        ThemeContext::shared().set(theme, day);
        // The second pass begins on the review left by the first. Dropping the plan brings back
        // the landing, which both the grab and scanFromLanding() need.
        model->dropPlan();
        settle();
        ASSERT_EQ(view->layoutShown(), Layout::Landing);
        EXPECT_TRUE(test::saveGrab(*stage, QStringLiteral("sweep-landing-%1").arg(name)));
        scanFromLanding();
        // The group may still be open from the first pass, and another click would close it.
        if (!child<SweepDisclosure>("sweep-installers-toggle")->isChecked()) {
            click("sweep-installers-toggle");
        }
        click("sweep-paths");
        settle();
        EXPECT_TRUE(test::saveGrab(*stage, QStringLiteral("sweep-review-%1").arg(name)));
        // Switches the paths off again, so the next pass starts from the same state and its click
        // above turns them on, not off.
        click("sweep-paths");
    }
}

} // namespace
} // namespace kelvo
