#include "AppsTestFixture.h"

#include "core/services/UpdateChecker.h"
#include "design/BorderedButton.h"
#include "design/DiskPermissionAction.h"
#include "design/EmptyEngineCard.h"
#include "design/Grab.h"
#include "design/PlainToolTip.h"
#include "design/PrimaryKelvoButton.h"
#include "design/ThemeContext.h"
#include "features/apps/AppsAppList.h"
#include "features/apps/AppsControls.h"
#include "features/apps/AppsUninstallPane.h"
#include "features/apps/AppsView.h"
#include "platform/AppActivation.h"
#include "state/AppState.h"
#include "support/CaseNames.h"
#include "support/QtPrinters.h"
#include "support/ScreenFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QStackedWidget>
#include <QTest>

namespace kelvo {
namespace {

using test::AppsTestFixture;

// A field left out stays null, which is not the same as an empty string: the details text skips a
// null size but keeps a place for an empty one.
SoftwareApp softwareApp(const QString &name, std::optional<QString> bundleID = std::nullopt,
                        std::optional<QString> path = std::nullopt,
                        std::optional<QString> size = std::nullopt)
{
    SoftwareApp app;
    app.name = name;
    app.bundle_id = std::move(bundleID);
    app.path = std::move(path);
    app.size = std::move(size);
    return app;
}

// Keeps the order of the list, so comparing the result checks sorting as well as filtering.
QStringList names(const QList<SoftwareApp> &apps)
{
    QStringList list;
    for (const SoftwareApp &app : apps) {
        list << app.name;
    }
    return list;
}

// --- pure pieces ---

struct VisibleCase
{
    std::string name;
    // Compared without regard to case against name, bundle id and path, and used as typed, without
    // trimming.
    QString query;
    bool bySize;
    // The expected names in the order of the rows.
    QStringList shown;
};

// Lets GoogleTest print a failing case by its name; it must stay in the namespace of VisibleCase
// to be found.
void PrintTo(const VisibleCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppsVisible : public ::testing::TestWithParam<VisibleCase>
{
};

TEST_P(AppsVisible, FiltersAndSorts)
{
    // Each app is there for a case: 9 and 10 for sorting by number, Bare for missing fields, Text
    // Edit for a word found only in its id or folder, zebra for a size that cannot be read, and
    // Alpha for the same size as App 10.
    const QList<SoftwareApp> apps = {
        softwareApp("App 10", "com.example.ten", "/Applications/App 10.app", "20 MB"),
        softwareApp("App 9", "com.example.nine", "/Applications/App 9.app", "3 MB"),
        softwareApp("Bare"),
        softwareApp("Text Edit", "org.vendor.writer", "/Applications/Tools/Text Edit.app", "1 GB"),
        softwareApp("zebra", "com.example.zebra", "/Applications/zebra.app", "no size"),
        softwareApp("Alpha", std::nullopt, "/Applications/Alpha.app", "20 MB"),
    };
    EXPECT_EQ(names(AppsView::visible(apps, GetParam().query, GetParam().bySize)),
              GetParam().shown);
}

// By size the order is 1 GB, then the two of 20 MB by name, 3 MB, and last Bare and zebra, which
// have no usable size. The query of one space would show all six if it were trimmed. "app 9 "
// finds nothing because the name ends after the 9 and the path goes on with a dot.
INSTANTIATE_TEST_SUITE_P(
    Table, AppsVisible,
    ::testing::Values(VisibleCase{"empty query by name",
                                  "",
                                  false,
                                  {"Alpha", "App 9", "App 10", "Bare", "Text Edit", "zebra"}},
                      VisibleCase{"by size, none last, ties by name",
                                  "",
                                  true,
                                  {"Text Edit", "Alpha", "App 10", "App 9", "Bare", "zebra"}},
                      VisibleCase{"spaces match only names and paths with spaces",
                                  " ",
                                  false,
                                  {"App 9", "App 10", "Text Edit"}},
                      VisibleCase{"bundle id only", "VENDOR.wri", false, {"Text Edit"}},
                      VisibleCase{"path only", "tools/", false, {"Text Edit"}},
                      VisibleCase{"name only, no id or path", "bar", false, {"Bare"}},
                      VisibleCase{"not trimmed", "app 9 ", false, {}}),
    test::CaseName());

TEST(AppsViewTexts, DetailsLeaveOutWhatIsAbsent)
{
    // Only the last part of the path is shown, between size and bundle id.
    EXPECT_EQ(AppsView::details(softwareApp("A", "com.a", "/Applications/A.app", "1.2 MB")),
              "1.2 MB · A.app · com.a");
    EXPECT_EQ(AppsView::details(softwareApp("A", "com.a")), "com.a");
    EXPECT_EQ(AppsView::details(softwareApp("A")), "");
    // The size is present but empty, so its separator stays in front of the name.
    EXPECT_EQ(AppsView::details(softwareApp("A", std::nullopt, "/x/A.app", "")), " · A.app");
}

TEST(AppsViewTexts, TotalsSaturateAndCountNoSizeAsZero)
{
    EXPECT_EQ(AppsView::totalBytes({}), 0);
    // Units are decimal: 1.5 MB is 1,500,000 bytes and 500 KB is 500,000, together 2,000,000. The
    // missing size and the unreadable one add nothing.
    EXPECT_EQ(AppsView::totalBytes({softwareApp("A", {}, {}, "1.5 MB"), softwareApp("B"),
                                    softwareApp("C", {}, {}, "none"),
                                    softwareApp("D", {}, {}, "500 KB")}),
              2000000);
    // 9,000,000 TB is 9 × 10^18 bytes, just under the qint64 limit of about 9.22 × 10^18. One
    // fits, but adding the second would overflow, so the sum has to stop at the limit.
    const SoftwareApp huge = softwareApp("H", {}, {}, "9000000 TB");
    EXPECT_EQ(AppsView::totalBytes({huge, huge, huge}), std::numeric_limits<qint64>::max());
    // An app without a size still counts as an app.
    EXPECT_EQ(AppsView::summaryText({softwareApp("A", {}, {}, "1.5 MB"), softwareApp("B")}),
              "Installed Apps  2 apps · 1.5 MB");
}

// The preview widens more slowly than the region: 300 more from 800 to 1100 add 39, and the next
// 300 add 44.
TEST(AppsViewTexts, PreviewWidthFollowsTheRegion)
{
    EXPECT_EQ(AppsView::previewWidth(800), 302);
    EXPECT_EQ(AppsView::previewWidth(1100), 341);
    EXPECT_EQ(AppsView::previewWidth(1400), 385);
}

// The first argument is permanent deletion, the second personal data.
TEST(AppsViewTexts, ModeCaptionInFourStates)
{
    EXPECT_EQ(AppsView::modeCaption(false, false), "Move to Trash · Keep personal data");
    EXPECT_EQ(AppsView::modeCaption(false, true), "Move to Trash · Include listed personal data");
    EXPECT_EQ(AppsView::modeCaption(true, false), "Cannot be undone · Keep personal data");
    EXPECT_EQ(AppsView::modeCaption(true, true), "Cannot be undone · Include listed personal data");
}

// --- the screen against the stand-in ---

class AppsViewTest : public AppsTestFixture, protected test::ScreenFixture<AppsView>
{
protected:
    void SetUp() override
    {
        AppsTestFixture::SetUp();
        makeState(sim.path);
        UpdateChecker::Sources sources;
        sources.homebrew = [this] {
            ++checks;
            // Keeps the check open, and the checker busy, until the test finishes `pending`.
            if (holdCheck) {
                pending = std::make_shared<QPromise<QList<AppUpdateItem>>>();
                pending->start();
                return pending->future();
            }
            return QtFuture::makeReadyFuture(QList<AppUpdateItem>{});
        };
        sources.inventory = [] { return QtFuture::makeReadyFuture(UpdateChecker::Inventory{}); };
        UpdateChecker::shared().setSources(sources);
    }
    // Ends a check that a test left open, then closes the screen while the home and model of the
    // base are still there.
    void TearDown() override
    {
        if (pending) {
            pending->finish();
        }
        closeScreen();
        AppsTestFixture::TearDown();
    }

    // Opens the screen on the model and waits for the first load.
    void open(bool engineFound = true, QSize size = QSize(1180, 720))
    {
        // Without an engine the screen shows its card and no list is loaded, so there is nothing
        // to wait for either. A test that opens this way makes the engine available later.
        if (engineFound) {
            findEngine(true);
        }
        showStage(size);
        view = std::make_unique<AppsView>(model, *state, stage.get());
        // Records into the same list as the alert given to the model at creation, so a test sees
        // its alerts in one place. `duringAlert` runs before the answer is returned, which lets a
        // test look at the screen while the removal is waiting.
        view->setRemovalAlert([this](const AppsViewModel::RemovalAlert &alert) {
            alerts << alert;
            if (duringAlert) {
                duringAlert();
            }
            return answer;
        });
        place();
        if (engineFound) {
            ASSERT_TRUE(idle());
        }
    }

    // Covers list loads and previews only. Startup scans and update checks have their own flags,
    // and tests that start them wait for those separately.
    bool idle()
    {
        const bool done =
            test::waitUntil([&] { return !model->isLoading() && !model->previewBusy(); }, 30000);
        settle();
        return done;
    }

    QWidget *widget(const char *name) const { return child<QWidget>(name); }
    // Relative to the view, so a widget on a pane that is not current counts as hidden.
    bool shown(const char *name) const { return widget(name)->isVisibleTo(view.get()); }
    AppsAppList *list() const { return view->uninstallPane()->list(); }
    // The index is the row on screen, after filter and sorting, not the position in the scenario:
    // with Foo and Bar installed in that order, row 0 is Bar.
    void clickRow(int index)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->rowRect(index).center());
        settle();
    }
    // Selecting everything first makes the typed text replace the old query. An empty string types
    // no key and so leaves the field as it was; tests use the clear button for that.
    void type(const QString &query)
    {
        auto *field = child<QLineEdit>("apps-search-text");
        field->selectAll();
        QTest::keyClicks(field, query);
        settle();
    }
    qsizetype runs(const QString &word) const { return runsWith(word); }
    QWidget *currentPane() const { return child<QStackedWidget>("apps-panes")->currentWidget(); }

