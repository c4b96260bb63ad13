/*
 * Runs the startup scan over folders built on disk and checks which items come out, in what order
 * and in what state. The fixture redirects the system folders to a temporary root, and the tests
 * fill them with launch jobs and app bundles, while a fake launchctl supplies overrides and loaded
 * jobs. A test then calls scan() and either looks up single items by id or compares the whole list
 * of ids. The path table, the settings and the home folder outlive a test, so SetUp clears or
 * redirects them and TearDown puts the path table back.
 */
#include "core/services/BackgroundItemsScanner.h"

#include "platform/SystemTools.h"
#include "support/AppFixtures.h"
#include "support/AsyncWait.h"
#include "support/FakeLaunchctl.h"
#include "support/InMemoryLoginItems.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;
namespace Scanner = kelvo::BackgroundItemsScanner;
using Kind = StartupItem::Kind;

namespace {

// SetUp and TearDown both walk this list, so a folder added here is redirected and restored alike.
const QString kSystemFolders[] = {"/Library/LaunchAgents", "/Library/LaunchDaemons",
                                  "/Applications", "/System/Applications"};

// Builds a valid launch job of exactly the given number of bytes by filling a "Pad" string with
// what head and tail leave over. The size must be at least the length of those two. The label is
// counted after its conversion to UTF-8 but goes in unescaped, so it must not hold XML markup
// characters.
QByteArray paddedJob(qsizetype size, const QString &label)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                            "<dict><key>Label</key><string>" +
                            label.toUtf8() + "</string><key>Pad</key><string>";
    const QByteArray tail = "</string></dict></plist>\n";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// A home and system folders laid out as on a Mac, with one of each kind of startup source.
class StartupScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings outlast a test, and login apps remembered by an earlier one would show up as
        // extra "saved-" items.
        QSettings().remove("Kelvo.DisabledLoginApps.v1");
        const QString root = makeTempDir(QStringLiteral("system"));
        for (const QString &fixed : kSystemFolders) {
            // The fixed path is appended to the root, so "/Applications" becomes the root followed
            // by "/Applications" and the four folders stay apart.
            SystemPaths::table().setOverride(fixed, root + fixed);
            QDir().mkpath(root + fixed);
        }
        // These paths must be read after the overrides are set, or the system ones would name the
        // machine's real folders and the tests would write there.
        user = Scanner::userAgents();
        agents = SystemPaths::path("/Library/LaunchAgents");
        daemons = SystemPaths::path("/Library/LaunchDaemons");
        applications = SystemPaths::path("/Applications");
        systemApps = SystemPaths::path("/System/Applications");
        homeApps = QDir::homePath() + QStringLiteral("/Applications");
        // The home is shared by the tests, so agents and apps left by an earlier one would change
        // the lists and counts expected here.
        QDir(user).removeRecursively();
        QDir(homeApps).removeRecursively();
    }

    void TearDown() override
    {
        // Mapping each folder to itself undoes the redirect, so that later tests do not look in
        // this test's temporary root.
        for (const QString &fixed : kSystemFolders) {
            SystemPaths::table().setOverride(fixed, fixed);
        }
    }

    // Runs the scan to its end and returns its list. A scan that misses the wait limit fails the
    // test and yields an empty list, because asking an unfinished future for its result would
    // block.
    static QList<StartupItem> scan(const StartupToolLimits &limits = {})
    {
        const QFuture<QList<StartupItem>> future = Scanner::scanStartupApps(limits);
        EXPECT_TRUE(waitForFuture(future, 30000));
        return future.isFinished() ? future.result() : QList<StartupItem>{};
    }

    // Returns a copy of the first item with this id. An absent item comes back as nullopt, so a
    // test can check for absence as easily as for content.
    static std::optional<StartupItem> find(const QList<StartupItem> &items, const QString &id)
    {
        for (const StartupItem &item : items) {
            if (item.id == id) {
                return item;
            }
        }
        return std::nullopt;
    }

    // Keeps the scan's order, which lets a test check sorting and completeness in one comparison.
    static QStringList ids(const QList<StartupItem> &items)
    {
        QStringList out;
        for (const StartupItem &item : items) {
            out << item.id;
        }
        return out;
    }

    QString app(const QString &folder, const QString &name, const QString &identifier)
    {
        return writeAppBundle(folder + QLatin1Char('/') + name + QStringLiteral(".app"),
                              identifier);
    }

    // The members user and homeApps lie in the home; the other four lie under the temporary root.
    QString user, agents, daemons, applications, systemApps, homeApps;
};

