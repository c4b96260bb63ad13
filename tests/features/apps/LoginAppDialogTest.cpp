/*
 * Runs the dialog that picks an app bundle against a temporary folder that stands in for
 * /Applications, so the result doesn't depend on the apps installed on the machine. A plain folder
 * is offered first and must leave the dialog open; a bundle then closes it as accepted.
 */
#include "features/apps/LoginAppDialog.h"

#include "design/Grab.h"
#include "platform/SystemTools.h"
#include "support/AppFixtures.h"
#include "support/AsyncWait.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(LoginAppDialog, StartsInApplicationsAndTakesOnlyAnAppBundle)
{
    const QString applications = test::makeTempDir("Applications");
    // The override has to be in place before the dialog is built, because its start directory is
    // checked straight after construction.
    SystemPaths::table().setOverride("/Applications", applications);
    const QString notes = test::writeAppBundle(applications + "/Notes.app", "com.example.notes");
    QDir().mkpath(applications + "/Utilities");

    LoginAppDialog dialog;
    EXPECT_EQ(QDir(dialog.directory()).absolutePath(), applications);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Add to list");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    dialog.resize(640, 420);
    dialog.show();

    // The dialog's file list fills in the background; a selection waits for it.
    const auto select = [&](const QString &path) {
        dialog.selectFile(path);
        return test::waitUntil([&] { return dialog.selectedFiles() == QStringList{path}; });
    };
    ASSERT_TRUE(select(applications + "/Utilities"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "a plain folder closed the dialog";
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    ASSERT_TRUE(select(notes));
    test::saveGrab(dialog, "login-app-dialog");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedFiles(), QStringList{notes});
    // The path table outlives this test, so the real location is put back for the tests that
    // follow.
    SystemPaths::table().setOverride("/Applications", "/Applications");
}

} // namespace
} // namespace kelvo
