/*
 * Runs the disk screen against a simulated engine and checks what a user would see: titles,
 * counts, enabled buttons, row symbols and the arguments of the engine runs. The fixture clears
 * the test home, installs the simulator and builds the state; a test then writes files or a
 * scenario, calls open() and waits for the model to go idle before it looks at widgets. Later
 * steps go through the model or a button click, and each one that starts a scan or search needs
 * its own wait. Sizing and text rules are checked as static functions, without a screen.
 */
#include "features/disk/DiskView.h"

#include "design/BorderedButton.h"
#include "design/EmptyEngineCard.h"
#include "design/Grab.h"
#include "design/ThemeContext.h"
#include "features/disk/DiskControls.h"
#include "features/disk/DiskRowList.h"
#include "features/disk/DiskTreemap.h"
#include "state/AppState.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/ScreenFixture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::MoSim;

QString home(const QString &relative)
{
    return test::testHome() + QLatin1Char('/') + relative;
}

// The name is the last segment of the path, so "/Users/a" is listed as "a". A path with a trailing
// slash would get an empty name.
QJsonObject item(const QString &path, qint64 size, bool isDir)
{
    return QJsonObject{
        {"name", path.section('/', -1)}, {"path", path}, {"size", size}, {"is_dir", isDir}};
}

// Builds one scan result in the engine's JSON form, always marked complete. The entries keep the
// order given here.
QJsonObject document(const QString &path, const QJsonArray &entries)
{
    return QJsonObject{{"scan_status", "complete"}, {"path", path}, {"entries", entries}};
}

class DiskViewTest : public ::testing::Test, protected test::ScreenFixture<DiskView>
{
protected:
    // Files outlive a single test, so leftovers of an earlier one are removed before anything is
    // installed; otherwise exact counts such as "3 items · 91 KB" would depend on test order. The
    // simulator comes next because the state is built from its path.
    void SetUp() override
    {
        for (const char *folder : {"Downloads", "Movies", "Music", ".mo-sim"}) {
            QDir(home(QString::fromUtf8(folder))).removeRecursively();
        }
        sim = MoSim::install();
        makeState(sim.path);
    }
    void TearDown() override { closeScreen(); }

    // Builds the screen in dependency order: the view takes the model, the state and the stage, so
    // all three exist first. With engineFound false the engine stays unknown, and the test calls
    // findEngine(true) itself at the moment it wants scanning to begin. Files and scenarios must
    // be in place before this call, or the first scan may miss them.
    void open(bool engineFound = true, QSize size = QSize(1180, 720))
    {
        if (engineFound) {
            findEngine(true);
        }
        showStage(size);
        model = DiskViewModel::create();
        view = std::make_unique<DiskView>(model, *state, stage.get());
        // Stands in for the confirmation dialog: each question is recorded and answered at once,
        // so no test blocks on a prompt. The answer is read when the question is asked, so a test
        // can change it after open().
        view->setConfirm([this](const DiskViewModel::Confirmation &question) {
            questions << question;
            return answer;
        });
        place();
    }

    // Waits up to 30 seconds for both scans and file searches to end, then lets the widgets catch
    // up with the model. The result is taken before settling, so false means the wait timed out;
    // callers assert it so that they don't go on to check a half-loaded screen.
    bool waitIdle()
    {
        const bool idle =
            test::waitUntil([&] { return !model->busy() && !model->searching(); }, 30000);
        settle();
        return idle;
    }
    // Counts the logged runs whose first argument is "analyze"; other engine commands don't add to
    // it. A run without arguments yields an empty string and counts as zero.
    int analyses() const
    {
        int count = 0;
        for (const QJsonValue &run : sim.log()) {
            count += run.toObject().value("args").toArray().at(0).toString() == "analyze";
        }
        return count;
    }
    QJsonArray lastArgs() const { return sim.lastRun().value("args").toArray(); }

