/*
 * Walks real temporary folders and compares the files found, as paths relative to the fixture
 * root, with fixed lists ordered by size. The table cases differ only in their starting list, and
 * each builds its own fresh tree. The other tests feed entries straight to the collecting step to
 * check the limit and ties, count the calls of the stop callback, and set up mounts in a private
 * namespace to check where a walk ends.
 */
#include "features/disk/LargestFiles.h"

#include "features/disk/DiskEntries.h"
#include "support/PrivateMounts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// The stop callback answers no every time, so a missing result cannot come from a cancelled walk.
std::optional<QList<AnalyzeEntry>> walk(const QList<AnalyzeEntry> &starting)
{
    return LargestFiles::find(starting, [] { return false; });
}

// The fixture tree below root, with a few starting lists over it, each with what the walk must
// find, largest first.
struct WalkCase
{
    const char *name;
    // A function instead of a ready list, because the root is known only once the test has made
    // its temporary folder.
    QList<AnalyzeEntry> (*starting)(const QString &root);
    QStringList expected; // relative to the root
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WalkCase; without it a failure would print the raw bytes of the case.
void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.name;
}

class LargestFilesWalk : public ::testing::TestWithParam<WalkCase>
{
protected:
    // All sizes differ, so the order of a result is unambiguous. The 20000-byte file inside
    // Big.app would lead the Outer files if the walk entered that folder.
    static void makeTree(const QString &root)
    {
        writeFile(root + "/Outer/Inner/deep.bin", QByteArray(9000, 'd'));
        writeFile(root + "/Outer/a.bin", QByteArray(5000, 'a'));
        writeFile(root + "/Outer/.hidden.bin", QByteArray(4000, 'h'));
        writeFile(root + "/Outer/Big.app/Contents/inside.bin", QByteArray(20000, 'x'));
        writeFile(root + "/Outer/beside-app.bin", QByteArray(7000, 'b'));
        writeFile(root + "/Elsewhere/huge.bin", QByteArray(30000, 'e'));
        // Following any of these three links would show: the first two would bring the 30000-byte
        // file into a walk of Outer, and the last would make OuterLink walkable.
        QFile::link(root + "/Elsewhere/huge.bin", root + "/Outer/link-to-huge.bin");
        QFile::link(root + "/Elsewhere", root + "/Outer/LinkedFolder");
        QFile::link(root + "/Outer", root + "/OuterLink");
    }
};

TEST_P(LargestFilesWalk, FindsEachRegularFileOnce)
{
    const WalkCase &c = GetParam();
    const QString root = makeTempDir(QStringLiteral("walk"));
    makeTree(root);
    const std::optional<QList<AnalyzeEntry>> found = walk(c.starting(root));
    ASSERT_TRUE(found);
    EXPECT_EQ(pathsOf(*found, root), c.expected);
    for (const AnalyzeEntry &file : *found) {
        // Comparing with true lets both false and an absent is_dir pass, which the case without
        // is_dir needs.
        if (file.path.startsWith(root)) {
            EXPECT_NE(file.is_dir, true);
            EXPECT_EQ(file.name, file.path.section(QLatin1Char('/'), -1));
        }
    }
}

// Sizes 9000, 7000, 5000 and 4000: hidden files count, the contents of Big.app do not. This must
// stay above kWalks, which copies it during static initialization.
const QStringList kOuterFiles = {"Outer/Inner/deep.bin", "Outer/beside-app.bin", "Outer/a.bin",
                                 "Outer/.hidden.bin"};

const WalkCase kWalks[] = {
    {"OneFolder", [](const QString &root) { return QList{entry(root + "/Outer", 1, true)}; },
     kOuterFiles},
    {"FolderListedAfterItsOuterFolder",
     [](const QString &root) {
         return QList{entry(root + "/Outer", 1, true), entry(root + "/Outer/Inner", 1, true)};
     },
     kOuterFiles},
    {"FolderListedBeforeItsOuterFolder",
     [](const QString &root) {
         // Here deep.bin is reached through Inner first and again through Outer, yet may appear
         // only once.
         return QList{entry(root + "/Outer/Inner", 1, true), entry(root + "/Outer", 1, true)};
     },
     kOuterFiles},
    {"AFileAlsoListedOnItsOwn",
     [](const QString &root) {
         // The engine's size is kept: the listing's entry comes first.
         return QList{entry(root + "/Outer/a.bin", 5100, false), entry(root + "/Outer", 1, true)};
     },
     {"Outer/Inner/deep.bin", "Outer/beside-app.bin", "Outer/a.bin", "Outer/.hidden.bin"}},
    {"TheLinkedFileCountsAtItsTarget",
     [](const QString &root) {
         return QList{entry(root + "/Outer", 1, true), entry(root + "/Elsewhere", 1, true)};
     },
     {"Elsewhere/huge.bin", "Outer/Inner/deep.bin", "Outer/beside-app.bin", "Outer/a.bin",
      "Outer/.hidden.bin"}},
    {"AStartingFolderThatIsALinkIsNotWalked",
     [](const QString &root) { return QList{entry(root + "/OuterLink", 1, true)}; },
     {}},
    {"AnEntryWithoutIsDirIsAFile",
     [](const QString &root) {
         // Outer is a folder on disk, but without is_dir it is reported as it stands. Both sizes
         // are 1, so the starting order decides.
         return QList{entry(root + "/Outer", 1, std::nullopt), entry(root + "/Outer/a.bin", 1, {})};
     },
     {"Outer", "Outer/a.bin"}},
    {"ProcIsNeverWalked",
     [](const QString &root) {
         // Inner comes last to show that skipping the system folders does not end the walk.
         return QList{entry("/proc", 1, true), entry("/sys", 1, true), entry("/dev", 1, true),
                      entry(root + "/Outer/Inner", 1, true)};
     },
     {"Outer/Inner/deep.bin"}},
};

