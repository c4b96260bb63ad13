/*
 * Tests the updates pane in two layers. The first calls static functions of AppsView and
 * AppsUpdatesList with hand-made updates and compares texts, rows and trailing controls. The
 * second puts a real AppsView on a stage over the process-wide UpdateChecker, whose Homebrew
 * source, inventory source and installer are replaced by closures of the fixture. Data goes from
 * the fixture's lists through a check into the pane; clicks go back through a recorded
 * confirmation into the installer closure. A test fills the lists before the check that should
 * return them, and ends held checks and installs by finishing their promises.
 */
#include "features/apps/AppsUpdatesPane.h"
#include "core/services/UpdateChecker.h"
#include "design/Grab.h"
#include "design/LinearProgressBar.h"
#include "design/PrimaryKelvoButton.h"
#include "design/ThemeContext.h"
#include "features/apps/AppsControls.h"
#include "features/apps/AppsView.h"
#include "state/AppState.h"
#include "support/AppFixtures.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeWorkspace.h"
#include "support/QtPrinters.h"
#include "support/ScreenFixture.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Entry = AppsUpdatesList::Entry;
using Trailing = AppsUpdatesList::Trailing;

// The defaults give an unpinned cask going from 1.0 to 2.0. No appPath is set, so a test that
// wants the update to hide an installed app must add the path itself.
AppUpdateItem brewUpdate(const QString &id, const QString &name, const QString &version = "1.0",
                         const QString &latest = "2.0", bool cask = true, bool pinned = false)
{
    AppUpdateItem item;
    item.id = id;
    item.name = name;
    item.version = version;
    item.latest = latest;
    item.source = UpdateSource::Homebrew;
    item.isCask = cask;
    item.pinned = pinned;
    return item;
}

// The path is what the trailing control turns on: with one the row offers to open the app, without
// one it offers nothing.
AppUpdateItem websiteUpdate(const QString &id, const QString &name,
                            std::optional<QString> appPath = std::nullopt)
{
    AppUpdateItem item;
    item.id = id;
    item.name = name;
    item.version = "3.1";
    item.latest = "3.2";
    item.source = UpdateSource::Website;
    item.appPath = std::move(appPath);
    return item;
}

// The path is built from the name, so "Arc" gives /Applications/Arc.app, the same string the tests
// put into an update's appPath to pair the two.
InstalledUpdates::App installedApp(const QString &id, const QString &name, bool store = false)
{
    return {id, name, "1.4", "/Applications/" + name + ".app", store};
}

// Uses the label the pane shows, not the raw name, so the item with id "mole" reads "Kelvo engine"
// here.
QStringList names(const QList<AppUpdateItem> &items)
{
    QStringList list;
    for (const AppUpdateItem &item : items) {
        list << UpdateChecker::label(item);
    }
    return list;
}

// The tests address these by position: 0 is Arc, 2 is the engine (a package, not a cask, 1.1 to
// 1.2) and 3 is Docker. Reordering the list changes what they check.
const QList<AppUpdateItem> kFive = {brewUpdate("a", "Arc"), brewUpdate("b", "Bear"),
                                    brewUpdate("mole", "mole", "1.1", "1.2", false),
                                    brewUpdate("d", "Docker"), brewUpdate("e", "Elm")};

TEST(UpdatesPaneTexts, TitleRecountsOnlyTheSuccessMessage)
{
    const QSet<QString> ignored = {"d", "e"};
    // Feeds the title the same way as the pane is expected to: filter by ignored set, query and
    // mode first, then count what is left.
    const auto count = [&](const QString &query, bool showIgnored) {
        return AppsView::filteredUpdates(kFive, ignored, query, showIgnored).size();
    };
    // The number in the message is replaced by the count: five updates less the ignored "d" and
    // "e" make 3.
    EXPECT_EQ(AppsView::updatesTitle("Updates available  ·  5", count("", false), false),
              "Updates available  ·  3");
    EXPECT_EQ(AppsView::updatesTitle("Updates available  ·  5", count("", true), true),
              "Ignored  ·  2");
    // The query matches whatever its case, so "BEA" finds Bear alone.
    EXPECT_EQ(AppsView::updatesTitle("Updates available  ·  5", count("BEA", false), false),
              "Updates available  ·  1");
    // A message that is not the success text comes back unchanged, whatever the count and in both
    // modes.
    for (const bool mode : {false, true}) {
        EXPECT_EQ(AppsView::updatesTitle("Homebrew check failed.", 3, mode),
                  "Homebrew check failed.");
    }
    // The search looks at the label on screen. "engine" finds the item, while "mole", which is
    // both its id and its name, finds nothing.
    EXPECT_EQ(names(AppsView::filteredUpdates(kFive, ignored, "engine", false)),
              QStringList{"Kelvo engine"});
    EXPECT_TRUE(AppsView::filteredUpdates(kFive, ignored, "mole", false).isEmpty());
}

