/*
 * Drives the Tune screen and the maintenance sheet as live widgets over a scripted engine, and
 * checks what they show, which engine runs they start and what reaches the operation log. The
 * fixture's AppState resolves the engine from a field, so the screen sees one only after
 * findEngine(true). open() and openSheet() then build a view on a model of its own and route its
 * confirmation question back to the fixture, which records it and gives a canned answer. Runs are
 * asynchronous, so tests wait for an idle model before reading widgets, and tell previews from
 * real runs by the recorded argument lists.
 */
#include "features/tune/TuneView.h"

#include "app/AppearancePalette.h"
#include "app/ContentView.h"
#include "core/cli/EngineDisplay.h"
#include "core/safety/OperationLogStore.h"
#include "design/ActivitySpinner.h"
#include "design/EmptyEngineCard.h"
#include "design/Grab.h"
#include "design/InlineProgressBanner.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Showcase.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "features/sweep/SweepControls.h"
#include "features/tune/MaintenanceReview.h"
#include "platform/SystemTools.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Every glyph as wide as the next (some monospaced fonts do not carry the fixed-pitch flag).
bool monospaced(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}


const QStringList kDryRun{QStringLiteral("optimize"), QStringLiteral("--dry-run")};
const QStringList kRealRun{QStringLiteral("optimize")};

// Counts only entries of kind "tune" in the process-wide log. Tests that wait for exactly 1 rely
// on starting with none.
qsizetype tuneEntries()
{
    qsizetype count = 0;
    for (const HistoryEntry &entry : OperationLogStore::shared().entries()) {
        count += entry.kind == QStringLiteral("tune") ? 1 : 0;
    }
    return count;
}

// Lies under the simulated home. Tests that need a visible effect put a file in it and expect a
// confirmed run to remove the whole directory.
QString thumbnailCache(const test::MoSim &sim)
{
    return sim.home + QStringLiteral("/Library/Caches/com.apple.QuickLook.thumbnailcache");
}

