/*
 * Drives the disk screen's model through replaceable services for analysis, disk space, moving to
 * the Trash and revealing, plus a callback that answers its confirmation question. The base
 * fixture logs what the model asks for and lets a test set the answers, hold an analysis open or
 * make it fail. A derived fixture adds real files, because the checks before a move compare what
 * is on disk with what was tapped. The last fixture uses the model's default services with a
 * simulated engine, to cover the way from engine output to listing and growth figures.
 */
#include "features/disk/DiskViewModel.h"

#include "core/cli/CLIError.h"
#include "core/safety/TrashMover.h"
#include "core/services/AnalyzeGrowthStore.h"
#include "features/disk/DiskEntries.h"
#include "platform/Trash.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPromise>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using Confirmation = DiskViewModel::Confirmation;

// Leaves the payload's other fields at their defaults, so a test states just the entries it relies
// on.
AnalyzePayload payload(const QList<AnalyzeEntry> &entries)
{
    AnalyzePayload p;
    p.entries = entries;
    return p;
}

// The model over a stand-in analysis: each path (or "overview") answers with its payload, an
// error, or waits until the test lets it go.
class DiskViewModelTest : public ::testing::Test
{
protected:
    // The service lambdas capture the fixture itself, so a test can change payloads, failure,
    // space or answer at any time and the next call sees it without a new model.
    void SetUp() override
    {
        DiskViewModel::Services services;
        services.analyze = [this](const std::optional<QString> &path) {
            // A scan without a path is logged and looked up under the growth store's overview key,
            // so it appears in analysed like any folder.
            const QString key = path.value_or(AnalyzeGrowthStore::kOverview);
            analysed.append(key);
            // Holding works once: the flag is cleared here, so the following analysis answers at
            // once again. It is also tested before failure, so a held call waits even when an
            // error is set.
            if (holdNext) {
                holdNext = false;
                held = std::make_shared<QPromise<AnalyzePayload>>();
                held->start();
                return held->future();
            }
            // The error travels as the future's exception. The promise is started and finished
            // here, so the model receives a future that is already complete.
            if (failure) {
                QPromise<AnalyzePayload> promise;
                promise.start();
                promise.setException(*failure);
                promise.finish();
                return promise.future();
            }
            // A path without a payload yields a default one, so scanning it succeeds with an empty
            // listing. The navigation tests rely on this for folders they never describe.
            return QtFuture::makeReadyFuture(payloads.value(key));
        };
        services.diskSpace = [this](const QString &path) {
            spaceAskedFor.append(path);
            return space;
        };
        services.moveToTrash = [this](const QString &path, const ItemIdentity &expected) {
            // These paths fail without their file being touched. The others go through the real
            // mover with the identity the model hands over, so files do leave their place.
            if (failMoves.contains(path)) {
                return false;
            }
            return TrashMover::moveToTrash(path, expected);
        };
        services.reveal = [this](const QString &path) { revealed.append(path); };
        services.growth = &growth;
        model = DiskViewModel::create(
            [this](const Confirmation &question) {
                questions.append(question);
                // Runs after the question is logged and before the answer goes back, which is how
                // a test changes files or the selection while the alert is up.
                if (beforeAnswer) {
                    beforeAnswer();
                }
                return answer;
            },
            services);
    }

    // True means that the future finished in time, not that the analysis worked: a scan that ends
    // in an error returns true as well.
    bool scan(const std::optional<QString> &path = std::nullopt)
    {
        return waitForFuture(model->scan(path));
    }
    bool trash() { return waitForFuture(model->trashSelected()); }
    // Needs a scan started with holdNext set, since held is null until then. It waits for busy to
    // clear so that the checks after it see the model with the result already handled.
    void release(const AnalyzePayload &result)
    {
        held->addResult(result);
        held->finish();
        waitUntil([this] { return !model->busy(); });
    }

    static QString home(const QString &relative) { return QDir::homePath() + "/" + relative; }