INSTANTIATE_TEST_SUITE_P(Table, LargestFilesWalk, ::testing::ValuesIn(kWalks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LargestFiles, KeepsTheFiftyLargestAndTheFirstOfEqualOnes)
{
    QList<AnalyzeEntry> collection;
    // The 51st entry, /same/50, is no larger than the fifty already held, so it does not get in.
    for (int i = 0; i < 51; ++i) {
        LargestFiles::collect(entry(QStringLiteral("/same/%1").arg(i), 100, false), collection);
    }
    ASSERT_EQ(collection.size(), 50);
    EXPECT_EQ(collection.first().path, "/same/0");
    EXPECT_EQ(collection.last().path, "/same/49");

    // A larger one pushes the last out and goes first; an equal newcomer goes after its equals.
    LargestFiles::collect(entry("/larger", 101, false), collection);
    EXPECT_EQ(collection.first().path, "/larger");
    EXPECT_EQ(collection.last().path, "/same/48");
    LargestFiles::collect(entry("/larger", 500, false), collection); // same path: dropped
    EXPECT_EQ(collection.first().size, 101);
    QList<AnalyzeEntry> few = {entry("/b", 10, false)};
    LargestFiles::collect(entry("/c", 10, false), few);
    LargestFiles::collect(entry("/a", 20, false), few);
    EXPECT_EQ(pathsOf(few), (QStringList{"/a", "/b", "/c"}));
}

TEST(LargestFiles, StopsBeforeTheNextEntryWhenAsked)
{
    const QString root = makeTempDir(QStringLiteral("walk"));
    for (int i = 0; i < 20; ++i) {
        writeFile(root + QStringLiteral("/f/%1.bin").arg(i), QByteArray(i + 1, 'x'));
    }
    int asked = 0;
    // Calls one to five answer no and the sixth answers yes. A count of exactly 6 shows that
    // nothing is asked after that.
    EXPECT_FALSE(LargestFiles::find({entry(root + "/f", 1, true)}, [&] { return ++asked > 5; }));
    EXPECT_EQ(asked, 6);
    EXPECT_FALSE(LargestFiles::find({entry(root + "/x", 1, false)}, [] { return true; }));
}

// A file system mounted inside a walked folder is not entered: its files are not on the disk
// the walk started on.
TEST(LargestFiles, StaysOnTheFileSystemItStartedOn)
{
    PrivateMounts mounts;
    if (!mounts.available()) {
        GTEST_SKIP() << "no mount namespace of our own here";
    }
    const QString root = makeTempDir(QStringLiteral("walk"));
    writeFile(root + "/Folder/here.bin", QByteArray(100, 'h'));
    // Both mount points must exist before anything can be mounted on them.
    QDir().mkpath(root + "/Folder/Mounted");
    QDir().mkpath(root + "/Folder/Bound");
    QDir().mkpath(root + "/Source");
    writeFile(root + "/Source/bound.bin", QByteArray(3000, 'b'));
    ASSERT_TRUE(mounts.tmpfs(root + "/Folder/Mounted", 1 << 20));
    // A bind mount shows a folder of the same file system, so a device number alone would not tell
    // it from its surroundings.
    ASSERT_TRUE(mounts.bind(root + "/Source", root + "/Folder/Bound"));
    // Written after the mount; earlier, the file would land in the folder underneath and be
    // hidden.
    writeFile(root + "/Folder/Mounted/other-disk.bin", QByteArray(5000, 'o'));

    // Walked on this thread: the mounts are in this thread's namespace only.
    const std::optional<QList<AnalyzeEntry>> found = walk({entry(root + "/Folder", 1, true)});
    ASSERT_TRUE(found);
    EXPECT_EQ(pathsOf(*found, root), QStringList{"Folder/here.bin"});
    // Started on the other disk, that disk is walked.
    EXPECT_EQ(pathsOf(*walk({entry(root + "/Folder/Mounted", 1, true)}), root),
              QStringList{"Folder/Mounted/other-disk.bin"});
}

} // namespace