// Each file stands for one rule about reading a launch job. Some must be listed with a given state
// or issue, and others must be left out.
TEST_F(StartupScanTest, LaunchJobsCarryTheirStateKindAndIssue)
{
    FakeLaunchctl launchctl;
    // The value is the allowed state: false means switched off. The labels left out on purpose
    // show what happens to a job that the overrides do not name.
    launchctl.setOverrides({{"com.example.agent", false},
                            {"com.example.system", false},
                            {"com.example.daemon", true}});
    writePlist(user + "/com.example.agent.plist", launchJob("com.example.agent", "/bin/sh"));
    // An absolute program path that does not exist is an issue. The bare name "sleep" in the next
    // file is not, since it names no definite place to check.
    writePlist(user + "/missing.plist", launchJob("com.example.missing", "/nowhere/tool"));
    writePlist(user + "/bare.plist", launchJob("com.example.bare", "sleep"));
    // Without a "Program" key, the first entry of "ProgramArguments" is the program that gets
    // checked. An empty list gives nothing to check and so no issue.
    writePlist(user + "/args.plist", {{"Label", "com.example.args"},
                                      {"ProgramArguments", QVariantList{"/nowhere/args", "-x"}}});
    writePlist(user + "/empty-args.plist",
               {{"Label", "com.example.emptyargs"}, {"ProgramArguments", QVariantList{}}});
    // "Disabled" counts only as a real boolean: the text "yes" leaves the job on, while true in
    // the binary file below switches it off.
    writePlist(user + "/string-disabled.plist",
               {{"Label", "com.example.stringdisabled"}, {"Disabled", "yes"}});
    writePlist(user + "/binary.plist", {{"Label", "com.example.binary"}, {"Disabled", true}},
               PropertyList::Format::Binary);
    writePlist(user + "/apple.plist", launchJob("com.apple.hidden"));
    writePlist(user + "/notes.txt", launchJob("com.example.text"));
    writePlist(user + "/no-label.plist", {{"Program", "/bin/sh"}});
    writePlist(user + "/google.plist", launchJob("com.google.GoogleUpdater.wake"));
    // The two sizes sit on either side of the limit: a file of 1048575 bytes is read, and one of
    // 1048576 bytes is left out.
    writeFile(user + "/under.plist", paddedJob(1048575, "com.example.under"));
    writeFile(user + "/at.plist", paddedJob(1048576, "com.example.at"));
    writePlist(agents + "/com.example.system.plist", launchJob("com.example.system"));
    writePlist(daemons + "/com.example.daemon.plist", launchJob("com.example.daemon"));

    const QList<StartupItem> items = scan();
    // A launch job's id is the path of its file, so a path is enough to look it up.
    const auto job = [&](const QString &path) { return find(items, path); };
    // Compares every field at once: the path serves as id too, the label serves as name, and the
    // override makes it off.
    EXPECT_EQ(job(user + "/com.example.agent.plist"),
              (StartupItem{user + "/com.example.agent.plist", "com.example.agent",
                           user + "/com.example.agent.plist", QStringLiteral("com.example.agent"),
                           false, Kind::LaunchAgent, std::nullopt}));
    EXPECT_EQ(job(user + "/missing.plist")->issue, QStringLiteral("Program missing"));
    EXPECT_EQ(job(user + "/args.plist")->issue, QStringLiteral("Program missing"));
    EXPECT_EQ(job(user + "/bare.plist")->issue, std::nullopt);
    EXPECT_EQ(job(user + "/empty-args.plist")->issue, std::nullopt);
    // With overrides read, a job they do not name is on unless its list says "Disabled".
    EXPECT_EQ(job(user + "/bare.plist")->allowed, true);
    EXPECT_EQ(job(user + "/string-disabled.plist")->allowed, true);
    EXPECT_EQ(job(user + "/binary.plist")->allowed, false);
    // The one job here whose name is not simply its label: the scan turns this updater's label
    // into a readable name.
    EXPECT_EQ(job(user + "/google.plist")->name, QStringLiteral("Google Updater"));
    EXPECT_TRUE(job(user + "/under.plist"));
    EXPECT_FALSE(job(user + "/at.plist"));
    EXPECT_FALSE(job(user + "/apple.plist"));
    EXPECT_FALSE(job(user + "/notes.txt"));
    EXPECT_FALSE(job(user + "/no-label.plist"));
    // A job in the system's agents folder still gets its state from the overrides, but its kind is
    // Managed instead of LaunchAgent.
    EXPECT_EQ(
        job(agents + "/com.example.system.plist"),
        (StartupItem{agents + "/com.example.system.plist", "com.example.system",
                     agents + "/com.example.system.plist", QStringLiteral("com.example.system"),
                     false, Kind::Managed, std::nullopt}));
    // The system's daemons are outside the user's domain: their state is never known.
    EXPECT_EQ(job(daemons + "/com.example.daemon.plist")->allowed, std::nullopt);
    EXPECT_EQ(job(daemons + "/com.example.daemon.plist")->kind, Kind::Managed);
    // Nine from the user's folder, one system agent and one daemon. The total catches extra items
    // that the lookups above would miss.
    EXPECT_EQ(items.size(), 11);
}