    int checks = 0;
    bool holdCheck = false;
    std::shared_ptr<QPromise<QList<AppUpdateItem>>> pending;
};

TEST_F(AppsViewTest, OpensOnTheUninstallPaneAndLoadsTheListOnce)
{
    install({app("Sketchpad"), app("Notes")});
    open();
    EXPECT_EQ(runs("--list"), 1);
    EXPECT_EQ(list()->apps().size(), 2);
    EXPECT_EQ(names(list()->apps()), (QStringList{"Notes", "Sketchpad"}));
    // Each app of the fixture reports 1.2 MB, so two make 2.4 MB.
    EXPECT_EQ(text("apps-summary-count"), "Installed Apps  2 apps · 2.4 MB");
    EXPECT_FALSE(shown("apps-summary-status")) << "the count text is not repeated";
    EXPECT_FALSE(shown("apps-summary-shown"));
    EXPECT_TRUE(shown("apps-disk-access"));
    EXPECT_FALSE(shown("apps-app-management"));
    EXPECT_FALSE(shown("apps-removal-banner"));
    // The preview appears only with a selection, and opening the screen selects nothing.
    EXPECT_FALSE(view->uninstallPane()->preview()->isVisible());
    EXPECT_EQ(widget("apps-refresh")->toolTip(), "Refresh uninstall");
    EXPECT_TRUE(child<AppsPanePill>("apps-pane-uninstall")->isSelected());
    EXPECT_TRUE(child<AppsTextButton>("apps-sort-name")->isBold());
    EXPECT_FALSE(child<AppsTextButton>("apps-sort-size")->isBold());
}

TEST_F(AppsViewTest, SearchAndSortThroughTheToolbar)
{
    install({app("Zed"), app("Alpha"), app("Mid")});
    open();
    // The search also covers bundle ids and paths. A query meant for one app must not occur in
    // "com.example." or in the path of the test home, or every row would match.
    type("al");
    EXPECT_EQ(view->query(), "al");
    EXPECT_EQ(names(list()->apps()), (QStringList{"Alpha"}));
    EXPECT_EQ(text("apps-summary-shown"), "·  1 shown");
    EXPECT_TRUE(child<AppsSearchField>("apps-search")->clearButton()->isVisible());
    type("nothing here");
    EXPECT_TRUE(list()->apps().isEmpty());
    EXPECT_EQ(text("apps-list-empty"), "No matches");
    EXPECT_TRUE(shown("apps-list-empty"));
    QTest::mouseClick(child<AppsSearchField>("apps-search")->clearButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->query(), "");
    EXPECT_EQ(list()->apps().size(), 3);
    EXPECT_FALSE(shown("apps-list-empty"));
    click("apps-sort-size");
    EXPECT_TRUE(view->bySize());
    EXPECT_TRUE(child<AppsTextButton>("apps-sort-size")->isBold());
    // All three have the same size, so the order by name decides.
    EXPECT_EQ(names(list()->apps()), (QStringList{"Alpha", "Mid", "Zed"})) << "equal sizes";
}

TEST_F(AppsViewTest, EmptyStateTextsAndNoneWhileLoading)
{
    install({}, {{"apps", QJsonArray()}});
    open();
    EXPECT_EQ(text("apps-list-empty"), "No apps found");
    EXPECT_TRUE(shown("apps-list-empty"));
    // The switch is passed again because switches() builds the scenario anew. The delay keeps the
    // load running long enough to read the disabled controls.
    switches({{"apps", QJsonArray()}}, {{"delay", 0.6}});
    click("apps-refresh");
    ASSERT_TRUE(test::waitUntil([&] { return model->isLoading(); }));
    settle();
    // The empty text waits for the load to end, as the list may yet fill.
    EXPECT_FALSE(shown("apps-list-empty"));
    EXPECT_TRUE(shown("apps-summary-spinner"));
    EXPECT_FALSE(widget("apps-command-row")->isEnabled());
    EXPECT_FALSE(widget("apps-list-panel")->isEnabled());
    EXPECT_FALSE(widget("apps-footer")->isEnabled());
    EXPECT_FALSE(widget("apps-refresh")->isEnabled());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(shown("apps-list-empty"));
    EXPECT_TRUE(widget("apps-command-row")->isEnabled());
}

TEST_F(AppsViewTest, PaneSwitches)
{
    install({app("Foo")});
    open();
    type("fo");
    // The pane already shown: nothing.
    click("apps-pane-uninstall");
    EXPECT_EQ(view->query(), "fo");
    // A click on the current pane neither clears the query nor loads the list a second time.
    EXPECT_EQ(runs("--list"), 1);

    // Updates: the query goes, a check starts.
    click("apps-pane-updates");
    EXPECT_EQ(model->pane(), AppsViewModel::Pane::Updates);
    EXPECT_EQ(view->query(), "");
    // The check starts from the change of pane, so it is awaited and not expected at once.
    ASSERT_TRUE(test::waitUntil([&] { return checks == 1; }));
    settle();
    // Accepts the pane itself or a container around it as the current page of the stack.
    EXPECT_EQ(currentPane()->findChild<QWidget *>("apps-updates-pane") != nullptr ||
                  currentPane()->objectName() == "apps-updates-pane",
              true);
    EXPECT_FALSE(shown("apps-summary"));
    EXPECT_FALSE(shown("apps-disk-access"));
    EXPECT_EQ(child<AppsTextButton>("apps-ignored-toggle")->text(), "Ignored (0)");
    click("apps-ignored-toggle");
    EXPECT_TRUE(view->showIgnored());
    EXPECT_EQ(child<AppsTextButton>("apps-ignored-toggle")->text(), "Show updates");

    // Back with a loaded list: the status goes, no reload.
    model->setStatus("Uninstall cancelled.");
    click("apps-pane-uninstall");
    EXPECT_EQ(model->status(), "");
    // A reload that must not happen cannot be awaited, so the test gives it a moment to show up in
    // the log.
    QTest::qWait(50);
    EXPECT_EQ(runs("--list"), 1);

    // Startup: the filter picker.
    click("apps-pane-startup");
    EXPECT_EQ(widget("apps-refresh")->toolTip(), "Refresh startup");
    auto *filter = child<AppsPicker>("apps-startup-filter");
    EXPECT_TRUE(filter->isVisible());
    EXPECT_FALSE(shown("apps-ignored-toggle"));
    EXPECT_EQ(filter->sizeHint().width(), 155);
    // The menu is built without being opened, so nothing blocks; the test triggers the third
    // action and deletes the menu itself.
    QMenu *menu = filter->buildMenu();
    menu->actions().at(2)->trigger();
    delete menu;
    settle();
    EXPECT_EQ(view->startupFilter(), "Disabled");
}

TEST_F(AppsViewTest, BackToAnEmptyUninstallListChecksTheEngineAndLoadsOnce)
{
    // The list fails with exit code 3 and a message on stderr, which leaves the screen with no
    // apps and that message as its status.
    install({app("Foo")}, {{"exit", 3}, {"stdout", ""}, {"stderr", "the app database is locked"}});
    open();
    EXPECT_EQ(text("apps-summary-status"), "the app database is locked");
    EXPECT_EQ(text("apps-summary-count"), "Installed Apps  0 apps · 0 KB");
    click("apps-pane-startup");
    // Drops the failure and keeps Foo, so the next list succeeds.
    switches({});
    // Forgets the failed run, so that the count at the end covers only what the return to the pane
    // starts.
    sim.clearLog();
    click("apps-pane-uninstall");
    ASSERT_TRUE(test::waitUntil([&] { return model->apps().size() == 1; }, 30000));
    ASSERT_TRUE(idle());
    // Coming back could start a load both from the pane and from the engine check; the pause lets
    // a second one reach the log.
    QTest::qWait(100);
    EXPECT_EQ(runs("--list"), 1);
}

TEST_F(AppsViewTest, RefreshIsDisabledWhileAnythingIsBusy)
{
    install({app("Foo")});
    open();
    EXPECT_TRUE(widget("apps-refresh")->isEnabled());
    // Set before the pane changes, as that change starts the check which has to stay open.
    holdCheck = true;
    click("apps-pane-updates");
    ASSERT_TRUE(test::waitUntil([&] { return UpdateChecker::shared().busy(); }));
    settle();
    EXPECT_FALSE(widget("apps-refresh")->isEnabled());
    // The refresh button follows the checker even on a pane that shows none of its results.
    click("apps-pane-uninstall");
    EXPECT_FALSE(widget("apps-refresh")->isEnabled()) << "on every pane";
    pending->addResult(QList<AppUpdateItem>{});
    pending->finish();
    pending.reset();
    ASSERT_TRUE(test::waitUntil([&] { return !UpdateChecker::shared().busy(); }));
    settle();
    EXPECT_TRUE(widget("apps-refresh")->isEnabled());
}

TEST_F(AppsViewTest, TheAppManagementButtonShowsOnlyForItsPanesText)
{
    // The button answers to the text of a permission error, here in the status of the failed list.
    install({app("Foo")}, {{"exit", 1}, {"stdout", ""}, {"stderr", "Operation not permitted"}});
    open();
    EXPECT_TRUE(shown("apps-app-management"));
    click("apps-pane-startup");
    // The failed list still has its error, but startup and updates have texts of their own, so the
    // button goes away with the pane.
    EXPECT_FALSE(shown("apps-app-management"));
    click("apps-pane-updates");
    ASSERT_TRUE(test::waitUntil([&] { return !UpdateChecker::shared().busy(); }));
    settle();
    EXPECT_FALSE(shown("apps-app-management"));
    // The result of the updates pane brings the button back once it speaks of a denied permission.
    UpdateChecker::shared().setResult("Sketchpad: permission denied");
    settle();
    EXPECT_TRUE(shown("apps-app-management"));
}

TEST_F(AppsViewTest, ARequestSetBeforeTheScreenOpensItsPaneOnce)
{
    install({app("Foo")});
    // Done by hand so that open(false) can be used, which does not wait for a list load; this test
    // expects that there is none.
    findEngine(true);
    state->setRequestUpdates(true);
    open(false);
    // The view clears the request when it takes it, so the same request cannot open the pane
    // again.
    EXPECT_FALSE(state->requestUpdates());
    EXPECT_EQ(model->pane(), AppsViewModel::Pane::Updates);
    ASSERT_TRUE(test::waitUntil([&] { return checks == 1; }));
    // Leaves time for a second check, which would appear if both the request and the change of
    // pane started one.
    QTest::qWait(50);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(runs("--list"), 0) << "the first load is for the uninstall pane";

    type("keep");
    // This time the screen is already up, so the request has to be noticed through the change of
    // state.
    state->setRequestStartup(true);
    settle();
    EXPECT_FALSE(state->requestStartup());
    EXPECT_EQ(model->pane(), AppsViewModel::Pane::Startup);
    EXPECT_EQ(view->query(), "keep") << "a request leaves the search";
    ASSERT_TRUE(test::waitUntil([&] { return !model->startupBusy(); }, 30000));
}

TEST_F(AppsViewTest, ActivationRescansOnlyTheStartupPane)
{
    install({app("Foo")});
    open();
    const int before = checks;
    // Sent by hand to act as the app coming to the front; on the uninstall pane neither a startup
    // scan nor an update check may follow.
    emit AppActivation::shared().activeChanged(true);
    QTest::qWait(50);
    EXPECT_FALSE(model->startupBusy());
    EXPECT_EQ(checks, before);
    click("apps-pane-startup");
    ASSERT_TRUE(test::waitUntil([&] { return !model->startupBusy(); }, 30000));
    // A scan could begin and end between two polls of the busy flag, so its start is caught from
    // the changed signal instead.
    bool rescanned = false;
    QObject::connect(model.get(), &AppsViewModel::changed,
                     [&] { rescanned = rescanned || model->startupBusy(); });
    emit AppActivation::shared().activeChanged(true);
    ASSERT_TRUE(test::waitUntil([&] { return rescanned; }));
    ASSERT_TRUE(test::waitUntil([&] { return !model->startupBusy(); }, 30000));
    // Homebrew is still missing on the updates pane: no check.
    click("apps-pane-updates");
    ASSERT_TRUE(test::waitUntil([&] { return !UpdateChecker::shared().busy(); }));
    // Opening the pane runs a check of its own; the count is taken after that one has ended.
    const int afterSwitch = checks;
    emit AppActivation::shared().activeChanged(true);
    QTest::qWait(50);
    EXPECT_EQ(checks, afterSwitch);
}

TEST_F(AppsViewTest, TheEngineMissingThenFoundLoadsOnce)
{
    install({app("Foo")});
    open(false);
    EXPECT_TRUE(view->showsEngineCard());
    EXPECT_FALSE(shown("apps-summary"));
    // The refresh re-checks the engine, and the change of availability reruns the first load:
    // one of the two finds a load running.
    engine = sim.path;
    // The click is the only action here; both paths named above follow from it.
    click("apps-refresh");
    ASSERT_TRUE(test::waitUntil([&] { return model->apps().size() == 1; }, 30000));
    ASSERT_TRUE(idle());
    // A second load would come after the first has ended, so idle() alone is not enough before
    // counting.
    QTest::qWait(100);
    EXPECT_EQ(runs("--list"), 1);
    EXPECT_FALSE(view->showsEngineCard());
    EXPECT_TRUE(shown("apps-summary"));
}

TEST_F(AppsViewTest, TheEngineCardsRecheckLoadsTheList)
{
    install({app("Foo")});
    open(false);
    engine = sim.path;
    // Uses the button on the card where the test before used the toolbar; here too the list must
    // be loaded exactly once.
    QTest::mouseClick(view->findChild<EmptyEngineCard *>()->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return model->apps().size() == 1; }, 30000));
    ASSERT_TRUE(idle());
    EXPECT_EQ(runs("--list"), 1);
}

