/*
 * Switches startup items on and off and checks both the outcome and what was asked of launchctl.
 * SetUp prepares one user agent that is off and one app background item that is on; listed()
 * fetches an item through a real scan, and set() sends it to the toggle and turns the result into
 * nothing or an error text. Tests then read the fake launchctl's switches, overrides and call log.
 * A request that no longer fits the system must end as "Cancelled." without a switch. The agents
 * folder, settings and path table outlive a test, so SetUp resets them.
 */
#include "core/services/StartupBackgroundToggle.h"

#include "core/cli/CLIError.h"
#include "core/services/BackgroundItemsScanner.h"
#include "core/services/KelvoTool.h"
#include "platform/SystemTools.h"
#include "support/AppFixtures.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeLaunchctl.h"
#include "support/InMemoryLoginItems.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;
namespace Scanner = kelvo::BackgroundItemsScanner;
using Kind = StartupItem::Kind;

namespace {

// Expected when launchctl ran without an error but the state read afterwards is not the wanted
// one. A refused request says "Cancelled." instead, and the login list has a text of its own.
const QString kUnconfirmed =
    "macOS did not confirm the change. Review Login Items in System Settings.";

class StartupToggleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(Scanner::userAgents()).removeRecursively();
        QSettings().remove("Kelvo.DisabledLoginApps.v1");
        applications = makeTempDir("Applications");
        // Must come before any scan, so that the scan finds the app written below and not the
        // machine's own.
        SystemPaths::table().setOverride("/Applications", applications);
        agent = Scanner::userAgents() + "/com.example.agent.plist";
        writePlist(agent, launchJob("com.example.agent"));
        const QString app = writeAppBundle(applications + "/Example.app", "com.example.app");
        // One item starts off and the other on, so both directions can be tested. The label
        // "com.example.app.sync" continues the app's identifier, which is how the scan ties it to
        // Example.
        launchctl.setOverrides({{"com.example.agent", false}, {"com.example.app.sync", true}});
        // Written by hand to equal what the scan returns for this app. If SetUp changes, this must
        // change with it, since the toggle compares a request with a fresh scan.
        background = {
            "com.example.app.sync", "Example",   app, QStringLiteral("com.example.app.sync"), true,
            Kind::BackgroundApp,    std::nullopt};
    }
    // The path table is shared by the whole test program, so the redirect must not outlast the
    // test.
    void TearDown() override { SystemPaths::table().setOverride("/Applications", "/Applications"); }

    // Scans anew on each call, so the item carries the state of that moment. A missing id marks
    // the test as failed and returns an empty item, because ADD_FAILURE does not stop the test.
    StartupItem listed(const QString &id)
    {
        QFuture<QList<StartupItem>> scan = Scanner::scanStartupApps();
        EXPECT_TRUE(waitForFuture(scan, 30000));
        for (const StartupItem &item : scan.result()) {
            if (item.id == id) {
                return item;
            }
        }
        ADD_FAILURE() << "not listed: " << id.toStdString();
        return {};
    }

    // Nothing on success, else the failure's description.
    std::optional<QString> set(bool allowed, const StartupItem &item)
    {
        QFuture<void> change = StartupBackgroundToggle::setAllowed(allowed, item);
        EXPECT_TRUE(waitForFuture(change, 30000));
        try {
            // The future is finished by now, so this call serves to rethrow an exception stored in
            // it. Only CLIError becomes a text; another type escapes and fails the test.
            change.waitForFinished();
            return std::nullopt;
        } catch (const CLIError &error) {
            return error.errorDescription();
        }
    }

    // As a member it exists before SetUp runs and until after TearDown, so the scans and switches
    // of a test all meet the fake.
    FakeLaunchctl launchctl;
    QString applications;
    QString agent;
    StartupItem background;
};