// One app for each outcome: Arc and Bear are hidden by updates with their paths, Pages is marked
// as a store app, a bundle id from the token table gets no mark, and the last one must be checked
// in the app.
TEST(UpdatesPaneTexts, InstalledRowsAndTheirMarks)
{
    // Taken from the table instead of written out, so the test survives a change of its entries;
    // the table must have at least one.
    const QString known = InstalledUpdates::tokens().first().first;
    const QList<InstalledUpdates::App> installed = {
        installedApp("com.example.arc", "Arc"), installedApp("com.example.ignored", "Bear"),
        installedApp("com.example.store", "Pages", true), installedApp(known, "Known"),
        installedApp("com.example.other", "Other")};
    QList<AppUpdateItem> updates = {brewUpdate("a", "Arc"), brewUpdate("b", "Bear")};
    updates[0].appPath = "/Applications/Arc.app";
    updates[1].appPath = "/Applications/Bear.app"; // ignored or not, it hides the app
    QStringList rows;
    for (const InstalledUpdates::App &app : AppsView::installedRows(installed, updates, "")) {
        rows << app.name + AppsView::installedMark(app);
    }
    EXPECT_EQ(rows, (QStringList{"Pages · App Store", "Known", "Other · Check in app"}));
    EXPECT_EQ(AppsView::installedRows(installed, updates, "OTH").size(), 1);
}

TEST(UpdatesPaneTexts, ResultBoxAndPercent)
{
    // A single line gets the low box; a line break, as in a result that lists a failure, gets the
    // tall one.
    EXPECT_EQ(AppsView::resultBoxHeight("Completed 1 of 1."), 36);
    EXPECT_EQ(AppsView::resultBoxHeight("Completed 1 of 2.\nArc — error: failed"), 76);
    // 0.404 is 40.4 percent and shows as 40. Digits and percent sign come from QLocale on both
    // sides, so the check holds under any system locale.
    EXPECT_EQ(AppsView::percentText(0.404), QLocale().toString(40) + QLocale().percent());
}

TEST(UpdatesPaneTexts, TheConfirmation)
{
    const AppsView::Question one = AppsView::updateQuestion({kFive.at(2)});
    EXPECT_EQ(one.message, "Update Kelvo engine?");
    EXPECT_EQ(one.buttons, (QStringList{"Update", "Cancel"}));
    const AppsView::Question two = AppsView::updateQuestion({kFive.at(0), kFive.at(2)});
    EXPECT_EQ(two.message, "Update 2 items?");
    EXPECT_EQ(two.informativeText.split('\n').at(1), "Kelvo engine  1.1 → 1.2");
    const AppsView::Question three = AppsView::updateQuestion(kFive.mid(0, 3));
    EXPECT_EQ(three.informativeText,
              "Arc  1.0 → 2.0\nBear  1.0 → 2.0\nKelvo engine  1.1 → 1.2\n\nQuit the listed apps "
              "first. Kelvo skips open apps during direct installs. Homebrew may also update "
              "dependencies.");
}

// One row of the precedence table. `active` is the id of the update being installed, or null when
// none is.
struct TrailingCase
{
    std::string name;
    AppUpdateItem item;
    bool showIgnored;
    std::optional<QString> active;
    Trailing trailing;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TrailingCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const TrailingCase &c, std::ostream *os)
{
    *os << c.name;
}

class UpdateTrailing : public ::testing::TestWithParam<TrailingCase>
{
};

// Only the mode and the active id are set; the rest of the context keeps its defaults, so no
// website update counts as directly installable here.
TEST_P(UpdateTrailing, FirstThatApplies)
{
    AppsUpdatesList::Context context;
    context.showIgnored = GetParam().showIgnored;
    context.activeID = GetParam().active;
    EXPECT_EQ(AppsUpdatesList::trailingFor(GetParam().item, context), GetParam().trailing);
}