TEST_F(AppsViewTest, PreviewWidthAndTheListCap)
{
    install({app("Foo"), app("Bar")});
    open(true, QSize(1500, 720));
    auto *pane = view->uninstallPane();
    const int region = pane->listPanel()->parentWidget()->width();
    // Without room beyond the cap, the two checks below would prove nothing.
    ASSERT_GT(region, 1050);
    EXPECT_EQ(pane->listPanel()->width(), 1050);
    // With no preview the capped list is centred. A stage of 1500 leaves a region of 1388, so the
    // list starts at (1388 − 1050) / 2 = 169.
    EXPECT_EQ(pane->listPanel()->x(), (region - 1050) / 2);
    // Selecting a row brings up the preview, and the two then share the region.
    clickRow(0);
    ASSERT_TRUE(idle());
    for (const int width : {800, 1100, 1400}) {
        // The region is the stage less its margins and the screen's own.
        stage->resize(width + 36 * 2 + 20 * 2, 720);
        settle();
        ASSERT_EQ(pane->listPanel()->parentWidget()->width(), width);
        EXPECT_EQ(pane->preview()->width(), AppsView::previewWidth(width)) << width;
        // List, a gap of 12 and preview fill the region exactly: at 800 that is 486 + 12 + 302.
        EXPECT_EQ(pane->listPanel()->width() + 12 + pane->preview()->width(), width);
        EXPECT_TRUE(pane->preview()->isVisible());
    }
}

