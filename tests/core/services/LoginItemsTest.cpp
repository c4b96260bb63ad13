/*
 * Runs the login-item functions of the scanner against an in-memory session list and a map of
 * remembered apps kept in QSettings. The tests fill these two stores, take a listing with
 * loginItems(), hand listed items back to changeLogin(), and then look at both stores again.
 * Session entries are listed with ids starting "login-" and count as on, while remembered apps get
 * "saved-" plus their path and count as off. A listed item is a snapshot, so several tests alter
 * the session or a bundle between listing and switching. Refusals arrive as CLIError and are
 * compared by their text.
 */
#include "core/services/BackgroundItemsScanner.h"

#include "core/cli/CLIError.h"
#include "support/AppFixtures.h"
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

namespace {

// Compared word for word with errorDescription(), typographic apostrophe included, so a new
// wording in the scanner has to be repeated here.
const QString kAddRefused = QStringLiteral("Choose an installed app that isn’t already listed.");
// The same text covers stale items, duplicate entries and unconfirmed changes. It does not tell
// how far a switch got, which is why the tests also check the session list or the map.
const QString kChangeRefused =
    QStringLiteral("macOS couldn’t confirm this change. Check Login Items in System Settings.");

class LoginItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The map lives in QSettings, not in the fixture, so apps remembered by an earlier test
        // would otherwise turn up in this one's listing.
        QSettings().remove("Kelvo.DisabledLoginApps.v1");
        apps = makeTempDir(QStringLiteral("apps"));
        // Real bundles are written to disk because listing and switching compare the identifier
        // found at the path with the expected one.
        notes = writeAppBundle(apps + QStringLiteral("/Notes.app"), "com.example.notes");
        mail = writeAppBundle(apps + QStringLiteral("/Mail Client.app"), "com.example.mail");
        kelvo = writeAppBundle(apps + QStringLiteral("/Kelvo.app"), "app.kelvo.mac");
    }

    // Looks an item up by its exact id. A miss is recorded as a non-fatal failure and yields a
    // default item, so the test runs on and may report follow-up failures.
    static StartupItem find(const QList<StartupItem> &items, const QString &id)
    {
        for (const StartupItem &item : items) {
            if (item.id == id) {
                return item;
            }
        }
        ADD_FAILURE() << "no item " << id.toStdString();
        return {};
    }

    // Keeps the order of the listing, so comparing the result checks the order as well as the
    // members.
    static QStringList ids(const QList<StartupItem> &items)
    {
        QStringList out;
        for (const StartupItem &item : items) {
            out << item.id;
        }
        return out;
    }

    // The error text of the operation, or nothing when it succeeded.
    template <typename Operation> static std::optional<QString> refusal(Operation operation)
    {
        // Only CLIError is caught. An operation that goes through gives nullopt, which equals no
        // expected text, so a missing refusal fails the comparison at the call.
        try {
            operation();
            return std::nullopt;
        } catch (const CLIError &error) {
            EXPECT_EQ(error.kind(), CLIError::Kind::AdminRequired);
            return error.errorDescription();
        }
    }

    // Never passed to the scanner. As a member it exists before SetUp() and outlives the test
    // body.
    InMemoryLoginItems session;
    QString apps;
    QString notes;
    QString mail;
    QString kelvo;
};

TEST_F(LoginItemsTest, ListsSessionEntriesThenRememberedApps)
{
    const quint32 notesID = session.add(notes);
    session.addUnresolved(QStringLiteral("Deleted Tool"));
    // Added to the session but absent from the ids expected below, because the app does not list
    // itself.
    session.add(kelvo);
    Scanner::rememberLoginApp(mail);

    const QList<StartupItem> items = Scanner::loginItems();
    // Entry ids are consecutive, so the unresolved entry has notesID + 1. The size and order must
    // hold before the items are picked by index, hence the fatal check.
    ASSERT_EQ(ids(items), (QStringList{QStringLiteral("login-%1").arg(notesID),
                                       QStringLiteral("login-%1").arg(notesID + 1),
                                       QStringLiteral("saved-") + mail}));
    EXPECT_EQ(items.at(0), (StartupItem{QStringLiteral("login-%1").arg(notesID), "Notes", notes,
                                        QStringLiteral("com.example.notes"), true,
                                        StartupItem::Kind::Login, std::nullopt}));
    EXPECT_TRUE(items.at(0).editable());
    // A deleted target stays listed, but cannot be switched.
    EXPECT_EQ(items.at(1), (StartupItem{QStringLiteral("login-%1").arg(notesID + 1), "Deleted Tool",
                                        std::nullopt, std::nullopt, true, StartupItem::Kind::Login,
                                        QStringLiteral("Location unavailable")}));
    EXPECT_FALSE(items.at(1).editable());
    // The remembered app has no session entry, so it is off. Its name comes from the bundle's file
    // name without the extension.
    EXPECT_EQ(items.at(2), (StartupItem{QStringLiteral("saved-") + mail, "Mail Client", mail,
                                        QStringLiteral("com.example.mail"), false,
                                        StartupItem::Kind::Login, std::nullopt}));
}