// Covers the three ways an app gets into the list: an override label that belongs to it, a loaded
// updater job named after it, or a helper found inside its bundle. The full id list also proves
// which apps stay out.
TEST_F(StartupScanTest, AppsGiveBackgroundItemsUpdaterJobsAndHelpers)
{
    FakeLaunchctl launchctl;
    // A label belongs to an app when it equals the identifier or continues it after a dot. So
    // "com.example.app.helper" goes to Example, while "com.example.application" merely begins with
    // the same letters and gives no item.
    launchctl.setOverrides({{"com.example.app", true},
                            {"com.example.app.helper", false},
                            {"com.example.application", true},
                            {"com.example.shared", true},
                            {"com.apple.weather.widget", false},
                            {"com.apple.Notes", true},
                            {"app.kelvo.mac.login", true}});
    // These match the identifiers of Sparkly and Squirrel plus an updater's suffix, and each gives
    // an "updater-" item.
    launchctl.setLoaded({"com.example.sparkly-sparkle-updater", "com.example.squirrel.ShipIt"});

    const QString example = app(applications, "Example", "com.example.app");
    // Example already has items from the overrides, so this helper adds no "bundle-" item of its
    // own.
    writeAppBundle(example + "/Contents/Library/LoginItems/Example Helper.app", "x.helper");
    const QString shared = app(applications, "Shared", "com.example.shared");
    // Both files use a label that is also in the overrides. The jobs are listed, and the Shared
    // app gets no second item for the same label.
    writePlist(user + "/shared.plist", launchJob("com.example.shared"));
    writePlist(agents + "/shared.plist", launchJob("com.example.shared"));
    const QString updater = app(applications, "Updater", "com.example.updater");
    writePlist(updater + "/Contents/Library/LaunchDaemons/com.example.updater.daemon.plist",
               launchJob("com.example.updater.daemon"));
    QDir().mkpath(updater + "/Contents/Frameworks/Sparkle.framework/Updater.app");
    // Has the same framework as Updater, but its update job is loaded. The "updater-" item then
    // takes the place of a "bundle-" one.
    const QString sparkly = app(applications, "Sparkly", "com.example.sparkly");
    QDir().mkpath(sparkly + "/Contents/Frameworks/Sparkle.framework/Updater.app");
    const QString squirrel = app(homeApps, "Squirrel", "com.example.squirrel");
    const QString weather = app(systemApps, "Weather", "com.apple.weather");
    writeAppBundle(weather + "/Contents/Library/LoginItems/Widget.app", "x.widget");
    app(systemApps, "Notes", "com.apple.Notes");
    const QString kelvo = app(applications, "Kelvo", "app.kelvo.mac");
    // Neither this agent nor the one in Mole below may yield a helper item, though an agent placed
    // the same way in Item 2 does.
    writePlist(kelvo + "/Contents/Library/LaunchAgents/login.plist", launchJob("x"));
    const QString mole = app(applications, "Mole", "com.zenfo.MoleApp");
    writePlist(mole + "/Contents/Library/LaunchAgents/helper.plist", launchJob("y"));
    const QString item2 = app(homeApps, "Item 2", "com.example.item2");
    writePlist(item2 + "/Contents/Library/LaunchAgents/a.plist", launchJob("z"));
    const QString item10 = app(homeApps, "Item 10", "com.example.item10");
    // A helper whose name starts with a dot still counts, unlike the text file in Plain below,
    // which is not an app.
    writeFile(item10 + "/Contents/Library/LoginItems/.hidden.app/x", "");
    const QString plain = app(homeApps, "Plain", "com.example.plain");
    writeFile(plain + "/Contents/Library/LoginItems/readme.txt", "no helper here");
    app(homeApps, "No Identifier", QString());
    writeAppBundle(applications + "/Utilities/Deep.app", "com.example.deep");
    writeAppBundle(homeApps + "/Bundle.APP", "com.example.upper");

    const QList<StartupItem> items = scan();
    // The order goes by name and reads digits as numbers, so "Item 2" comes before "Item 10". The
    // two shared jobs come first because their name is the label "com.example.shared". On a
    // mismatch the real list is printed.
    EXPECT_EQ(ids(items), (QStringList{
                              user + "/shared.plist",
                              agents + "/shared.plist",
                              "com.example.app",
                              "com.example.app.helper",
                              "bundle-" + item2,
                              "bundle-" + item10,
                              "app.kelvo.mac.login",
                              "updater-" + sparkly,
                              "updater-" + squirrel,
                              "bundle-" + updater,
                              "com.apple.weather.widget",
                          }))
        << ids(items).join(", ").toStdString();

    // A background item shows its app's name and path but keeps the full label as its id.
    EXPECT_EQ(find(items, "com.example.app.helper"),
              (StartupItem{"com.example.app.helper", "Example", example,
                           QStringLiteral("com.example.app.helper"), false, Kind::BackgroundApp,
                           std::nullopt}));
    // A loaded job proves only that the updater is registered, so its allowed state stays unknown
    // and the item is Managed.
    EXPECT_EQ(find(items, "updater-" + sparkly),
              (StartupItem{"updater-" + sparkly, "Sparkly", sparkly,
                           QStringLiteral("com.example.sparkly"), std::nullopt, Kind::Managed,
                           QStringLiteral("Update helper registered in this session")}));
    // An app with several helpers gives one item, whose issue text joins their kinds.
    EXPECT_EQ(find(items, "bundle-" + updater),
              (StartupItem{"bundle-" + updater, "Updater", updater,
                           QStringLiteral("com.example.updater"), std::nullopt, Kind::Helper,
                           QStringLiteral("Background service · Update helper")}));
    EXPECT_EQ(find(items, "bundle-" + item10)->issue, QStringLiteral("Login helper"));
    EXPECT_EQ(find(items, "bundle-" + item2)->issue, QStringLiteral("Launch agent"));
    EXPECT_EQ(find(items, "com.apple.weather.widget")->kind, Kind::Managed);
    // Kelvo's own background items are listed like anyone's; its helpers are not.
    EXPECT_EQ(find(items, "app.kelvo.mac.login")->kind, Kind::BackgroundApp);
}

