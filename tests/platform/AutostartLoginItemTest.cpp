/*
 * Checks the login item that is kept as a desktop entry in the autostart folder: where it lives,
 * how its contents decide the status, how the executable's path is escaped and how file errors are
 * passed on. The tests share one entry path, so the fixture removes the entry before each of them.
 * One test has the desktop's own launcher start the entry, which proves the escaping against a
 * real reader.
 */
#include "platform/AutostartLoginItem.h"

#include "support/AsyncWait.h"
#include "support/FakeFileSystem.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kelvo;
using Status = LoginItemService::Status;

namespace {

class AutostartLoginItemTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(AutostartLoginItem::entryPath()); }
};

TEST_F(AutostartLoginItemTest, TheEntryLivesInTheConfigFolder)
{
    EXPECT_EQ(AutostartLoginItem::entryPath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/app.kelvo.mac.desktop");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset, so the path falls back to .config in the home
    // folder.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(AutostartLoginItem::entryPath(),
              test::testHome() + "/.config/autostart/app.kelvo.mac.desktop");
    // Put back because the environment belongs to the process and later tests build the entry path
    // from it.
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(AutostartLoginItemTest, StatusFollowsTheEntry)
{
    const QString entry = AutostartLoginItem::entryPath();
    AutostartLoginItem item("/opt/kelvo/kelvo");
    // An existing entry counts as enabled unless its main group says Hidden is true. Spaces around
    // the equals sign are accepted, and a Hidden key in another group has no effect.
    const struct
    {
        const char *name;
        const char *contents; // nullptr: no entry
        Status status;
    } cases[] = {
        {"no entry", nullptr, Status::NotRegistered},
        {"an entry", "[Desktop Entry]\nType=Application\nName=Kelvo\nExec=/opt/kelvo\n",
         Status::Enabled},
        {"a hidden entry", "[Desktop Entry]\nType=Application\nHidden = true\n",
         Status::NotRegistered},
        {"hidden false", "[Desktop Entry]\nHidden=false\n", Status::Enabled},
        {"Hidden in another group",
         "[Desktop Entry]\nName=Kelvo\n[Desktop Action x]\nHidden=true\n", Status::Enabled},
    };
    for (const auto &c : cases) {
        QFile::remove(entry);
        if (c.contents) {
            test::writeFile(entry, c.contents);
        }
        EXPECT_EQ(item.status(), c.status) << c.name;
    }
}

TEST_F(AutostartLoginItemTest, RegisteringWritesAnEntryThatStartsThisVeryExecutable)
{
    // The path holds every kind of character that needs care: a space, a double quote, a dollar
    // sign, backquotes, a percent sign and a backslash.
    AutostartLoginItem item("/home/me/My Apps/Kel\"vo $HOME `x` 100%\\bin/kelvo");
    item.registerItem();
    EXPECT_EQ(item.status(), Status::Enabled);
    // Two rounds of escaping add up. Quoting puts a backslash before the quote, dollar, backquote
    // and backslash, then the entry's string rules double every backslash. So a dollar sign ends
    // up behind two backslashes, and the single backslash becomes two and then four. The percent
    // sign is doubled instead.
    EXPECT_EQ(
        test::readFile(AutostartLoginItem::entryPath()),
        "[Desktop Entry]\nType=Application\nName=Kelvo\n"
        "Exec=\"/home/me/My Apps/Kel\\\\\"vo \\\\$HOME \\\\`x\\\\` 100%%\\\\\\\\bin/kelvo\"\n");
    item.registerItem(); // again: the same entry
    item.unregisterItem();
    EXPECT_FALSE(QFileInfo::exists(AutostartLoginItem::entryPath()));
    EXPECT_EQ(item.status(), Status::NotRegistered);
    item.unregisterItem(); // not registered: nothing to do
}

TEST_F(AutostartLoginItemTest, TheDesktopsOwnLauncherStartsExactlyTheExecutable)
{
    const QString gio = QStringLiteral("/usr/bin/gio");
    if (!QFileInfo(gio).isExecutable()) {
        GTEST_SKIP() << "no gio to launch desktop entries with";
    }
    // Every character the Exec rules treat specially but "%" (GLib's loader looks for the
    // program before it expands "%%").
    const QString folder = test::makeTempDir("exec") + "/My Apps/Kel\"vo $HOME `x` \\bin";
    const QString marker = test::makeTempDir("marker") + "/ran";
    // The script writes the path it was started by into the marker, so a wrongly unescaped path
    // shows up as a difference and not just as a failed launch.
    const QString executable =
        test::writeScript(folder + "/kelvo", "printf '%s' \"$0\" > '" + marker + "'\n");

    AutostartLoginItem(executable).registerItem();
    QProcess launch;
    launch.start(gio, {"launch", AutostartLoginItem::entryPath()});
    ASSERT_TRUE(launch.waitForFinished(10000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The launcher may exit before the program it started has run, so its exit code alone does not
    // prove the start.
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(marker); }, 10000));
    EXPECT_EQ(QString::fromUtf8(test::readFile(marker)), executable);
}

TEST_F(AutostartLoginItemTest, AFailureCarriesItsReason)
{
    test::FakeFileSystem files;
    files.failWrite.insert(AutostartLoginItem::entryPath());
    AutostartLoginItem item("/opt/kelvo/kelvo", files);
    try {
        item.registerItem();
        FAIL() << "no error";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), "Permission denied");
    }
    EXPECT_EQ(item.status(), Status::NotRegistered);

    // Registered through the default file system, so there is a real entry whose removal can then
    // be refused.
    AutostartLoginItem("/opt/kelvo/kelvo").registerItem();
    files.failRemove.insert(AutostartLoginItem::entryPath());
    EXPECT_THROW(item.unregisterItem(), FileSystemError);
    // The entry is still there after the failed removal, and the status must say so.
    EXPECT_EQ(item.status(), Status::Enabled);
}

} // namespace
