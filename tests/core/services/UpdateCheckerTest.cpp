/*
 * Tests UpdateChecker's own decisions: how it merges the two sources, words its message, remembers
 * ignored items and runs installs in turn. Most tests hand it ready-made futures for Homebrew and
 * the inventory, call refresh() and then read the public state. Whether Homebrew counts as present
 * is a separate matter, settled by a path in the SystemTools table that a test can point at a
 * small script. Installs use closures that count or fail, and swapping the sources before an
 * install decides what its closing check finds.
 */
#include "core/services/UpdateChecker.h"

#include "core/cli/CLIError.h"
#include "platform/SystemTools.h"
#include "support/AsyncWait.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QSettings>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Id and name are the same text without a casks/ or formulae/ prefix, so a test that depends on
// the name alone has to set it itself. Items are casks unless told otherwise.
AppUpdateItem update(const QString &id, UpdateSource source, bool cask = true)
{
    AppUpdateItem item;
    item.id = id;
    item.name = id;
    item.version = "1.0";
    item.latest = "2.0";
    item.source = source;
    item.isCask = cask;
    return item;
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().remove(UpdateChecker::kIgnoredKey); }
    // Every test but the first hands in its own sources: none reaches the network.
    void TearDown() override
    {
        // Mapping the path to itself undoes what pretendHomebrew() set, and touches no other entry
        // of the table.
        SystemTools::table().setOverride("/opt/homebrew/bin/brew", "/opt/homebrew/bin/brew");
    }

    // Homebrew's list and the catalogue's records as the two sources give them.
    void sources(std::optional<QList<AppUpdateItem>> homebrew, UpdateChecker::Inventory inventory)
    {
        // Both closures own copies of their values, so they can be called for one check after
        // another. A missing list stands for a Homebrew check that timed out.
        checker.setSources(
            {[homebrew] {
                 // An rvalue list: a const one would make a future of its elements.
                 return homebrew ? QtFuture::makeReadyFuture(QList<AppUpdateItem>(*homebrew))
                                 : QtFuture::makeExceptionalFuture<QList<AppUpdateItem>>(
                                       CLIError::timedOut());
             },
             [inventory] {
                 // The captured value is const in here, so a fresh copy is made for the future to
                 // take over.
                 return QtFuture::makeReadyFuture(UpdateChecker::Inventory(inventory));
             }});
    }

    // The script does nothing but succeed. It has to exist as an executable so that Homebrew
    // counts as installed; the list itself still comes from the sources handed in.
    void pretendHomebrew()
    {
        const QString brew = writeScript(makeTempDir("brew") + "/brew", "exit 0\n");
        SystemTools::table().setOverride("/opt/homebrew/bin/brew", brew);
    }

    bool refresh() { return waitForFuture(checker.refresh()); }

    UpdateChecker checker;
};

TEST_F(UpdateCheckerTest, StartsIdleAndWithoutACatalogSaysSo)
{
    // The real sources: no Homebrew here, and a catalogue address where nothing answers.
    QSettings().setValue(InstalledUpdates::kCatalogAddressKey, "http://127.0.0.1:1");
    EXPECT_EQ(checker.message(), "Check for Homebrew updates.");
    EXPECT_TRUE(checker.missing());
    EXPECT_FALSE(checker.busy());
    EXPECT_FALSE(checker.fraction());
    EXPECT_EQ(checker.phase(), "");
    // A source that cannot be reached does not make the refresh fail: it ends normally and leaves
    // a note in the message.
    ASSERT_TRUE(refresh());
    EXPECT_EQ(checker.message(), "App catalog unavailable.");
    EXPECT_FALSE(checker.isChecking());
    EXPECT_TRUE(checker.updates().isEmpty());
    // Removed again so that no later test reads this address from the settings.
    QSettings().remove(InstalledUpdates::kCatalogAddressKey);
}

