/*
 * Checks TrashMover against real files on disk: which paths get an identity, and when a move to
 * the Trash goes through. A table builds one item per case in a temporary home and compares
 * identity() with the expected answer, and separate tests cover paths outside the home, mounted
 * volumes and a home reached through a link. The move tests work in the process's own test home:
 * they write an item, take its identity as the user's choice, sometimes change the disk, then call
 * moveToTrash(). The identity has to be taken before the change, since the later move is judged
 * against it.
 */
#include "core/safety/TrashMover.h"

#include "platform/Trash.h"
#include "support/CaseNames.h"
#include "support/PrivateMounts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using kelvo::TrashMover::Identity;
namespace TrashMover = kelvo::TrashMover;
using namespace kelvo::test;

namespace {

// What create() puts at a case's path. The two link kinds point into a scratch folder made apart
// from the home, so the link lies in an allowed folder while its target does not.
enum class Make { Nothing, File, Folder, LinkToFolder, LinkToFile, Pipe };

struct Case
{
    const char *name;
    QString path; // relative to the home, as the caller would pass it after the home and "/"
    Make make;
    // Whether identity() should return a value for the home, a slash and path joined together.
    bool qualifies;
};

void create(const QString &full, Make make, const QString &scratch)
{
    // Parents are made first, so a case can name a deep path such as Documents/a/b/c.txt without
    // further setup.
    QDir().mkpath(QFileInfo(full).absolutePath());
    switch (make) {
    case Make::Nothing:
        break;
    case Make::File:
        writeFile(full, "contents\n");
        break;
    case Make::Folder:
        QDir().mkpath(full);
        break;
    case Make::LinkToFolder:
        // The target has to exist: a refusal then comes from the item being a link, not from the
        // link leading nowhere.
        QDir().mkpath(scratch + QStringLiteral("/target-folder"));
        QFile::link(scratch + QStringLiteral("/target-folder"), full);
        break;
    case Make::LinkToFile:
        writeFile(scratch + QStringLiteral("/target-file"), "x");
        QFile::link(scratch + QStringLiteral("/target-file"), full);
        break;
    // A pipe is there on disk but is neither a regular file nor a folder, so a check for mere
    // existence would let it through.
    case Make::Pipe:
        ::mkfifo(QFile::encodeName(full).constData(), 0600);
        break;
    }
}

class TrashMoverRules : public ::testing::TestWithParam<Case>
{
};

TEST_P(TrashMoverRules, QualifiesOnlyPlainDocuments)
{
    const Case &c = GetParam();
    const QString home = makeTempDir(QStringLiteral("home"));
    const QString scratch = makeTempDir(QStringLiteral("scratch"));
    // Realistic surroundings: the six folders exist, a link into a package folder and so on.
    for (const QString &folder : TrashMover::allowedFolders()) {
        // With these in place, the cases that name an allowed folder itself, such as Downloads,
        // are refused for what they are and not because they are missing.
        QDir().mkpath(home + QLatin1Char('/') + folder);
    }
    QDir().mkpath(home + QStringLiteral("/Documents/Real Folder"));
    // For the case Documents/Linked Folder/x.txt, create() writes through this link and the file
    // lands in Real Folder. The item is then a regular file that can be reached; just the link on
    // the way speaks against it.
    QFile::link(home + QStringLiteral("/Documents/Real Folder"),
                home + QStringLiteral("/Documents/Linked Folder"));
    QDir().mkpath(home + QStringLiteral("/Documents/Report.pages/Data"));
    QDir().mkpath(home + QStringLiteral("/Downloads/Tool.app/Contents"));

    const QString full = home + QLatin1Char('/') + c.path;
    // The item is made at the cleaned path but identity() gets the raw one. For Documents/Real
    // Folder/../d3.txt the file is made at Documents/d3.txt and the raw spelling reaches it too,
    // so the refusal is due to the spelling and not to a missing file.
    const QString clean = QDir::cleanPath(full);
    // Items that the surroundings already hold, such as Downloads/Tool.app, are left as they are.
    // exists() follows links and is false for a broken one, hence the second question.
    if (!QFileInfo::exists(clean) && !QFileInfo(clean).isSymLink()) {
        create(clean, c.make, scratch);
    }
    const std::optional<Identity> identity = TrashMover::identity(full, home);
    EXPECT_EQ(identity.has_value(), c.qualifies) << c.name;
    if (identity) {
        // The identity returned must be the same one that ItemIdentity::of() takes of the path, so
        // that identities from the two calls can be compared with each other.
        EXPECT_EQ(identity, kelvo::ItemIdentity::of(full));
    }
}

// The accepted rows come first, the refused ones after them. Setup.pkg and Tool.app belong
// together: a package-like ending is no obstacle on a regular file, but a folder with such an
// ending is refused, and so is what lies inside it.
const Case kCases[] = {
    {"file in Downloads", QStringLiteral("Downloads/file.txt"), Make::File, true},
    {"deep file in Documents", QStringLiteral("Documents/a/b/c.txt"), Make::File, true},
    {"folder in Desktop", QStringLiteral("Desktop/Project"), Make::Folder, true},
    {"file in Pictures", QStringLiteral("Pictures/p.jpg"), Make::File, true},
    {"file in Movies", QStringLiteral("Movies/m.mov"), Make::File, true},
    {"file in Music", QStringLiteral("Music/s.mp3"), Make::File, true},
    {"regular file named like a package", QStringLiteral("Downloads/Setup.pkg"), Make::File, true},
    {"the Downloads folder itself", QStringLiteral("Downloads"), Make::Folder, false},
    {"the Music folder itself", QStringLiteral("Music"), Make::Folder, false},
    {"below Library", QStringLiteral("Library/Caches/x"), Make::File, false},
    {"below Applications", QStringLiteral("Applications/x.txt"), Make::File, false},
    {"lower-case downloads", QStringLiteral("downloads/x.txt"), Make::File, false},
    {"hidden folder on the way", QStringLiteral("Documents/.secret/x.txt"), Make::File, false},
    {"hidden item", QStringLiteral("Documents/.x"), Make::File, false},
    {"doubled slash", QStringLiteral("Documents//d.txt"), Make::File, false},
    {"trailing slash", QStringLiteral("Documents/Real Folder/"), Make::Folder, false},
    {"dot piece", QStringLiteral("Documents/./d2.txt"), Make::File, false},
    {"dot-dot piece", QStringLiteral("Documents/Real Folder/../d3.txt"), Make::File, false},
    {"through a linked folder", QStringLiteral("Documents/Linked Folder/x.txt"), Make::File, false},
    {"item is a link to a folder", QStringLiteral("Desktop/shortcut"), Make::LinkToFolder, false},
    {"item is a link to a file", QStringLiteral("Desktop/alias.txt"), Make::LinkToFile, false},
    {"inside a document package", QStringLiteral("Documents/Report.pages/Data/i.png"), Make::File,
     false},
    {"inside an app bundle", QStringLiteral("Downloads/Tool.app/Contents/Info.plist"), Make::File,
     false},
    {"folder that is an app bundle", QStringLiteral("Downloads/Tool.app"), Make::Folder, false},
    {"a named pipe", QStringLiteral("Desktop/pipe"), Make::Pipe, false},
    {"line feed in the name", QStringLiteral("Desktop/two\nlines.txt"), Make::File, false},
    {"carriage return in the name", QStringLiteral("Desktop/two\rlines.txt"), Make::File, false},
    {"missing item", QStringLiteral("Desktop/missing.txt"), Make::Nothing, false},
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, TrashMoverRules, ::testing::ValuesIn(kCases), CaseName());

TEST(TrashMover, RefusesPathsOutsideTheHome)
{
    const QString home = makeTempDir(QStringLiteral("home"));
    // A sibling whose name merely starts with the home's name.
    const QString sibling = home + QStringLiteral("2/Downloads/x.txt");
    // With a home of /t/h this is /t/h2/Downloads/x.txt, which a prefix test without the closing
    // slash would take for a path inside the home.
    writeFile(sibling, "x");
    writeFile(home + QStringLiteral("/Downloads/x.txt"), "x");
    EXPECT_FALSE(TrashMover::identity(sibling, home));
    // A relative path is refused although the same words below the home name a qualifying file.
    EXPECT_FALSE(TrashMover::identity(QStringLiteral("Downloads/x.txt"), home));
    // The counterpart inside the home is accepted, so the refusals above come from the place and
    // not from the file.
    EXPECT_TRUE(TrashMover::identity(home + QStringLiteral("/Downloads/x.txt"), home));
    // The sibling lies beside the temporary home and not in it, so it is removed here by hand.
    QDir(home + QStringLiteral("2")).removeRecursively();

    // The home itself, with or without its slash, is never an item.
    EXPECT_FALSE(TrashMover::identity(home, home));
    EXPECT_FALSE(TrashMover::identity(home + QLatin1Char('/'), home));
}

// Another volume mounted on a folder of Desktop, as a disk of its own or bound from elsewhere
// on the same disk: neither the mount nor anything on it qualifies. Mounting needs a mount
// namespace of this test process's own, so the mounts never reach the machine.
TEST(TrashMover, NothingOnAMountedVolumeQualifies)
{
    PrivateMounts mounts;
    // Skipping returns from the test at once, so no mount below is tried without a namespace of
    // its own.
    if (!mounts.available()) {
        GTEST_SKIP() << "no mount namespace of our own here";
    }
    // The item's path has to be the resolved one. If the temporary folder were reached through a
    // link, each path below would be refused for that reason and the mounts would prove nothing.
    const QString home = QFileInfo(makeTempDir(QStringLiteral("home"))).canonicalFilePath();
    const QString source = makeTempDir(QStringLiteral("source"));
    const QString disk = home + QStringLiteral("/Desktop/Disk");
    const QString bound = home + QStringLiteral("/Desktop/Bound");
    QDir().mkpath(disk);
    QDir().mkpath(bound);
    writeFile(home + QStringLiteral("/Desktop/Plain/file.txt"), "plain\n");
    // Asserted, not just expected: without the mounts the files below would land on the home's own
    // volume, where they may well qualify.
    ASSERT_TRUE(mounts.tmpfs(disk, 1 << 20));
    // A bind mount from the same file system shows the same device number as the folders around
    // it, so comparing device numbers alone does not reveal it.
    ASSERT_TRUE(mounts.bind(source, bound));
    // Written after mounting, so the files lie on the mounted volumes. Written earlier they would
    // be hidden beneath the mounts.
    writeFile(disk + QStringLiteral("/file.txt"), "on the disk\n");
    writeFile(disk + QStringLiteral("/Folder/deep.txt"), "on the disk\n");
    writeFile(bound + QStringLiteral("/file.txt"), "bound\n");

    for (const QString &path :
         {disk, disk + QStringLiteral("/file.txt"), disk + QStringLiteral("/Folder/deep.txt"),
          bound, bound + QStringLiteral("/file.txt")}) {
        EXPECT_FALSE(TrashMover::identity(path, home)) << path.toStdString();
    }
    // A plain neighbour of the two mount points still qualifies, so it is the mounts that are
    // refused and not Desktop as a whole.
    EXPECT_TRUE(TrashMover::identity(home + QStringLiteral("/Desktop/Plain/file.txt"), home));
}

TEST(TrashMover, HomeGivenThroughALinkIsResolvedFirst)
{
    const QString real = makeTempDir(QStringLiteral("realhome"));
    const QString link = makeTempDir(QStringLiteral("links")) + QStringLiteral("/home");
    ASSERT_TRUE(QFile::link(real, link));
    writeFile(real + QStringLiteral("/Documents/n.txt"), "n");
    // The home is given by its link and the item by its real path. They match because the home is
    // resolved before the two are compared.
    EXPECT_TRUE(TrashMover::identity(real + QStringLiteral("/Documents/n.txt"), link));
    // The item's own path must be the resolved one.
    EXPECT_FALSE(TrashMover::identity(link + QStringLiteral("/Documents/n.txt"), link));
}

// moveToTrash() takes no home, so these tests work in the process's own home and not in one of
// their own making. They share it and its Trash, which is why each test uses other file names.
class TrashMoverMove : public ::testing::Test
{
protected:
    // The data folder's Trash of the test home (Qt's test mode moves the data folder).
    QString trash() const { return kelvo::Trash::homeLocation(); }
    QString downloads() const { return QDir::homePath() + QStringLiteral("/Downloads"); }
};

TEST_F(TrashMoverMove, MovesAQualifyingItemIntoTheUsersTrash)
{
    const QString item = downloads() + QStringLiteral("/old-report.txt");
    writeFile(item, "report\n");
    const std::optional<Identity> chosen = TrashMover::identity(item, QDir::homePath());
    // The move below says something about qualifying items only if the item was accepted here.
    ASSERT_TRUE(chosen);

    EXPECT_TRUE(TrashMover::moveToTrash(item, chosen));
    // Makes sure that the Trash looked into below is the one inside the test home.
    EXPECT_TRUE(trash().startsWith(QDir::homePath() + QLatin1Char('/')));
    EXPECT_FALSE(QFileInfo::exists(item));
    // Both halves of a Trash entry are needed: the content under files and its record under info,
    // which has the same name with .trashinfo added.
    EXPECT_EQ(readFile(trash() + QStringLiteral("/files/old-report.txt")), QByteArray("report\n"));
    EXPECT_TRUE(QFileInfo::exists(trash() + QStringLiteral("/info/old-report.txt.trashinfo")));
}

TEST_F(TrashMoverMove, AReplacedItemIsNotMoved)
{
    const QString item = downloads() + QStringLiteral("/chosen.txt");
    writeFile(item, "chosen\n");
    const std::optional<Identity> chosen = TrashMover::identity(item, QDir::homePath());
    ASSERT_TRUE(chosen);

    // Another file takes the path (written first, so it cannot reuse the old file number).
    const QString other = downloads() + QStringLiteral("/incoming.txt");
    writeFile(other, "someone else's\n");
    // std::filesystem::rename replaces an existing target in one step, whereas QFile::rename
    // refuses when the target exists.
    std::filesystem::rename(other.toStdString(), item.toStdString());

    EXPECT_FALSE(TrashMover::moveToTrash(item, chosen));
    // The content is compared because a file is at this path in either case; its text tells which
    // one.
    EXPECT_EQ(readFile(item), QByteArray("someone else's\n"));
    EXPECT_FALSE(QFileInfo::exists(trash() + QStringLiteral("/files/chosen.txt")));

    // Without an expected identity any qualifying item goes.
    EXPECT_TRUE(TrashMover::moveToTrash(item));
    EXPECT_FALSE(QFileInfo::exists(item));
}

// The file number of a deleted file goes to the next new one at once: a file deleted and made
// again under its name after the user chose it is another file, and stays.
TEST_F(TrashMoverMove, AnItemDeletedAndMadeAgainIsNotMoved)
{
    const QString item = downloads() + QStringLiteral("/Installer.dmg");
    writeFile(item, "chosen\n");
    const std::optional<Identity> chosen = TrashMover::identity(item, QDir::homePath());
    ASSERT_TRUE(chosen);
    // As the file number may be reused, something else has to tell the two files apart. The pause
    // gives the second one later time stamps, even where the file system's clock advances in steps
    // of a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the user reads the alert
    QFile::remove(item);
    writeFile(item, "someone else's\n");

    EXPECT_FALSE(TrashMover::moveToTrash(item, chosen));
    EXPECT_EQ(readFile(item), QByteArray("someone else's\n"));
}

// A folder on the way swapped for a link to a folder outside the six between the check and
// the move: nothing moves, neither the chosen document nor the one the link leads to.
TEST_F(TrashMoverMove, AFolderSwappedForALinkDuringTheMoveMovesNothing)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Documents/Reports");
    // Library is not an allowed folder. Both folders hold a q1.txt, so after the swap the chosen
    // path still leads to an existing file, only to the wrong one.
    const QString secret = QDir::homePath() + QStringLiteral("/Library/Keychains");
    writeFile(folder + QStringLiteral("/q1.txt"), "chosen\n");
    writeFile(secret + QStringLiteral("/q1.txt"), "not chosen\n");
    const std::optional<Identity> chosen =
        TrashMover::identity(folder + QStringLiteral("/q1.txt"), QDir::homePath());
    ASSERT_TRUE(chosen);