    // Declared before the model and so destroyed after the fixture's reference to it: the services
    // given to the model point at this store.
    AnalyzeGrowthStore growth;
    QHash<QString, AnalyzePayload> payloads;
    QStringList analysed;
    bool holdNext = false;
    std::shared_ptr<QPromise<AnalyzePayload>> held;
    std::optional<CLIError> failure;
    // A total of 1000 with 400 free gives the 600 used that the listing test expects.
    std::optional<FileSystemSpace> space = FileSystemSpace{1000, 400};
    QStringList spaceAskedFor;
    QSet<QString> failMoves;
    QStringList revealed;
    QList<Confirmation> questions;
    std::function<void()> beforeAnswer;
    bool answer = true;
    std::shared_ptr<DiskViewModel> model;
};

TEST_F(DiskViewModelTest, StartsIdle)
{
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_TRUE(model->pathStack().isEmpty());
    EXPECT_TRUE(model->selected().isEmpty());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->title(), "Whole Disk");
    EXPECT_EQ(model->total(), 0);
    // Building the model must not start an analysis; the first one runs when scan() is called.
    EXPECT_TRUE(analysed.isEmpty());
}

// Negative sizes are never listed, size 0 is; the first of one path wins; equal sizes keep
// the engine's order; the whole list is largest first.
TEST_F(DiskViewModelTest, ListsTheAnalysisLargestFirst)
{
    payloads["/d"] = payload({entry("/d/small", 10), entry("/d/neg", -5), entry("/d/dup", 300),
                              entry("/d/zero", 0), entry("/d/eqA", 50), entry("/d/dup", 999),
                              entry("/d/eqB", 50), entry("/d/big", 400, true)});
    ASSERT_TRUE(scan("/d"));
    EXPECT_EQ(pathsOf(model->entries()),
              (QStringList{"/d/big", "/d/dup", "/d/eqA", "/d/eqB", "/d/small", "/d/zero"}));
    EXPECT_EQ(model->entries().at(1).size, 300);
    // 400 + 300 + 50 + 50 + 10 + 0 = 810. The entry of -5 and the second /d/dup of 999 count
    // neither here nor in the listing.
    EXPECT_EQ(model->total(), 810);
    EXPECT_EQ(model->pathStack(), QStringList{"/d"});
    EXPECT_EQ(model->title(), "d");
    EXPECT_EQ(model->capacity(), 1000);
    EXPECT_EQ(model->used(), 600);
    EXPECT_EQ(spaceAskedFor, QStringList{"/d"});
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->status().isEmpty());
}

TEST_F(DiskViewModelTest, AScanWhileBusyDoesNothing)
{
    holdNext = true;
    const QFuture<void> first = model->scan("/a");
    EXPECT_TRUE(model->busy());
    // The refused scan returns a finished future and is not queued, so a caller waiting on it goes
    // on at once and the service sees no call for /b.
    EXPECT_TRUE(model->scan("/b").isFinished());
    model->findFiles();
    EXPECT_FALSE(model->largest());
    EXPECT_EQ(analysed, QStringList{"/a"});
    release(payload({entry("/a/x", 1)}));
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(model->pathStack(), QStringList{"/a"});
}

struct StackCase
{
    const char *name;
    // No value means a scan of the whole disk.
    std::optional<QString> next;
    QStringList expected;
    const char *title;
};

// The parameter comes through WithParamInterface because TestWithParam would bring in a second
// ::testing::Test base next to the fixture's.
class DiskPathStack : public DiskViewModelTest, public ::testing::WithParamInterface<StackCase>
{
};

// The stack records the order of navigation; a folder already on it cuts it back.
TEST_P(DiskPathStack, FollowsTheNavigation)
{
    ASSERT_TRUE(scan("/Users"));
    ASSERT_TRUE(scan("/Users/a"));
    ASSERT_TRUE(scan(GetParam().next));
    EXPECT_EQ(model->pathStack(), GetParam().expected);
    EXPECT_EQ(model->title(), QString::fromUtf8(GetParam().title));
}