    // Finds the page stack as the parent of the treemap and tells whether the named widget is its
    // current page. The treemap must exist, but it need not be the page in front. If its parent is
    // not a stack the answer is false.
    bool showing(const char *name) const
    {
        auto *pages = child<DiskTreemap>("disk-treemap")->parentWidget();
        auto *stack = qobject_cast<QStackedWidget *>(pages);
        return stack && stack->currentWidget() == child<QWidget>(name);
    }

    // A home with folders to map: Downloads with a nested folder and large files.
    void fillHome()
    {
        test::writeFile(home("Downloads/big.iso"), QByteArray(60000, 'i'));
        test::writeFile(home("Downloads/Archive/2025/backup.zip"), QByteArray(30000, 'z'));
        test::writeFile(home("Downloads/Archive/notes.txt"), QByteArray(800, 'n'));
        test::writeFile(home("Downloads/<b>not markup.txt"), QByteArray(500, 'm'));
        test::writeFile(home("Movies/Holiday.mov"), QByteArray(45000, 'h'));
        test::writeFile(home("Music/song.mp3"), QByteArray(9000, 's'));
    }

    // Empty until SetUp() replaces it with the installed simulator.
    MoSim sim;
    // The test holds its own reference, so the model can still be read after the view is
    // destroyed.
    std::shared_ptr<DiskViewModel> model;
    QList<DiskViewModel::Confirmation> questions;
    bool answer = true;
};

// The zero count before the engine is found matters as much as the one after it: the screen must
// not start a run it can't serve.
TEST_F(DiskViewTest, TheSetUpCardUntilTheEngineIsFoundThenOneWholeDiskScan)
{
    open(false);
    EXPECT_TRUE(view->showsEngineCard());
    EXPECT_EQ(analyses(), 0);
    findEngine(true);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(view->showsEngineCard());
    EXPECT_EQ(analyses(), 1);
    EXPECT_FALSE(model->entries().isEmpty()) << model->status().toStdString();
    // The engine flag changes again while entries are listed: no new scan.
    findEngine(false);
    findEngine(true);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(analyses(), 1);
}

// The steps are uneven: 250 more pixels add 35 to the sidebar at first, then 40.
TEST(DiskViewLayout, SidebarWidth)
{
    EXPECT_EQ(DiskView::sidebarWidth(1000), 265);
    EXPECT_EQ(DiskView::sidebarWidth(1250), 300);
    EXPECT_EQ(DiskView::sidebarWidth(1500), 340);
}

