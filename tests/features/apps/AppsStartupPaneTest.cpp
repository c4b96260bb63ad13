/*
 * Checks the startup pane of the Apps screen on two levels. Table tests call static functions of
 * AppsView, AppsStartupPane and AppsStartupList on hand-made items, with no window involved: first
 * the search and filter, then the row layout, then the text and control of a row. The fixture
 * tests put a real view and model over temporary folders and a fake launchctl, click in the list
 * and read back rows, status text and recorded calls. The fixture replaces process-wide state
 * (paths, settings, the main login item), so its setup must finish those overrides before the
 * model is created, and its teardown undoes the ones that would reach later tests.
 */
#include "features/apps/AppsStartupPane.h"
#include "core/services/BackgroundItemsScanner.h"
#include "core/services/UpdateChecker.h"
#include "design/Grab.h"
#include "design/ThemeContext.h"
#include "features/apps/AppIcon.h"
#include "features/apps/AppsView.h"
#include "platform/AutostartLoginItem.h"
#include "platform/SystemTools.h"
#include "state/AppState.h"
#include "support/AppFixtures.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeLaunchctl.h"
#include "support/FakeWorkspace.h"
#include "support/QtPrinters.h"
#include "support/ScreenFixture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Status = LoginItemService::Status;
using Kind = StartupItem::Kind;
using Entry = AppsStartupList::Entry;
using Control = AppsStartupList::Control;

// Builds one startup item; what a case leaves out stays absent. An absent allowed means the state
// is unknown, which the filter and the controls treat differently from false.
StartupItem item(const QString &id, const QString &name, Kind kind, std::optional<bool> allowed,
                 std::optional<QString> bundleID = std::nullopt,
                 std::optional<QString> path = std::nullopt,
                 std::optional<QString> issue = std::nullopt)
{
    StartupItem i;
    i.id = id;
    i.name = name;
    i.kind = kind;
    i.allowed = allowed;
    i.bundleID = std::move(bundleID);
    i.path = std::move(path);
    i.issue = std::move(issue);
    return i;
}

// Reduces items to their ids in list order, so a comparison checks the order as well and a failure
// prints readable strings.
QStringList ids(const QList<StartupItem> &items)
{
    QStringList list;
    for (const StartupItem &i : items) {
        list << i.id;
    }
    return list;
}

// --- the filter ---

const QList<StartupItem> kItems = {
    item("login-on", "Notes", Kind::Login, true, "com.example.notes"),
    item("agent-off", "Sync Agent", Kind::LaunchAgent, false, "com.example.sync"),
    item("agent-unknown", "Backup", Kind::LaunchAgent, std::nullopt, "com.example.backup"),
    item("bg-on", "Mail Helper", Kind::BackgroundApp, true, "com.example.mailer"),
    item("managed-on", "Device Agent", Kind::Managed, true, std::nullopt, std::nullopt,
         "Managed by macOS"),
    item("helper", "Sketchpad Helper", Kind::Helper, std::nullopt, "com.example.sketchpad.helper",
         "/Applications/Sketchpad.app/Contents/Library/LoginItems/Sketchpad Helper.app"),
};

// One row of the filter table: the inputs first, then the ids expected in each section, in the
// order of kItems.
struct FilterCase
{
    std::string name;
    QString query;
    QString filter;
    // State of Kelvo's own login item. It is not part of kItems, so it is passed beside the list
    // and decides, together with the query, whether the own row shows.
    Status kelvo;
    bool ownRow;
    QStringList login, background, helpers;
};

// GoogleTest finds this through the argument's namespace and prints the case name on failure.
// Without it the struct would appear as raw bytes.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartupFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(StartupFilter, KeepsWhatPassesSearchAndState)
{
    const FilterCase &c = GetParam();
    // All three sections and the own row come from a single call, so a case also proves that an
    // item did not land in a second section.
    const AppsView::StartupSections sections =
        AppsView::startupSections(kItems, c.query, c.filter, c.kelvo);
    EXPECT_EQ(sections.ownRow, c.ownRow);
    EXPECT_EQ(ids(sections.login), c.login);
    EXPECT_EQ(ids(sections.background), c.background);
    EXPECT_EQ(ids(sections.helpers), c.helpers);
}