TEST_F(UpdateCheckerTest, ListsWebsiteRecordsFirstThenHomebrew)
{
    InstalledUpdates::App notes{"com.example.notes", "Notes", "1.0", "/Applications/Notes.app",
                                false};
    // The inventory's three parts are the installed apps, the website records and a note, which is
    // empty when the catalogue answered.
    sources(QList<AppUpdateItem>{update("cask", UpdateSource::Homebrew),
                                 update("formula", UpdateSource::Homebrew, false)},
            {{notes}, {update("site", UpdateSource::Website)}, ""});
    // Latched by the slot, since the checking state is over by the time the refresh has been
    // waited for.
    bool checkingSeen = false;
    QObject::connect(&checker, &UpdateChecker::changed, [&] {
        checkingSeen = checkingSeen ||
                       (checker.isChecking() && checker.message() == "Checking apps and packages…");
    });
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(checkingSeen);
    ASSERT_EQ(checker.updates().size(), 3);
    EXPECT_EQ(checker.updates().at(0).id, "site");
    EXPECT_EQ(checker.updates().at(2).id, "formula");
    EXPECT_EQ(checker.installed(), QList<InstalledUpdates::App>{notes});
    EXPECT_EQ(checker.message(), "Updates available  ·  3");
}

TEST_F(UpdateCheckerTest, AWebsiteRecordGivesWayToHomebrewsOwnCask)
{
    // Takes a real pair of bundle id and token from the table instead of naming one. The chain
    // under test runs from a record's path to the app, from its bundle id to the token, and from
    // there to Homebrew's cask.
    const auto [bundleID, token] = InstalledUpdates::tokens().first();
    const InstalledUpdates::App known{bundleID, "Known", "1.0", "/Applications/Known.app", false};
    const InstalledUpdates::App other{"com.example.other", "Other", "1.0",
                                      "/Applications/Other.app", false};
    AppUpdateItem knownSite = update("app/known", UpdateSource::Website);
    knownSite.appPath = known.path;
    AppUpdateItem otherSite = update("app/other", UpdateSource::Website);
    // This app has no Homebrew cask in the list, so its website record must stay, ahead of the
    // cask.
    otherSite.appPath = other.path;
    AppUpdateItem cask = update("casks/" + token, UpdateSource::Homebrew);
    // The helper put the id here, prefix and all, while the token has to stand alone.
    cask.name = token;
    sources(QList<AppUpdateItem>{cask}, {{known, other}, {knownSite, otherSite}, ""});
    ASSERT_TRUE(refresh());
    EXPECT_EQ(checker.updates(), (QList<AppUpdateItem>{otherSite, cask}));
}

TEST_F(UpdateCheckerTest, NotesTellWhichSourceFailed)
{
    // The Homebrew source fails from the start, but with no executable found that failure is not
    // mentioned.
    sources({}, {{}, {}, ""});
    ASSERT_TRUE(refresh());
    EXPECT_EQ(checker.message(), "Updates available  ·  0"); // no Homebrew: nothing to fail

    // Same failing source as before; finding an executable is what turns the failure into a note.
    pretendHomebrew();
    ASSERT_TRUE(refresh());
    EXPECT_FALSE(checker.missing());
    EXPECT_EQ(checker.message(), "Homebrew check failed.");

    // The catalogue's note is passed on as the inventory words it, and stands before Homebrew's.
    sources({}, {{}, {}, "App catalog unavailable."});
    ASSERT_TRUE(refresh());
    EXPECT_EQ(checker.message(), "App catalog unavailable. Homebrew check failed.");
}

TEST_F(UpdateCheckerTest, IgnoringTwiceRestoresAndIsStored)
{
    const AppUpdateItem item = update("cask", UpdateSource::Homebrew);
    checker.ignore(item);
    EXPECT_EQ(checker.ignored(), QSet<QString>{"cask"});
    EXPECT_EQ(QSettings().value(UpdateChecker::kIgnoredKey).toStringList(), QStringList{"cask"});
    // A new checker sees the id, so it was stored at once and not when the first one is destroyed.
    EXPECT_EQ(UpdateChecker().ignored(), QSet<QString>{"cask"}); // read at creation
    checker.ignore(item);
    EXPECT_TRUE(checker.ignored().isEmpty());
    EXPECT_EQ(QSettings().value(UpdateChecker::kIgnoredKey).toStringList(), QStringList{});
}