// Goes through a full round, off to on and back, checking the command sent and the override it
// leaves.
TEST_F(StartupToggleTest, AUserAgentIsSwitchedAndConfirmedThroughLaunchd)
{
    const StartupItem item = listed(agent);
    ASSERT_EQ(item.kind, Kind::LaunchAgent);
    ASSERT_EQ(item.allowed, false);
    EXPECT_EQ(set(true, item), std::nullopt);
    // The target is the user's domain followed by the job's label, not the path of its file.
    const QString target = KelvoTool::domainTarget() + "/com.example.agent";
    EXPECT_EQ(launchctl.switches(), QStringList{"enable " + target});
    EXPECT_EQ(launchctl.overrides().value("com.example.agent"), true);

    // The agent is listed again because the first item still says off, and a request for the state
    // an item already shows is refused.
    EXPECT_EQ(set(false, listed(agent)), std::nullopt);
    EXPECT_EQ(launchctl.switches(), (QStringList{"enable " + target, "disable " + target}));
    EXPECT_EQ(launchctl.overrides().value("com.example.agent"), false);
}

TEST_F(StartupToggleTest, ABackgroundItemIsSwitchedWhenTheFreshScanStillListsIt)
{
    // Guards the hand-written item: if it differed from the scan's, the switch below would be
    // refused for the wrong reason.
    ASSERT_EQ(listed("com.example.app.sync"), background);
    EXPECT_EQ(set(false, background), std::nullopt);
    EXPECT_EQ(launchctl.switches(),
              QStringList{"disable " + KelvoTool::domainTarget() + "/com.example.app.sync"});
}

// One request that must be refused. The agent is off and the background item is on, so wanting
// true for the first or false for the second would be a real change; a row then spoils one thing.
struct RefusalCase
{
    std::string name;
    // Builds the request from the two valid items. The table's functions take them by value, so
    // their edits stay out of the fixture.
    std::function<StartupItem(const StartupItem &agent, const StartupItem &background)> item;
    bool wanted;
};

// GoogleTest finds this by the argument's type and prints the name; otherwise it would dump the
// struct's raw bytes.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the fixture above with a parameter, so each row gets its own SetUp and a fresh fake.
class StartupToggleRefusal : public StartupToggleTest,
                             public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(StartupToggleRefusal, RunsNothingAndSaysCancelled)
{
    // Listing the agent runs launchctl itself, so the log must be copied after this line and not
    // before.
    const StartupItem request = GetParam().item(listed(agent), background);
    const QStringList before = launchctl.calls();
    EXPECT_EQ(set(GetParam().wanted, request), "Cancelled.");
    // Compares the full log and not just the switches: a refusal here comes before launchctl is
    // called at all.
    EXPECT_EQ(launchctl.calls(), before);
}

// The first two rows leave the item valid and ask for the state it already has. The others ask for
// a real change but alter one field of the item.
INSTANTIATE_TEST_SUITE_P(Table, StartupToggleRefusal,
                         ::testing::Values(RefusalCase{"the state it already has",
                                                       [](auto a, auto) { return a; }, false},
                                           RefusalCase{"on when it is on",
                                                       [](auto, auto b) { return b; }, true},
                                           RefusalCase{"an unknown state",
                                                       [](auto a, auto) {
                                                           a.allowed = std::nullopt;
                                                           return a;
                                                       },
                                                       true},
                                           RefusalCase{"an item with an issue",
                                                       [](auto a, auto) {
                                                           a.issue = "Program missing";
                                                           return a;
                                                       },
                                                       true},
                                           RefusalCase{"the system's own label",
                                                       [](auto, auto b) {
                                                           b.bundleID = "com.apple.example";
                                                           return b;
                                                       },
                                                       false},
                                           RefusalCase{"a one-character label",
                                                       [](auto, auto b) {
                                                           b.bundleID = "x";
                                                           return b;
                                                       },
                                                       false},
                                           RefusalCase{"no path",
                                                       [](auto, auto b) {
                                                           b.path = std::nullopt;
                                                           return b;
                                                       },
                                                       false},
                                           RefusalCase{"a helper",
                                                       [](auto, auto b) {
                                                           b.kind = Kind::Helper;
                                                           return b;
                                                       },
                                                       false},
                                           RefusalCase{"a system-managed job",
                                                       [](auto a, auto) {
                                                           // The path, label and state still describe a valid
                                                           // user agent, so the kind alone causes the refusal.
                                                           a.kind = Kind::Managed;
                                                           return a;
                                                       },
                                                       true}),
                         CaseName());

