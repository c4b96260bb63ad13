/*
 * Drives UpdateChecker through checking, ignoring and installing, and compares the texts and lists
 * it shows. One fixture keeps the checker's real sources but puts a fake `brew`, a temporary
 * Applications folder and a local catalogue behind them. The other replaces the sources and the
 * installer with closures, so a test decides what the next check finds and which item fails. The
 * final test joins both halves, from the first check to the closing one after the installs.
 * Settings and path overrides outlive a single test, which is why the fixtures clear the settings
 * before and after.
 */
#include "core/services/UpdateChecker.h"

#include "core/cli/CLIError.h"
#include "platform/SystemTools.h"
#include "support/AppBundles.h"
#include "support/AsyncWait.h"
#include "support/FakeBrew.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/WebsiteUpdate.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FakeBrew;
using test::LocalHttpServer;

// Keeps the order of the items, so comparing these lists also checks how the checker sorts its
// sources.
QStringList ids(const QList<AppUpdateItem> &items)
{
    QStringList list;
    for (const AppUpdateItem &item : items) {
        list << item.id;
    }
    return list;
}

// A check through its real sources: a fake `brew`, a test Applications folder and the
// catalogue on a local TLS host.
struct Check : ::testing::Test
{
    FakeBrew brew;
    // Members are built before the constructor body runs, and the body needs this server's address
    // to store it in the settings.
    LocalHttpServer catalogue{LocalHttpServer::Transport::Https};
    QString applications = test::makeTempDir(QStringLiteral("Applications"));