// Units are decimal, so 2,500,000 bytes read "+2.5 MB" and 30,000 read "30 KB". A missing change
// is shown like no change, and shrinking shares the green of zero; only growth gets the other
// colour.
TEST(DiskViewLayout, GrowthTextsAndColours)
{
    const QColor green = QColor::fromRgbF(0, 0.35f, 0.24f);
    EXPECT_EQ(DiskView::changeText(std::nullopt), "0 bytes");
    EXPECT_EQ(DiskView::changeText(0), "0 bytes");
    EXPECT_EQ(DiskView::changeColor(0), green);
    EXPECT_EQ(DiskView::changeText(2'500'000), "+2.5 MB");
    EXPECT_EQ(DiskView::changeColor(2'500'000), QColor(162, 132, 94));
    EXPECT_EQ(DiskView::changeText(-30'000), "-30 KB");
    EXPECT_EQ(DiskView::changeColor(-30'000), green);
}

// The last argument is the room for the text. At 60 the file total and the disk size are dropped,
// leaving only the used space.
TEST(DiskViewLayout, TheCapacityTextShortensWhenItDoesNotFit)
{
    EXPECT_EQ(DiskView::capacityText(5'000'000, 200'000'000'000, 500'000'000'000, 1000),
              "Files 5 MB · Used 200 GB / 500 GB");
    EXPECT_EQ(DiskView::capacityText(5'000'000, 200'000'000'000, 500'000'000'000, 60),
              "200 GB used");
}

TEST_F(DiskViewTest, ListsTheHomeAndDrillsInAndOut)
{
    fillHome();
    open();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(showing("disk-treemap"));
    EXPECT_EQ(text("disk-title"), "Whole Disk");
    EXPECT_EQ(text("disk-sidebar-title"), "Whole Disk");
    EXPECT_FALSE(child<QWidget>("disk-back")->isEnabled());
    EXPECT_FALSE(child<QWidget>("disk-whole")->isVisible());
    EXPECT_TRUE(child<QWidget>("disk-capacity")->isVisible());
    EXPECT_TRUE(text("disk-count").contains(" items · "));

    // Into Downloads through its row; names are text, never markup.
    auto *list = child<DiskRowList>("disk-rows");
    const QList<AnalyzeEntry> rows = list->rows();
    const auto downloads = std::find_if(
        rows.begin(), rows.end(), [](const AnalyzeEntry &e) { return e.name == "Downloads"; });
    ASSERT_NE(downloads, rows.end());
    model->activate(*downloads);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text("disk-title"), "Downloads");
    EXPECT_TRUE(child<QWidget>("disk-whole")->isVisible());
    EXPECT_EQ(list->rows().at(0).name, "big.iso");
    // Archive counts with its nested contents: 60,000 + 30,800 + 500 = 91,300 bytes, shown as 91
    // KB. The same sums put big.iso ahead of Archive in the rows.
    EXPECT_EQ(text("disk-count"), "3 items · 91 KB");
    EXPECT_EQ(list->trailingSymbol(list->rows().at(1)), "chevron.right");
    EXPECT_EQ(list->trailingSymbol(list->rows().at(0)), "arrow.up.right");

    click("disk-refresh");
    ASSERT_TRUE(waitIdle());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(lastArgs(), (QJsonArray{"analyze", "--json", home("Downloads")}));
    click("disk-back");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastArgs(), (QJsonArray{"analyze", "--json"}));
    EXPECT_EQ(text("disk-title"), "Whole Disk");
}

// One table row: the folders to scan in order, the button to click, and the full arguments
// expected of the run that follows.
struct StackCase
{
    const char *name;
    QStringList stack;
    const char *button;
    QJsonArray args;
};

// Found by GoogleTest through the namespace of StackCase, so a failing case prints its name
// instead of raw bytes.
void PrintTo(const StackCase &c, std::ostream *os)
{
    *os << c.name;
}

class DiskViewNavigation : public DiskViewTest, public ::testing::WithParamInterface<StackCase>
{
};

// Back, Whole Disk and Refresh for the path stacks [A, B], [A] and [].
TEST_P(DiskViewNavigation, EachButtonScansItsFolder)
{
    const StackCase &c = GetParam();
    // Set before open(), because the first scan follows from it. The "overview" document answers
    // the run without a path; the other keys are the paths passed as the last argument.
    sim.setScenario(QJsonObject{
        {"analyze",
         QJsonObject{
             {"documents",
              QJsonObject{{"overview", document("/", {item("/Users", 900, true)})},
                          {"/Users", document("/Users", {item("/Users/a", 700, true)})},
                          {"/Users/a", document("/Users/a", {item("/Users/a/x", 5, false)})}}}}}});
    open();
    ASSERT_TRUE(waitIdle());
    // Each scan has to finish before the next starts, so the stack grows one folder at a time.
    for (const QString &path : c.stack) {
        model->scan(path);
        ASSERT_TRUE(waitIdle());
    }
    ASSERT_EQ(model->pathStack(), c.stack);
    EXPECT_EQ(child<QWidget>("disk-back")->isEnabled(), !c.stack.isEmpty());
    EXPECT_EQ(child<QWidget>("disk-whole")->isVisible(), !c.stack.isEmpty());
    click(c.button);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lastArgs(), c.args);
}

// For [/Users, /Users/a], Back drops the last folder and scans /Users, Refresh scans /Users/a
// again, and Whole Disk passes no path. The empty stack has only a Refresh case, since Back is
// disabled and Whole Disk hidden there.
const StackCase kStacks[] = {
    {"TwoBack", {"/Users", "/Users/a"}, "disk-back", {"analyze", "--json", "/Users"}},
    {"TwoWholeDisk", {"/Users", "/Users/a"}, "disk-whole", {"analyze", "--json"}},
    {"TwoRefresh", {"/Users", "/Users/a"}, "disk-refresh", {"analyze", "--json", "/Users/a"}},
    {"OneBack", {"/Users"}, "disk-back", {"analyze", "--json"}},
    {"OneWholeDisk", {"/Users"}, "disk-whole", {"analyze", "--json"}},
    {"OneRefresh", {"/Users"}, "disk-refresh", {"analyze", "--json", "/Users"}},
    {"NoneRefresh", {}, "disk-refresh", {"analyze", "--json"}},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, DiskViewNavigation, ::testing::ValuesIn(kStacks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiskViewTest, AnEmptyFolderSaysSo)
{
    sim.setScenario(QJsonObject{
        {"analyze", QJsonObject{{"documents", QJsonObject{{"overview", document("/", {})}}}}}});
    open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text("disk-count"), "0 items · 0 KB");
    EXPECT_FALSE(child<QWidget>("disk-sidebar-select")->isEnabled());
    EXPECT_FALSE(child<QWidget>("disk-pane-select")->isEnabled());
    EXPECT_FALSE(child<QWidget>("disk-trash")->isEnabled());
    EXPECT_TRUE(showing("disk-empty"));
    EXPECT_EQ(text("disk-empty"), "No readable items here");
}

TEST_F(DiskViewTest, TheCapacityShowsOnlyOnceKnown)
{
    // The delay keeps the scan running long enough to inspect the progress page before waitIdle().
    sim.setScenario(QJsonObject{{"analyze", QJsonObject{{"delay", 1}}}});
    open(false);
    EXPECT_EQ(model->capacity(), 0);
    findEngine(true);
    settle();
    // Mapping: the header waits, the map shows the progress without Cancel.
    EXPECT_TRUE(showing("disk-progress-page"));
    EXPECT_EQ(text("disk-progress"), "Mapping disk…");
    EXPECT_FALSE(child<QWidget>("disk-cancel")->isVisible());
    EXPECT_FALSE(child<QWidget>("disk-capacity")->isVisible());
    EXPECT_FALSE(child<QWidget>("disk-refresh")->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(child<QWidget>("disk-capacity")->isVisible());
    // Either form may appear, since the text depends on the room it has.
    EXPECT_TRUE(text("disk-capacity-text").contains("used") ||
                text("disk-capacity-text").startsWith("Files "));
}

TEST_F(DiskViewTest, LargestFilesModeAndLeavingItDuringTheSearch)
{
    fillHome();
    open();
    ASSERT_TRUE(waitIdle());
    const QString folderCount = text("disk-count");
    click("disk-tab-largest");
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(model->largest());
    EXPECT_EQ(text("disk-title"), "Largest Files");
    EXPECT_EQ(text("disk-largest-note"), "Up to 50 readable files, excluding package contents");
    EXPECT_NE(text("disk-count"), folderCount);
    const QList<AnalyzeEntry> found = child<DiskRowList>("disk-rows")->rows();
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [](const AnalyzeEntry &e) { return e.name == "big.iso"; }));
    EXPECT_TRUE(text("disk-count").startsWith(QString::number(model->files().size()) + " items"));
    click("disk-tab-folder");
    // No wait is needed: the folder listing was kept during the search, so its old count is back
    // at once.
    EXPECT_FALSE(model->largest());
    EXPECT_EQ(text("disk-count"), folderCount);

    // The screen goes while a search runs: the search ends with it.
    model->findFiles();
    EXPECT_TRUE(model->searching());
    view.reset();
    EXPECT_FALSE(model->searching());
    EXPECT_FALSE(model->largest());
}