// When the overrides cannot be read, the scan must not guess. Launch jobs stay in the list with an
// unknown state, and background items vanish, because the overrides are their only source.
TEST_F(StartupScanTest, WithoutOverridesEveryJobIsUnknownAndNoAppRunsInTheBackground)
{
    FakeLaunchctl launchctl;
    launchctl.setOverrides({{"com.example.app", true}, {"com.example.agent", false}});
    // The fake holds overrides, but the command that reports them fails, so neither value may
    // reach the list.
    launchctl.failWith("print-disabled", 1);
    writePlist(user + "/agent.plist", launchJob("com.example.agent"));
    // Even "Disabled" in the job's own file does not settle the state here; it counts only once
    // the overrides have been read.
    writePlist(agents + "/system.plist", {{"Label", "com.example.system"}, {"Disabled", true}});
    app(applications, "Example", "com.example.app");

    const QList<StartupItem> items = scan();
    ASSERT_EQ(items.size(), 2);
    for (const StartupItem &item : items) {
        EXPECT_EQ(item.allowed, std::nullopt) << item.id.toStdString();
        EXPECT_FALSE(item.editable());
    }
    EXPECT_EQ(items.first().kind, Kind::LaunchAgent);
}

// Mixes four sources in one list. The sort ignores case, so "alpha", "middle.agent" and "Zed"
// follow each other even though capitals come first in plain character order.
TEST_F(StartupScanTest, LoginItemsJoinTheSortedList)
{
    InMemoryLoginItems session;
    FakeLaunchctl launchctl;
    const QString zed = app(homeApps, "Zed", "com.example.zed");
    const QString alpha = app(homeApps, "alpha", "com.example.alpha");
    const quint32 zedID = session.add(zed);
    // A remembered app is listed under "saved-" and its path, though it is not in the session's
    // login list.
    Scanner::rememberLoginApp(alpha);
    writePlist(user + "/m.plist", launchJob("middle.agent"));
    writePlist(zed + "/Contents/Library/LoginItems/Zed Helper.app/Contents/Info.plist", {});

    // A login item of an app does not stand in for its helper item.
    EXPECT_EQ(ids(scan()), (QStringList{"saved-" + alpha, user + "/m.plist",
                                        QStringLiteral("login-%1").arg(zedID), "bundle-" + zed}));
}