    // The default state: Firefox 127.0 and Slack 4.0 are installed, the catalogue offers 128.0 and
    // 4.1, and `brew` reports git and slack as outdated. Slack is thus known to both sources,
    // which the merging tests rely on.
    Check()
    {
        // An ignored set or catalogue address stored by an earlier test would otherwise be picked
        // up here.
        QSettings().clear();
        QSettings().setValue(QLatin1String(InstalledUpdates::kCatalogAddressKey),
                             catalogue.url().toString());
        SystemPaths::table().setOverride(QStringLiteral("/Applications"), applications);
        test::makeAppBundle(applications + "/Firefox.app",
                            test::bundleInfo("org.mozilla.firefox", "127.0"));
        test::makeAppBundle(applications + "/Slack.app",
                            test::bundleInfo("com.tinyspeck.slackmacgap", "4.0"));
        serveCatalogue(
            R"([{"token":"firefox","version":"128.0","homepage":"https://mozilla.org/"},)"
            R"({"token":"slack","version":"4.1","homepage":"https://slack.com/"}])");
        brew.setOutput(QStringLiteral("outdated"),
                       R"({"formulae":[{"name":"git","installed_versions":["2.44"],)"
                       R"("current_version":"2.45"}],"casks":[{"token":"slack",)"
                       R"("installed_versions":"4.0","current_version":"4.1"}]})");
    }
    ~Check() override
    {
        SystemPaths::table().clearOverrides();
        QSettings().clear();
    }

    // A later call takes the place of the earlier answer for the same path, so a test can make the
    // catalogue fail between two checks.
    void serveCatalogue(const QByteArray &body, int status = 200)
    {
        catalogue.route(QStringLiteral("/api/cask.json"),
                        LocalHttpServer::Response::json(body, status));
    }

    // False means the check did not end in time and the checker's state is still in motion, so
    // callers wrap this in ASSERT_TRUE.
    bool refresh(UpdateChecker &checker) { return test::waitForFuture(checker.refresh(), 20000); }
};

// Website updates come first, then casks, then formulae. Firefox, slack and git make the 3 in the
// final message; with Slack's website record kept as well it would be 4.
TEST_F(Check, MergesTheWebsiteAndHomebrewUpdatesInTheirOrder)
{
    UpdateChecker checker;
    EXPECT_FALSE(checker.missing());
    EXPECT_EQ(checker.message(), QStringLiteral("Check for Homebrew updates."));

    // The installed apps are published while the check still runs.
    bool installedMidCheck = false;
    // The flag stays set once the state has been seen, because `changed` fires again later, when
    // checking is over and the condition no longer holds.
    QObject::connect(&checker, &UpdateChecker::changed, [&] {
        installedMidCheck =
            installedMidCheck || (checker.isChecking() && checker.installed().size() == 2);
    });
    // The checker is already marked as checking when this call returns; the three expectations
    // below read that state before the future is waited for.
    QFuture<void> check = checker.refresh();
    EXPECT_TRUE(checker.isChecking());
    EXPECT_TRUE(checker.busy());
    EXPECT_EQ(checker.message(), QStringLiteral("Checking apps and packages…"));
    ASSERT_TRUE(test::waitForFuture(check, 20000));

    EXPECT_TRUE(installedMidCheck);
    EXPECT_FALSE(checker.isChecking());
    // Slack's website record gives way to Homebrew's outdated cask.
    EXPECT_EQ(ids(checker.updates()),
              (QStringList{"app/" + applications + "/Firefox.app", "casks/slack", "formulae/git"}));
    EXPECT_EQ(checker.message(), QStringLiteral("Updates available  ·  3"));
    EXPECT_EQ(brew.runs().size(), 1);
}

TEST_F(Check, SaysWhatCouldNotBeChecked)
{
    UpdateChecker checker;
    // With Homebrew's list gone, nothing replaces Slack's website record any more, so it shows up
    // again beside Firefox.
    brew.setExitCode(1);
    ASSERT_TRUE(refresh(checker));
    EXPECT_EQ(checker.message(), QStringLiteral("Homebrew check failed."));
    EXPECT_EQ(ids(checker.updates()), (QStringList{"app/" + applications + "/Firefox.app",
                                                   "app/" + applications + "/Slack.app"}));

    // Now both sources fail. The notes are joined with the catalogue's first, and the updates
    // found by the previous check are not kept.
    serveCatalogue("gone", 404);
    ASSERT_TRUE(refresh(checker));
    EXPECT_EQ(checker.message(), QStringLiteral("App catalog unavailable. Homebrew check failed."));
    EXPECT_TRUE(checker.updates().isEmpty());

    // One source recovering is enough to fill the list again, while the message still names the
    // other instead of giving a count.
    brew.setExitCode(0);
    ASSERT_TRUE(refresh(checker));
    EXPECT_EQ(checker.message(), QStringLiteral("App catalog unavailable."));
    EXPECT_EQ(ids(checker.updates()), (QStringList{"casks/slack", "formulae/git"}));
}

TEST_F(Check, AHomebrewCheckPastItsLimitFails)
{
    UpdateChecker checker;
    brew.setSleepSeconds(30);
    UpdateChecker::Sources sources;
    // Calls the real Homebrew check, but with a short limit, so the 30 second sleep runs into it
    // quickly.
    sources.homebrew = [] { return UpdateChecker::available(0.5); };
    // Hands over just the installed apps, with no website records and no note; the records come
    // from the scan below, which takes those apps.
    sources.inventory = [] {
        return QtFuture::makeReadyFuture(
            UpdateChecker::Inventory{InstalledUpdates::inventory(), {}, {}});
    };
    sources.scan = [](const QList<InstalledUpdates::App> &apps) {
        return InstalledUpdates::scan(apps);
    };
    checker.setSources(sources);
    ASSERT_TRUE(refresh(checker));
    EXPECT_EQ(checker.message(), QStringLiteral("Homebrew check failed."));
}

TEST_F(Check, WithoutHomebrewAndNothingNewerThereAreNoUpdates)
{
    // Nothing was created at this path, so the lookup finds no Homebrew there.
    SystemTools::table().setOverride(QStringLiteral("/opt/homebrew/bin/brew"),
                                     applications + "/no-brew");
    // The catalogue names the version that is already installed, and Slack has no entry, so
    // neither app yields an update.
    serveCatalogue(R"([{"token":"firefox","version":"127.0","homepage":"https://mozilla.org/"}])");
    UpdateChecker checker;
    EXPECT_TRUE(checker.missing());
    ASSERT_TRUE(refresh(checker));
    EXPECT_TRUE(checker.missing());
    // A Homebrew that is not there counts as nothing to check, not as a failure: the message is a
    // plain count of 0.
    EXPECT_EQ(checker.message(), QStringLiteral("Updates available  ·  0"));
    EXPECT_TRUE(brew.runs().isEmpty());
}

// Ignoring, eligibility and installing with a stand-in per-item action.

AppUpdateItem update(const QString &name, UpdateSource source, bool cask = false)
{
    AppUpdateItem item;
    item.name = name;
    item.id = (cask ? QStringLiteral("casks/") : QStringLiteral("formulae/")) + name;
    item.version = QStringLiteral("1.0");
    item.latest = QStringLiteral("2.0");
    item.source = source;
    item.isCask = cask;
    return item;
}

struct Install : ::testing::Test
{
    UpdateChecker checker;
    QList<AppUpdateItem> listed;
    QStringList runs;

    Install()
    {
        QSettings().clear();
        // The first closure reads `listed` each time it is called, so changing that member alters
        // what a later check finds. The temporary copy makes the future carry the list as one
        // result. No scan is given, and the inventory is empty.
        checker.setSources(
            {[this] { return QtFuture::makeReadyFuture(QList<AppUpdateItem>(listed)); },
             [] { return QtFuture::makeReadyFuture(UpdateChecker::Inventory{}); },
             {}});
    }
    ~Install() override { QSettings().clear(); }

    // A full check is needed because install() compares its items with what the checker itself has
    // listed.
    void list(const QList<AppUpdateItem> &items)
    {
        listed = items;
        ASSERT_TRUE(test::waitForFuture(checker.refresh()));
    }

    // A run that records each item and fails the ones named in `failing`.
    UpdateChecker::Installer recorder(QMap<QString, QString> failing = {})
    {
        // The map is captured by value, since the returned closure outlives this call and its
        // argument.
        return [this, failing](const AppUpdateItem &item, UpdateChecker::Report report) {
            // Noted before the outcome is decided, so `runs` holds attempts and not successes.
            runs << item.id;
            report(QStringLiteral("Downloading"), 0.5);
            if (failing.contains(item.name)) {
                // The failure travels in the returned future, the way an asynchronous install
                // would deliver it, and is not thrown at the caller.
                return QtFuture::makeExceptionalFuture(
                    std::make_exception_ptr(CLIError::nonZeroExit(1, failing.value(item.name))));
            }
            return QtFuture::makeReadyFuture();
        };
    }
};

TEST_F(Install, IgnoringTwiceRestoresAndRewritesTheStoredSet)
{
    const AppUpdateItem git = update("git", UpdateSource::Homebrew);
    list({git});
    checker.ignore(git);
    EXPECT_TRUE(checker.ignored().contains(git.id));
    EXPECT_EQ(QSettings().value("ignoredUpdates").toStringList(), QStringList{git.id});
    EXPECT_TRUE(checker.eligible().isEmpty());
    checker.ignore(git);
    EXPECT_TRUE(checker.ignored().isEmpty());
    // Restoring the last item leaves the key in place with an empty list; it does not remove it.
    EXPECT_TRUE(QSettings().contains("ignoredUpdates"));
    EXPECT_TRUE(QSettings().value("ignoredUpdates").toStringList().isEmpty());
    EXPECT_EQ(checker.eligible(), QList<AppUpdateItem>{git});

    // Written behind the first checker's back: a second one picks the set up because the stored
    // ids are read at creation.
    QSettings().setValue("ignoredUpdates", QStringList{"formulae/git", "casks/zoom"});
    UpdateChecker reread;
    EXPECT_EQ(reread.ignored(), (QSet<QString>{"formulae/git", "casks/zoom"}));
}

TEST_F(Install, RefusesWhatIsNotEligibleAndChangesNothing)
{
    AppUpdateItem pinned = update("node", UpdateSource::Homebrew);
    pinned.pinned = true;
    AppUpdateItem page = update("Firefox", UpdateSource::Website);
    page.id = "app//Applications/Firefox.app";
    // Leads to a web page and not to a file, so this website update cannot be installed directly.
    page.downloadURL = QUrl("https://www.mozilla.org/firefox/");
    AppUpdateItem store = update("Pages", UpdateSource::AppStore);
    const AppUpdateItem git = update("git", UpdateSource::Homebrew);
    const AppUpdateItem ignoredItem = update("zoom", UpdateSource::Homebrew, true);
    list({pinned, page, store, git, ignoredItem});
    checker.ignore(ignoredItem);
    EXPECT_EQ(checker.eligible(), QList<AppUpdateItem>{git});
    // A marker text: a refused request must leave the previous result standing.
    checker.setResult("left as it was");

    AppUpdateItem changedGit = git;
    // Same id, but another target version than the listed one. The request no longer matches the
    // list and is refused.
    changedGit.latest = "2.1";
    // Each request must come to nothing. The pair of git and the page shows that one item that is
    // not eligible refuses the good one beside it too.
    for (const QList<AppUpdateItem> &items : {QList<AppUpdateItem>{},
                                              {pinned},
                                              {page},
                                              {store},
                                              {ignoredItem},
                                              {git, page},
                                              {changedGit}}) {
        ASSERT_TRUE(test::waitForFuture(checker.install(items, recorder())));
    }
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(checker.result(), QStringLiteral("left as it was"));
    EXPECT_FALSE(checker.activeID().has_value());

    // Nor while a check runs.
    QFuture<void> check = checker.refresh();
    ASSERT_TRUE(checker.busy());
    ASSERT_TRUE(test::waitForFuture(checker.install({git}, recorder())));
    EXPECT_TRUE(runs.isEmpty());
    ASSERT_TRUE(test::waitForFuture(check));
}

TEST_F(Install, InstallsOneAtATimeAndSummarisesWithTheErrorLines)
{
    const AppUpdateItem mole = update("mole", UpdateSource::Homebrew);
    const AppUpdateItem zoom = update("zoom", UpdateSource::Homebrew, true);
    list({mole, zoom});
    QStringList progress;
    // Writes down each distinct state as result, phase, fraction and active id, with a dash where
    // there is no value. Repeated signals for an unchanged state add nothing.
    QObject::connect(&checker, &UpdateChecker::changed, [&] {
        const QString line = checker.result() + " | " + checker.phase() + " | " +
                             (checker.fraction() ? QString::number(*checker.fraction()) : "-") +
                             " | " + checker.activeID().value_or("-");
        if (progress.isEmpty() || progress.last() != line) {
            progress << line;
        }
    });
    // Zoom fails and stays listed.
    listed = {zoom};
    // Zoom's error has three lines, of which the middle one must reach the summary. Mole succeeds
    // and is gone from the closing check, which gives 1 of 2 completed and 1 still listed.
    QFuture<void> run = checker.install(
        {mole, zoom},
        recorder({{"zoom", "==> Upgrading zoom\nERROR: zoom: the download failed\nmore"}}));
    EXPECT_TRUE(checker.busy());
    ASSERT_TRUE(test::waitForFuture(run));

    EXPECT_EQ(runs, (QStringList{"formulae/mole", "casks/zoom"}));
    EXPECT_EQ(checker.result(),
              QStringLiteral("Completed 1 of 2. 1 still listed. zoom — ERROR: zoom: the download "
                             "failed"));
    EXPECT_FALSE(checker.activeID().has_value());
    EXPECT_FALSE(checker.busy());
    // The phase keeps its last text after the run, while the active id is cleared, so `busy` is
    // what tells whether work goes on.
    EXPECT_EQ(checker.phase(), QStringLiteral("Refreshing"));
    EXPECT_TRUE(progress.contains("Updating Kelvo engine · 1 of 2 | Starting | - | formulae/mole"));
    EXPECT_TRUE(
        progress.contains("Updating Kelvo engine · 1 of 2 | Downloading | 0.5 | formulae/mole"));
    // The dash shows that the fraction 0.5 left by the first item is dropped before the second one
    // starts.
    EXPECT_TRUE(progress.contains("Updating zoom · 2 of 2 | Starting | - | casks/zoom"));
    EXPECT_TRUE(progress.contains("Updating zoom · 2 of 2 | Refreshing | - | casks/zoom"))
        << "busy until the closing check is done";
}

TEST(ErrorLine, TakesTheFirstErrorLineCutTo200Characters)
{
    const AppUpdateItem item = update("git", UpdateSource::Homebrew);
    EXPECT_EQ(UpdateChecker::errorLine(item, "Downloading\nError: no space left\nError: again"),
              QStringLiteral("git — Error: no space left"));
    // Without a line that speaks of an error, the whole text is used.
    EXPECT_EQ(UpdateChecker::errorLine(item, "It went wrong"),
              QStringLiteral("git — It went wrong"));
    // The line separator U+2028 and the carriage return both end a line, and the match needs
    // neither a capital letter nor the word at the start.
    EXPECT_EQ(UpdateChecker::errorLine(item, "a\u2028fatal error: disk\r\nb"),
              QStringLiteral("git — fatal error: disk"));
    // 7 characters and 293 more make 300, of which the first 200 stay; the item's name in front is
    // not counted.
    const QString longLine = QStringLiteral("Error: ") + QString(293, QLatin1Char('x'));
    EXPECT_EQ(UpdateChecker::errorLine(item, "step\n" + longLine),
              QStringLiteral("git — ") + longLine.left(200));
    // The emoji takes two UTF-16 units, so a cut after 200 units would split it. The limit counts
    // whole characters: 199 letters and the emoji make 200, and the tail goes.
    const QString emoji = QString(199, QLatin1Char('e')) + QStringLiteral("😀tail");
    EXPECT_EQ(UpdateChecker::errorLine(item, emoji),
              QStringLiteral("git — ") + QString(199, QLatin1Char('e')) + QStringLiteral("😀"));
    EXPECT_EQ(UpdateChecker::label(update("mole", UpdateSource::Homebrew)),
              QStringLiteral("Kelvo engine"));
}

// The whole road: the checker lists what a fake Homebrew and the local catalogue give, and the
// chosen updates install one at a time, a website one through the installer's real steps.
TEST(CheckAndInstall, ListsInstallsAndSummarises)
{
    test::WebsiteUpdate world;
    FakeBrew brew;
    LocalHttpServer catalogue(LocalHttpServer::Transport::Https);
    QSettings().setValue(QLatin1String(InstalledUpdates::kCatalogAddressKey),
                         catalogue.url().toString());
    catalogue.route(QStringLiteral("/api/cask.json"),
                    LocalHttpServer::Response::json(
                        QByteArray(R"([{"token":"firefox","version":"128.0",)"
                                   R"("homepage":"https://www.mozilla.org/","url":")") +
                        world.downloadUrl().toEncoded() + "\"}]"));
    brew.setOutput(QStringLiteral("outdated"),
                   R"({"formulae":[{"name":"git","installed_versions":["2.44"],)"
                   R"("current_version":"2.45"}]})");
    // An empty report, kept aside until the upgrade has run.
    test::writeFile(brew.folder() + "/after-upgrade", R"({"formulae":[]})");
    // Once `brew upgrade` is called, the empty report replaces the outdated one, so the closing
    // check no longer lists git.
    brew.setThen(QStringLiteral("upgrade"), "cp \"$dir/after-upgrade\" \"$dir/output-outdated\"\n");

    UpdateChecker checker;
    ASSERT_TRUE(test::waitForFuture(checker.refresh(), 20000));
    EXPECT_EQ(checker.message(), QStringLiteral("Updates available  ·  2"));
    ASSERT_EQ(checker.eligible().size(), 2) << "the website update is a direct download";

    // No installer is passed, so the checker uses its own for both the formula and the website
    // download.
    ASSERT_TRUE(test::waitForFuture(checker.install(checker.eligible()), 30000));
    EXPECT_EQ(checker.result(), QStringLiteral("Completed 2 of 2."));
    EXPECT_TRUE(checker.updates().isEmpty());
    EXPECT_EQ(test::bundleVersion(world.installed), QStringLiteral("128.0"));
    EXPECT_TRUE(world.leftovers().isEmpty());
    // The first check, the upgrade and the closing check make three runs, which puts the upgrade
    // at index 1.
    ASSERT_EQ(brew.runs().size(), 3);
    EXPECT_EQ(brew.runs()[1].arguments, (QStringList{"upgrade", "--formula", "git"}));
    QSettings().clear();
}

} // namespace
} // namespace kelvo