// In kItems agent-unknown and helper have no known state, so they pass "All" but neither "Enabled"
// nor "Disabled". For the own item, everything but Status::Enabled that is tried here counts as
// disabled. The search ignores case and looks at the bundle id too: "example.SYNC" finds agent-off
// through com.example.sync, although the name "Sync Agent" lacks that text. "helper" finds bg-on
// through its name "Mail Helper" and drops the own row.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupFilter,
    ::testing::Values(
        FilterCase{"all",
                   "",
                   "All",
                   Status::NotRegistered,
                   true,
                   {"login-on"},
                   {"agent-off", "agent-unknown", "bg-on", "managed-on"},
                   {"helper"}},
        FilterCase{"enabled hides unknown and an unregistered own item",
                   "",
                   "Enabled",
                   Status::NotRegistered,
                   false,
                   {"login-on"},
                   {"bg-on", "managed-on"},
                   {}},
        FilterCase{"enabled with the own item on",
                   "",
                   "Enabled",
                   Status::Enabled,
                   true,
                   {"login-on"},
                   {"bg-on", "managed-on"},
                   {}},
        FilterCase{"disabled hides unknown",
                   "",
                   "Disabled",
                   Status::Enabled,
                   false,
                   {},
                   {"agent-off"},
                   {}},
        FilterCase{"disabled keeps an own item not registered",
                   "",
                   "Disabled",
                   Status::NotRegistered,
                   true,
                   {},
                   {"agent-off"},
                   {}},
        FilterCase{"disabled keeps an own item not found",
                   "",
                   "Disabled",
                   Status::NotFound,
                   true,
                   {},
                   {"agent-off"},
                   {}},
        FilterCase{"disabled keeps an own item awaiting approval",
                   "",
                   "Disabled",
                   Status::RequiresApproval,
                   true,
                   {},
                   {"agent-off"},
                   {}},
        FilterCase{
            "a bundle id", "example.SYNC", "All", Status::Enabled, false, {}, {"agent-off"}, {}},
        FilterCase{"kelvo keeps the own row", "kelvo", "All", Status::Enabled, true, {}, {}, {}},
        FilterCase{"a search for a helper",
                   "helper",
                   "All",
                   Status::Enabled,
                   false,
                   {},
                   {"bg-on"},
                   {"helper"}}),
    test::CaseName());

// Follows the flat row list that the pane draws from. The order of kinds is compared as a whole,
// because the positions used below depend on it.
TEST(StartupEntries, SectionsDividersCaptionAndTheEmptyText)
{
    using K = Entry::Kind;
    // Strips entries down to their kinds, so the layout can be compared without the texts and
    // counts.
    const auto kinds = [](const QList<Entry> &entries) {
        QList<K> list;
        for (const Entry &e : entries) {
            list << e.kind;
        }
        return list;
    };
    // Nothing at all, nothing running: both titles with 0, a divider and the text.
    const QList<Entry> empty = AppsStartupPane::entries({}, false);
    EXPECT_EQ(kinds(empty), (QList<K>{K::Title, K::Divider, K::Title, K::Empty}));
    EXPECT_EQ(empty.at(0).text, "Login items");
    EXPECT_EQ(empty.at(0).count, 0);
    EXPECT_EQ(empty.at(2).text, "Allow in the background");
    EXPECT_EQ(empty.at(2).count, 0);
    // While a rescan runs: no text.
    EXPECT_EQ(kinds(AppsStartupPane::entries({}, true)),
              (QList<K>{K::Title, K::Divider, K::Title}));

    // With an empty query and "All" every item of kItems passes, and so does the own row. That
    // gives the longest layout.
    const AppsView::StartupSections all =
        AppsView::startupSections(kItems, "", "All", Status::Enabled);
    const QList<Entry> full = AppsStartupPane::entries(all, false);
    EXPECT_EQ(kinds(full),
              (QList<K>{K::Title, K::OwnRow, K::Item, K::Divider, K::Title, K::Item, K::Item,
                        K::Item, K::Item, K::Divider, K::Title, K::Caption, K::Item}));
    // One own row plus login-on makes 2, though sections.login holds a single item.
    EXPECT_EQ(full.at(0).count, 2) << "the own row counts";
    // Position 10 follows from the layout above: rows 0 to 2 are the login section, 3 a divider, 4
    // to 8 the background title with its four items, and 9 the second divider.
    EXPECT_EQ(full.at(10).text, "Bundled helpers");
    EXPECT_EQ(full.at(10).count, 1);
    // No helper passes: its divider, title and caption go.
    const QList<Entry> noHelpers = AppsStartupPane::entries(
        AppsView::startupSections(kItems, "", "Enabled", Status::Enabled), false);
    // "Enabled" removes the helper because its state is unknown. The one divider left stands
    // between the login and background sections, which keep their titles even when empty.
    EXPECT_FALSE(kinds(noHelpers).contains(K::Caption));
    EXPECT_EQ(kinds(noHelpers).count(K::Divider), 1);
}