TEST_F(LoginItemsTest, TwoEntriesForOneAppAreBothMarkedAndNeitherSwitches)
{
    session.add(notes);
    session.add(notes);
    const QList<StartupItem> items = Scanner::loginItems();
    ASSERT_EQ(items.size(), 2);
    for (const StartupItem &item : items) {
        EXPECT_EQ(item.issue, QStringLiteral("Multiple entries"));
        // Both entries point to the same path, so taking out one would leave the app on through
        // the other.
        EXPECT_EQ(refusal([&] { Scanner::changeLogin(false, item); }), kChangeRefused);
    }
    EXPECT_EQ(session.items().size(), 2);
}

TEST_F(LoginItemsTest, NothingIsListedWhenTheSessionListCannotBeRead)
{
    session.add(notes);
    Scanner::rememberLoginApp(mail);
    session.setAvailable(false);
    // Even mail is left out although the map is readable: without the session list nothing tells
    // whether a remembered app is really off.
    EXPECT_TRUE(Scanner::loginItems().isEmpty());
}

TEST_F(LoginItemsTest, ARememberedAppAddedAgainInTheSessionIsListedOnceAsTheSessionItem)
{
    Scanner::rememberLoginApp(notes);
    session.add(notes);
    const QList<StartupItem> items = Scanner::loginItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items.first().id.startsWith(QLatin1String("login-")));
    // The field is optional, so this needs a value that is present and true.
    EXPECT_EQ(items.first().allowed, true);
    // Listing hides the remembered duplicate but does not clear it from the map.
    EXPECT_EQ(Scanner::disabledLoginApps().value(notes), QStringLiteral("com.example.notes"));
}

TEST_F(LoginItemsTest, ADeletedOrReplacedRememberedAppDisappearsButStaysStored)
{
    Scanner::rememberLoginApp(notes);
    Scanner::rememberLoginApp(mail);
    QDir(notes).removeRecursively();
    // Same path, other identifier: the stored pair no longer matches the bundle on disk.
    writeAppBundle(mail, "com.example.other");
    EXPECT_TRUE(Scanner::loginItems().isEmpty());
    EXPECT_EQ(Scanner::disabledLoginApps().size(), 2);
}

TEST_F(LoginItemsTest, TheStoredMapMustHoldTextsOnly)
{
    // A single number among the values voids the whole map; the valid entry for notes is not
    // rescued.
    QSettings().setValue("Kelvo.DisabledLoginApps.v1",
                         QVariantMap{{notes, "com.example.notes"}, {mail, 3}});
    EXPECT_TRUE(Scanner::disabledLoginApps().isEmpty());
    QSettings().setValue("Kelvo.DisabledLoginApps.v1", QStringLiteral("not a map"));
    EXPECT_TRUE(Scanner::disabledLoginApps().isEmpty());
}

TEST_F(LoginItemsTest, AddingRefusesEverythingButANewInstalledAppWithOneText)
{
    QFile::link(notes, apps + QStringLiteral("/Linked.app"));
    QDir().mkpath(apps + QStringLiteral("/Plain Folder"));
    // Makes mail an app that is already listed, one of the five cases below.
    session.add(mail);
    const QString cases[] = {apps + QStringLiteral("/Linked.app"),
                             apps + QStringLiteral("/Plain Folder"), mail, kelvo,
                             apps + QStringLiteral("/Missing.app")};
    for (const QString &path : cases) {
        EXPECT_EQ(refusal([&] { Scanner::rememberLoginApp(path); }), kAddRefused)
            << path.toStdString();
    }
    session.setAvailable(false);
    // Notes is acceptable in itself, as the end of the test shows; here only the unreadable
    // session list stands in the way.
    EXPECT_EQ(refusal([&] { Scanner::rememberLoginApp(notes); }), kAddRefused);
    // SetUp() removed the key, so its absence proves that none of the refused calls wrote the map.
    EXPECT_FALSE(QSettings().contains("Kelvo.DisabledLoginApps.v1"));

    session.setAvailable(true);
    Scanner::rememberLoginApp(notes);
    // Remembering the same app twice is no error and leaves one entry.
    Scanner::rememberLoginApp(notes);
    EXPECT_EQ(Scanner::disabledLoginApps(), (QMap<QString, QString>{{notes, "com.example.notes"}}));
}