TEST_F(AppsViewTest, HoverWinsOverSelection)
{
    install({app("Foo"), app("Bar")});
    open();
    // Sorting puts Bar first, so rows 0 and 1 below are Bar and Foo.
    const SoftwareApp bar = list()->apps().at(0);
    ASSERT_EQ(bar.name, "Bar");
    EXPECT_EQ(list()->fillOpacity(bar), 0);
    clickRow(0);
    QTest::mouseMove(list()->viewport(), list()->rowRect(1).center());
    settle();
    EXPECT_EQ(view->hovered(), key("Foo"));
    // Bar is selected and the pointer is on Foo: Bar has the fainter fill of a selection.
    EXPECT_EQ(list()->fillOpacity(bar), 0.06);
    QTest::mouseMove(list()->viewport(), list()->rowRect(0).center());
    settle();
    EXPECT_EQ(view->hovered(), key("Bar"));
    // Now Bar is both selected and under the pointer, and the stronger hover fill replaces the
    // other instead of adding to it.
    EXPECT_EQ(list()->fillOpacity(bar), 0.14);
    EXPECT_EQ(AppsAppList::toolTipFor(bar), key("Bar"));
    // Without a path the tooltip falls back to the name.
    EXPECT_EQ(AppsAppList::toolTipFor(softwareApp("Bare")), "Bare");
}