// One row of the status line table: the item to describe and the full text expected for it.
struct StatusCase
{
    std::string name;
    StartupItem item;
    QString line;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartupStatusLine : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(StartupStatusLine, JoinsItsParts)
{
    // A shared name is judged against the whole list, and the tested item is in that list itself.
    // A third "Dropbox" therefore has namesakes, while a "Zoom" meets just itself and counts as
    // unique.
    const QList<StartupItem> all = {
        item("a1", "Dropbox", Kind::BackgroundApp, true, "com.dropbox.app"),
        item("a2", "Dropbox", Kind::BackgroundApp, true, "com.dropbox.app.BackgroundActivityCheck"),
        GetParam().item,
    };
    EXPECT_EQ(AppsView::statusLine(GetParam().item, all), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupStatusLine,
    ::testing::Values(
        StatusCase{"app of two with one name",
                   item("a3", "Dropbox", Kind::BackgroundApp, false, "com.dropbox.other"),
                   "Background item · Launch blocked · App"},
        StatusCase{"activity check of two with one name",
                   item("a4", "Dropbox", Kind::BackgroundApp, std::nullopt,
                        "com.dropbox.x.BackgroundActivityCheck"),
                   "Background item · Activity check"},
        StatusCase{"unique name: two parts at most",
                   item("u", "Zoom", Kind::BackgroundApp, false, "us.zoom"),
                   "Background item · Launch blocked"},
        StatusCase{"editable and on: the switch says it",
                   item("e", "Zoom", Kind::LaunchAgent, true, "us.zoom"), "User agent"},
        StatusCase{"not editable and on", item("m", "Device", Kind::Managed, true),
                   "System managed · Enabled"},
        StatusCase{
            "an issue in place of the kind",
            item("i", "Old", Kind::LaunchAgent, true, "x.old", std::nullopt, "Program missing"),
            "Program missing · Enabled"},
        StatusCase{"a user agent of a shared name gets no third part",
                   item("s", "Dropbox", Kind::LaunchAgent, false, "com.dropbox.agent"),
                   "User agent · Launch blocked"}),
    test::CaseName());

// Rows are taken from kItems by position, so inserting or moving an item there changes what is
// tested here.
TEST(StartupControls, ByKindAndState)
{
    // A known state on a launch agent is what earns a switch. The next item has the same kind but
    // no state, so a switch would have nothing true to show and the row leads to the system
    // settings.
    EXPECT_EQ(AppsStartupList::controlFor(kItems.at(1)), Control::Switch);
    EXPECT_EQ(AppsStartupList::controlFor(kItems.at(2)), Control::SystemSettings)
        << "unknown state";
    EXPECT_EQ(AppsStartupList::controlFor(kItems.at(4)), Control::SystemSettings) << "managed";
    EXPECT_EQ(AppsStartupList::controlFor(kItems.at(5)), Control::OpenApp) << "helper with a path";
    // Without a path there is no app to open, so the helper falls back to the system settings,
    // even though its state is known.
    EXPECT_EQ(AppsStartupList::controlFor(item("h", "H", Kind::Helper, true)),
              Control::SystemSettings)
        << "helper without a path";
    EXPECT_EQ(AppsStartupList::ownControl(Status::RequiresApproval), Control::Approve);
    // An own item that was not found still gets a switch, so the user can register it from there.
    EXPECT_EQ(AppsStartupList::ownControl(Status::NotFound), Control::Switch);
    EXPECT_EQ(AppsStartupList::controlTitle(Control::Approve), "Approve in Settings");
    Entry own;
    own.kind = Entry::Kind::OwnRow;
    EXPECT_EQ(AppsStartupList::switchName(own), "Open Kelvo at login");
    // The tooltip is the bundle id where there is one. The managed item has none, so its name
    // takes that place.
    EXPECT_EQ(AppsStartupList::toolTipFor(kItems.at(1)), "com.example.sync");
    EXPECT_EQ(AppsStartupList::toolTipFor(kItems.at(4)), "Device Agent");
}

TEST(AppsViewShared, IconAndMatch)
{
    // No path and a path that is not a bundle both end at the same gear symbol, so callers need no
    // check of their own.
    EXPECT_EQ(AppsView::icon(std::nullopt).symbol, "gearshape.2.fill");
    EXPECT_EQ(AppsView::icon(QString("/usr/bin/true")).symbol, "gearshape.2.fill");
    const QString home = test::testHome();
    const QString bundle = test::writeAppBundle(home + "/Applications/Icon Test.app", "x.icon");
    // The folder really exists, so the gear shows that the .app ending is compared with case and
    // not that the lookup failed.
    QDir().mkpath(home + "/Applications/Caps.APP");
    EXPECT_EQ(AppsView::icon(home + "/Applications/Caps.APP").symbol, "gearshape.2.fill");
    const AppsView::Icon app = AppsView::icon(bundle);
    // An icon carries either an image or a symbol name. With an image present the symbol must be
    // empty.
    EXPECT_FALSE(app.image.isNull());
    EXPECT_TRUE(app.symbol.isEmpty());
    // Existence is not tested: a bundle path that is not there still reads as an app.
    EXPECT_EQ(AppsView::icon(home + "/Applications/Gone.app").symbol, "app");

    // An empty query matches any text, even an empty one, which is why an untouched search field
    // hides nothing.
    EXPECT_TRUE(AppsView::matches("", ""));
    EXPECT_TRUE(AppsView::matches("anything", ""));
    EXPECT_TRUE(AppsView::matches("open at login", "LOGIN"));
    // The query is taken as typed: "kelvo " with its trailing space is not contained in "Kelvo".
    EXPECT_FALSE(AppsView::matches("Kelvo", "kelvo "));
}

TEST(AppsViewShared, ABundlesOwnIconFileIsUsedWhereQtReadsIt)
{
    // Icons are cached across tests in one process, so the cache is emptied first and the file
    // written below is really read.
    AppIcon::clearCache();
    const QString bundle =
        test::writeAppBundle(test::testHome() + "/Applications/Painted.app", "x.painted");
    // This property list replaces the one from the fixture helper. It names the icon without an
    // ending, while the file is Painted.png, so the lookup has to supply the ending itself.
    QVariantMap info = {{"CFBundleIdentifier", "x.painted"}, {"CFBundleIconFile", "Painted"}};
    test::writePlist(bundle + "/Contents/Info.plist", info);
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    QDir().mkpath(bundle + "/Contents/Resources");
    ASSERT_TRUE(image.save(bundle + "/Contents/Resources/Painted.png"));
    const QImage shown = AppsView::icon(bundle).image.pixmap(34, 34).toImage();
    // The middle of the 34 by 34 pixmap is far from the edges, so scaling down from 64 cannot
    // change the solid colour there.
    EXPECT_EQ(shown.pixelColor(17, 17), QColor(200, 30, 30));
}

// --- the pane against the fake launchctl and the real scan ---

class AppsStartupPaneTest : public ::testing::Test, protected test::ScreenFixture<AppsView>
{
protected:
    // The order matters. Leftovers are removed, paths and fakes are put in place, and the model
    // and view come after that, because creating them reads this state and leads to the first
    // scan.
    void SetUp() override
    {
        // The user agents folder, the saved app list and the autostart entry outlive a test, so
        // one that ran earlier could add rows or turn the own switch on.
        QDir(BackgroundItemsScanner::userAgents()).removeRecursively();
        QSettings().remove("Kelvo.DisabledLoginApps.v1");
        QFile::remove(AutostartLoginItem::entryPath());
        applications = test::makeTempDir("Applications");
        // Sends lookups of the applications folder to a temporary one, so apps installed on the
        // machine cannot appear in the list.
        SystemPaths::table().setOverride("/Applications", applications);
        // This path is also the id of the scanned item, which is why the tests pass agent to rowOf
        // and entry.
        agent = BackgroundItemsScanner::userAgents() + "/com.example.sync.plist";
        test::writePlist(agent, test::launchJob("com.example.sync"));
        // False means the launch is not allowed, so the agent starts out as "Launch blocked" with
        // its switch off.
        launchctl.setOverrides({{"com.example.sync", false}});
        // The helper bundle sits inside the app's LoginItems folder, where the scan finds it as a
        // bundled helper.
        const QString app =
            test::writeAppBundle(applications + "/Sketchpad.app", "com.example.sketchpad");
        helper = test::writeAppBundle(app + "/Contents/Library/LoginItems/Sketchpad Helper.app",
                                      "com.example.sketchpad.helper");
        // The service keeps a pointer to this member. It is set before the model exists, since a
        // new model reads the login state at creation.
        LoginItemService::setMainAppForTesting(&own);

        makeState();
        // Both sources answer at once with nothing, so building the Apps view starts no real
        // update check or app inventory.
        UpdateChecker::Sources sources;
        sources.homebrew = [] { return QtFuture::makeReadyFuture(QList<AppUpdateItem>{}); };
        sources.inventory = [] { return QtFuture::makeReadyFuture(UpdateChecker::Inventory{}); };
        UpdateChecker::shared().setSources(sources);

        // Requested before the view is built, so that the view opens on the startup pane instead
        // of its usual one.
        state->setRequestStartup(true);
        showStage(QSize(1180, 720));
        model = AppsViewModel::create();
        view = std::make_unique<AppsView>(model, *state, stage.get());
        // Takes the place of the modal question, which would block the test. It keeps the question
        // for later checks and replies with whatever answer holds at that moment.
        view->setAsk([this](const AppsView::Question &question) {
            questions << question;
            return answer;
        });
        place();
        ASSERT_TRUE(idle());
    }
    // The screen closes first, while the login item and the paths it may use are still in place.
    // The pointer to own is then dropped, because own dies with the fixture.
    void TearDown() override
    {
        closeScreen();
        LoginItemService::setMainAppForTesting(nullptr);
        SystemPaths::table().setOverride("/Applications", "/Applications");
    }

    // Waits for a scan to end. Not being busy is not enough at the start, when the scan may not
    // have begun, so the list must have items as well. Gives false after 30 seconds.
    bool idle()
    {
        const bool done = test::waitUntil(
            [&] { return !model->startupBusy() && !model->startupItems().isEmpty(); }, 30000);
        settle();
        return done;
    }
    AppsStartupList *list() const { return view->startupPane()->list(); }
    // Finds the row of an item by id, or of Kelvo's own row by the word "own", as that row carries
    // no scanned item. Titles, dividers and captions never match, and -1 means the row is not
    // listed.
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < list()->entries().size(); ++i) {
            const Entry &e = list()->entries().at(i);
            if ((e.kind == Entry::Kind::Item && e.item.id == id) ||
                (e.kind == Entry::Kind::OwnRow && id == "own")) {
                return i;
            }
        }
        return -1;
    }
    // The id must be listed: rowOf gives -1 otherwise, which is no valid position. Tests check
    // rowOf first where that is in doubt.
    const Entry &entry(const QString &id) const { return list()->entries().at(rowOf(id)); }
    // Clicks the middle of one part of a row, as a user would. An empty rectangle means the row
    // lacks that part. The assertion then leaves this helper, but the calling test goes on.
    void clickPart(const QString &id, AppsStartupList::Part part)
    {
        const QRect rect = list()->partRect(rowOf(id), part);
        ASSERT_FALSE(rect.isEmpty()) << id.toStdString();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }
    // Reads the label and not the model, so the tests see what the pane really shows.
    QString status() const { return view->findChild<QLabel *>("apps-startup-status")->text(); }
    // Looks the id up by kind instead of spelling out how the scan builds it. It is empty if no
    // helper was found.
    QString helperID() const
    {
        for (const StartupItem &i : model->startupItems()) {
            if (i.kind == Kind::Helper) {
                return i.id;
            }
        }
        return {};
    }

