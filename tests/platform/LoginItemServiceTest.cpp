/*
 * Checks where the autostart entry is looked for and how its text becomes a login item status. The
 * path comes from XDG_CONFIG_HOME, which the whole process shares, so the first test has to put it
 * back before the second one writes entries there.
 */
#include "platform/LoginItemService.h"

#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kelvo;
using Status = LoginItemService::Status;

namespace {

TEST(LoginItemService, TheAutostartEntryLivesInTheConfigFolder)
{
    EXPECT_EQ(LoginItemService::autostartEntryPath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/app.kelvo.mac.desktop");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // The XDG rules count a relative path as invalid, so the lookup falls back to .config in the
    // home folder.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(LoginItemService::autostartEntryPath(),
              test::testHome() + "/.config/autostart/app.kelvo.mac.desktop");
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(LoginItemService, StatusFollowsTheEntry)
{
    const QString entry = LoginItemService::autostartEntryPath();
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
        // An entry left from earlier would make the nullptr case read as Enabled.
        QFile::remove(entry);
        if (c.contents) {
            test::writeFile(entry, c.contents);
        }
        EXPECT_EQ(LoginItemService::mainApp().status(), c.status) << c.name;
    }
}

} // namespace
