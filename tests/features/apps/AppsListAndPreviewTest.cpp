/*
 * Drives the apps view model against a simulated engine, from loading the list through selecting
 * apps to the dry run that approves a removal. A test installs a scenario, loads the list, sets
 * the selection and then calls selectionChanged(), which starts the preview; the engine's run log
 * shows what was really asked of it. Canned plan texts exercise the plan check without an engine,
 * and the leftover scanner runs on files written under the test home. List and preview work is
 * asynchronous, so the tests wait for a future or for previewBusy() to drop before they read
 * results.
 */
#include "AppsTestFixture.h"

#include "core/services/AppLeftoverScanner.h"
#include "core/services/UpdateChecker.h"
#include "support/CaseNames.h"
#include "support/QtPrinters.h"

#include <QFile>

namespace kelvo {
namespace {

using test::AppsTestFixture;

class AppsListTest : public AppsTestFixture
{
};

TEST_F(AppsListTest, StartsIdleOnTheUninstallPane)
{
    EXPECT_EQ(model->pane(), AppsViewModel::Pane::Uninstall);
    EXPECT_TRUE(model->apps().isEmpty());
    EXPECT_TRUE(model->selected().isEmpty());
    EXPECT_EQ(model->status(), "");
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->previewBusy());
    EXPECT_FALSE(model->removalStage());
    EXPECT_EQ(model->refreshCount(), 0);
    EXPECT_TRUE(model->startupItems().isEmpty());
    EXPECT_FALSE(model->startupBusy());
    EXPECT_EQ(model->startupStatus(), "");
    EXPECT_EQ(model->kelvoLogin(), LoginItemService::Status::NotRegistered);
    // Compares addresses: the model hands out the shared checker itself, not a checker of its own.
    EXPECT_EQ(&model->updates(), &UpdateChecker::shared());
    EXPECT_EQ(model->actionHint(), "Select an app to review its files.");
    EXPECT_TRUE(sim.log().isEmpty()) << "creating the model ran the engine";
}

TEST_F(AppsListTest, PanesHaveTheirRawValues)
{
    using Pane = AppsViewModel::Pane;
    // Going to the raw value and back must give the same pane, otherwise a pane kept as text would
    // come back as another one.
    for (const Pane pane : {Pane::Uninstall, Pane::Updates, Pane::Startup}) {
        EXPECT_EQ(AppsViewModel::paneFromRawValue(AppsViewModel::rawValue(pane)), pane);
    }
    EXPECT_EQ(AppsViewModel::rawValue(Pane::Updates), "updates");
    // Raw values are matched by letter case, so the capitalised word yields no pane instead of a
    // near match.
    EXPECT_FALSE(AppsViewModel::paneFromRawValue("Startup"));
}

struct ListCase
{
    std::string name;
    QStringList bundleIDs; // "-" for an app without one
    QString status;
    // How many apps remain after the filter, which can be fewer than the identifiers given.
    int listed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then print the case name and not the bytes of the struct.
void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppsListFilter : public AppsTestFixture, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(AppsListFilter, LeavesOutKelvosOwnBundlesAndCountsTheRest)
{
    QJsonArray apps;
    int n = 0;
    for (const QString &id : GetParam().bundleIDs) {
        // The "-" marker still needs some identifier to build the entry, so "x" stands in and the
        // key is taken out again below. The counter gives each app its own name, and so its own
        // path.
        QJsonObject entry = app(QStringLiteral("App%1").arg(++n), id == "-" ? "x" : id);
        if (id == "-") {
            entry.remove("bundle_id");
        }
        apps.append(entry);
    }
    install(apps);
    ASSERT_TRUE(load());
    EXPECT_EQ(model->status(), GetParam().status);
    EXPECT_EQ(model->apps().size(), GetParam().listed);
    EXPECT_FALSE(model->isLoading());
}

// The filter compares whole identifiers with their letter case. Of the four in the third row,
// three are Kelvo's own and one is listed; in the last row "App.Kelvo.Mac" differs in case and
// "app.kelvo.mac.other" merely starts the same, so both stay, as does the app without an
// identifier. The status text does not bend for one app: it reads "1 apps".
INSTANTIATE_TEST_SUITE_P(Table, AppsListFilter,
                         ::testing::Values(ListCase{"none", {}, "0 apps", 0},
                                           ListCase{"one", {"com.example.one"}, "1 apps", 1},
                                           ListCase{"Kelvo's three bundles",
                                                    {"app.kelvo.mac", "app.kelvo.mac.preview",
                                                     "app.kelvo.mac.owner", "com.example.kept"},
                                                    "1 apps",
                                                    1},
                                           ListCase{"another letter case and no identifier stay",
                                                    {"App.Kelvo.Mac", "-", "app.kelvo.mac.other"},
                                                    "3 apps",
                                                    3}),
                         test::CaseName());

TEST_F(AppsListTest, AFailedLoadLeavesAnEmptyListAndTheErrorText)
{
    install({app("Foo")});
    ASSERT_TRUE(load());
    // Gives the failing load something to clear: a selection and both removal options, which must
    // not carry over to a list the user has not seen.
    model->setSelected({key("Foo")});
    model->setPermanent(true);
    model->setWithPersonalData(true);
    // The engine exits with 3 and writes to stderr alone; that text becomes the status as it is.
    switches({{"exit", 3}, {"stdout", ""}, {"stderr", "uninstall: the app database is locked"}});
    ASSERT_TRUE(load());
    EXPECT_EQ(model->status(), "uninstall: the app database is locked");
    EXPECT_TRUE(model->apps().isEmpty());
    EXPECT_TRUE(model->selected().isEmpty());
    EXPECT_FALSE(model->permanent());
    EXPECT_FALSE(model->withPersonalData());

    // With the engine file gone there is no stderr to show, so the model reports its own sentence.
    // The load still finishes and does not hang.
    QFile::remove(sim.path);
    ASSERT_TRUE(load());
    EXPECT_EQ(model->status(),
              "Kelvo couldn’t find its engine. Open Settings to check the installation.");
}

TEST_F(AppsListTest, ARefreshWhileLoadingChangesNothing)
{
    // The half-second delay keeps the first load running while the second refresh is requested.
    install({app("Foo")}, {}, {{"delay", 0.5}});
    QFuture<void> first = model->refreshUninstall();
    EXPECT_TRUE(model->isLoading());
    QFuture<void> second = model->refreshUninstall();
    // The second call returns a finished future at once and does not join the first, so a caller
    // cannot use it to wait for the list.
    EXPECT_TRUE(second.isFinished());
    ASSERT_TRUE(test::waitForFuture(first, 30000));
    // One engine run for two requests shows that the second was dropped, not queued.
    EXPECT_EQ(runsWith("--list"), 1);
    EXPECT_EQ(model->status(), "1 apps");
}

TEST_F(AppsListTest, SelectionIsByKeySoTwoAppsOnOnePathGoTogether)
{
    // Same path, other name. The key is the path, so one key stands for both entries.
    QJsonObject twin = app("Foo");
    twin.insert("name", "Foo (copy)");
    install({app("Foo"), twin, app("Bar")});
    ASSERT_TRUE(load());
    // The second key belongs to no listed app. It is passed over when keys are turned into apps,
    // so two apps come back, in list order.
    model->setSelected({key("Foo"), "/nowhere/Gone.app"});
    const QList<SoftwareApp> chosen = model->selectedApps();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(0).name, "Foo");
    EXPECT_EQ(chosen.at(1).name, "Foo (copy)");