    test::FakeLaunchctl launchctl;
    AutostartLoginItem own{"/opt/Kelvo/kelvo"};
    QString applications, agent, helper;
    std::shared_ptr<AppsViewModel> model;
    QList<AppsView::Question> questions;
    // The reply to the next question; false stands for Cancel.
    bool answer = false;
};

TEST_F(AppsStartupPaneTest, ListsTheScanInItsSections)
{
    EXPECT_EQ(model->pane(), AppsViewModel::Pane::Startup);
    EXPECT_EQ(status(), "Changes apply at the next login.");
    ASSERT_GE(rowOf("own"), 0);
    ASSERT_GE(rowOf(agent), 0);
    ASSERT_FALSE(helperID().isEmpty());
    // Login items come before background items, and those before the helpers.
    EXPECT_LT(rowOf("own"), rowOf(agent));
    EXPECT_LT(rowOf(agent), rowOf(helperID()));
    EXPECT_EQ(list()->statusLine(entry(agent).item), "User agent · Launch blocked");
    EXPECT_FALSE(list()->switchOn(entry(agent)));
    EXPECT_FALSE(list()->switchOn(entry("own")));
    // The helper: reveal and "Open app", which this machine cannot do.
    test::FakeWorkspace workspace;
    EXPECT_FALSE(list()->partRect(rowOf(helperID()), AppsStartupList::Part::Reveal).isEmpty());
    clickPart(helperID(), AppsStartupList::Part::Control);
    // The request is recorded by the fake workspace, so the exact bundle path can be checked
    // without launching anything.
    EXPECT_EQ(workspace.openedApplications, QStringList{*entry(helperID()).item.path});
    EXPECT_TRUE(workspace.opened.isEmpty()) << "no file manager in its place";
    EXPECT_TRUE(list()->partRect(rowOf("own"), AppsStartupList::Part::Reveal).isEmpty());

    // Search and filter from the toolbar.
    view->setQuery("sync");
    settle();
    EXPECT_GE(rowOf(agent), 0);
    // The search applies to the own row and the helpers too, and neither contains "sync".
    EXPECT_LT(rowOf("own"), 0);
    EXPECT_LT(rowOf(helperID()), 0);
    view->setQuery("");
    view->setStartupFilter("Enabled");
    settle();
    // The agent is blocked, the own item is not registered and the helper's state is unknown, so
    // nothing passes "Enabled" and the empty text closes the list.
    EXPECT_LT(rowOf(agent), 0);
    EXPECT_LT(rowOf("own"), 0);
    EXPECT_EQ(list()->entries().last().kind, Entry::Kind::Empty);
}