// The order of precedence shows in the first two cases. The first item is pinned and active but
// gets None, as ignored mode wins over both; the second is pinned and active outside that mode and
// gets Pinned, not Progress.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateTrailing,
    ::testing::Values(
        TrailingCase{"ignored mode: none", brewUpdate("a", "Arc", "1", "2", true, true), true, "a",
                     Trailing::None},
        TrailingCase{"pinned", brewUpdate("a", "Arc", "1", "2", false, true), false, "a",
                     Trailing::Pinned},
        TrailingCase{"the active row", brewUpdate("a", "Arc"), false, "a", Trailing::Progress},
        TrailingCase{"another row", brewUpdate("a", "Arc"), false, "b", Trailing::Update},
        TrailingCase{"website, not direct, with a path", websiteUpdate("w", "Web", "/A/Web.app"),
                     false, std::nullopt, Trailing::OpenApp},
        TrailingCase{"website without a path", websiteUpdate("w", "Web"), false, std::nullopt,
                     Trailing::None}),
    test::CaseName());

TEST(UpdateRows, SourceLabels)
{
    EXPECT_EQ(AppsUpdatesList::sourceLabel(brewUpdate("a", "Arc", "1", "2", true)),
              "· Homebrew app");
    EXPECT_EQ(AppsUpdatesList::sourceLabel(brewUpdate("a", "Arc", "1", "2", false)),
              "· Homebrew package");
    EXPECT_EQ(AppsUpdatesList::sourceLabel(websiteUpdate("w", "Web")), "");
}

// --- the pane on the shared checker, fed through its sources and installer ---

class AppsUpdatesPaneTest : public ::testing::Test, protected test::ScreenFixture<AppsView>
{
protected:
    void SetUp() override
    {
        // Ignored ids are kept in the settings under this key and would otherwise carry over from
        // one test to the next.
        QSettings().remove(UpdateChecker::kIgnoredKey);
        UpdateChecker::Sources sources;
        sources.homebrew = [this] {
            // Counts held checks too, since it runs before the branch.
            ++checks;
            // Hands out a future that stays open, which keeps the checker in its checking state
            // until the test adds a result and finishes `pending`.
            if (holdCheck) {
                pending = std::make_shared<QPromise<QList<AppUpdateItem>>>();
                pending->start();
                return pending->future();
            }
            return QtFuture::makeReadyFuture(available);
        };
        // Reads `installed` when the check runs, so a test can change the list between two checks.
        sources.inventory = [this] {
            UpdateChecker::Inventory inventory;
            inventory.installed = installed;
            return QtFuture::makeReadyFuture(inventory);
        };
        checker().setSources(sources);
        // Each installed item gets a new promise in `step`, replacing the one before. Finishing
        // `step` therefore ends only the item in progress. The report callback is kept so that a
        // test can send phases and fractions at a moment of its choice.
        checker().setInstaller([this](const AppUpdateItem &item, UpdateChecker::Report report) {
            installs << item.id;
            step = std::make_shared<QPromise<void>>();
            step->start();
            reports = report;
            return step->future();
        });
        makeState();
    }
    // Finishes what a test left open before the screen closes, so no check or install is left
    // hanging. Finishing a promise a second time does nothing, so tests that ended `step`
    // themselves need no reset.
    void TearDown() override
    {
        if (pending) {
            pending->finish();
        }
        if (step) {
            step->finish();
        }
        closeScreen();
    }
    static UpdateChecker &checker() { return UpdateChecker::shared(); }

