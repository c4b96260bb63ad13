/*
 * Checks the real file system behind the FileSystem interface: reading, naming entry types,
 * probing, removing, making folders and atomic writes. The outcomes callers must tell apart are
 * set side by side, such as missing against unreadable and refused against failed. Each test works
 * on real files in a temporary folder of its own.
 */
#include "platform/FileSystem.h"

#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

FileSystem &fs()
{
    return FileSystem::system();
}

TEST(FileSystemTest, ReadsFilesAndTellsMissingFromUnreadable)
{
    const QString dir = makeTempDir();
    writeFile(dir + "/a.txt", "hello");

    const auto ok = fs().readAll(dir + "/a.txt");
    EXPECT_EQ(ok.status, FileSystem::ReadStatus::Ok);
    EXPECT_EQ(ok.bytes, "hello");
    EXPECT_EQ(fs().readAll(dir + "/none").status, FileSystem::ReadStatus::Missing);
    // A path that runs through a regular file cannot exist, so it counts as missing and not as a
    // failed read.
    EXPECT_EQ(fs().readAll(dir + "/a.txt/below").status, FileSystem::ReadStatus::Missing);
    // The folder is there but cannot be read as a file, which is a failure and not a missing
    // entry.
    EXPECT_EQ(fs().readAll(dir).status, FileSystem::ReadStatus::Failed);
}

TEST(FileSystemTest, NamesEntriesWithoutFollowingLinks)
{
    const QString dir = makeTempDir();
    writeFile(dir + "/file", "x");
    ASSERT_TRUE(QFile::link(dir + "/file", dir + "/link"));
    ASSERT_TRUE(QFile::link(dir + "/gone", dir + "/dangling"));

    using E = FileSystem::EntryType;
    EXPECT_EQ(fs().entryType(dir + "/file"), E::RegularFile);
    EXPECT_EQ(fs().entryType(dir), E::Directory);
    EXPECT_EQ(fs().entryType(dir + "/link"), E::SymbolicLink);
    // A link whose target is gone is still a link; an answer that followed it would say missing.
    EXPECT_EQ(fs().entryType(dir + "/dangling"), E::SymbolicLink);
    EXPECT_EQ(fs().entryType(dir + "/none"), E::Missing);
    EXPECT_EQ(fs().entryType(dir + "/file/below"), E::Missing);
}

TEST(FileSystemTest, ProbeOpensFilesAndFoldersButNotLinks)
{
    const QString dir = makeTempDir();
    writeFile(dir + "/file", "x");
    ASSERT_TRUE(QFile::link(dir + "/file", dir + "/link"));

    using P = FileSystem::OpenProbe;
    EXPECT_EQ(fs().probeOpen(dir + "/file"), P::Opened);
    EXPECT_EQ(fs().probeOpen(dir), P::Opened);
    EXPECT_EQ(fs().probeOpen(dir + "/link"), P::Failed);
    EXPECT_EQ(fs().probeOpen(dir + "/none"), P::Failed);
    // Root may open files whatever their permissions, so the refusal can only be seen as an
    // ordinary user.
    if (geteuid() != 0) {
        // Takes away all permissions. The owner is then denied access, which is told apart from
        // the failures above.
        ASSERT_TRUE(QFile::setPermissions(dir + "/file", {}));
        EXPECT_EQ(fs().probeOpen(dir + "/file"), P::Refused);
    }
}

TEST(FileSystemTest, RemovesFilesOnlyAndSaysWhyNot)
{
    const QString dir = makeTempDir();
    writeFile(dir + "/file", "x");
    QString error;
    EXPECT_TRUE(fs().removeFile(dir + "/file", &error));
    EXPECT_FALSE(QFile::exists(dir + "/file"));
    // The file is already gone, so a second removal is a failure with a reason and not a silent
    // success.
    EXPECT_FALSE(fs().removeFile(dir + "/file", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(fs().removeFile(dir, &error));
}

TEST(FileSystemTest, AtomicWriteReplacesContentAndNeedsItsFolder)
{
    const QString dir = makeTempDir();
    EXPECT_TRUE(fs().writeAtomically(dir + "/out", "first"));
    EXPECT_TRUE(fs().writeAtomically(dir + "/out", "second, longer"));
    EXPECT_EQ(readFile(dir + "/out"), "second, longer");

    QString error;
    // Writing does not create the missing folder; makePath does that below.
    EXPECT_FALSE(fs().writeAtomically(dir + "/missing/out", "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(fs().makePath(dir + "/missing/deeper"));
    // A folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(fs().makePath(dir + "/missing/deeper"));
    // "out" is a regular file, so no folder can be made beneath it.
    EXPECT_FALSE(fs().makePath(dir + "/out/below"));
}

// A write cut short by the disk (here: the process's file-size limit, which holds for root too)
// must leave the previous content whole.
TEST(FileSystemTest, WriteCutShortKeepsThePreviousContent)
{
    const QString dir = makeTempDir();
    const QByteArray before = "[{\"kind\":\"sweep\"}]";
    writeFile(dir + "/log.json", before);

    QString error;
    bool written = true;
    {
        // The write of 256 KiB runs into the 4 KiB limit partway. The limit is held only inside
        // this block, so it is gone before the results are checked.
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        written = fs().writeAtomically(dir + "/log.json", QByteArray(256 * 1024, 'x'), &error);
    }

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(dir + "/log.json"), before);
    // Hidden files are listed too, so a temporary file left by the failed write would show up
    // here.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"log.json"});
}

} // namespace