TEST_F(AppsStartupPaneTest, TheOwnLoginSwitchWritesTheAutostartEntry)
{
    clickPart("own", AppsStartupList::Part::Control);
    // The click just starts the change. Reading the state before the model is idle could still
    // show the old one.
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->kelvoLogin(), Status::Enabled);
    EXPECT_TRUE(QFileInfo::exists(AutostartLoginItem::entryPath()));
    EXPECT_TRUE(list()->switchOn(entry("own")));
    EXPECT_EQ(status(), "Kelvo login preference updated.");
    clickPart("own", AppsStartupList::Part::Control);
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->kelvoLogin(), Status::NotRegistered);
    // Turning the switch off deletes the entry file instead of leaving a disabled one behind.
    EXPECT_FALSE(QFileInfo::exists(AutostartLoginItem::entryPath()));
}

TEST_F(AppsStartupPaneTest, ASwitchShowsTheListedStateSoARefusalSpringsBack)
{
    // The fake records the request but leaves the override as it was, like a system that quietly
    // refuses.
    launchctl.setApply(test::FakeLaunchctl::Apply::Nothing);
    bool busySeen = false;
    QObject::connect(model.get(), &AppsViewModel::changed, [&] {
        if (model->startupBusy()) {
            busySeen = true;
            // The busy phase is short, so the view is brought up to date inside the signal. The
            // widgets can then be checked while the operation is still running.
            view->refreshNow();
            EXPECT_FALSE(list()->controlEnabled(entry(agent))) << "switches wait";
            EXPECT_TRUE(view->findChild<QWidget *>("apps-startup-spinner")->isVisible());
            EXPECT_FALSE(view->findChild<QWidget *>("apps-startup-add")->isEnabled());
            EXPECT_FALSE(view->findChild<QWidget *>("apps-startup-scan")->isEnabled());
            // Opening the settings changes nothing in the list, so that button stays usable during
            // an operation.
            EXPECT_TRUE(view->findChild<QWidget *>("apps-startup-settings")->isEnabled());
        }
    });
    clickPart(agent, AppsStartupList::Part::Control);
    // busySeen is part of the condition because the model may not be busy yet right after the
    // click, and the wait would end too early.
    ASSERT_TRUE(test::waitUntil([&] { return busySeen && !model->startupBusy(); }, 30000));
    settle();
    EXPECT_FALSE(launchctl.switches().isEmpty()) << "the change was asked";
    // The switch follows the rescanned state and not the click, so a change that did not take
    // effect shows as off again.
    EXPECT_FALSE(list()->switchOn(entry(agent))) << "and springs back";

    launchctl.setApply(test::FakeLaunchctl::Apply::Wanted);
    clickPart(agent, AppsStartupList::Part::Control);
    // Now the same click takes effect, and the switch turns on once the rescan has listed the new
    // state.
    ASSERT_TRUE(test::waitUntil([&] { return list()->switchOn(entry(agent)); }, 30000));
    EXPECT_EQ(list()->statusLine(entry(agent).item), "User agent");
}