    // The request is set before the view exists, which makes the screen come up on the updates
    // pane and start its check. Lists and `holdCheck` have to be set before this call to affect
    // that first check.
    void open()
    {
        state->setRequestUpdates(true);
        showStage(QSize(1180, 720));
        model = AppsViewModel::create();
        view = std::make_unique<AppsView>(model, *state, stage.get());
        // Stands in for the confirmation dialog: records the question and returns at once, with
        // false meaning Cancel.
        view->setAsk([this](const AppsView::Question &question) {
            questions << question;
            return answer;
        });
        place();
        ASSERT_TRUE(idle());
    }
    // Right after opening, the check may not have begun and busy() would already be false, so at
    // least one check must have been counted. Later in a test that part is true from the start and
    // only busy() decides.
    bool idle()
    {
        const bool done = test::waitUntil([&] { return checks > 0 && !checker().busy(); });
        settle();
        return done;
    }
    AppsUpdatesPane *pane() const { return view->updatesPane(); }
    AppsUpdatesList *list() const { return pane()->list(); }
    // Asks for visibility relative to the view, so a widget inside a hidden parent counts as
    // hidden, whatever the state of the window itself.
    bool shown(const char *name) const { return child<QWidget>(name)->isVisibleTo(view.get()); }
    QString title() const { return child<QLabel>("apps-updates-title")->text(); }
    // The index counts every entry, titles and empty texts included, because it is passed on to
    // the list as a row. Gives -1 when the update is not listed.
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < list()->entries().size(); ++i) {
            const Entry &e = list()->entries().at(i);
            if (e.kind == Entry::Kind::Update && e.update.id == id) {
                return i;
            }
        }
        return -1;
    }
    QList<Entry::Kind> kinds() const
    {
        QList<Entry::Kind> list;
        for (const Entry &e : this->list()->entries()) {
            list << e.kind;
        }
        return list;
    }
    // Clicks go to the viewport, whose coordinates partRect uses. The check on the rect turns a
    // part that is not there into a failure instead of a click at a stray point.
    void clickPart(const QString &id, AppsUpdatesList::Part part)
    {
        const QRect rect = list()->partRect(rowOf(id), part);
        ASSERT_FALSE(rect.isEmpty()) << id.toStdString();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }

    // What the next unheld Homebrew check returns.
    QList<AppUpdateItem> available;
    QList<InstalledUpdates::App> installed;
    int checks = 0;
    bool holdCheck = false;
    std::shared_ptr<QPromise<QList<AppUpdateItem>>> pending;
    std::shared_ptr<QPromise<void>> step;
    UpdateChecker::Report reports;
    QStringList installs;
    std::shared_ptr<AppsViewModel> model;
    QList<AppsView::Question> questions;
    bool answer = true;
};

TEST_F(AppsUpdatesPaneTest, ShowsSearchesIgnoresAndRestores)
{
    available = kFive;
    open();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(title(), "Updates available  ·  5");
    EXPECT_EQ(child<PrimaryKelvoButton>("apps-updates-all")->text(), "Update All (5)");
    // Docker is ignored through the checker and Elm through its row, so both ways must lead to the
    // same set and the same counts.
    checker().ignore(kFive.at(3));
    settle();
    clickPart("e", AppsUpdatesList::Part::Ignore);
    EXPECT_EQ(checker().ignored(), (QSet<QString>{"d", "e"}));
    EXPECT_EQ(title(), "Updates available  ·  3");
    EXPECT_EQ(child<PrimaryKelvoButton>("apps-updates-all")->text(), "Update All (3)");
    EXPECT_EQ(child<AppsTextButton>("apps-ignored-toggle")->text(), "Ignored (2)");

    view->setQuery("engine");
    settle();
    EXPECT_EQ(title(), "Updates available  ·  1");
    EXPECT_EQ(rowOf("mole"), 0);
    EXPECT_EQ(child<PrimaryKelvoButton>("apps-updates-all")->text(), "Update All (3)")
        << "the search hides, Update All still counts";
    view->setQuery("");

    // Ignored mode: "Restore", no trailing control, no Update All.
    view->setShowIgnored(true);
    settle();
    EXPECT_EQ(title(), "Ignored  ·  2");
    EXPECT_FALSE(shown("apps-updates-all"));
    EXPECT_EQ(list()->ignoreTitle(), "Restore");
    // Asks the list itself, so this uses the context the pane built and not one made by the test.
    EXPECT_EQ(list()->trailingFor(kFive.at(3)), Trailing::None);
    // The same part of the row now takes the id out of the ignored set, which leaves only "e".
    clickPart("d", AppsUpdatesList::Part::Ignore);
    EXPECT_EQ(checker().ignored(), QSet<QString>{"e"});
    EXPECT_EQ(title(), "Ignored  ·  1");
}

// A pinned package and a website update that can only be opened in its app do not count for Update
// All, so the button disappears instead of showing zero.
TEST_F(AppsUpdatesPaneTest, UpdateAllIsAbsentWhenNothingIsEligible)
{
    available = {brewUpdate("p", "Pinned", "1", "2", false, true),
                 websiteUpdate("w", "Web", "/Applications/Web.app")};
    open();
    EXPECT_FALSE(shown("apps-updates-all"));
    EXPECT_EQ(list()->trailingFor(available.at(0)), Trailing::Pinned);
    EXPECT_EQ(list()->trailingFor(available.at(1)), Trailing::OpenApp);
    // Has to exist before the click, since it catches the request to open the app and records it.
    test::FakeWorkspace workspace;
    clickPart("w", AppsUpdatesList::Part::Trailing);
    EXPECT_EQ(workspace.openedApplications, QStringList{"/Applications/Web.app"});
}