TEST_F(AppsViewTest, ClearAndDeselectRunThePreviewAsTheOptionsSay)
{
    install({app("Foo"), app("Bar")});
    open();
    // Each preview runs the engine once with this argument, so counting it counts previews.
    const auto dryRuns = [&] { return runs("--dry-run"); };
    clickRow(0);
    clickRow(1);
    ASSERT_TRUE(idle());
    ASSERT_EQ(model->selected().size(), 2);
    EXPECT_EQ(text("apps-preview-totals"), "2 selected · 2.4 MB");
    QList<QAbstractButton *> entries =
        view->uninstallPane()->preview()->findChildren<QAbstractButton *>("apps-deselect");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0)->accessibleName(), "Deselect Foo") << "in list order";

    // Deselecting one of two keeps the options and previews the other.
    click("apps-permanent");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(model->permanent());
    // Turning the option on has already run a preview; the log is emptied so that only the one
    // caused by deselecting is counted.
    sim.clearLog();
    QTest::mouseClick(entries.at(0), Qt::LeftButton);
    settle();
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->selected(), (QSet<QString>{key("Bar")}));
    EXPECT_TRUE(model->permanent());
    EXPECT_EQ(dryRuns(), 1);

    // Clear with an option on: both off, nothing selected, no preview runs.
    sim.clearLog();
    click("apps-preview-clear");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(model->selected().isEmpty());
    EXPECT_FALSE(model->permanent());
    EXPECT_FALSE(model->withPersonalData());
    EXPECT_FALSE(view->uninstallPane()->preview()->isVisible());
    // The fixture's settle delay is 20 ms, so a preview wrongly scheduled by the clear would have
    // started within this pause.
    QTest::qWait(100);
    EXPECT_EQ(dryRuns(), 0);

    // An option turned on before a selection stays and applies to the next one.
    click("apps-personal-data");
    EXPECT_TRUE(model->withPersonalData());
    clickRow(0);
    ASSERT_TRUE(idle());
    // The log was last emptied before the clear, so this one run belongs to the new selection.
    EXPECT_EQ(dryRuns(), 1);
    EXPECT_TRUE(sim.lastRun().value("args").toArray().contains("--with-data"));
    // Deselecting the last row turns both options off.
    clickRow(0);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(model->withPersonalData());
    EXPECT_FALSE(view->uninstallPane()->preview()->isVisible());
}