    // The hook runs inside moveToTrash(), so the swap falls exactly between the check and the
    // move, with no second thread and no timing involved.
    kelvo::Trash::setMoveStageHookForTesting([&](kelvo::Trash::MoveStage stage) {
        if (stage == kelvo::Trash::MoveStage::Checked) {
            // The folder has to be out of the way first, because a link cannot be made where the
            // name is still taken.
            std::filesystem::rename(folder.toStdString(), (folder + "-aside").toStdString());
            QFile::link(secret, folder);
        }
    });
    const bool moved = TrashMover::moveToTrash(folder + QStringLiteral("/q1.txt"), chosen);
    // The hook refers to local variables of this test and would act on later moves too, so it is
    // taken off before the test ends.
    kelvo::Trash::setMoveStageHookForTesting({});

    EXPECT_FALSE(moved);
    EXPECT_EQ(readFile(secret + QStringLiteral("/q1.txt")), "not chosen\n");
    EXPECT_EQ(readFile(folder + QStringLiteral("-aside/q1.txt")), "chosen\n");
    EXPECT_FALSE(QFileInfo::exists(trash() + QStringLiteral("/files/q1.txt")));
    // A move given up halfway must not leave a record behind for a file that is not in the Trash.
    EXPECT_FALSE(QFileInfo::exists(trash() + QStringLiteral("/info/q1.txt.trashinfo")));
}

TEST_F(TrashMoverMove, ANonQualifyingItemStaysPut)
{
    const QString item = QDir::homePath() + QStringLiteral("/Library/Caches/kept.txt");
    writeFile(item, "kept\n");
    // Leaving out the expected identity does not lift the rules on place: an item below Library is
    // still refused.
    EXPECT_FALSE(TrashMover::moveToTrash(item));
    EXPECT_TRUE(QFileInfo::exists(item));
    // A missing item is answered with false as well.
    EXPECT_FALSE(TrashMover::moveToTrash(downloads() + QStringLiteral("/never-there.txt")));
}

} // namespace