// Begins with no updates, then holds a second check to look at the pane in between, and at last
// delivers an update whose path belongs to an installed app.
TEST_F(AppsUpdatesPaneTest, EmptyStatesAndTheInstalledSection)
{
    const QString known = InstalledUpdates::tokens().first().first;
    installed = {installedApp("com.example.arc", "Arc"), installedApp(known, "Known")};
    open();
    using K = Entry::Kind;
    EXPECT_EQ(kinds(), (QList<K>{K::Empty, K::Title, K::Installed, K::Installed}));
    EXPECT_EQ(list()->entries().first().text, "No updates found by the available sources.");
    EXPECT_EQ(list()->entries().at(1).text, "Installed apps");
    EXPECT_EQ(list()->entries().at(1).count, 2);

    available = {brewUpdate("a", "Arc")};
    available[0].appPath = "/Applications/Arc.app";
    holdCheck = true;
    QTest::mouseClick(child<QWidget>("apps-updates-check"), Qt::LeftButton);
    // The pane is read only once the checker reports that it is checking; the held promise then
    // keeps that state for the checks below.
    ASSERT_TRUE(test::waitUntil([&] { return checker().isChecking(); }));
    settle();
    EXPECT_TRUE(shown("apps-updates-spinner"));
    EXPECT_FALSE(child<QWidget>("apps-updates-check")->isEnabled());
    EXPECT_EQ(title(), "Checking apps and packages…");
    EXPECT_FALSE(kinds().contains(K::Empty)) << "no text while checking";
    // The result has to be added before finish(), as a finished promise takes no more. The reset
    // keeps TearDown from touching it again.
    pending->addResult(available);
    pending->finish();
    pending.reset();
    ASSERT_TRUE(idle());
    // The pending update hides its app, also once it is ignored.
    EXPECT_EQ(kinds(), (QList<K>{K::Update, K::Title, K::Installed}));
    checker().ignore(available.first());
    settle();
    EXPECT_EQ(kinds(), (QList<K>{K::Empty, K::Title, K::Installed}));
    // The text differs from the one at the start: an update exists now, but the filter hides it.
    EXPECT_EQ(list()->entries().first().text, "No matching updates.");
    view->setShowIgnored(true);
    settle();
    EXPECT_EQ(kinds(), (QList<K>{K::Update})) << "no installed apps in ignored mode";
}

TEST_F(AppsUpdatesPaneTest, TheHomebrewCardAndTheLinks)
{
    open();
    // The card below depends on the checker finding no Homebrew, so the test stops here on a
    // machine that has it.
    ASSERT_TRUE(checker().missing()) << "no Homebrew on this machine";
    EXPECT_TRUE(shown("apps-homebrew"));
    EXPECT_LE(child<QWidget>("apps-homebrew-card")->width(), 540);
    test::FakeWorkspace workspace;
    QTest::mouseClick(child<QWidget>("apps-homebrew-guide"), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>("apps-updates-app-store"), Qt::LeftButton);
    EXPECT_EQ(workspace.opened, (QList<QUrl>{QUrl("https://docs.brew.sh/Installation"),
                                             QUrl("macappstore://showUpdatesPage")}));
    // A guide address that is not https opens nothing.
    QSettings().setValue(AppsView::kHomebrewGuideKey, "http://docs.example.com");
    AppsView::openHomebrewGuide();
    EXPECT_EQ(workspace.opened.size(), 2);
    // Settings outlive the test, so the changed address is removed for those that follow.
    QSettings().remove(AppsView::kHomebrewGuideKey);
}