// Each case starts from the stack /Users, /Users/a. Scanning /Users cuts it to one level and
// scanning /Users/a again leaves it alone, while /Library is appended although it lies outside
// /Users/a: the stack is a history, not a chain of parents.
INSTANTIATE_TEST_SUITE_P(
    Table, DiskPathStack,
    ::testing::Values(StackCase{"BackToTheOuterFolder", "/Users", {"/Users"}, "Users"},
                      StackCase{"RefreshKeepsTheStack", "/Users/a", {"/Users", "/Users/a"}, "a"},
                      StackCase{"AnotherFolderIsAppended",
                                "/Library",
                                {"/Users", "/Users/a", "/Library"},
                                "Library"},
                      StackCase{"WholeDiskEmptiesIt", std::nullopt, {}, "Whole Disk"},
                      StackCase{"ADeeperFolder",
                                "/Users/a/Movies",
                                {"/Users", "/Users/a", "/Users/a/Movies"},
                                "Movies"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiskViewModelTest, DiskSpaceFiguresAndTheirFailures)
{
    space = FileSystemSpace{1000, 1500}; // more free than there is
    ASSERT_TRUE(scan());
    EXPECT_EQ(spaceAskedFor, QStringList{"/"});
    EXPECT_EQ(model->capacity(), 1000);
    // 1000 - 1500 would be -500; the used figure stops at 0.
    EXPECT_EQ(model->used(), 0);
    space = FileSystemSpace{2000, 500};
    ASSERT_TRUE(scan("/x"));
    EXPECT_EQ(model->used(), 1500);
    space.reset(); // unreadable: the figures stay
    ASSERT_TRUE(scan("/y"));
    EXPECT_EQ(model->capacity(), 2000);
    EXPECT_EQ(model->used(), 1500);
}

// A failed analysis shows its text and changes nothing else.
TEST_F(DiskViewModelTest, AFailedAnalysisKeepsTheListing)
{
    payloads["/a"] = payload({entry("/a/x", 5)});
    ASSERT_TRUE(scan("/a"));
    failure = CLIError::moleNotFound();
    ASSERT_TRUE(scan("/b"));
    EXPECT_EQ(model->status(),
              "Kelvo couldn’t find its engine. Open Settings to check the installation.");
    EXPECT_EQ(pathsOf(model->entries()), QStringList{"/a/x"});
    // The stack still ends at /a although /b was asked for, so it moves when an analysis succeeds
    // and not when it is requested.
    EXPECT_EQ(model->pathStack(), QStringList{"/a"});
    EXPECT_FALSE(model->busy());
}

// The screen went before the engine answered: the result is dropped, only busy is cleared.
TEST_F(DiskViewModelTest, AnAbandonedScanDropsItsResult)
{
    payloads["/a"] = payload({entry("/a/x", 5)});
    ASSERT_TRUE(scan("/a"));
    holdNext = true;
    // The flag is shared with the model, so the caller can raise it after the scan has started and
    // it still counts when the result arrives.
    auto abandoned = std::make_shared<bool>(false);
    model->scan(std::nullopt, abandoned);
    *abandoned = true;
    release(payload({entry("/other", 9)}));
    EXPECT_EQ(pathsOf(model->entries()), QStringList{"/a/x"});
    EXPECT_EQ(model->pathStack(), QStringList{"/a"});
    EXPECT_TRUE(model->status().isEmpty());
    EXPECT_FALSE(model->busy());
}

TEST_F(DiskViewModelTest, TopChangesByTheSizeOfTheChange)
{
    payloads["/g"] =
        payload({entry("/g/a", 100), entry("/g/b", 90), entry("/g/c", 80), entry("/g/new", 1)});
    ASSERT_TRUE(scan("/g"));
    EXPECT_TRUE(model->topChanges().isEmpty());
    // The first scan only sets the baseline. Against it /g/b changes by -30, /g/a by +10 and the
    // other two by 0, and the order goes by the amount without its sign: 30, 10, 0, 0. The two
    // unchanged entries stay in listing order, 80 before 1.
    payloads["/g"] =
        payload({entry("/g/a", 110), entry("/g/b", 60), entry("/g/c", 80), entry("/g/new", 1)});
    ASSERT_TRUE(scan("/g"));
    EXPECT_EQ(pathsOf(model->topChanges()), (QStringList{"/g/b", "/g/a", "/g/c", "/g/new"}));
    EXPECT_EQ(model->changes().value("/g/b"), -30);
    EXPECT_EQ(model->changes().value("/g/a"), 10);
    EXPECT_EQ(model->changes().value("/g/c"), 0);
    // At most five.
    QList<AnalyzeEntry> many;
    for (int i = 0; i < 8; ++i) {
        many << entry(QStringLiteral("/m/%1").arg(i), 10 + i);
    }
    payloads["/m"] = payload(many);
    // Scanned twice because changes need an earlier analysis of the same folder. All eight changes
    // are 0, and five of them are still listed.
    ASSERT_TRUE(scan("/m"));
    ASSERT_TRUE(scan("/m"));
    EXPECT_EQ(model->topChanges().size(), 5);
}

TEST_F(DiskViewModelTest, TotalsSaturate)
{
    // The true sum is 9 above the largest qint64. A plain addition would overflow, which is
    // undefined for signed integers, so the total stops at the maximum.
    payloads["/s"] =
        payload({entry("/s/a", std::numeric_limits<qint64>::max() - 1), entry("/s/b", 10)});
    ASSERT_TRUE(scan("/s"));
    EXPECT_EQ(model->total(), std::numeric_limits<qint64>::max());
}

TEST_F(DiskViewModelTest, TapsOpenFoldersRevealFilesOrSelect)
{
    const QString folder = home("Documents/Project");
    const QString file = home("Documents/notes.txt");
    writeFile(folder + "/plan.txt", "plan\n");
    writeFile(file, "notes\n");
    payloads[home("Documents")] = payload({entry(folder, 5, true), entry(file, 6)});
    payloads[folder] = payload({entry(folder + "/plan.txt", 5)});
    ASSERT_TRUE(scan(home("Documents")));

    model->activate(model->entries().at(0)); // the file, largest first
    EXPECT_EQ(revealed, QStringList{file});
    model->activate(entry(folder, 5, true));
    // The tap starts a scan that may still be running after activate() returns, so the test waits
    // for busy to clear before it reads the stack.
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->pathStack(), (QStringList{home("Documents"), folder}));

    // In selection mode a folder is selected, not opened; a second tap deselects it.
    model->setSelecting(true);
    model->activate(entry(folder + "/plan.txt", 5));
    EXPECT_EQ(model->selected(), QSet<QString>{folder + "/plan.txt"});
    model->activate(entry(folder + "/plan.txt", 5));
    EXPECT_TRUE(model->selected().isEmpty());
    ASSERT_TRUE(scan(home("Documents")));
    model->setSelecting(true);
    model->activate(entry(folder, 5, true));
    EXPECT_EQ(model->selected(), QSet<QString>{folder});
    EXPECT_EQ(model->pathStack().size(), 1);

    // A protected item is refused with the protected-location text.
    model->activate(entry(home("Documents"), 11, true));
    EXPECT_EQ(model->selected(), QSet<QString>{folder});
    EXPECT_EQ(model->status(), DiskViewModel::kProtectedText);
    // This is the folder's second tap, so it leaves the selection, and a tap that is accepted also
    // clears the refusal text.
    model->activate(entry(folder, 5, true));
    EXPECT_TRUE(model->status().isEmpty());
}

TEST_F(DiskViewModelTest, TheTotalIsTheFolderListingsAlsoInLargestFilesMode)
{
    const QString root = makeTempDir("largest");
    writeFile(root + "/inner/big.bin", QByteArray(5000, 'b'));
    // The listing names list.txt, but no such file is written, so its row can come only from the
    // listing, while big.bin can come only from the walk. The largest-files rows therefore join
    // the two sources.
    payloads[root] = payload({entry(root + "/inner", 7000, true), entry(root + "/list.txt", 300)});
    ASSERT_TRUE(scan(root));
    model->findFiles();
    EXPECT_TRUE(model->largest());
    EXPECT_TRUE(model->searching());
    model->findFiles(); // one search only
    ASSERT_TRUE(waitUntil([&] { return !model->searching(); }));
    EXPECT_EQ(pathsOf(model->rows()), (QStringList{root + "/inner/big.bin", root + "/list.txt"}));
    // 7000 + 300 from the folder listing. Adding up the rows on show would give 5000 + 300
    // instead.
    EXPECT_EQ(model->total(), 7300);
    model->showFolder();
    EXPECT_FALSE(model->largest());
    EXPECT_TRUE(model->files().isEmpty());
    EXPECT_EQ(model->rows().size(), 2);
}

// Back to the folder listing while the walk runs: nothing it finds later shows.
TEST_F(DiskViewModelTest, LeavingTheSearchDropsItsResult)
{
    const QString root = makeTempDir("largest");
    // Many small files over 300 folders give the walk enough work that showFolder() is meant to
    // arrive while it is still going.
    for (int i = 0; i < 3000; ++i) {
        writeFile(root + QStringLiteral("/many/%1/f.bin").arg(i % 300) + QString::number(i),
                  QByteArray(1 + i % 7, 'x'));
    }
    payloads[root] = payload({entry(root + "/many", 1, true)});
    ASSERT_TRUE(scan(root));
    model->findFiles();
    model->showFolder();
    EXPECT_FALSE(model->searching());
    // Gives the walk time to end, and then lets queued events run, so that a late result would
    // have reached the model before the checks below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->files().isEmpty());
    EXPECT_FALSE(model->largest());
    EXPECT_FALSE(model->searching());
}

// The move to the Trash over real files in the test home.
class DiskTrashTest : public DiskViewModelTest
{
protected:
    void SetUp() override
    {
        DiskViewModelTest::SetUp();
        // Both folders are emptied first, so files left by an earlier test can't pass for moved
        // ones or clash with their names.
        QDir(home("Downloads")).removeRecursively();
        QDir(Trash::homeLocation()).removeRecursively();
        for (const char *name : {"a.dmg", "b.zip", "c.iso"}) {
            writeFile(home("Downloads/") + name, QByteArray(100, 'x'));
        }
        writeFile(home("Downloads/Folder/inner.txt"), "inner\n");
        // On disk but missing from the payload, for the case of a picked item that isn't among the
        // rows.
        writeFile(home("Downloads/unlisted.txt"), "not among the rows\n");
        // The inner file is listed next to its own folder, so a test can pick both and get a
        // nested selection.
        payloads[home("Downloads")] =
            payload({entry(home("Downloads/a.dmg"), 300), entry(home("Downloads/b.zip"), 200),
                     entry(home("Downloads/c.iso"), 100), entry(home("Downloads/Folder"), 50, true),
                     entry(home("Downloads/Folder/inner.txt"), 6)});
        ASSERT_TRUE(scan(home("Downloads")));
        // Has to be on before pick() is used: outside selection mode a tap on a file reveals it
        // and selects nothing.
        model->setSelecting(true);
    }

    // The entries are built with size 1 and as files, even for Folder, so what ties a pick to its
    // row is the path.
    void pick(const QStringList &names)
    {
        for (const QString &name : names) {
            model->activate(entry(home("Downloads/") + name, 1));
        }
    }
    // Moved items lie in the files subfolder of the Trash, as in the freedesktop.org layout.
    static bool inTrash(const QString &name)
    {
        return QFileInfo::exists(Trash::homeLocation() + "/files/" + name);
    }
};

TEST_F(DiskTrashTest, NothingSelectedAsksNothing)
{
    ASSERT_TRUE(trash());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(DiskTrashTest, AllMovedThenTheFolderIsAnalysedAgain)
{
    pick({"c.iso", "a.dmg"});
    const qsizetype analyses = analysed.size();
    ASSERT_TRUE(trash());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].message, "Move 2 selected items to Trash?");
    // c.iso was tapped first, yet a.dmg leads the text, so the alert doesn't follow the order of
    // the taps.
    EXPECT_EQ(questions[0].informativeText,
              home("Downloads/a.dmg") + "\n" + home("Downloads/c.iso"));
    EXPECT_EQ(questions[0].buttons, (QStringList{"Cancel", "Continue"}));
    EXPECT_TRUE(inTrash("a.dmg"));
    EXPECT_TRUE(inTrash("c.iso"));
    EXPECT_TRUE(QFileInfo::exists(home("Downloads/b.zip")));
    // With everything moved, one new analysis runs in place of editing the old listing.
    EXPECT_EQ(analysed.size(), analyses + 1);
    EXPECT_TRUE(model->selected().isEmpty());
    EXPECT_FALSE(model->selecting());
    EXPECT_FALSE(model->busy());
}

