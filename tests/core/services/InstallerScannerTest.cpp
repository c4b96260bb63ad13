/*
 * Runs the installer scanner against real files in the home directory's Downloads and Desktop
 * folders. The listing tests check which entries come back and in what order; the moving tests
 * take a listing, sometimes change the disk behind it, and then hand the listed entry to
 * moveToTrash. What ties the two steps together is the identity stored in the entry when it was
 * listed, so a different file under the same path must be refused. The folders outlive a single
 * test, so the setup removes them before new files are written.
 */
#include "core/services/InstallerScanner.h"

#include "platform/Trash.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvo;
using namespace kelvo::test;

namespace {

class InstallerScannerTest : public ::testing::Test
{
protected:
    // Leaves the folders absent, not merely empty. MissingFoldersListNothing depends on this, and
    // the other tests create the folders again along with their files.
    void SetUp() override
    {
        QDir(downloads()).removeRecursively();
        QDir(desktop()).removeRecursively();
    }

    static QString downloads() { return QDir::homePath() + QStringLiteral("/Downloads"); }
    static QString desktop() { return QDir::homePath() + QStringLiteral("/Desktop"); }

    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // contents.
    static QStringList names(const QList<StaleInstaller> &found)
    {
        QStringList out;
        for (const StaleInstaller &installer : found) {
            out << installer.fileName();
        }
        return out;
    }
};

struct NameCase
{
    const char *name;
    bool listed;
};

// googletest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstallerExtension : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(InstallerExtension, ListsDiskImagesAndPackagesInAnyCase)
{
    const NameCase &c = GetParam();
    const QString downloads = QDir::homePath() + QStringLiteral("/Downloads");
    QDir(downloads).removeRecursively();
    writeFile(downloads + QLatin1Char('/') + QString::fromUtf8(c.name), "image");

    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    EXPECT_EQ(found.size(), c.listed ? 1 : 0) << c.name;
    // The listing and the name check must agree on each name, so both are asked.
    EXPECT_EQ(InstallerScanner::hasInstallerExtension(QString::fromUtf8(c.name)), c.listed);
}

// What follows the last dot decides, whatever its case: "archive.dmg.zip" ends in zip and
// "Installer.dmg." in nothing, so both are refused. Something must also stand before that dot,
// which is why ".hidden.dmg" counts and ".dmg" does not.
const NameCase kNames[] = {
    {"Installer-2.4.dmg", true}, {"Setup.DMG", true},   {"driver.pkg", true},
    {"Tool.PkG", true},          {".hidden.dmg", true}, {"Ünïcode ✓.dmg", true},
    {"archive.dmg.zip", false},  {"dmg", false},        {".dmg", false},
    {"Installer.dmg.", false},   {"notes.txt", false},  {"Installer.dmgx", false},
    {"package.mpkg", false},
};

INSTANTIATE_TEST_SUITE_P(Names, InstallerExtension, ::testing::ValuesIn(kNames));

TEST_F(InstallerScannerTest, DownloadsComeFirstThenTheDesktopEachInNameOrder)
{
    // Written out of order on purpose. Case is ignored, so "A.pkg" comes before "b.dmg", and
    // digits compare as numbers: 9 comes before 10, where a plain character comparison would put
    // "10" first because '1' is less than '9'.
    for (const char *name : {"b.dmg", "A.pkg", "Installer-10.dmg", "Installer-9.dmg", "c.pkg"}) {
        writeFile(downloads() + QLatin1Char('/') + QLatin1String(name), "x");
    }
    for (const char *name : {"z.dmg", "Setup.DMG", "m.pkg", "a.dmg"}) {
        writeFile(desktop() + QLatin1Char('/') + QLatin1String(name), "x");
    }
    writeFile(downloads() + QStringLiteral("/readme.txt"), "x");

    // The Desktop's "a.dmg" follows "Installer-10.dmg" because each folder is sorted by itself and
    // the two lists are joined, not merged.
    EXPECT_EQ(names(InstallerScanner::findStaleInstallers()),
              (QStringList{"A.pkg", "b.dmg", "c.pkg", "Installer-9.dmg", "Installer-10.dmg",
                           "a.dmg", "m.pkg", "Setup.DMG", "z.dmg"}));
}

TEST_F(InstallerScannerTest, LooksOnlyAtTheFoldersOwnEntriesFoldersIncluded)
{
    writeFile(downloads() + QStringLiteral("/Old/inner.dmg"), "x");
    // A package may be a folder. It is listed as one entry, and its contents are not searched.
    QDir().mkpath(downloads() + QStringLiteral("/Bundle.pkg/Contents"));
    writeFile(QDir::homePath() + QStringLiteral("/Documents/elsewhere.dmg"), "x");

    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    EXPECT_EQ(names(found), QStringList{QStringLiteral("Bundle.pkg")});
    EXPECT_EQ(found.first().path, downloads() + QStringLiteral("/Bundle.pkg"));
}

TEST_F(InstallerScannerTest, MissingFoldersListNothing)
{
    EXPECT_TRUE(InstallerScanner::findStaleInstallers().isEmpty());
    writeFile(desktop() + QStringLiteral("/only.dmg"), "x");
    EXPECT_EQ(names(InstallerScanner::findStaleInstallers()), QStringList{"only.dmg"});
}

TEST_F(InstallerScannerTest, TakesTheIdentityTheGuardWouldAcceptWhenListing)
{
    writeFile(downloads() + QStringLiteral("/plain.dmg"), "x");
    writeFile(downloads() + QStringLiteral("/.hidden.dmg"), "x");
    writeFile(QDir::homePath() + QStringLiteral("/elsewhere/target.dmg"), "x");
    ASSERT_TRUE(QFile::link(QDir::homePath() + QStringLiteral("/elsewhere/target.dmg"),
                            downloads() + QStringLiteral("/link.dmg")));
    QDir().mkpath(downloads() + QStringLiteral("/Bundle.pkg"));

    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    // Stops the test on a mismatch, since the checks below pick entries by position.
    ASSERT_EQ(names(found), (QStringList{".hidden.dmg", "Bundle.pkg", "link.dmg", "plain.dmg"}));
    // These three are listed all the same; the empty identity is what records that they may not be
    // moved.
    EXPECT_FALSE(found[0].identity) << "hidden";
    EXPECT_FALSE(found[1].identity) << "package folder";
    EXPECT_FALSE(found[2].identity) << "symbolic link";
    ASSERT_TRUE(found[3].identity);
    // Both sides must compute the identity in the same way, or moveToTrash would refuse a file
    // that never changed.
    EXPECT_EQ(found[3].identity, TrashMover::identity(found[3].path, QDir::homePath()));
}

TEST_F(InstallerScannerTest, MovesTheListedInstallerToTheTrash)
{
    writeFile(downloads() + QStringLiteral("/Installer.dmg"), "image\n");
    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    ASSERT_EQ(found.size(), 1);

    EXPECT_TRUE(InstallerScanner::moveToTrash(found.first()));
    EXPECT_FALSE(QFileInfo::exists(found.first().path));
    EXPECT_EQ(readFile(Trash::homeLocation() + QStringLiteral("/files/Installer.dmg")),
              QByteArray("image\n"));
    EXPECT_TRUE(InstallerScanner::findStaleInstallers().isEmpty());
}

TEST_F(InstallerScannerTest, AnInstallerReplacedAfterListingIsNotMoved)
{
    const QString path = downloads() + QStringLiteral("/Installer.dmg");
    writeFile(path, "seen\n");
    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    ASSERT_EQ(found.size(), 1);

    // Written first, so the newcomer cannot reuse the listed file's number.
    writeFile(downloads() + QStringLiteral("/incoming"), "other\n");
    // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do. The
    // path stays the same while the file behind it changes.
    std::filesystem::rename((downloads() + QStringLiteral("/incoming")).toStdString(),
                            path.toStdString());

    EXPECT_FALSE(InstallerScanner::moveToTrash(found.first()));
    EXPECT_EQ(readFile(path), QByteArray("other\n"));
}

// The freed file number goes to the next new file at once, so only the birth time tells the
// listed installer from one deleted and downloaded again under its name.
TEST_F(InstallerScannerTest, AnInstallerDeletedAndMadeAgainAfterListingIsNotMoved)
{
    const QString path = downloads() + QStringLiteral("/Installer.dmg");
    writeFile(path, "seen\n");
    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    ASSERT_EQ(found.size(), 1);
    // Keeps the two birth times apart; files made within one clock step could carry the same time
    // and look identical.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the user reads the alert

    QFile::remove(path);
    writeFile(path, "other\n");
    EXPECT_FALSE(InstallerScanner::moveToTrash(found.first()));
    EXPECT_EQ(readFile(path), QByteArray("other\n"));
}

TEST_F(InstallerScannerTest, AnInstallerRefusedWhenListedStaysRefusedAfterItIsReplaced)
{
    const QString path = downloads() + QStringLiteral("/Installer.dmg");
    writeFile(QDir::homePath() + QStringLiteral("/elsewhere/target.dmg"), "x");
    // QFile::link does not create the parent folder, and the line above made only the target's.
    QDir().mkpath(downloads());
    ASSERT_TRUE(QFile::link(QDir::homePath() + QStringLiteral("/elsewhere/target.dmg"), path));
    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    ASSERT_EQ(found.size(), 1);
    ASSERT_FALSE(found.first().identity);

    // A plain file now stands where the link was: still not the item the user saw.
    QFile::remove(path);
    writeFile(path, "plain\n");
    // With no identity in the entry, moveToTrash must refuse and not look up a new one, which this
    // plain file would get.
    EXPECT_FALSE(InstallerScanner::moveToTrash(found.first()));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(InstallerScannerTest, AnInstallerDeletedAfterListingIsNotMoved)
{
    writeFile(desktop() + QStringLiteral("/Setup.pkg"), "x");
    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    ASSERT_EQ(found.size(), 1);
    QFile::remove(found.first().path);
    EXPECT_FALSE(InstallerScanner::moveToTrash(found.first()));
}

} // namespace