TEST_F(AppsUpdatesPaneTest, ConfirmInstallAndProgress)
{
    available = {brewUpdate("a", "Arc"), brewUpdate("mole", "mole", "1.1", "1.2", false)};
    open();
    answer = false;
    clickPart("mole", AppsUpdatesList::Part::Trailing);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().message, "Update Kelvo engine?");
    EXPECT_TRUE(installs.isEmpty()) << "Cancel installs nothing";

    answer = true;
    QTest::mouseClick(child<QWidget>("apps-updates-all"), Qt::LeftButton);
    settle();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions.last().message, "Update 2 items?");
    // Only the first of the two has been started: the second waits until the promise of the first
    // is finished.
    ASSERT_EQ(installs, QStringList{"a"});
    settle();
    // The banner, without a percentage before the first fraction.
    EXPECT_TRUE(shown("apps-updates-banner"));
    EXPECT_FALSE(shown("apps-updates-result"));
    EXPECT_EQ(child<QLabel>("apps-updates-banner-result")->text(), "Updating Arc · 1 of 2");
    EXPECT_FALSE(shown("apps-updates-banner-percent"));
    EXPECT_EQ(child<QLabel>("apps-updates-banner-phase")->text(), "Starting");
    EXPECT_TRUE(
        child<QWidget>("apps-updates-banner")->findChild<LinearProgressBar *>()->isIndeterminate());
    EXPECT_TRUE(list()->progressBlock()->findChild<LinearProgressBar *>()->isIndeterminate());
    EXPECT_EQ(list()->trailingFor(available.at(0)), Trailing::Progress);
    EXPECT_EQ(list()->trailingFor(available.at(1)), Trailing::Update) << "progress on one row";
    EXPECT_TRUE(list()->progressBlock()->isVisible());
    EXPECT_FALSE(child<QWidget>("apps-updates-check")->isEnabled());
    EXPECT_FALSE(child<QWidget>("apps-updates-all")->isEnabled());
    EXPECT_FALSE(child<QWidget>("apps-refresh")->isEnabled());
    // Busy: rows take no clicks, and a confirmation asks nothing.
    clickPart("mole", AppsUpdatesList::Part::Trailing);
    clickPart("mole", AppsUpdatesList::Part::Ignore);
    // Calls the view directly, past the disabled controls, to show that it refuses by itself while
    // an install runs; the number of questions stays at 2.
    view->update({available.at(1)});
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(checker().ignored().isEmpty());

    // The first fraction turns both bars, in the banner and in the row, from indeterminate to a
    // percentage.
    reports("Downloading", 0.4);
    settle();
    EXPECT_TRUE(shown("apps-updates-banner-percent"));
    EXPECT_FALSE(
        child<QWidget>("apps-updates-banner")->findChild<LinearProgressBar *>()->isIndeterminate());
    EXPECT_EQ(child<AppsPercentText>("apps-updates-banner-percent")->text(),
              AppsView::percentText(0.4));
    EXPECT_EQ(list()->progressBlock()->findChild<AppsPercentText *>()->text(),
              AppsView::percentText(0.4));
    EXPECT_TRUE(test::saveGrab(*stage, "apps-updates-installing"));

    step->finish();
    // The second install puts a new promise into `step`. Finishing again before that would hit the
    // old promise, and the second item would never end.
    ASSERT_TRUE(test::waitUntil([&] { return installs.size() == 2; }));
    step->finish();
    ASSERT_TRUE(test::waitUntil([&] { return !checker().busy(); }));
    settle();
    EXPECT_FALSE(shown("apps-updates-banner"));
    EXPECT_TRUE(shown("apps-updates-result"));
    EXPECT_TRUE(child<QLabel>("apps-updates-result-text")->text().startsWith("Completed 2 of 2."));
    EXPECT_EQ(child<QWidget>("apps-updates-result")->height(),
              AppsView::resultBoxHeight(checker().result()));
}

TEST_F(AppsUpdatesPaneTest, Grabs)
{
    available = {brewUpdate("a", "Arc", "1.2.0", "1.3.1"),
                 brewUpdate("mole", "mole", "1.1", "1.2", false),
                 brewUpdate("p", "ripgrep", "14.0", "14.1", false, true),
                 websiteUpdate("w", "Sketchpad", "/Applications/Sketchpad.app")};
    installed = {installedApp("com.example.notes", "Notes Helper"),
                 installedApp("com.example.pages", "Pages", true)};
    open();
    // Ignores the pinned package, which gives the second picture a row to show.
    checker().ignore(available.at(2));
    // The pointer rests on the first row so that the picture includes the hover look.
    QTest::mouseMove(list()->viewport(), list()->visualRect(list()->model()->index(0, 0)).center());
    settle();
    EXPECT_TRUE(test::saveGrab(*stage, "apps-updates-day"));
    view->setShowIgnored(true);
    ThemeContext::shared().set(WeatherTheme::Storm, false);
    settle();
    EXPECT_TRUE(test::saveGrab(*stage, "apps-updates-ignored-night"));
}

} // namespace
} // namespace kelvo