TEST_F(AppsViewTest, CaptionAndButtonInTheFourOptionStates)
{
    install({app("Foo")});
    open();
    clickRow(0);
    ASSERT_TRUE(idle());
    auto *caption = child<QLabel>("apps-mode-caption");
    auto *remove = child<BorderedButton>("apps-remove");
    struct State
    {
        bool permanent, withData;
        QString button;
    };
    // The states are ordered so that each differs from the one before in a single option, starting
    // from both off. The first round therefore clicks nothing and each later round clicks once.
    for (const State &s :
         {State{false, false, "Uninstall"}, State{true, false, "Delete permanently"},
          State{true, true, "Delete permanently"}, State{false, true, "Uninstall"}}) {
        // The click flips the option, so it is made only when the model is not yet in the wanted
        // state.
        if (model->permanent() != s.permanent) {
            click("apps-permanent");
        }
        if (model->withPersonalData() != s.withData) {
            click("apps-personal-data");
        }
        // The label follows at once, before the new preview ends.
        EXPECT_EQ(remove->text(), s.button);
        EXPECT_EQ(caption->text(), AppsView::modeCaption(s.permanent, s.withData));
        EXPECT_EQ(caption->font().bold(), s.permanent);
        ASSERT_TRUE(idle());
        // Removal becomes available only when the new preview has ended, unlike the label.
        EXPECT_TRUE(remove->isEnabled()) << s.button.toStdString();
        EXPECT_EQ(text("apps-preview-hint"), "Confirm removal here in Kelvo.");
    }
}