// The Tune screen and the maintenance sheet over the stand-in, in a window-sized stage; the
// shared state finds the engine only when the test says so.
class TuneViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThemeContext::shared().set(WeatherTheme::Clear, true);
        // This `which` fails for every name, so a lookup through it cannot turn up an engine
        // installed on the machine running the tests.
        SystemTools::table().setOverride(
            QStringLiteral("/usr/bin/which"),
            test::writeScript(test::makeTempDir(QStringLiteral("which")) + QStringLiteral("/which"),
                              QStringLiteral("exit 1\n")));
        AppState::Services services = AppState::sharedServices();
        // The lambda reads `engine` at each call instead of copying it now, so a test can change
        // the field later and have refreshMole() pick it up. It must be set before AppState is
        // built from these services.
        services.resolveEngine = [this] { return engine; };
        state = std::make_unique<AppState>(services);
        stage = std::make_unique<test::Showcase>(QSize(1108, 760));
        stage->column->setContentsMargins(36, 20, 36, 20);
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void TearDown() override
    {
        // The view goes before the stage. It is a child of the stage and also owned by this
        // unique_ptr, so destroying the stage first would delete it and leave the pointer to
        // delete it again.
        view.reset();
        stage.reset();
        SystemTools::table().clearOverrides();
        ThemeContext::shared().set(WeatherTheme::Clear, true);
    }

    void findEngine(bool found)
    {
        engine = found ? std::optional<QString>(sim.path) : std::nullopt;
        state->refreshMole();
        // The refresh ends asynchronously; callers may rely on moleAvailable() only after this
        // wait.
        ASSERT_TRUE(test::waitUntil([&] { return state->moleAvailable() == found; }));
    }

    void setScenario(const QJsonObject &optimize) const
    {
        // Nests the settings under the engine command: {"delay": 1} is passed on as {"optimize":
        // {"delay": 1}}.
        sim.setScenario({{QStringLiteral("optimize"), optimize}});
    }

    void open()
    {
        view = std::make_unique<TuneView>(TuneViewModel::create(), *state, stage.get());
        // Replaces the modal alert, which would otherwise wait for a user. The hook is installed
        // before the view is shown and so before a test can click anything.
        view->setConfirm([this](const TuneViewModel::Confirmation &question) {
            questions.append(question);
            // Runs while the question is still unanswered, so a test can arrange for something to
            // happen around the moment of confirming.
            if (onConfirm) {
                onConfirm();
            }
            return answer;
        });
        stage->column->addWidget(view.get());
        // Showing the view is what starts the automatic preview when an engine is known, so the
        // scenario has to be set before open().
        view->show();
        QApplication::processEvents();
    }

    bool idle() const { return !view->model()->busy(); }

    // Waits for the model to be idle and the screen to show it.
    void settle()
    {
        // On a timeout ASSERT leaves only this helper, not the test that called it; the test goes
        // on with whatever the view shows by then.
        ASSERT_TRUE(test::waitUntil([&] { return idle(); }, 30000));
        view->refreshNow();
    }

    template <typename T> T *child(const QString &name, QWidget *in = nullptr) const
    {
        // Without `in` the search starts at the screen, so tests that have only a sheet must pass
        // it. The check is EXPECT because ASSERT cannot be used in a function that returns a
        // value; a missing widget comes back as null.
        T *found = (in ? in : view.get())->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    void click(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        // A mouse press and release at the centre goes through Qt's normal event handling, so the
        // button must be enabled to react.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }

    MaintenanceReview *openSheet()
    {
        auto *sheet = new MaintenanceReview(TuneViewModel::create(), stage.get());
        // The sheet deletes itself once closed, so the returned pointer is good only until then.
        // Tests that look at it after closing hold a QPointer, which turns null on deletion.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Records and answers like the screen's hook but does not call onConfirm.
        sheet->setConfirm([this](const TuneViewModel::Confirmation &question) {
            questions.append(question);
            return answer;
        });
        sheet->open();
        EXPECT_TRUE(test::waitUntil([&] { return sheet->isVisible(); }));
        return sheet;
    }

    // Installed while the fixture is constructed, hence before SetUp builds the AppState and any
    // view.
    test::MoSim sim = test::MoSim::install();
    // Empty means no engine. findEngine() sets it and the resolver given to AppState reads it.
    std::optional<QString> engine;
    std::unique_ptr<AppState> state;
    std::unique_ptr<test::Showcase> stage;
    std::unique_ptr<TuneView> view;
    // Questions from screens and sheets alike, in the order asked; its size tells how often a
    // confirmation was requested.
    QList<TuneViewModel::Confirmation> questions;
    std::function<void()> onConfirm;
    bool answer = true;
};

TEST_F(TuneViewTest, TheEngineCardThenTheAutomaticPreview)
{
    findEngine(false);
    open();
    EXPECT_TRUE(view->showsEngineCard());
    auto *card = child<EmptyEngineCard>(QStringLiteral("tune-engine-card"));
    bool found = false;
    for (QLabel *label : card->findChildren<QLabel *>()) {
        found =
            found || label->text() == QStringLiteral("Tune uses the Kelvo engine to preview system "
                                                     "maintenance.");
    }
    EXPECT_TRUE(found);
    EXPECT_STREQ(EmptyEngineCard::kCommand, "brew install mole");
    // A fixed wait, because the absence of a run cannot be waited for: the log is already empty,
    // and a run started wrongly needs time to show up in it.
    QTest::qWait(200);
    EXPECT_TRUE(sim.log().isEmpty());
    EXPECT_TRUE(test::saveGrab(*stage, QStringLiteral("tune-engine-card")));

    // The engine turns up while the screen is open: the preview starts by itself.
    findEngine(true);
    EXPECT_FALSE(view->showsEngineCard());
    settle();
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 1);
    ASSERT_FALSE(view->model()->tasks().isEmpty());
    EXPECT_EQ(view->rows().size(), view->model()->tasks().size());
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("tune-status"))->text(),
              QStringLiteral("3 planned · 2 done · 1 skipped · 1 blocked"));

    // A screen that shows rows is not previewed again by being shown or by the engine.
    view->hide();
    view->show();
    // Two possible triggers, being shown again and an engine refresh, are tried together. The
    // count below must stay at the 1 from the first preview.
    state->refreshMole();
    QTest::qWait(300);
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 1);
}