TEST_F(UpdateCheckerTest, OnlyHomebrewUpdatesThatAreNeitherPinnedNorIgnoredAreEligible)
{
    AppUpdateItem pinned = update("pinned", UpdateSource::Homebrew);
    pinned.pinned = true;
    const AppUpdateItem ignored = update("ignored", UpdateSource::Homebrew);
    const AppUpdateItem site = update("site", UpdateSource::Website);
    const AppUpdateItem cask = update("cask", UpdateSource::Homebrew);
    sources(QList<AppUpdateItem>{pinned, ignored, cask}, {{}, {site}, ""});
    // Ignoring works before the item has been listed, and the refresh that follows must respect
    // it.
    checker.ignore(ignored);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(checker.eligible(), QList<AppUpdateItem>{cask});

    int runs = 0;
    const auto run = [&](const AppUpdateItem &, UpdateChecker::Report) {
        ++runs;
        return QtFuture::makeReadyFuture();
    };
    // Each request pairs the good cask with one refused item. The future is finished on return,
    // without waiting, and the count of 0 shows that the cask was not installed by itself.
    for (const AppUpdateItem &refused : {pinned, ignored, site}) {
        EXPECT_TRUE(checker.install({cask, refused}, run).isFinished());
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(checker.result(), "");
}

TEST_F(UpdateCheckerTest, InstallsOneAfterTheOtherAndSumsUp)
{
    AppUpdateItem mole = update("mole", UpdateSource::Homebrew, false);
    const AppUpdateItem app = update("app", UpdateSource::Homebrew);
    sources(QList<AppUpdateItem>{mole, app}, {{}, {}, ""});
    ASSERT_TRUE(refresh());

    QStringList lines;
    // Collects each different result text once, because the progress lines are overwritten as the
    // run moves on.
    QObject::connect(&checker, &UpdateChecker::changed, [&] {
        if (!lines.contains(checker.result())) {
            lines << checker.result();
        }
    });
    const QString progressLine =
        "==> Downloading\nError: SHA-256 mismatch for " + QString(300, 'x');
    // Each install takes a moment on a worker, as a real one does.
    const auto run = [&](const AppUpdateItem &item, UpdateChecker::Report report) {
        // The worker outlives the closure that starts it, so item, report and text are copied. An
        // exception thrown inside ends up in the future.
        return QtConcurrent::run([item, report, progressLine] {
            report("Downloading", 0.5);
            QThread::msleep(50);
            if (item.id == "app") {
                throw CLIError::adminRequired(progressLine);
            }
        });
    };
    // The engine's update went; the app's failed and is still listed afterwards.
    sources(QList<AppUpdateItem>{app}, {{}, {}, ""});
    QFuture<void> installing = checker.install({mole, app}, run);
    EXPECT_TRUE(checker.busy());
    EXPECT_TRUE(checker.install({app}, run).isFinished()); // refused while busy
    ASSERT_TRUE(waitForFuture(installing));
    EXPECT_TRUE(lines.contains("Updating Kelvo engine · 1 of 2"));
    EXPECT_TRUE(lines.contains("Updating app · 2 of 2"));
    // "Error: SHA-256 mismatch for " is 28 characters long, so the limit of 200 leaves room for
    // 172 of the 300 letters. The download line before it is skipped.
    EXPECT_EQ(checker.result(), "Completed 1 of 2. 1 still listed. app — Error: SHA-256 "
                                "mismatch for " +
                                    QString(200 - 28, 'x'));
    EXPECT_FALSE(checker.busy());
    EXPECT_EQ(checker.phase(), "Refreshing");
    EXPECT_FALSE(checker.fraction());
}

TEST_F(UpdateCheckerTest, WithoutAnErrorLineTheWholeTextIsReported)
{
    const AppUpdateItem app = update("app", UpdateSource::Homebrew);
    sources(QList<AppUpdateItem>{app}, {{}, {}, ""});
    ASSERT_TRUE(refresh());
    // Emptied for the closing check: the summary then has no "still listed" part, although 0 of 1
    // completed.
    sources(QList<AppUpdateItem>{}, {{}, {}, ""});
    // Without an installer argument the checker's own one runs. Its error text holds no error
    // line, so "Cancelled." appears whole.
    ASSERT_TRUE(waitForFuture(checker.install({app})));
    EXPECT_EQ(checker.result(),
              "Completed 0 of 1. app — Cancelled.");
}

} // namespace