TEST_F(DiskViewTest, SelectTwiceLeavesSelectionModeEmpty)
{
    fillHome();
    open();
    ASSERT_TRUE(waitIdle());
    model->activate(*std::find_if(model->entries().begin(), model->entries().end(),
                                  [](const AnalyzeEntry &e) { return e.name == "Downloads"; }));
    ASSERT_TRUE(waitIdle());
    click("disk-sidebar-select");
    EXPECT_TRUE(model->selecting());
    EXPECT_EQ(child<DiskSelectToggle>("disk-pane-select")->text(), "Done");
    // While selecting, activating an entry marks it; the same call opened Downloads a few lines
    // above.
    model->activate(model->entries().at(0));
    settle();
    EXPECT_EQ(text("disk-selected-count"), "1 selected");
    EXPECT_TRUE(child<QWidget>("disk-trash")->isEnabled());
    auto *list = child<DiskRowList>("disk-rows");
    view->setHover(model->entries().at(0).path);
    EXPECT_EQ(list->fillOpacity(model->entries().at(0)), 0.23);
    EXPECT_EQ(list->trailingSymbol(model->entries().at(0)), "checkmark.circle.fill");
    EXPECT_EQ(list->trailingSymbol(model->entries().at(1)), "circle");
    click("disk-pane-select");
    EXPECT_FALSE(model->selecting());
    EXPECT_TRUE(model->selected().isEmpty());
    EXPECT_EQ(child<DiskSelectToggle>("disk-sidebar-select")->text(), "Select");
}