TEST_F(TuneViewTest, RowsReportAndInfoLine)
{
    // A full report shows both the report group and the info line. The second has tasks but
    // neither a system line nor a summary, so the info line stays hidden. Empty output shows
    // neither.
    const struct
    {
        const char *text;
        bool report;
        bool info;
    } cases[] = {
        {"⚙ macOS 14.5 · Apple M2\n➤ mole maintenance\n  • Refresh mole caches\n"
         "  ✓ Spotlight index is healthy\n  ◎ Time Machine\n  ✗ Repair: permission denied\n"
         "Would apply 1 tasks\n",
         true, true},
        {"➤ Disk\n  • Trim\n", true, false},
        {"", false, false},
    };
    findEngine(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        setScenario({{QStringLiteral("dryRun"), QString::fromUtf8(c.text)}});
        open();
        settle();
        auto *group = child<QWidget>(QStringLiteral("tune-report-group"));
        EXPECT_EQ(group->isVisible(), c.report);
        EXPECT_EQ(child<QWidget>(QStringLiteral("tune-info"))->isVisible(), c.info);
        // Dropped on each pass so that the next open() builds a new model, which previews under
        // the next scenario.
        view.reset();
    }

    setScenario({{QStringLiteral("dryRun"), QString::fromUtf8(cases[0].text)}});
    open();
    settle();
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("tune-system"))->text(),
              QStringLiteral("⚙ macOS 14.5 · Apple M2"));
    EXPECT_EQ(child<ThemedLabel>(QStringLiteral("tune-summary"))->text(),
              QStringLiteral("Would apply 1 tasks"));
    // Seven lines of output make four rows: the system line, the section heading and the summary
    // are not tasks.
    ASSERT_EQ(view->rows().size(), 4);
    // Titles are in display wording, so the engine's "Refresh mole caches" is expected as "Refresh
    // Kelvo caches". The bullet line is planned, the tick done, the circle skipped and the refused
    // repair blocked.
    const struct
    {
        const char *title;
        const char *chip;
        const char *symbol;
    } rows[] = {
        {"Refresh Kelvo caches", "planned", "circle"},
        {"Spotlight index is healthy", "done", "checkmark.seal.fill"},
        {"Time Machine", "skipped", "forward.fill"},
        {"Repair: permission denied", "blocked", "hand.raised.fill"},
    };
    for (int i = 0; i < 4; ++i) {
        QWidget *row = view->rows()[i];
        // The heading "mole maintenance" stands once in the output, yet each row under it carries
        // it as its section, reworded as well.
        EXPECT_EQ(child<ThemedLabel>(QStringLiteral("tune-task-section"), row)->text(),
                  QStringLiteral("Kelvo maintenance"));
        EXPECT_EQ(child<ThemedLabel>(QStringLiteral("tune-task-title"), row)->text(),
                  QString::fromUtf8(rows[i].title));
        EXPECT_EQ(child<QWidget>(QStringLiteral("tune-task-chip"), row)->accessibleName(),
                  QString::fromUtf8(rows[i].chip));
        EXPECT_EQ(child<SymbolLabel>(QStringLiteral("tune-task-symbol"), row)->symbol(),
                  QString::fromUtf8(rows[i].symbol));
    }
    EXPECT_EQ(TuneView::stateColor(OptimizeTask::State::Planned),
              ThemeContext::shared().palette().accent);

    // The report starts closed; opened it shows the engine's text in display wording.
    auto *toggle = child<SweepDisclosure>(QStringLiteral("tune-report-toggle"));
    auto *report = child<QLabel>(QStringLiteral("tune-report"));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(report->isVisible());
    click(toggle);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->text(), EngineDisplay::message(QString::fromUtf8(cases[0].text)));
    // Plain text keeps Qt from guessing the format, so engine output that looks like markup is
    // shown as it is.
    EXPECT_EQ(report->textFormat(), Qt::PlainText);
    EXPECT_TRUE(report->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(monospaced(report->font()));
}