TEST_F(AppsStartupPaneTest, TheFullScanAsksFirst)
{
    // Kept so that a cancelled question can be shown to leave the status text untouched.
    const QString before = status();
    answer = false;
    QTest::mouseClick(view->findChild<QWidget *>("apps-startup-scan"), Qt::LeftButton);
    settle();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().message, "Read macOS background registrations?");
    EXPECT_EQ(questions.first().informativeText,
              "macOS may ask for administrator approval. Kelvo only reads the local report and "
              "does not change login settings.");
    EXPECT_EQ(questions.first().buttons, (QStringList{"Scan", "Cancel"}));
    EXPECT_FALSE(model->startupBusy());
    EXPECT_EQ(status(), before);

    answer = true;
    QTest::mouseClick(view->findChild<QWidget *>("apps-startup-scan"), Qt::LeftButton);
    // Waits for the closing text, because the model can still be idle just after the click. The
    // scan cannot succeed here, so the failure text is the expected end.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return model->startupStatus() ==
                   "Full scan unavailable. You can retry or open Login Items Settings.";
        },
        30000));
    ASSERT_TRUE(idle());
    EXPECT_EQ(status(), "Full scan unavailable. You can retry or open Login Items Settings.");
}

TEST_F(AppsStartupPaneTest, LoginItemsSettingsOpensTheAutostartFolder)
{
    test::FakeWorkspace workspace;
    QTest::mouseClick(view->findChild<QWidget *>("apps-startup-settings"), Qt::LeftButton);
    ASSERT_EQ(workspace.opened.size(), 1);
    // The folder that holds the entry is opened, not the entry file, which need not exist yet.
    EXPECT_EQ(workspace.opened.first(),
              QUrl::fromLocalFile(QFileInfo(AutostartLoginItem::entryPath()).absolutePath()));
}