TEST_F(DiskViewTest, GrowthSinceTheLastScanAndTheMoveToTheTrash)
{
    fillHome();
    open();
    ASSERT_TRUE(waitIdle());
    model->scan(home("Downloads"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(model->pathStack(), QStringList{home("Downloads")}) << model->status().toStdString();
    // Written between two scans of the same folder, so the refresh has an earlier size to compare
    // with: Archive goes from 30,800 to 35,800 bytes, hence "+5 KB".
    test::writeFile(home("Downloads/Archive/2025/more.zip"), QByteArray(5000, 'z'));
    click("disk-refresh");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(text("disk-growth-title"), "Growth since last scan");
    const QList<DiskGrowthRow *> growth = view->findChildren<DiskGrowthRow *>("disk-growth-row");
    ASSERT_FALSE(growth.isEmpty());
    EXPECT_EQ(growth.first()->text(), "Archive");
    EXPECT_EQ(growth.first()->change(), "+5 KB");
    EXPECT_EQ(growth.last()->change(), "0 bytes");

    click("disk-sidebar-select");
    model->activate(*std::find_if(model->entries().begin(), model->entries().end(),
                                  [](const AnalyzeEntry &e) { return e.name == "big.iso"; }));
    settle();
    click("disk-trash");
    ASSERT_TRUE(waitIdle());
    // Asserted before first() is called, which needs a non-empty list. The default answer of true
    // lets the move go ahead.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().message, "Move 1 selected items to Trash?");
    EXPECT_FALSE(QFileInfo::exists(home("Downloads/big.iso")));
    EXPECT_EQ(text("disk-title"), "Downloads");
}

TEST_F(DiskViewTest, GrabsTheListingWithASelectionAndTheLargestFilesInTwoThemes)
{
    fillHome();
    open();
    ASSERT_TRUE(waitIdle());
    model->scan(home("Downloads"));
    ASSERT_TRUE(waitIdle());
    for (const auto &[theme, day, name] : {std::tuple{WeatherTheme::Clear, true, "clear-day"},
                                           std::tuple{WeatherTheme::Storm, false, "storm-night"}}) {
        ThemeContext::shared().set(theme, day);
        // The previous pass ended in Largest Files, so the folder listing must be restored before
        // entries are selected.
        model->showFolder();
        model->setSelecting(true);
        model->activate(model->entries().at(0));
        // Hovering the second row while the first is selected puts both row states into one image.
        view->setHover(model->entries().at(1).path);
        settle();
        EXPECT_TRUE(test::saveGrab(*stage, QStringLiteral("disk-folder-%1").arg(name)));
        click("disk-tab-largest");
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(test::saveGrab(*stage, QStringLiteral("disk-largest-%1").arg(name)));
    }
}

} // namespace
} // namespace kelvo