TEST_F(TuneViewTest, ButtonsFollowTheModel)
{
    findEngine(true);
    // The delay keeps the preview running long enough to look at the busy state; without it the
    // model could be idle before the checks below.
    setScenario({{QStringLiteral("delay"), 1}});
    open();
    auto *refresh = child<PrimaryKelvoButton>(QStringLiteral("tune-refresh"));
    auto *apply = child<PrimaryKelvoButton>(QStringLiteral("tune-apply"));
    auto *banner = child<InlineProgressBanner>(QStringLiteral("tune-progress"));
    EXPECT_EQ(refresh->text(), QStringLiteral("Refresh plan"));
    EXPECT_EQ(refresh->systemImage(), QStringLiteral("eye"));
    EXPECT_EQ(apply->text(), QStringLiteral("Tune with Kelvo"));
    EXPECT_EQ(apply->systemImage(), QStringLiteral("slider.horizontal.3"));
    ASSERT_TRUE(view->model()->busy());
    // Brings the widgets up to date with the busy model now, so the checks do not depend on when
    // the view would update by itself.
    view->refreshNow();
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->title(), QStringLiteral("Checking this Mac…"));
    EXPECT_TRUE(test::saveGrab(*stage, QStringLiteral("tune-previewing")));
    settle();
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_FALSE(banner->isVisible());

    // The preview still lists tasks but has nothing to apply. Rows therefore stay and refreshing
    // is allowed, while applying is not: apply depends on more than a non-empty list.
    setScenario({{QStringLiteral("applyNothing"), true}});
    click(refresh);
    settle();
    EXPECT_FALSE(view->rows().isEmpty());
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
}

// Leaving the tab drops the screen; the confirmed run finishes and is logged all the same.
TEST_F(TuneViewTest, ARunWhoseScreenWasClosedIsStillLogged)
{
    test::writeFile(thumbnailCache(sim) + QStringLiteral("/index.sqlite"), "thumbs");
    findEngine(true);
    open();
    settle();
    // A weak pointer, so the test does not keep the model alive itself. The run has to hold it
    // until it is logged, and the last check shows that it is released afterwards.
    std::weak_ptr<TuneViewModel> model = view->model();
    // The reset is queued instead of done in the hook, because the hook is called from the view's
    // own code, and destroying the view there would pull it from under its caller.
    onConfirm = [this] { QTimer::singleShot(0, [this] { view.reset(); }); };
    click(child<PrimaryKelvoButton>(QStringLiteral("tune-apply")));
    ASSERT_TRUE(test::waitUntil([&] { return !view; }));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].message, QStringLiteral("Apply Tune?"));
    ASSERT_TRUE(test::waitUntil([&] { return tuneEntries() == 1; }, 60000));
    EXPECT_TRUE(OperationLogStore::shared().entries().first().summary.startsWith(
        QStringLiteral("Tune finished. ")));
    EXPECT_FALSE(QFileInfo::exists(thumbnailCache(sim)));
    EXPECT_EQ(sim.runsOf(kRealRun).size(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return model.expired(); }));
}

TEST_F(TuneViewTest, TheTabBuildsTheScreenWithANewModelEachVisit)
{
    test::MoSim::install();
    AppState &shared = AppState::shared();
    shared.refreshMole();
    ContentView window;
    window.resize(1180, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::waitUntil([&] { return shared.moleAvailable(); }));
    shared.setSelectedTab(AppState::Tab::Tune);
    auto *screen = qobject_cast<TuneView *>(window.tabBody());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), QStringLiteral("screen-tune"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return !screen->model()->busy() && !screen->model()->tasks().isEmpty(); }, 30000));
    QTest::qWait(100);
    // The list scrolls rather than squeezing its rows, whose text wraps.
    ASSERT_FALSE(screen->rows().isEmpty());
    for (QWidget *row : screen->rows()) {
        // A row lower than the height its text needs at this width would have its wrapped lines
        // cut off.
        EXPECT_GE(row->height(), row->heightForWidth(row->width()))
            << row->objectName().toStdString();
    }
    EXPECT_TRUE(test::saveGrab(window, QStringLiteral("tune-tab")));
    // Holding the first model keeps its address in use, so the later comparison cannot be fooled
    // by a new model allocated in the same place.
    const auto first = screen->model();
    // Leaving the tab drops the screen, so `screen` must not be used from here on; the next visit
    // is fetched from tabBody() again.
    shared.setSelectedTab(AppState::Tab::Pulse);
    shared.setSelectedTab(AppState::Tab::Tune);
    auto *again = qobject_cast<TuneView *>(window.tabBody());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->model(), first);
}

