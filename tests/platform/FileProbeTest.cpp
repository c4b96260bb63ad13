/*
 * Checks the file probes on real files: reading a regular file together with its status, refusing
 * other kinds of entry, and telling packages and volumes from plain folders. The package and
 * volume probes have three outcomes: true, false, and no value when the path does not exist. Each
 * test builds what it needs in its own temporary folder.
 */
#include "platform/FileProbe.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

using kelvo::FileStatus;
namespace FileProbe = kelvo::FileProbe;
using namespace kelvo::test;

namespace {

TEST(FileProbe, ReadsARegularFileThroughOneDescriptor)
{
    const QString dir = makeTempDir(QStringLiteral("probe"));
    writeFile(dir + QStringLiteral("/list.txt"), "hello\n");
    const auto opened = FileProbe::readRegularFile(dir + QStringLiteral("/list.txt"), 1024);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->contents, QByteArray("hello\n"));
    EXPECT_EQ(opened->status.type, FileStatus::Type::Regular);

    // The system's own stat is the yardstick for the inode and the modification time.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir + QStringLiteral("/list.txt")).constData(), &st), 0);
    EXPECT_EQ(opened->status.inode, static_cast<quint64>(st.st_ino));
    EXPECT_EQ(opened->status.modifiedSeconds, static_cast<qint64>(st.st_mtim.tv_sec));
    EXPECT_EQ(FileProbe::regularFileStatus(dir + QStringLiteral("/list.txt"))->inode,
              opened->status.inode);

    // The file has 6 bytes and the limit is 3. Too large a file gives no result at all, not its
    // first 3 bytes.
    EXPECT_FALSE(FileProbe::readRegularFile(dir + QStringLiteral("/list.txt"), 3));
}

TEST(FileProbe, RefusesLinksFoldersPipesAndMissingFiles)
{
    const QString dir = makeTempDir(QStringLiteral("probe"));
    writeFile(dir + QStringLiteral("/real.txt"), "real\n");
    QFile::link(dir + QStringLiteral("/real.txt"), dir + QStringLiteral("/link.txt"));
    QDir().mkpath(dir + QStringLiteral("/folder"));
    ::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe")).constData(), 0600);

    // The pipe has no writer, so a plain blocking open for reading would hang the test here
    // instead of failing it.
    for (const char *name : {"link.txt", "folder", "pipe", "missing"}) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        EXPECT_FALSE(FileProbe::readRegularFile(path, 1024)) << name;
        EXPECT_FALSE(FileProbe::regularFileStatus(path)) << name;
    }
    // This probe describes the link itself and not its target, which is a regular file.
    EXPECT_EQ(FileProbe::linkStatus(dir + QStringLiteral("/link.txt"))->type,
              FileStatus::Type::SymbolicLink);
    EXPECT_EQ(FileProbe::linkStatus(dir + QStringLiteral("/pipe"))->type, FileStatus::Type::Other);
    EXPECT_FALSE(FileProbe::linkStatus(dir + QStringLiteral("/missing")));
}

TEST(FileProbe, PackagesAreFoldersWithPackageExtensions)
{
    const QString dir = makeTempDir(QStringLiteral("probe"));
    QDir().mkpath(dir + QStringLiteral("/Tool.app"));
    QDir().mkpath(dir + QStringLiteral("/Photos Library.photoslibrary"));
    // The extension is matched whatever its case.
    QDir().mkpath(dir + QStringLiteral("/Notes.RTFD"));
    QDir().mkpath(dir + QStringLiteral("/Plain folder"));
    // A name that is nothing but the extension is a hidden folder, not a package.
    QDir().mkpath(dir + QStringLiteral("/.app"));
    // Has a package-like extension but is a file, and only folders count as packages.
    writeFile(dir + QStringLiteral("/Setup.pkg"), "flat package file");

    EXPECT_EQ(FileProbe::isPackage(dir + QStringLiteral("/Tool.app")), true);
    EXPECT_EQ(FileProbe::isPackage(dir + QStringLiteral("/Photos Library.photoslibrary")), true);
    EXPECT_EQ(FileProbe::isPackage(dir + QStringLiteral("/Notes.RTFD")), true);
    EXPECT_EQ(FileProbe::isPackage(dir + QStringLiteral("/Plain folder")), false);
    EXPECT_EQ(FileProbe::isPackage(dir + QStringLiteral("/.app")), false);
    EXPECT_EQ(FileProbe::isPackage(dir + QStringLiteral("/Setup.pkg")), false);
    EXPECT_EQ(FileProbe::isPackage(dir + QStringLiteral("/missing.app")), std::nullopt);
}

TEST(FileProbe, VolumesAreMountRoots)
{
    EXPECT_EQ(FileProbe::isVolume(QStringLiteral("/")), true);
    // Where /proc is present it is a mount of its own, which gives a second volume besides the
    // root.
    if (QFileInfo::exists(QStringLiteral("/proc/self"))) {
        EXPECT_EQ(FileProbe::isVolume(QStringLiteral("/proc")), true);
    }
    const QString dir = makeTempDir(QStringLiteral("probe"));
    QDir().mkpath(dir + QStringLiteral("/sub"));
    // An ordinary subfolder lies on the same mount as its parent, so it is no volume.
    EXPECT_EQ(FileProbe::isVolume(dir + QStringLiteral("/sub")), false);
    EXPECT_EQ(FileProbe::isVolume(dir + QStringLiteral("/missing")), std::nullopt);
}

} // namespace
