/*
 * Exercises file handling on real files: removing a tree without touching what its links lead to,
 * listing a folder, making a single folder and renaming onto a free name. Each test asks for its
 * own temporary root and builds its files there before making any call. Failures of listing,
 * folder making and renaming are checked as errno values, with 0 for success.
 */
#include "platform/FileTree.h"
#include "platform/AtomicRename.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FileTree, RemovesATreeWithoutFollowingItsLinks)
{
    const QString root = test::makeTempDir(QStringLiteral("tree"));
    const QString outside = root + QStringLiteral("/outside");
    test::writeFile(outside + QStringLiteral("/keep.txt"), "mine");
    const QString doomed = root + QStringLiteral("/work");
    test::writeFile(doomed + QStringLiteral("/Update.app/Contents/Info.plist"), "x");
    // One link leads to a folder and one to a file, both outside the doomed tree. Following either
    // would cost keep.txt, which is read back after the removal.
    QFile::link(outside, doomed + QStringLiteral("/Update.app/Contents/Linked"));
    QFile::link(outside + QStringLiteral("/keep.txt"), doomed + QStringLiteral("/file-link"));
    QDir().mkpath(doomed + QStringLiteral("/locked/inner"));
    // Without the write bit an ordinary user cannot delete "inner" from "locked", so the removal
    // has to make the folder writable before it can empty it.
    QFile::setPermissions(doomed + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    EXPECT_TRUE(FileTree::removeAll(doomed));
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_EQ(test::readFile(outside + QStringLiteral("/keep.txt")), "mine");
    EXPECT_TRUE(FileTree::removeAll(doomed)) << "a missing item is gone already";

    // A link given as the tree itself goes as a link.
    const QString link = root + QStringLiteral("/link");
    QFile::link(outside, link);
    EXPECT_TRUE(FileTree::removeAll(link));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}

TEST(FileTree, ListsEntriesAndMakesOneFolder)
{
    const QString root = test::makeTempDir(QStringLiteral("list"));
    test::writeFile(root + QStringLiteral("/.hidden"), "h");
    test::writeFile(root + QStringLiteral("/shown"), "s");
    auto names = FileTree::entries(root);
    ASSERT_TRUE(names.has_value());
    // A folder lists its entries in no fixed order, so they are sorted before comparing. The
    // result must hold dot files but not "." and "..".
    names->sort();
    EXPECT_EQ(*names, (QStringList{".hidden", "shown"}));

    int error = 0;
    EXPECT_FALSE(FileTree::entries(root + QStringLiteral("/missing"), &error).has_value());
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(FileTree::makeFolder(root + QStringLiteral("/made")), 0);
    EXPECT_EQ(FileTree::makeFolder(root + QStringLiteral("/made")), EEXIST);
    // Only the last part of the path may be created. A missing parent is an error here, unlike
    // with QDir::mkpath.
    EXPECT_EQ(FileTree::makeFolder(root + QStringLiteral("/no/parent")), ENOENT);
}

TEST(AtomicRename, MoveNeverReplaces)
{
    const QString root = test::makeTempDir(QStringLiteral("move"));
    test::writeFile(root + QStringLiteral("/a"), "a");
    test::writeFile(root + QStringLiteral("/b"), "b");
    // A plain POSIX rename would silently replace "b". After the refusal both files must be
    // intact: "b" is read at once, and "a" is still there to be moved to "c".
    EXPECT_EQ(AtomicRename::move(root + QStringLiteral("/a"), root + QStringLiteral("/b")), EEXIST);
    EXPECT_EQ(test::readFile(root + QStringLiteral("/b")), "b");
    EXPECT_EQ(AtomicRename::move(root + QStringLiteral("/a"), root + QStringLiteral("/c")), 0);
    EXPECT_EQ(test::readFile(root + QStringLiteral("/c")), "a");
}

} // namespace
} // namespace kelvo