TEST_F(TuneViewTest, TheSheetRefusesToCloseWhileBusy)
{
    findEngine(true);
    setScenario({{QStringLiteral("delay"), 1}});
    MaintenanceReview *sheet = openSheet();
    QPointer<MaintenanceReview> guard(sheet);
    EXPECT_EQ(sheet->size(), QSize(650, 510));
    EXPECT_EQ(child<QLabel>(QStringLiteral("maintenance-title"), sheet)->text(),
              QStringLiteral("Kelvo maintenance"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("maintenance-intro"), sheet)->text(),
              QStringLiteral("Review the full maintenance routine. Protected steps may be "
                             "skipped."));
    auto *spinner = child<ActivitySpinner>(QStringLiteral("maintenance-spinner"), sheet);
    auto *status = child<QLabel>(QStringLiteral("maintenance-status"), sheet);
    auto *report = child<QPlainTextEdit>(QStringLiteral("maintenance-report"), sheet);
    auto *close = child<QPushButton>(QStringLiteral("maintenance-close"), sheet);
    auto *run = child<QPushButton>(QStringLiteral("maintenance-run"), sheet);
    auto *refresh = child<QPushButton>(QStringLiteral("maintenance-refresh"), sheet);
    EXPECT_EQ(refresh->text(), QStringLiteral("Refresh preview"));
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    // Shown as "Review & run": the doubled ampersand is no shortcut mark.
    EXPECT_EQ(run->text(), QStringLiteral("Review && run"));

    // It previews on being shown; the report's place is there even while empty.
    ASSERT_TRUE(sheet->model()->busy());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Checking this Mac…"));
    EXPECT_TRUE(report->isVisible());
    EXPECT_FALSE(close->isEnabled());
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_FALSE(run->isEnabled());
    // Three ways out are tried: reject(), the Escape key and closing the window. Since the sheet
    // deletes itself on closing, one that got through would clear the guard, which is why the
    // guard is checked before the sheet is used again.
    sheet->reject();
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    QApplication::processEvents();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(sheet->isVisible());

    ASSERT_TRUE(test::waitUntil([&] { return !sheet->model()->busy(); }, 30000));
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("3 planned · 2 done · 1 skipped · 1 blocked"));
    // The sheet and the screen share one rendering of the log, so the expected text comes from
    // TuneView's helper.
    EXPECT_EQ(report->toPlainText(), TuneView::reportText(sheet->model()->log()));
    EXPECT_TRUE(report->isReadOnly());
    EXPECT_TRUE(monospaced(report->font()));
    EXPECT_TRUE(close->isEnabled());
    EXPECT_TRUE(run->isEnabled());
    close->click();
    // Deletion follows the close through the event loop, so it is waited for.
    EXPECT_TRUE(test::waitUntil([&] { return !guard; }));
}

TEST_F(TuneViewTest, TwoSheetsShareNothing)
{
    findEngine(true);
    open();
    settle();
    // Snapshot of the screen before the sheets run. Both values must be unchanged at the end,
    // although the engine's scenario changes twice in between.
    const QString screenStatus = view->model()->status();
    const qsizetype screenRows = view->rows().size();

    setScenario({{QStringLiteral("applyNothing"), true}});
    MaintenanceReview *first = openSheet();
    ASSERT_TRUE(test::waitUntil([&] { return !first->model()->busy(); }, 30000));
    // Kept beyond the sheet's life so that the second model cannot reuse its address and compare
    // equal.
    const std::shared_ptr<TuneViewModel> firstModel = first->model();
    // "Would apply 0": nothing to run, whatever the rows say.
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("maintenance-run"), first)->isEnabled());
    first->reject();

    // Back to the engine's default behaviour, under which there is something to apply again.
    setScenario({});
    MaintenanceReview *second = openSheet();
    EXPECT_NE(second->model(), firstModel);
    ASSERT_TRUE(test::waitUntil([&] { return !second->model()->busy(); }, 30000));
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("maintenance-run"), second)->isEnabled());
    // One preview for the screen and one for each of the two sheets: 1 + 1 + 1.
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 3);
    EXPECT_EQ(view->model()->status(), screenStatus);
    EXPECT_EQ(view->rows().size(), screenRows);
    EXPECT_NE(view->model(), second->model());
    second->reject();
}

