/*
 * Builds small archives in memory, extracts them into a folder two levels below a temporary root
 * and looks at what is on disk afterwards. Ordinary files, folders and links that stay inside must
 * arrive, while entries that lead out of the folder must end in a SystemError. A neighbouring
 * folder with a known file serves as the target of the escapes, so that a write through a path or
 * a link would be seen there.
 */
#include "platform/ZipArchive.h"

#include "platform/SystemError.h"
#include "support/CaseNames.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kelvo {
namespace {

using test::ZipBuilder;

// The depth matters to the cases below: from work/contents, "../../outside" leads exactly to the
// outside folder, so an escape that worked would land where the tests look.
struct Workspace
{
    QString root = test::makeTempDir(QStringLiteral("zip"));
    QString archive = root + QStringLiteral("/release.zip");
    QString contents = root + QStringLiteral("/work/contents");
    QString outside = root + QStringLiteral("/outside");

    Workspace()
    {
        QDir().mkpath(contents);
        QDir().mkpath(outside);
        test::writeFile(outside + QStringLiteral("/keep.txt"), "mine");
    }
};

TEST(ZipArchive, ExtractsFilesFoldersAndLinksWithoutSetIdBits)
{
    Workspace w;
    // Contents/MacOS has no entry of its own, so extraction has to make it for the file inside.
    ZipBuilder()
        .folder("Demo.app")
        .folder("Demo.app/Contents")
        .file("Demo.app/Contents/Info.plist", "<plist/>")
        .file("Demo.app/Contents/MacOS/Demo", "#!/bin/sh\n", 04755)
        .symlink("Demo.app/Contents/Current", "MacOS")
        .file(".hidden", "h")
        .write(w.archive);
    ZipArchive::extract(w.archive, w.contents);

    EXPECT_EQ(test::fileTree(w.contents),
              (QStringList{".hidden", "Demo.app", "Demo.app/Contents", "Demo.app/Contents/Current",
                           "Demo.app/Contents/Info.plist", "Demo.app/Contents/MacOS",
                           "Demo.app/Contents/MacOS/Demo"}));
    EXPECT_EQ(test::readFile(w.contents + "/Demo.app/Contents/Info.plist"), "<plist/>");
    EXPECT_EQ(QFileInfo(w.contents + "/Demo.app/Contents/Current").symLinkTarget(),
              w.contents + "/Demo.app/Contents/MacOS");
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(w.contents + "/Demo.app/Contents/MacOS/Demo"), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits; 0777 would hide the one this test is
    // about.
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "executable kept, set-user-id dropped";
}

struct RefusedZip
{
    const char *name;
    std::function<QByteArray()> make;
};

class ZipArchiveRefuses : public ::testing::TestWithParam<RefusedZip>
{
};

TEST_P(ZipArchiveRefuses, WritesNothingOutsideTheFolder)
{
    Workspace w;
    test::writeFile(w.archive, GetParam().make());
    // Taken after the archive is written, so that the archive itself doesn't count as new.
    const QStringList before = test::fileTree(w.root);
    EXPECT_THROW(ZipArchive::extract(w.archive, w.contents), SystemError);
    // Entries that come before the refused one may have been written already, so new paths are
    // accepted as long as they are below the extraction folder.
    for (const QString &path : test::fileTree(w.root)) {
        if (!before.contains(path)) {
            EXPECT_TRUE(path.startsWith(QLatin1String("work/contents/")))
                << path.toStdString() << " was written outside the folder";
        }
    }
    EXPECT_EQ(test::readFile(w.outside + "/keep.txt"), "mine");
    EXPECT_EQ(test::fileTree(w.outside), QStringList{"keep.txt"});
}

// In the case with two links, "here/.." looks harmless as text, since it shortens to the folder
// itself. Followed on disk, "here" is the extraction folder and ".." is its parent, so the link
// leads out. The mode 020644 marks a character device.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipArchiveRefuses,
    ::testing::Values(
        RefusedZip{"dot dot", [] { return ZipBuilder().file("../../outside/evil", "x").bytes(); }},
        RefusedZip{"dot dot inside",
                   [] { return ZipBuilder().file("Demo.app/../../../outside/evil", "x").bytes(); }},
        RefusedZip{
            "absolute",
            [] { return ZipBuilder().file(test::testHome() + "/absolute-evil", "x").bytes(); }},
        RefusedZip{"a link then a file through it",
                   [] {
                       // The name of the second entry holds no dots; it leaves the folder because
                       // the first entry has turned Demo.app into a link.
                       return ZipBuilder()
                           .symlink("Demo.app", "../../outside")
                           .file("Demo.app/evil", "x")
                           .bytes();
                   }},
        RefusedZip{"a link out of the folder",
                   [] { return ZipBuilder().symlink("Demo.app/up", "../../outside").bytes(); }},
        RefusedZip{"an absolute link",
                   [] { return ZipBuilder().symlink("Demo.app/root", test::testHome()).bytes(); }},
        RefusedZip{"a link climbing out through another link",
                   [] { return ZipBuilder().symlink("here", ".").symlink("up", "here/..").bytes(); }},
        RefusedZip{"a device", [] { return ZipBuilder().raw("Demo.app/tty", 020644).bytes(); }},
        RefusedZip{"not a zip", [] { return QByteArray("PK but not really a zip archive"); }}),
    test::CaseName());

TEST(ZipArchive, ALinkThatClimbsButStaysInsideIsKept)
{
    Workspace w;
    ZipBuilder()
        .file("Demo.app/Contents/Info.plist", "<plist/>")
        .symlink("Demo.app/Contents/MacOS/Info", "../Info.plist")
        .write(w.archive);
    ZipArchive::extract(w.archive, w.contents);
    EXPECT_EQ(test::readFile(w.contents + "/Demo.app/Contents/MacOS/Info"), "<plist/>");
}

TEST(ZipArchive, APipeEntryNeverBecomesAPipe)
{
    Workspace w;
    // The file type in the mode 010644 is that of a named pipe.
    ZipBuilder().raw("pipe", 010644).write(w.archive);
    // Refusing the archive and writing a regular file are both accepted, so the exception is
    // swallowed and the result on disk decides.
    try {
        ZipArchive::extract(w.archive, w.contents);
    } catch (const SystemError &) {
    }
    struct stat st;
    if (::lstat(QFile::encodeName(w.contents + "/pipe"), &st) == 0) {
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
}

TEST(ZipArchive, AFileAfterALinkOfTheSameNameReplacesTheLinkNotItsTarget)
{
    Workspace w;
    ZipBuilder()
        .file("kept.txt", "kept")
        .symlink("item", "kept.txt")
        .file("item", "inside")
        .write(w.archive);
    ZipArchive::extract(w.archive, w.contents);
    // Had the second entry been written through the link, this file would now read "inside".
    EXPECT_EQ(test::readFile(w.contents + "/kept.txt"), "kept");
    EXPECT_FALSE(QFileInfo(w.contents + "/item").isSymLink());
    EXPECT_EQ(test::readFile(w.contents + "/item"), "inside");
}

TEST(ZipArchive, TheWorkingFolderOfTheProcessStays)
{
    Workspace w;
    const QString before = QDir::currentPath();
    ZipBuilder().file("a", "1").write(w.archive);
    ZipArchive::extract(w.archive, w.contents);
    EXPECT_EQ(QDir::currentPath(), before);
    // The entry has a bare relative name, so it would land here if it were opened against the
    // working folder of the process.
    EXPECT_FALSE(QFileInfo::exists(before + "/a"));
}

} // namespace
} // namespace kelvo