TEST_F(DiskTrashTest, CancelLeavesEverything)
{
    pick({"a.dmg"});
    // The protected folder is refused and leaves its text in the status, so the check below can
    // tell an untouched status from a cleared one.
    model->activate(entry(home("Documents"), 1, true)); // a status to keep
    answer = false;
    ASSERT_TRUE(trash());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(model->selected(), QSet<QString>{home("Downloads/a.dmg")});
    EXPECT_EQ(model->status(), DiskViewModel::kProtectedText);
    EXPECT_EQ(model->entries().size(), 5);
    EXPECT_TRUE(QFileInfo::exists(home("Downloads/a.dmg")));
}

struct RefusalCase
{
    const char *name;
    QStringList picked;
    std::function<void(const QString &downloads)> meanwhile; // between the pick and the button
    bool told; // the selection-changed text, else silent
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class DiskTrashRefusal : public DiskTrashTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Refused before any alert; nothing moves.
TEST_P(DiskTrashRefusal, AsksNothingAndMovesNothing)
{
    const RefusalCase &c = GetParam();
    pick(c.picked);
    // Some cases change nothing in between and leave this empty; calling an empty std::function
    // would throw.
    if (c.meanwhile) {
        c.meanwhile(home("Downloads"));
    }
    ASSERT_TRUE(trash());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(model->status(), c.told ? DiskViewModel::kSelectionChangedText : QString());
    // SetUp removed the Trash, so this folder may not exist. entryList() returns an empty list
    // then too, and the check holds either way.
    EXPECT_TRUE(QDir(Trash::homeLocation() + "/files")
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// In the nested case, moving Folder would take inner.txt along, so the second move would find
// nothing at its path.
const RefusalCase kRefusals[] = {
    {"NestedItems", {"Folder", "Folder/inner.txt"}, {}, true},
    {"AnItemBecameProtected",
     {"a.dmg", "b.zip"},
     [](const QString &downloads) {
         // QFile::link() doesn't replace an existing file, so b.zip goes first. Its path then
         // holds a symbolic link to a.dmg.
         QFile::remove(downloads + "/b.zip");
         QFile::link(downloads + "/a.dmg", downloads + "/b.zip");
     },
     true},
    // The identity taken at the tap holds: a file put in the item's place since is not it.
    {"ReplacedBetweenTheTapAndTheButton",
     {"a.dmg"},
     [](const QString &downloads) {
         // The pause gives the new file clearly later timestamps, which matters because a file
         // system may hand the freed inode number straight to it.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         QFile::remove(downloads + "/a.dmg");
         writeFile(downloads + "/a.dmg", "someone else's\n");
     },
     true},
    {"NoLongerAmongTheRows", {"unlisted.txt"}, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, DiskTrashRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiskTrashTest, AnItemReplacedDuringTheAlertStopsEveryMove)
{
    pick({"a.dmg", "b.zip"});
    beforeAnswer = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QFile::remove(home("Downloads/b.zip"));
        writeFile(home("Downloads/b.zip"), "replaced\n");
    };
    ASSERT_TRUE(trash());
    EXPECT_EQ(model->status(), DiskViewModel::kItemsChangedText);
    // a.dmg itself never changed, but it stays as well: the whole selection is checked again after
    // the answer, before the first move.
    EXPECT_TRUE(QFileInfo::exists(home("Downloads/a.dmg")));
    EXPECT_EQ(readFile(home("Downloads/b.zip")), "replaced\n");
}

TEST_F(DiskTrashTest, ASelectionChangedDuringTheAlertEndsSilently)
{
    pick({"a.dmg", "b.zip"});
    // Taps wait while the alert is up; leaving selection mode does not.
    beforeAnswer = [this] {
        model->activate(entry(home("Downloads/b.zip"), 1));
        // Tapping b.zip would normally deselect it and leave one item; two shows that the tap was
        // ignored.
        EXPECT_EQ(model->selected().size(), 2);
        model->setSelecting(false);
    };
    // The answer is still to continue, so it is the changed selection alone that holds the move
    // back.
    ASSERT_TRUE(trash());
    EXPECT_TRUE(QFileInfo::exists(home("Downloads/a.dmg")));
    EXPECT_TRUE(model->status().isEmpty());
}

// One of three fails: the other two go, the failed one stays listed and selected, and what
// went leaves the listing at once (no new analysis runs).
TEST_F(DiskTrashTest, OneOfThreeFailing)
{
    // This listing drops Folder and its inner file. The rescan below, with a.dmg grown from 300 to
    // 310, gives the three files change figures, so the test can see moved items leave
    // topChanges() too.
    payloads[home("Downloads")] =
        payload({entry(home("Downloads/a.dmg"), 300), entry(home("Downloads/b.zip"), 200),
                 entry(home("Downloads/c.iso"), 100)});
    ASSERT_TRUE(scan(home("Downloads")));
    payloads[home("Downloads")] =
        payload({entry(home("Downloads/a.dmg"), 310), entry(home("Downloads/b.zip"), 200),
                 entry(home("Downloads/c.iso"), 100)});
    ASSERT_TRUE(scan(home("Downloads")));
    ASSERT_EQ(model->changes().size(), 3);
    model->setSelecting(true);
    pick({"a.dmg", "b.zip", "c.iso"});
    failMoves.insert(home("Downloads/b.zip"));
    const qsizetype analyses = analysed.size();
    ASSERT_TRUE(trash());
    EXPECT_EQ(model->status(), "1 items could not be moved to Trash.");
    EXPECT_EQ(model->selected(), QSet<QString>{home("Downloads/b.zip")});
    EXPECT_TRUE(inTrash("a.dmg"));
    EXPECT_TRUE(inTrash("c.iso"));
    EXPECT_TRUE(QFileInfo::exists(home("Downloads/b.zip")));
    EXPECT_EQ(analysed.size(), analyses);
    EXPECT_EQ(pathsOf(model->entries()), QStringList{home("Downloads/b.zip")});
    EXPECT_EQ(pathsOf(model->topChanges()), QStringList{home("Downloads/b.zip")});
    // 310 + 200 + 100 = 610 before the move; without a.dmg and c.iso, 200 remain.
    EXPECT_EQ(model->total(), 200);

    // The failed one can be tried again.
    failMoves.clear();
    // No new tap is needed, because the failed item stayed selected.
    ASSERT_TRUE(trash());
    EXPECT_TRUE(inTrash("b.zip"));
}

// The real road: the stand-in engine's analyses, by path from its scenario and by a real walk.
class DiskWithTheEngineTest : public ::testing::Test
{
protected:
    // The simulated engine is installed before the model is created, so the default services
    // already find it.
    void SetUp() override
    {
        sim = MoSim::install();
        model = DiskViewModel::create();
    }
    MoSim sim;
    std::shared_ptr<DiskViewModel> model;
};

TEST_F(DiskWithTheEngineTest, AnalysesEntersAndLeavesFolders)
{
    const auto document = [](const QString &path, const QJsonArray &entries) {
        return QJsonObject{{"scan_status", "complete"}, {"path", path}, {"entries", entries}};
    };
    const auto item = [](const QString &path, qint64 size, bool isDir) {
        return QJsonObject{
            {"name", path.section('/', -1)}, {"path", path}, {"size", size}, {"is_dir", isDir}};
    };
    // The keys under documents are the paths asked for, and overview answers the scan without a
    // path.
    sim.setScenario(QJsonObject{
        {"analyze",
         QJsonObject{
             {"documents",
              QJsonObject{{"overview",
                           document("/", {item("/Users", 900, true), item("/Library", 400, true)})},
                          {"/Users", document("/Users", {item("/Users/a", 700, true)})},
                          {"/Users/a", document("/Users/a", {item("/Users/a/x", 5, false)})}}}}}});
    ASSERT_TRUE(waitForFuture(model->scan(std::nullopt), 30000));
    EXPECT_EQ(pathsOf(model->entries()), (QStringList{"/Users", "/Library"}));
    EXPECT_EQ(model->title(), "Whole Disk");
    // The default services read the real disk, whose size differs between machines, so a positive
    // figure is all that can be expected.
    EXPECT_GT(model->capacity(), 0);

    model->activate(model->entries().at(0));
    ASSERT_TRUE(waitUntil([&] { return model->pathStack() == QStringList{"/Users"}; }, 30000));
    // A scan asked for while the model is busy does nothing, so the next tap has to wait until
    // this one is done.
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    model->activate(model->entries().at(0));
    ASSERT_TRUE(waitUntil([&] { return model->pathStack().size() == 2 && !model->busy(); }, 30000));
    EXPECT_EQ(model->title(), "a");
    EXPECT_EQ(pathsOf(model->entries()), QStringList{"/Users/a/x"});
    // Back.
    ASSERT_TRUE(waitForFuture(model->scan(model->pathStack().at(0)), 30000));
    EXPECT_EQ(model->pathStack(), QStringList{"/Users"});
    // Going back runs the engine again for the outer folder; the earlier listing isn't reused.
    EXPECT_EQ(sim.lastRun().value("args").toArray(), (QJsonArray{"analyze", "--json", "/Users"}));
}

TEST_F(DiskWithTheEngineTest, ShowsGrowthOnASecondAnalysisAndTheEnginesMarks)
{
    const QString root = makeTempDir("grow");
    writeFile(root + "/Growing/log.txt", QByteArray(1000, 'l'));
    writeFile(root + "/Steady.bin", QByteArray(300, 's'));
    // The scenario holds no document for this folder, so the simulated engine walks the real files
    // and adds these marks to what it finds.
    sim.setScenario(
        QJsonObject{{"analyze", QJsonObject{{"partial", QJsonArray{root + "/Growing"}},
                                            {"insight", QJsonArray{root + "/Steady.bin"}}}}});
    ASSERT_TRUE(waitForFuture(model->scan(root), 30000));
    ASSERT_EQ(model->entries().size(), 2);
    EXPECT_TRUE(model->changes().isEmpty());
    EXPECT_EQ(model->entries().at(0).scan_status, "partial");
    EXPECT_EQ(model->entries().at(1).insight, true);

    writeFile(root + "/Growing/more.txt", QByteArray(2500, 'm'));
    // A new model still knows the sizes from the first analysis, so the growth history doesn't
    // live in the model that made it.
    auto next = DiskViewModel::create(); // a later visit of the tab
    ASSERT_TRUE(waitForFuture(next->scan(root), 30000));
    // Growing goes from 1000 to 3500 bytes with the second file, a change of 2500, while
    // Steady.bin is listed with a change of 0.
    EXPECT_EQ(next->changes().value(root + "/Growing"), 2500);
    EXPECT_EQ(next->changes().value(root + "/Steady.bin"), 0);
    EXPECT_EQ(next->topChanges().first().path, root + "/Growing");
}

} // namespace