TEST_F(AppsViewTest, TheFooterFollowsThePreview)
{
    install({app("Foo")});
    open();
    EXPECT_FALSE(widget("apps-refresh-preview")->isEnabled()) << "nothing selected";
    EXPECT_FALSE(widget("apps-remove")->isEnabled());
    EXPECT_EQ(widget("apps-remove")->toolTip(), plainToolTip("Select an app to review its files."));
    // The usual 20 ms would let the preview end before the checks on the waiting state are
    // through.
    model->setSettleDelay(std::chrono::milliseconds(400));
    clickRow(0);
    // The model counts as busy from the click on, not only once the engine runs.
    EXPECT_TRUE(model->previewBusy());
    EXPECT_TRUE(shown("apps-preview-preparing"));
    EXPECT_FALSE(widget("apps-refresh-preview")->isEnabled());
    EXPECT_FALSE(widget("apps-remove")->isEnabled());
    EXPECT_EQ(text("apps-preview-hint"), "Preparing the removal plan…");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(shown("apps-preview-preparing"));
    EXPECT_TRUE(widget("apps-refresh-preview")->isEnabled());
    EXPECT_TRUE(shown("apps-preview-dry-run"));
    EXPECT_TRUE(text("apps-preview-dry-run").contains(key("Foo")));
    // Output of the engine is shown as it is, so markup in a path is not interpreted.
    EXPECT_EQ(child<QLabel>("apps-preview-dry-run")->textFormat(), Qt::PlainText);
    // Related paths: closed at first, each path once and sorted.
    EXPECT_TRUE(shown("apps-preview-related"));
    EXPECT_FALSE(shown("apps-preview-paths"));
    click("apps-preview-related");
    EXPECT_TRUE(shown("apps-preview-paths"));
    QStringList paths = model->leftovers();
    // The expected text is built from the model's own list. Sorting has to come first, because
    // std::unique removes only neighbouring duplicates.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    EXPECT_EQ(text("apps-preview-paths"), paths.join('\n'));
}

