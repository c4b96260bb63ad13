/*
 * Moves items below a base folder into the home Trash and checks both what arrives there and what
 * is refused. An item is named by its path pieces under the base; Trash::identity reads who it is,
 * and moveToTrash may be given that identity so that another item at the same path stays put. The
 * race tests use a hook that runs between the stages of a move to swap folders, files or mounts
 * under it. After a refusal the Trash must hold neither an item nor a record, which trashed() and
 * records() show.
 */
#include "platform/Trash.h"

#include "support/CaseNames.h"
#include "support/PrivateMounts.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using Trash::MoveStage;
using Trash::Packages;

// Hidden and system entries are included so that a leftover of an unusual kind is seen too. A
// folder that doesn't exist gives an empty list, so this also works before the Trash has been
// made.
QStringList trashed()
{
    return QDir(Trash::homeLocation() + QStringLiteral("/files"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Lists with the same filters as trashed(), so that a record without its item shows up as well.
QStringList records()
{
    return QDir(Trash::homeLocation() + QStringLiteral("/info"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// This form of rename throws on failure, so a swap that didn't happen isn't silently taken for one
// that did.
void moveAside(const QString &from, const QString &to)
{
    std::filesystem::rename(from.toStdString(), to.toStdString());
}

// Clears the seam whatever way the test ends.
struct StageHook
{
    explicit StageHook(std::function<void(MoveStage)> hook)
    {
        Trash::setMoveStageHookForTesting(std::move(hook));
    }
    // An empty function removes the hook, which is held outside this object and would otherwise be
    // called by the moves of later tests.
    ~StageHook() { Trash::setMoveStageHookForTesting({}); }
};

class TrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starting without a Trash lets the tests compare whole listings and expect plain names,
        // with no ".2" caused by an earlier test.
        QDir(Trash::homeLocation()).removeRecursively();
        // Resolving the path keeps links in the temporary folder's own path out of the tests,
        // where a link on the way is a reason to refuse.
        base = QFileInfo(makeTempDir(QStringLiteral("base"))).canonicalFilePath();
    }

    QString at(const QString &relative) const { return base + QLatin1Char('/') + relative; }
    static QStringList pieces(const QString &relative) { return relative.split(QLatin1Char('/')); }
    // Packages are refused here, so a test that wants them allowed has to call Trash itself.
    // Without an expected identity there is nothing to compare the item with.
    bool move(const QString &relative, const std::optional<ItemIdentity> &expected = std::nullopt)
    {
        return Trash::moveToTrash(base, pieces(relative), Packages::Refused, expected);
    }

    QString base;
};

TEST_F(TrashTest, MakesTheHomeTrashInsteadOfFilingIntoTheWorkingFolder)
{
    // A fresh account may have no data folder yet.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Removes the parent of the Trash as well, so the move has to make the whole chain of folders.
    QDir(data).removeRecursively();
    const QString work = makeTempDir(QStringLiteral("cwd"));
    const QString previous = QDir::currentPath();
    // With an empty working folder of the test's own, a Trash path that came out relative would
    // show as "files" in it.
    QDir::setCurrent(work);

    writeFile(at(QStringLiteral("items/note.txt")), "note\n");
    const bool moved = move(QStringLiteral("items/note.txt"));
    // Put back before the first expectation, so that a failure can't leave the rest of the process
    // in the temporary folder.
    QDir::setCurrent(previous);

    EXPECT_TRUE(moved);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("items/note.txt"))));
    EXPECT_EQ(readFile(Trash::homeLocation() + QStringLiteral("/files/note.txt")),
              QByteArray("note\n"));
    // The new Trash must not be readable by the group.
    EXPECT_EQ(QFile(Trash::homeLocation()).permissions() & QFileDevice::ReadGroup, 0);
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/files")));
    // The item is gone from its place by now, so a second move has nothing to take and reports
    // false.
    EXPECT_FALSE(move(QStringLiteral("items/note.txt")));
}

// What the desktop's Trash reads: the original path with its bytes escaped as in URLs and the
// deletion date in local time; a second item of the same name gets a name of its own.
TEST_F(TrashTest, WritesTheFreedesktopRecordBesideEachItem)
{
    const QString name = QStringLiteral("Résumé 1%.txt");
    writeFile(at(QStringLiteral("Documents/") + name), "first\n");
    // The record holds whole seconds, so a deletion at 10:00:00.700 reads back as 10:00:00.
    // Without the second of slack it would seem to come before the test began.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(move(QStringLiteral("Documents/") + name));
    writeFile(at(QStringLiteral("Documents/") + name), "second\n");
    ASSERT_TRUE(move(QStringLiteral("Documents/") + name));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QString trash = Trash::homeLocation();
    EXPECT_EQ(readFile(trash + QStringLiteral("/files/") + name), "first\n");
    EXPECT_EQ(readFile(trash + QStringLiteral("/files/") + name + QStringLiteral(".2")),
              "second\n");
    for (const QString &stored : {name, name + QStringLiteral(".2")}) {
        const QList<QByteArray> lines =
            readFile(trash + QStringLiteral("/info/") + stored + QStringLiteral(".trashinfo"))
                .split('\n');
        ASSERT_GE(lines.size(), 3) << stored.toStdString();
        EXPECT_EQ(lines[0], "[Trash Info]");
        // The slashes stay as they are, and the rest is escaped byte by byte in UTF-8: "é" is C3
        // A9, the space 20 and the percent sign 25.
        EXPECT_EQ(lines[1], "Path=" + QUrl::toPercentEncoding(base.toUtf8(), "/") +
                                "/Documents/R%C3%A9sum%C3%A9%201%25.txt");
        ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
        // "DeletionDate=" is 13 characters long; what follows is a local time without a zone.
        const QDateTime date = QDateTime::fromString(QString::fromUtf8(lines[2].mid(13)),
                                                     QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        ASSERT_TRUE(date.isValid()) << lines[2].toStdString();
        EXPECT_GE(date, before);
        EXPECT_LE(date, after);
    }
}

// A name as long as the system allows still gets its record: the name in the Trash is cut so
// that ".trashinfo" fits after it.
TEST_F(TrashTest, ALongNameIsCutToLeaveRoomForItsRecord)
{
    // 251 letters and ".txt" make 255 bytes, the longest name that common Linux file systems take.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    writeFile(at(QStringLiteral("Downloads/") + name), "long\n");
    ASSERT_TRUE(move(QStringLiteral("Downloads/") + name));
    // ".trashinfo" takes 10 bytes, which leaves 245 for the name. The cut removes ".txt" and six
    // of the letters, and the item and its record share the shortened name.
    const QString stored = name.left(245);
    EXPECT_EQ(trashed(), QStringList{stored});
    EXPECT_EQ(records(), QStringList{stored + QStringLiteral(".trashinfo")});
}

TEST_F(TrashTest, MovesFoldersWholeAndRefusesWhatIsNoPlainItem)
{
    writeFile(at(QStringLiteral("Desktop/Project/src/main.c")), "int main;\n");
    writeFile(at(QStringLiteral("outside.txt")), "outside\n");
    QDir().mkpath(at(QStringLiteral("Desktop/Tool.app/Contents")));
    QDir().mkpath(at(QStringLiteral("Desktop/Real")));
    ASSERT_TRUE(
        QFile::link(at(QStringLiteral("outside.txt")), at(QStringLiteral("Desktop/alias"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("Desktop/Real")), at(QStringLiteral("Desktop/Via"))));
    writeFile(at(QStringLiteral("Desktop/Real/inner.txt")), "inner\n");

    // These are a link, a path through a link, a package, a folder inside a package, a missing
    // item and two paths with dot pieces. The last two lead to things that exist, so they are
    // refused for their pieces and not because nothing is there.
    for (const char *refused :
         {"Desktop/alias", "Desktop/Via/inner.txt", "Desktop/Tool.app", "Desktop/Tool.app/Contents",
          "Desktop/missing", "Desktop/../outside.txt", "Desktop/./Real"}) {
        // The lookup and the move are asked separately, since both have to refuse on their own.
        EXPECT_FALSE(Trash::identity(base, pieces(QString::fromUtf8(refused)), Packages::Refused))
            << refused;
        EXPECT_FALSE(move(QString::fromUtf8(refused))) << refused;
    }
    // Allowing packages lifts the refusal for the very item turned down above, so the package rule
    // was the reason.
    EXPECT_TRUE(
        Trash::identity(base, pieces(QStringLiteral("Desktop/Tool.app")), Packages::Allowed));
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_TRUE(records().isEmpty());

    ASSERT_TRUE(move(QStringLiteral("Desktop/Project")));
    EXPECT_EQ(readFile(Trash::homeLocation() + QStringLiteral("/files/Project/src/main.c")),
              "int main;\n");
}

TEST_F(TrashTest, AnItemWithAnotherIdentityStaysPut)
{
    writeFile(at(QStringLiteral("Downloads/a.txt")), "a\n");
    const std::optional<ItemIdentity> reviewed =
        Trash::identity(base, pieces(QStringLiteral("Downloads/a.txt")), Packages::Refused);
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(reviewed, ItemIdentity::of(at(QStringLiteral("Downloads/a.txt"))));
    ItemIdentity other = *reviewed;
    // One nanosecond of difference in the birth time is enough to make it another item, although
    // the path is the same.
    other.bornNanoseconds += 1;
    EXPECT_FALSE(move(QStringLiteral("Downloads/a.txt"), other));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Downloads/a.txt"))));
    // The refused attempt has left the item as it was, so the right identity still moves it.
    EXPECT_TRUE(move(QStringLiteral("Downloads/a.txt"), reviewed));
}

// What someone else does to the item's road while the move runs, after the first check or
// after the second one, just before the rename.
struct RaceCase
{
    const char *name;
    MoveStage stage;
    // Bind mounts need a mount namespace of the test's own; where there is none, the case is
    // skipped instead of failing.
    bool needsMounts;
    // Given the base and the mounts; leaves the document of another folder at "elsewhere".
    std::function<void(const QString &base, PrivateMounts &mounts)> tamper;
};

void PrintTo(const RaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrashRaceTest : public TrashTest, public ::testing::WithParamInterface<RaceCase>
{
};

// The reviewed item is Documents/Folder/report.txt. Whatever is swapped in, nothing moves:
// neither the reviewed item nor anything else, and no trash record is left behind.
TEST_P(TrashRaceTest, NothingMovesWhenTheRoadChanges)
{
    const RaceCase &c = GetParam();
    PrivateMounts mounts;
    if (c.needsMounts && !mounts.available()) {
        GTEST_SKIP() << "no mount namespace of our own here";
    }
    writeFile(at(QStringLiteral("Documents/Folder/report.txt")), "reviewed\n");
    writeFile(at(QStringLiteral("Library/Secret/report.txt")), "not reviewed\n");
    const QString item = QStringLiteral("Documents/Folder/report.txt");
    const std::optional<ItemIdentity> reviewed =
        Trash::identity(base, pieces(item), Packages::Refused);
    ASSERT_TRUE(reviewed);

    bool tampered = false;
    // The hook refers to tampered and mounts, so it is declared after them: it is destroyed first
    // and takes the hook away while both still exist.
    StageHook hook([&](MoveStage stage) {
        // The swap is done once, even if the stage is reported again, because a second rename of
        // the same path would fail.
        if (stage == c.stage && !tampered) {
            tampered = true;
            c.tamper(base, mounts);
        }
    });
    EXPECT_FALSE(move(item, reviewed));
    // Shows that the stage was reached. Without this, a move refused early for some other reason
    // would pass the test.
    EXPECT_TRUE(tampered);
    EXPECT_TRUE(trashed().isEmpty()) << trashed().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(records().isEmpty()) << records().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFile(at(QStringLiteral("Library/Secret/report.txt"))), "not reviewed\n");
}

const RaceCase kRaces[] = {
    {"ParentSwappedForALink", MoveStage::Checked, false,
     [](const QString &base, PrivateMounts &) {
         moveAside(base + "/Documents/Folder", base + "/Documents/Aside");
         QFile::link(base + "/Library/Secret", base + "/Documents/Folder");
     }},
    {"TopFolderSwappedForALink", MoveStage::Checked, false,
     [](const QString &base, PrivateMounts &) {
         moveAside(base + "/Documents", base + "/Aside");
         // Two links are laid, so Documents/Folder/report.txt still leads to a file, namely
         // Library/Secret/report.txt. The changed part is the top folder, not the item's direct
         // parent.
         QDir().mkpath(base + "/Library/Fake");
         QFile::link(base + "/Library/Secret", base + "/Library/Fake/Folder");
         QFile::link(base + "/Library/Fake", base + "/Documents");
     }},
    {"ItemSwapped", MoveStage::Checked, false,
     [](const QString &base, PrivateMounts &) {
         moveAside(base + "/Documents/Folder/report.txt", base + "/Documents/aside.txt");
         writeFile(base + "/Documents/Folder/report.txt", "someone else's\n");
     }},
    {"ItemSwappedForAHardLinkAtTheLastInstant", MoveStage::Verified, false,
     [](const QString &base, PrivateMounts &) {
         moveAside(base + "/Documents/Folder/report.txt", base + "/Documents/aside.txt");
         // A hard link is an ordinary file in the right folder on the same mount, so only its
         // identity gives it away. It arrives after the second check, and the Trash must still end
         // up empty.
         std::filesystem::create_hard_link((base + "/Library/Secret/report.txt").toStdString(),
                                           (base + "/Documents/Folder/report.txt").toStdString());
     }},
    {"ParentBoundOverFromElsewhere", MoveStage::Checked, true,
     [](const QString &base, PrivateMounts &mounts) {
         // A bind mount puts another folder in place without a link or a rename, so a search for
         // symbolic links finds nothing here.
         mounts.bind(base + "/Library/Secret", base + "/Documents/Folder");
     }},
    {"ItemBoundOverFromElsewhere", MoveStage::Checked, true,
     [](const QString &base, PrivateMounts &mounts) {
         mounts.bind(base + "/Library/Secret/report.txt", base + "/Documents/Folder/report.txt");
     }},
    {"ItemBoundOntoItself", MoveStage::Verified, true,
     [](const QString &base, PrivateMounts &mounts) {
         // The file, its content and its inode stay the same here; the mount it is reached through
         // is what changes.
         mounts.bind(base + "/Documents/Folder/report.txt", base + "/Documents/Folder/report.txt");
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, TrashRaceTest, ::testing::ValuesIn(kRaces), CaseName());

// Items on another mount than their base, as a file system of its own or bound from
// elsewhere, never qualify; nor does a Trash on another mount take anything.
TEST_F(TrashTest, OnlyMovesWithinTheBasesOwnMount)
{
    PrivateMounts mounts;
    if (!mounts.available()) {
        GTEST_SKIP() << "no mount namespace of our own here";
    }
    const QString source = makeTempDir(QStringLiteral("source"));
    writeFile(source + QStringLiteral("/file.txt"), "bound\n");
    QDir().mkpath(at(QStringLiteral("Desktop/Disk")));
    QDir().mkpath(at(QStringLiteral("Desktop/Bound")));
    ASSERT_TRUE(mounts.tmpfs(at(QStringLiteral("Desktop/Disk")), 1 << 20));
    ASSERT_TRUE(mounts.bind(source, at(QStringLiteral("Desktop/Bound"))));
    // Written after the mount, which hides whatever the folder held before.
    writeFile(at(QStringLiteral("Desktop/Disk/file.txt")), "on the disk\n");

    for (const char *refused :
         {"Desktop/Disk", "Desktop/Disk/file.txt", "Desktop/Bound", "Desktop/Bound/file.txt"}) {
        // Packages are allowed here so that the mount alone is left as a reason to refuse.
        EXPECT_FALSE(Trash::identity(base, pieces(QString::fromUtf8(refused)), Packages::Allowed))
            << refused;
        EXPECT_FALSE(move(QString::fromUtf8(refused))) << refused;
    }
    EXPECT_EQ(readFile(source + QStringLiteral("/file.txt")), "bound\n");

    writeFile(at(QStringLiteral("Desktop/plain.txt")), "plain\n");
    QDir().mkpath(Trash::homeLocation());
    // Now the item is on the base's mount and the Trash is not. A rename can't cross mounts, and
    // the item must stay where it is.
    ASSERT_TRUE(mounts.tmpfs(Trash::homeLocation(), 1 << 20));
    EXPECT_FALSE(move(QStringLiteral("Desktop/plain.txt")));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Desktop/plain.txt"))));
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_TRUE(records().isEmpty());
    // With the mount gone the same item moves, so nothing else stood in its way.
    mounts.unmount(Trash::homeLocation());
    EXPECT_TRUE(move(QStringLiteral("Desktop/plain.txt")));
}

} // namespace