TEST_F(TuneViewTest, ARunFromTheSheetWritesTheTuneEntry)
{
    test::writeFile(thumbnailCache(sim) + QStringLiteral("/index.sqlite"), "thumbs");
    findEngine(true);
    MaintenanceReview *sheet = openSheet();
    QPointer<MaintenanceReview> guard(sheet);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->model()->busy(); }, 30000));
    click(child<QPushButton>(QStringLiteral("maintenance-run"), sheet));
    ASSERT_TRUE(test::waitUntil([&] { return questions.size() == 1; }));
    // While it runs the sheet stays.
    sheet->reject();
    ASSERT_TRUE(test::waitUntil([&] { return tuneEntries() == 1; }, 60000));
    ASSERT_TRUE(guard);
    // The log entry may be there before the model turns idle, so this is a separate wait; the
    // status is compared and the sheet closed only after it.
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->model()->busy(); }));
    EXPECT_TRUE(sheet->model()->status().startsWith(QStringLiteral("Tune finished. ")));
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary, sheet->model()->status());
    // The report now opens with the engine's prompt, so it shows the real run's output and no
    // longer the preview's.
    EXPECT_TRUE(child<QPlainTextEdit>(QStringLiteral("maintenance-report"), sheet)
                    ->toPlainText()
                    .startsWith(QStringLiteral("Run maintenance now? [y/N] \n")));
    EXPECT_FALSE(QFileInfo::exists(thumbnailCache(sim)));
    // The same call that was refused during the run must now close the sheet.
    sheet->reject();
    EXPECT_TRUE(test::waitUntil([&] { return !guard; }));
}

// The Optimize screen dropped (a tab switch) while the sheet's alert is up takes the sheet and
// the alert with it: that is no answer, and nothing runs.
TEST_F(TuneViewTest, ASheetDroppedWhileItsAlertIsUpRunsNothing)
{
    findEngine(true);
    // Built by hand, not with openSheet(), so that no confirm hook is set and the sheet puts up
    // its own message box. It is also deleted directly below, not by closing.
    QPointer<MaintenanceReview> sheet = new MaintenanceReview(TuneViewModel::create(), stage.get());
    sheet->open();
    // The shared pointer lets the model outlive the sheet, so its state can be read after the
    // drop.
    const std::shared_ptr<TuneViewModel> model = sheet->model();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isVisible() && !model->busy(); }, 30000));
    const QString status = model->status();
    bool alertShown = false;
    // Armed before the click so that it fires with the alert up, even if the click does not return
    // until the alert is gone. Had the alert not appeared within 300 ms, alertShown would stay
    // false and fail the test.
    QTimer::singleShot(300, [&] {
        alertShown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
        delete sheet.data();
    });
    click(child<QPushButton>(QStringLiteral("maintenance-run"), sheet));
    ASSERT_TRUE(test::waitUntil([&] { return !sheet && !model->busy(); }));
    EXPECT_TRUE(alertShown);
    EXPECT_EQ(model->status(), status);
    // The plan can still be applied: an alert that vanished counts neither as a yes nor as a
    // used-up plan.
    EXPECT_TRUE(model->canApply());
    EXPECT_TRUE(sim.runsOf(kRealRun).isEmpty());
    EXPECT_EQ(sim.runsOf(kDryRun).size(), 1);
}

TEST_F(TuneViewTest, GrabsTheScreenAndTheSheetInTwoThemes)
{
    sim.setScenario({{QStringLiteral("dialect"), QStringLiteral("current")}});
    test::writeFile(thumbnailCache(sim) + QStringLiteral("/index.sqlite"), "thumbs");
    findEngine(true);
    // The palette belongs to the whole application and TearDown resets only the theme, so this
    // copy is put back after the loop; later tests would otherwise inherit the last theme's
    // colours.
    const QPalette appPalette = QApplication::palette();
    for (const auto &[theme, day, name] : {std::tuple{WeatherTheme::Clear, true, "clear-day"},
                                           {WeatherTheme::Storm, false, "storm-night"}}) {
        // Theme first, palette second, as the palette is derived from the current theme. Both are
        // in place before the widgets are built.
        ThemeContext::shared().set(theme, day);
        QApplication::setPalette(AppearancePalette::forTheme(ThemeContext::shared().palette()));
        open();
        settle();
        click(child<SweepDisclosure>(QStringLiteral("tune-report-toggle")));
        QTest::qWait(300);
        EXPECT_TRUE(test::saveGrab(*stage, QStringLiteral("tune-%1").arg(name)));
        MaintenanceReview *sheet = openSheet();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->model()->busy(); }, 30000));
        QTest::qWait(100);
        EXPECT_TRUE(test::saveGrab(*sheet, QStringLiteral("tune-sheet-%1").arg(name)));
        sheet->reject();
        view.reset();
    }
    QApplication::setPalette(appPalette);
}

} // namespace
} // namespace kelvo