// The whole road in both dialects: select, the verified preview, Uninstall, the alert, the
// banner, the refreshed list with an empty search, and the report.
class AppsViewRoad : public AppsViewTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(AppsViewRoad, SelectPreviewAndRemove)
{
    // Has to be set before install(), which copies it into the scenario.
    dialect = QString::fromLatin1(GetParam());
    install({app("Foo"), app("Bar")});
    open();
    type("fo");
    ASSERT_EQ(list()->apps().size(), 1);
    clickRow(0);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(widget("apps-remove")->isEnabled()) << model->previewError().toStdString();
    // Stays null if the banner is hidden during the alert, and the comparison further down then
    // fails.
    std::optional<QString> bannerAtAlert;
    // Runs inside the alert, after the click and before the answer. settle() lets the view catch
    // up with the model, so the banner read here is the one a user would see behind the alert.
    duringAlert = [&] {
        settle();
        if (shown("apps-removal-banner")) {
            bannerAtAlert = text("apps-removal-stage");
        }
    };
    bool bannerWhileRemoving = false;
    // The stage may be over before a poll sees it, so the view is refreshed right from the model's
    // signal. The view is also the context object, which ends the connection together with the
    // view that the slot calls.
    QObject::connect(model.get(), &AppsViewModel::changed, view.get(), [&] {
        if (model->removalStage() && model->removalStage()->startsWith("Uninstalling")) {
            view->refreshNow();
            bannerWhileRemoving = bannerWhileRemoving || shown("apps-removal-banner");
        }
    });
    click("apps-remove");
    // The removal is complete only when the list has been read again afterwards, so the wait needs
    // the refresh counted and its load ended.
    ASSERT_TRUE(
        test::waitUntil([&] { return model->refreshCount() == 1 && !model->isLoading(); }, 30000));
    settle();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, "Move selected apps to Trash?");
    EXPECT_EQ(bannerAtAlert, "Checking the removal plan…");
    EXPECT_TRUE(bannerWhileRemoving);
    EXPECT_FALSE(shown("apps-removal-banner"));
    EXPECT_FALSE(installed("Foo"));
    EXPECT_TRUE(installed("Bar"));
    // The search is emptied after the removal. With "fo" still in place Bar would be filtered out,
    // and the list would look empty.
    EXPECT_EQ(view->query(), "");
    EXPECT_EQ(child<QLineEdit>("apps-search-text")->text(), "");
    EXPECT_EQ(names(list()->apps()), (QStringList{"Bar"}));
    EXPECT_EQ(text("apps-summary-status"), "Uninstalled Foo");
    EXPECT_TRUE(shown("apps-summary-status"));
    EXPECT_FALSE(view->uninstallPane()->preview()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Dialects, AppsViewRoad, ::testing::Values("classic", "current"));

TEST_F(AppsViewTest, NamesWithLineBreaksStayOnOneLine)
{
    // Only the reported name is changed. Bundle, path and id keep "Odd", so the app is still a
    // valid one to select.
    QJsonObject odd = app("Odd");
    odd.insert("name", "Odd\nName <b>bold</b>");
    install({odd});
    open();
    ASSERT_EQ(list()->apps().size(), 1);
    // The row shows the line break as a space, and the tags stay visible as plain characters.
    EXPECT_EQ(list()->model()->index(0, 0).data().toString(), "Odd Name <b>bold</b>");
    clickRow(0);
    ASSERT_TRUE(idle());
    auto *entry = view->uninstallPane()->preview()->findChild<QAbstractButton *>("apps-deselect");
    EXPECT_EQ(entry->text(), "Odd Name <b>bold</b>");
    // The tooltip keeps the original name with its break; plainToolTip builds the expected string
    // in the same way as for other tooltips.
    EXPECT_EQ(entry->toolTip(), plainToolTip("Deselect Odd\nName <b>bold</b>"));
}

TEST_F(AppsViewTest, GrabsWithAVerifiedPreview)
{
    install({app("Sketchpad"), app("Notes Helper"), app("Calendar Pro"), app("Terminal Plus")});
    open(true, QSize(1180, 720));
    // Sorted by name, row 2 is Sketchpad. It is selected while the pointer later rests on row 0,
    // Calendar Pro, so the pictures show both looks on different rows.
    clickRow(2);
    ASSERT_TRUE(idle());
    // Opens the related paths, which are closed at first, so that they are part of the pictures.
    click("apps-preview-related");
    QTest::mouseMove(list()->viewport(), list()->rowRect(0).center());
    settle();
    EXPECT_TRUE(test::saveGrab(*stage, "apps-uninstall-day"));
    ThemeContext::shared().set(WeatherTheme::Storm, false);
    settle();
    EXPECT_TRUE(test::saveGrab(*stage, "apps-uninstall-night"));
}

} // namespace
} // namespace kelvo