// Tool has no override and no helper inside, so it adds nothing and the agent stays the only item.
TEST_F(StartupScanTest, OnThisMachineItListsTheUsersOwnAgentsAndNeverHangs)
{
    // No launchctl and none of the system folders: only the home's own agents, state unknown.
    for (const QString &fixed : kSystemFolders) {
        SystemPaths::table().setOverride(fixed, fixed);
    }
    writePlist(user + "/com.example.agent.plist", launchJob("com.example.agent"));
    writeAppBundle(homeApps + "/Tool.app", "com.example.tool");

    const QList<StartupItem> items = scan();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().kind, Kind::LaunchAgent);
    EXPECT_EQ(items.first().allowed, std::nullopt);
}

// A read that is cut off must end like a failed one: the agent is still listed, with its state
// unknown.
TEST_F(StartupScanTest, ALaunchctlThatHangsIsStoppedAtItsLimit)
{
    FakeLaunchctl launchctl;
    // Both read commands hang, so a limit on just one of them would not be enough.
    launchctl.sleepIn("print-disabled", 30);
    launchctl.sleepIn("print", 30);
    writePlist(user + "/agent.plist", launchJob("com.example.agent"));
    StartupToolLimits limits;
    limits.launchctlRead = 0.3;
    const QList<StartupItem> items = scan(limits);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().allowed, std::nullopt);
}

} // namespace