TEST_F(LoginItemsTest, SwitchingOffTakesTheVeryEntryOutAndRemembersIt)
{
    session.add(mail);
    session.add(notes);
    // The entries get 101 and 102 in order of adding. Notes comes second, so removing simply the
    // first entry would be noticed.
    const StartupItem listed = find(Scanner::loginItems(), QStringLiteral("login-102"));

    Scanner::changeLogin(false, listed);
    EXPECT_EQ(session.items().size(), 1);
    EXPECT_EQ(Scanner::disabledLoginApps(), (QMap<QString, QString>{{notes, "com.example.notes"}}));
    // A remembered app is listed as saved only while it has no session entry, so finding it proves
    // that the notes entry was the one removed.
    const StartupItem saved = find(Scanner::loginItems(), QStringLiteral("saved-") + notes);
    EXPECT_EQ(saved.allowed, false);

    // On again: back at the end of the list, not at its old place, and forgotten.
    session.add(kelvo);
    // Notes was second of two. With kelvo added the list is mail, kelvo, and switching on must
    // give mail, kelvo, notes.
    Scanner::changeLogin(true, saved);
    const QList<SessionLoginItems::Item> after = session.items();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.last().resolvedPath, notes);
    EXPECT_TRUE(Scanner::disabledLoginApps().isEmpty());
}

TEST_F(LoginItemsTest, SwitchingRefusesWhatChangedSinceTheScan)
{
    session.add(notes);
    const StartupItem listed = Scanner::loginItems().first();
    // The user removed and re-added it: same app, new entry.
    session.remove(session.items().first().id);
    session.add(notes);
    // Path and identifier still match; only the entry id is different, and that is enough to
    // refuse.
    EXPECT_EQ(refusal([&] { Scanner::changeLogin(false, listed); }), kChangeRefused);
    EXPECT_EQ(session.items().size(), 1);

    Scanner::rememberLoginApp(mail);
    const StartupItem saved = find(Scanner::loginItems(), QStringLiteral("saved-") + mail);
    writeAppBundle(mail, "com.example.replaced");
    EXPECT_EQ(refusal([&] { Scanner::changeLogin(true, saved); }), kChangeRefused);
    EXPECT_EQ(session.items().size(), 1);
    EXPECT_FALSE(ids(Scanner::loginItems()).contains(QStringLiteral("saved-") + mail));
}

TEST_F(LoginItemsTest, SwitchingRefusesRequestsThatDoNotFitTheList)
{
    const quint32 notesID = session.add(notes);
    Scanner::rememberLoginApp(mail);
    const QList<StartupItem> items = Scanner::loginItems();
    const StartupItem on = find(items, QStringLiteral("login-%1").arg(notesID));
    const StartupItem off = find(items, QStringLiteral("saved-") + mail);

    // The three altered copies each differ from a valid item in one field, so the refusal can be
    // put down to that field.
    StartupItem unknown = on;
    unknown.allowed = std::nullopt;
    StartupItem agent = on;
    agent.kind = StartupItem::Kind::LaunchAgent;
    StartupItem otherID = on;
    otherID.bundleID = QStringLiteral("com.example.mail");
    const std::pair<bool, StartupItem> cases[] = {
        {true, on},       // on while a session entry exists
        {false, off},     // off while no entry exists
        {false, unknown}, // state unknown: not editable
        {false, agent},   // not a login item
        {false, otherID}, // the identifier does not fit the bundle
    };
    for (const auto &[wanted, item] : cases) {
        EXPECT_EQ(refusal([&] { Scanner::changeLogin(wanted, item); }), kChangeRefused)
            << item.id.toStdString();
    }
    // Counted after all five cases: neither store may have moved.
    EXPECT_EQ(session.items().size(), 1);
    EXPECT_EQ(Scanner::disabledLoginApps().size(), 1);
}

TEST_F(LoginItemsTest, AnUnconfirmedChangeFailsAndKeepsTheMapAsThePartLeavesIt)
{
    session.add(notes);
    Scanner::rememberLoginApp(mail);
    // The first item is the notes entry, the last the remembered mail. Both are used for every
    // attempt below.
    const QList<StartupItem> items = Scanner::loginItems();
    session.setChangesApply(false);

    // Off: removal said yes but the entry is still there; the app stays remembered.
    EXPECT_EQ(refusal([&] { Scanner::changeLogin(false, items.first()); }), kChangeRefused);
    // Notes was not in the map before, so the failed switch-off itself stored it and did not take
    // it back.
    EXPECT_TRUE(Scanner::disabledLoginApps().contains(notes));
    // On: nothing appeared, so the map keeps the app.
    EXPECT_EQ(refusal([&] { Scanner::changeLogin(true, items.last()); }), kChangeRefused);
    EXPECT_TRUE(Scanner::disabledLoginApps().contains(mail));

    session.setChangesApply(true);
    session.setRemoveStatus(-50);
    // Changes apply again, so the non-zero status alone causes this refusal.
    EXPECT_EQ(refusal([&] { Scanner::changeLogin(false, items.first()); }), kChangeRefused);
    session.setRemoveStatus(0);
    // The confirming snapshot cannot be taken.
    session.failSnapshotsAfter(1);
    // One more snapshot succeeds, enough for the check before the change; the next one fails.
    // Without confirmation mail must stay in the map.
    EXPECT_EQ(refusal([&] { Scanner::changeLogin(true, items.last()); }), kChangeRefused);
    EXPECT_TRUE(Scanner::disabledLoginApps().contains(mail));
}

} // namespace