TEST_F(AppsStartupPaneTest, HoverTintsItemRowsOnly)
{
    const QRect agentRow = list()->visualRect(list()->model()->index(rowOf(agent), 0));
    QTest::mouseMove(list()->viewport(), agentRow.center());
    settle();
    // The view keeps the hovered row by item id, so the tint belongs to the item and not to a row
    // number.
    EXPECT_EQ(view->hovered(), agent);
    EXPECT_EQ(list()->fillOpacity(entry(agent)), 0.09);
    const QRect ownRow = list()->visualRect(list()->model()->index(rowOf("own"), 0));
    QTest::mouseMove(list()->viewport(), ownRow.center());
    settle();
    // Moving on to the own row clears the hover, as that row has no item id to keep.
    EXPECT_EQ(view->hovered(), std::nullopt);
    EXPECT_EQ(list()->fillOpacity(entry("own")), 0);
}

TEST_F(AppsStartupPaneTest, Grabs)
{
    const QRect agentRow = list()->visualRect(list()->model()->index(rowOf(agent), 0));
    // The pointer rests on the agent row first, so both pictures include the hover tint.
    QTest::mouseMove(list()->viewport(), agentRow.center());
    settle();
    EXPECT_TRUE(test::saveGrab(*stage, "apps-startup-day"));
    ThemeContext::shared().set(WeatherTheme::Storm, false);
    settle();
    EXPECT_TRUE(test::saveGrab(*stage, "apps-startup-night"));
}

} // namespace
} // namespace kelvo