    // The key falls back from path to uninstall_name to name, and the steps below fill these in
    // from the weakest up. The engine name ignores the path: once the path is set, the key changes
    // to it while the engine is still told "engine-name".
    SoftwareApp named{"Name", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(AppsViewModel::key(named), "Name");
    named.uninstall_name = "engine-name";
    EXPECT_EQ(AppsViewModel::key(named), "engine-name");
    EXPECT_EQ(AppsViewModel::engineName(named), "engine-name");
    named.path = "/Applications/Name.app";
    EXPECT_EQ(AppsViewModel::key(named), "/Applications/Name.app");
    EXPECT_EQ(AppsViewModel::engineName(named), "engine-name");
}

// --- the plan check ---

struct MatchCase
{
    std::string name;
    QString text;
    QStringList paths; // "" for an app without a path
    // True when the text may approve a removal of exactly these apps.
    bool matches;
};

void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlanCheck : public ::testing::TestWithParam<MatchCase>
{
};

// Calls the check directly with canned text, so each rule can fail alone without an engine run.
TEST_P(PlanCheck, NamesExactlyTheSelectedBundles)
{
    QList<SoftwareApp> apps;
    for (const QString &path : GetParam().paths) {
        SoftwareApp app{"App",        std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt};
        // An empty string in the table leaves the path unset, which differs from a path that is
        // set but empty.
        if (!path.isEmpty()) {
            app.path = path;
        }
        apps << app;
    }
    EXPECT_EQ(AppsViewModel::matches(GetParam().text, apps), GetParam().matches);
}

// The head claims one matched app and opens the removal block; the tail closes the dry run. Rows
// that use both vary just the lines between them, so the outcome hangs on those lines.
const QString kHead = "Matched 1 app(s):\n  • Foo\n\nFiles to be removed:\n";
const QString kTail = "\nDry run complete: 1 app(s) would be moved to the Trash.\n";

INSTANTIATE_TEST_SUITE_P(
    Table, PlanCheck,
    ::testing::Values(
        MatchCase{"path, blank, comma and size",
                  kHead + "  ✓ /Applications/Foo.app , 4.2 MB\n" + kTail,
                  {"/Applications/Foo.app"},
                  true},
        MatchCase{"the path alone",
                  kHead + "\t✓ /Applications/Foo.app  \n" + kTail,
                  {"/Applications/Foo.app"},
                  true},
        MatchCase{"a comma right after the path",
                  kHead + "  ✓ /Applications/Foo.app, 4.2 MB\n" + kTail,
                  {"/Applications/Foo.app"},
                  false},
        MatchCase{"a longer path that begins the same",
                  kHead + "  ✓ /Applications/Foo.app.old , 1 KB\n" + kTail,
                  {"/Applications/Foo.app"},
                  false},
        MatchCase{"only under personal data kept",
                  kHead + "  ✓ /x/cache , 1 KB\nPersonal data kept:\n  ✓ /Applications/Foo.app\n" +
                      kTail,
                  {"/Applications/Foo.app"},
                  false},
        MatchCase{"no closing line",
                  kHead + "  ✓ /Applications/Foo.app , 4.2 MB\n",
                  {"/Applications/Foo.app"},
                  false},
        MatchCase{"the current engine's closing line",
                  kHead + "  ✓ /Applications/Foo.app , 4.2 MB\n\nUninstall dry run complete\n",
                  {"/Applications/Foo.app"},
                  true},
        MatchCase{"two matched for one selected",
                  "Matched 2 app(s):\n\nFiles to be removed:\n  ✓ /Applications/Foo.app\n" + kTail,
                  {"/Applications/Foo.app"},
                  false},
        MatchCase{
            "no removal block", "Matched 1 app(s):\n" + kTail, {"/Applications/Foo.app"}, false},
        MatchCase{"no path", kHead + "  ✓ /Applications/Foo.app\n" + kTail, {""}, false},
        MatchCase{"not an app bundle",
                  kHead + "  ✓ /Applications/Foo\n" + kTail,
                  {"/Applications/Foo"},
                  false},
        MatchCase{"a relative path", kHead + "  ✓ Foo.app\n" + kTail, {"Foo.app"}, false},
        MatchCase{"no apps", kHead + kTail, {}, false},
        MatchCase{
            "CR LF lines",
            QString(kHead + "  ✓ /Applications/Foo.app , 1 KB\n" + kTail).replace("\n", "\r\n"),
            {"/Applications/Foo.app"},
            true}),
    test::CaseName());

// --- the preview ---

class AppsPreviewTest : public AppsTestFixture
{
};

TEST_F(AppsPreviewTest, ApprovesTheEngineWhenThePlanNamesTheSelection)
{
    install({app("Foo"), app("Bar")});
    ASSERT_TRUE(load());
    switches({}, {{"color", true}}); // the engine colours its dry run even into a pipe
    ASSERT_TRUE(preview({key("Foo"), key("Bar")}));
    EXPECT_EQ(model->previewError(), "");
    EXPECT_TRUE(model->canUninstall());
    EXPECT_EQ(model->actionHint(), "Confirm removal here in Kelvo.");
    EXPECT_TRUE(model->dryRunText().contains("Matched 2 app(s):"));
    // 0x1B is the escape character that begins a colour sequence. The plan check compares whole
    // paths, so the colouring has to be gone before the text is matched and shown.
    EXPECT_FALSE(model->dryRunText().contains(QChar(0x1B)));
    // Each app's leftovers, the first app's first.
    EXPECT_EQ(model->leftovers(), (QStringList{home("Library/Application Support/com.example.foo"),
                                               home("Library/Caches/com.example.foo"),
                                               home("Library/Application Support/com.example.bar"),
                                               home("Library/Caches/com.example.bar")}));
    // Two selected apps share one dry run. Their names follow the order of the list, since the
    // selection itself is an unordered set.
    ASSERT_EQ(runsWith("--dry-run"), 1);
    EXPECT_EQ(sim.lastRun().value("args").toArray(),
              (QJsonArray{"uninstall", "--dry-run", "Foo", "Bar"}));

    // Options go to the engine in its order.
    model->setPermanent(true);
    model->setWithPersonalData(true);
    ASSERT_TRUE(preview({key("Foo")}));
    EXPECT_EQ(sim.lastRun().value("args").toArray(),
              (QJsonArray{"uninstall", "--with-data", "--dry-run", "--permanent", "Foo"}));
}

TEST_F(AppsPreviewTest, ShowsAnUnverifiablePlanButBlocksTheRemoval)
{
    // The folder has no .app ending, so the plan check refuses it although the engine lists and
    // plans it like the others.
    QJsonObject noBundle = app("Foo");
    noBundle.insert("path", home("Applications/Foo"));
    test::writeFile(home("Applications/Foo/Contents/Info.plist"), "");
    install({noBundle});
    ASSERT_TRUE(load());
    // The key is the path, which was replaced above, so key("Foo") is not used here.
    ASSERT_TRUE(preview({home("Applications/Foo")}));
    EXPECT_EQ(model->previewError(),
              "Kelvo couldn’t verify the exact selection. Uninstall is blocked.");
    // The text stays readable although it is refused: the user sees the plan, but canUninstall()
    // keeps the removal shut.
    EXPECT_TRUE(model->dryRunText().contains("Files to be removed:"));
    EXPECT_FALSE(model->canUninstall());
    EXPECT_EQ(model->actionHint(), "Refresh the preview to verify the selection.");
}

TEST_F(AppsPreviewTest, ADryRunFailureIsThePreviewsError)
{
    install({app("Foo")});
    ASSERT_TRUE(load());
    // Set after the load, so the list succeeds and the dry run is what fails.
    switches({{"exit", 2}, {"stdout", ""}, {"stderr", "uninstall: Foo is running"}});
    ASSERT_TRUE(preview({key("Foo")}));
    EXPECT_EQ(model->previewError(), "uninstall: Foo is running");
    EXPECT_FALSE(model->canUninstall());
}

TEST_F(AppsPreviewTest, ClearingTheSelectionClearsThePreview)
{
    install({app("Foo")});
    ASSERT_TRUE(load());
    ASSERT_TRUE(preview({key("Foo")}));
    // The approval has to exist first, or the checks after clearing would pass without proving
    // anything.
    ASSERT_TRUE(model->canUninstall());
    model->setSelected({});
    model->selectionChanged();
    // Clearing takes effect at once, with no wait: an empty selection has nothing to ask the
    // engine.
    EXPECT_FALSE(model->previewBusy());
    EXPECT_EQ(model->dryRunText(), "");
    EXPECT_TRUE(model->leftovers().isEmpty());
    EXPECT_FALSE(model->canUninstall());
    EXPECT_EQ(model->actionHint(), "Select an app to review its files.");
}

struct NamesCase
{
    std::string name;
    QStringList engineNames;
};

void PrintTo(const NamesCase &c, std::ostream *os)
{
    *os << c.name;
}

class AppsNamesRefused : public AppsTestFixture, public ::testing::WithParamInterface<NamesCase>
{
};

// These names could not be told apart or passed on cleanly as arguments: "-x" would read as an
// option, and two apps called "Same" would leave open which one is meant. The refusal comes
// straight from selectionChanged(), before a run is started.
TEST_P(AppsNamesRefused, AreAmbiguousAndNeverReachTheEngine)
{
    QJsonArray apps;
    QStringList keys;
    int n = 0;
    for (const QString &name : GetParam().engineNames) {
        QJsonObject entry = app(QStringLiteral("App%1").arg(++n));
        // Replaces the name the engine is given while the path stays distinct, so two equal names
        // still make two keys.
        entry.insert("uninstall_name", name);
        apps.append(entry);
        keys << entry.value("path").toString();
    }
    install(apps);
    ASSERT_TRUE(load());
    // Drops the list load from the log, leaving room for runs caused by the selection.
    sim.clearLog();
    model->setSelected(QSet<QString>(keys.cbegin(), keys.cend()));
    model->selectionChanged();
    EXPECT_FALSE(model->previewBusy());
    EXPECT_EQ(model->previewError(), "This selection is ambiguous. Review one app at a time.");
    // Gives a run that was wrongly scheduled time to start and show in the log; without the pause
    // a count of zero would prove little.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(runsWith("--dry-run"), 0);
    EXPECT_FALSE(model->canUninstall());
}

// Control characters are refused in the middle of a name too, not just at its ends. The NUL is
// joined in as a QChar because a plain literal would end at it.
INSTANTIATE_TEST_SUITE_P(Table, AppsNamesRefused,
                         ::testing::Values(NamesCase{"empty", {""}}, NamesCase{"an option", {"-x"}},
                                           NamesCase{"a line feed", {"Foo\nBar"}},
                                           NamesCase{"a carriage return", {"Foo\rBar"}},
                                           NamesCase{"a NUL", {QString("Foo") + QChar(0) + "Bar"}},
                                           NamesCase{"a tab", {"Foo\tBar"}},
                                           NamesCase{"two equal names", {"Same", "Same"}}),
                         test::CaseName());

TEST_F(AppsPreviewTest, QuickChangesSettleIntoOneDryRunOfTheLastSelection)
{
    install({app("Foo"), app("Bar"), app("Baz")});
    ASSERT_TRUE(load());
    sim.clearLog();
    // The delay is long next to the loop below, so each change comes before the one ahead of it
    // has settled. Foo and Bar are overtaken and Baz alone reaches the engine.
    model->setSettleDelay(std::chrono::milliseconds(240));
    for (const char *name : {"Foo", "Bar", "Baz"}) {
        model->setSelected({key(name)});
        model->selectionChanged();
        // Lets a due timer fire between the changes. Without it, runs could not start here and the
        // test would not notice a missing delay.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !model->previewBusy(); }, 30000));
    EXPECT_EQ(runsWith("--dry-run"), 1);
    EXPECT_EQ(sim.lastRun().value("args").toArray(), (QJsonArray{"uninstall", "--dry-run", "Baz"}));
    EXPECT_TRUE(model->canUninstall());
}

TEST_F(AppsPreviewTest, AResultForAnOlderSelectionIsNeverShown)
{
    install({app("Foo"), app("Bar")});
    ASSERT_TRUE(load());
    // Holds back the answer for Foo by a second, so it is still due when Bar is chosen.
    switches({{"delay", 1.0}});
    model->setSelected({key("Foo")});
    model->selectionChanged();
    // Foo's run must be in the log before the delay is lifted and the selection moves on;
    // otherwise it might settle away and no late result would exist.
    ASSERT_TRUE(test::waitUntil([&] { return runsWith("--dry-run") == 1; }, 30000));
    // The first dry run is on its way; the user picks another app.
    switches({});
    ASSERT_TRUE(preview({key("Bar")}));
    EXPECT_TRUE(model->dryRunText().contains("Bar"));
    // Outlasts the one-second delay, and the event loop then delivers whatever Foo's run still
    // sends. The checks after it show that Bar's plan and its approval survive.
    QThread::msleep(1200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->dryRunText().contains("• Foo"));
    EXPECT_TRUE(model->canUninstall());
}

TEST_F(AppsPreviewTest, TheHintFollowsTheState)
{
    // The delay slows the list load as well, which the last part of this test relies on.
    install({app("Foo")}, {}, {{"delay", 0.6}});
    ASSERT_TRUE(load());
    model->setSelected({key("Foo")});
    model->selectionChanged();
    EXPECT_EQ(model->actionHint(), "Preparing the removal plan…");
    ASSERT_TRUE(test::waitUntil([&] { return !model->previewBusy(); }, 30000));
    EXPECT_EQ(model->actionHint(), "Confirm removal here in Kelvo.");
    // A list load with a selection present: nothing verified meanwhile.
    model->setSelected({key("Foo")});
    QFuture<void> loading = model->refreshUninstall();
    // Set again once the refresh has started, because an empty selection would give the "Select an
    // app" hint and not the one checked here.
    model->setSelected({key("Foo")});
    EXPECT_EQ(model->actionHint(), "Refresh the preview to verify the selection.");
    // The load must end before the fixture takes the model and the engine away.
    ASSERT_TRUE(test::waitForFuture(loading, 30000));
}

// --- leftovers ---

TEST(AppLeftovers, ListsTheAppsOwnLibraryItemsInOrder)
{
    // The files are written in another order than the one expected below, so the result shows the
    // scanner's own order: Caches, Preferences, Logs, Saved Application State.
    const QString library = test::testHome() + "/Library/";
    const QString id = "com.example.left";
    test::writeFile(library + "Logs/" + id + "/app.log", "l");
    test::writeFile(library + "Preferences/" + id + ".plist", "p");
    test::writeFile(library + "Saved Application State/" + id + ".savedState/w", "w");
    test::writeFile(library + "Caches/" + id + "/c", "c");
    // A symbolic link that leads nowhere. It does not appear in the result, although its name fits
    // the identifier.
    QFile::link("/nowhere", library + "Application Support/" + id);

    SoftwareApp app{"Left", id, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(AppLeftoverScanner::leftovers(app),
              (QStringList{library + "Caches/" + id, library + "Preferences/" + id + ".plist",
                           library + "Logs/" + id,
                           library + "Saved Application State/" + id + ".savedState"}));

    // No identifier, or one that would name another folder than the app's own.
    QDir().mkpath(library + "Caches/x");
    // The identifier becomes part of a path, so it must not climb out of its folder.
    // "../../Documents" under Library/Caches would mean Documents in the home folder, and "x/.."
    // would mean Caches itself; the folder made above lets that second path really resolve. Such
    // identifiers give an empty list, not a shortened one.
    for (const std::optional<QString> &unsafe :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("."),
          std::optional<QString>(".."), std::optional<QString>("../../Documents"),
          std::optional<QString>("x/.."), std::optional<QString>("x\n")}) {
        app.bundle_id = unsafe;
        EXPECT_TRUE(AppLeftoverScanner::leftovers(app).isEmpty())
            << unsafe.value_or("(none)").toStdString();
    }
}

} // namespace
} // namespace kelvo