TEST_F(StartupToggleTest, AnItemChangedSinceItWasListedIsRefused)
{
    // Switched off in System Settings after the list was built.
    launchctl.setOverrides({{"com.example.agent", false}, {"com.example.app.sync", false}});
    // The request is sound by its own fields, as the item still says on. Only the comparison with
    // a fresh scan shows that it is out of date.
    EXPECT_EQ(set(false, background), "Cancelled.");
    EXPECT_TRUE(launchctl.switches().isEmpty());
    // After a rescan the switch shows the new state and can be used.
    EXPECT_EQ(set(true, listed("com.example.app.sync")), std::nullopt);
}

// The path and the file's content stay the same between listing and switching, so this shows that
// the file is checked again at the moment of the switch.
TEST_F(StartupToggleTest, AnAgentThatBecameALinkIsRefused)
{
    const StartupItem item = listed(agent);
    const QString elsewhere = makeTempDir("elsewhere") + "/com.example.agent.plist";
    QFile::rename(agent, elsewhere);
    QFile::link(elsewhere, agent);
    EXPECT_EQ(set(true, item), "Cancelled.");
    EXPECT_TRUE(launchctl.switches().isEmpty());
}

// A successful exit from launchctl is not taken as proof: the state is read back, and anything but
// the wanted one is an error.
TEST_F(StartupToggleTest, LaunchdMustShowTheWantedState)
{
    const StartupItem item = listed(agent);
    for (const auto apply : {FakeLaunchctl::Apply::Nothing, FakeLaunchctl::Apply::Opposite,
                             FakeLaunchctl::Apply::Clear}) {
        // Restores the off state that the item records, since the previous round may have left a
        // different one.
        launchctl.setOverrides({{"com.example.agent", false}});
        launchctl.setApply(apply);
        EXPECT_EQ(set(true, item), kUnconfirmed) << int(apply);
    }
    // With the fake applying changes properly again, the failing "enable" command is the sole
    // cause of the error, and the text names that command.
    launchctl.setApply(FakeLaunchctl::Apply::Wanted);
    launchctl.failWith("enable", 5);
    const std::optional<QString> failed = set(true, item);
    EXPECT_TRUE(failed && failed->contains("launchctl enable: failed")) << failed->toStdString();
}

// An item from the login list is switched by changing that list, so launchctl's log must not grow.
TEST_F(StartupToggleTest, ALoginItemGoesThroughTheLoginListAlone)
{
    InMemoryLoginItems session;
    const QString notes = writeAppBundle(applications + "/Notes.app", "com.example.notes");
    session.add(notes);
    // Relies on the fake session giving its first entry the number 101.
    const StartupItem item = listed("login-101");
    const QStringList before = launchctl.calls();
    EXPECT_EQ(set(false, item), std::nullopt);
    EXPECT_EQ(launchctl.calls(), before);
    EXPECT_TRUE(session.items().isEmpty());
    // The app is gone from the login list but remembered by its path together with its identifier.
    // The same item sent again then fails, as its entry no longer exists.
    EXPECT_EQ(Scanner::disabledLoginApps().value(notes), "com.example.notes");

    // Refused by the login list: its own text.
    EXPECT_EQ(set(false, item),
              "macOS couldn’t confirm this change. Check Login Items in System Settings.");
}

} // namespace
