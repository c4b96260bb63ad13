// The stand-in's app list read from the bundles themselves, and its removal's outcomes.

#include "core/models/SoftwareApp.h"
#include "support/AppFixtures.h"
#include "support/MoSim.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::MoSim;

// Gives the tests a fresh installation in the shared test home. Bundles or leftovers of an earlier
// test would otherwise appear in the next one's list or removal plan.
class MoSimBundlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders go before install() runs, because .mo-sim under the home is used by the
        // installation itself and must not be deleted afterwards.
        for (const char *folder : {"Applications", "Tools", "Library", ".mo-sim"}) {
            QDir(home(folder)).removeRecursively();
        }
        sim = MoSim::install();
    }
    static QString home(const QString &relative) { return test::testHome() + "/" + relative; }

    MoSim sim;
};

TEST_F(MoSimBundlesTest, ListsBundlesWithTheirInfoAndFoldersTheScenarioNames)
{
    test::writeAppBundle(home("Applications/Notes.app"), "com.example.notes");
    // A binary list with a display name of its own.
    test::writePlist(home("Applications/Paint.app/Contents/Info.plist"),
                     {{"CFBundleIdentifier", "com.example.paint"}, {"CFBundleName", "Paint Pro"}},
                     PropertyList::Format::Binary);
    // This bundle has no Info.plist. It is still listed, with its name taken from the folder
    // "Bare.app" and no bundle id.
    test::writeFile(home("Applications/Bare.app/Contents/MacOS/bare"), "x");
    test::writeAppBundle(home("Tools/Tool.app"), "com.example.tool");
    // "Tools" is relative to the home and is searched in addition to Applications: three bundles
    // there and one here give the four entries below.
    sim.setScenario({{"uninstall", QJsonObject{{"folders", QJsonArray{"Tools"}}}}});

    const MoSim::Run run = sim.run({"uninstall", "--list"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<SoftwareApp> apps = SoftwareApp::listFromJson(run.out.toUtf8());
    ASSERT_EQ(apps.size(), 4);
    EXPECT_EQ(apps[0].name, "Bare");
    EXPECT_FALSE(apps[0].bundle_id);
    EXPECT_EQ(apps[1].name, "Notes");
    EXPECT_EQ(apps[1].bundle_id, "com.example.notes");
    // The name from the property list wins over the folder name, while the path still says
    // Paint.app.
    EXPECT_EQ(apps[2].name, "Paint Pro");
    EXPECT_EQ(apps[2].path, home("Applications/Paint.app"));
    EXPECT_EQ(apps[3].bundle_id, "com.example.tool");
}

TEST_F(MoSimBundlesTest, LeftoversGoWithTheAppAndPersonalDataOnlyWithData)
{
    test::writeAppBundle(home("Applications/Notes.app"), "com.example.notes");
    // Four of these are files inside a folder, and the plan is expected to name that folder. The
    // preferences entry is itself the file to be listed.
    for (const char *item :
         {"Library/Caches/com.example.notes/c", "Library/Logs/com.example.notes/l",
          "Library/Saved Application State/com.example.notes.savedState/s",
          "Library/Application Support/com.example.notes/a",
          "Library/Preferences/com.example.notes.plist"}) {
        test::writeFile(home(item), "x");
    }
    const QString text = sim.run({"uninstall", "--dry-run", "Notes"}).out;
    const qsizetype removed = text.indexOf("Files to be removed:");
    const qsizetype kept = text.indexOf("Personal data kept:");
    ASSERT_GE(removed, 0);
    // This also rules out a missing second heading, whose index would be -1, so the length given
    // to mid() below is positive.
    ASSERT_GT(kept, removed);
    // Cut to the part between the headings, so that a path listed as kept cannot pass for one to
    // be removed.
    const QString block = text.mid(removed, kept - removed);
    for (const char *item : {"Applications/Notes.app", "Library/Caches/com.example.notes",
                             "Library/Logs/com.example.notes",
                             "Library/Saved Application State/com.example.notes.savedState"}) {
        // The space and comma after the path mark its end. A line for something deeper inside the
        // folder would not match.
        EXPECT_TRUE(block.contains("✓ " + home(item) + " ,")) << item;
    }
    EXPECT_TRUE(text.mid(kept).contains(home("Library/Application Support/com.example.notes")));
    EXPECT_TRUE(text.mid(kept).contains(home("Library/Preferences/com.example.notes.plist")));
    // With --with-data the preferences file gets a tick, which means it has moved from the kept
    // list to the removal list.
    EXPECT_TRUE(sim.run({"uninstall", "--with-data", "--dry-run", "Notes"})
                    .out.contains("✓ " + home("Library/Preferences/com.example.notes.plist")));
}

TEST_F(MoSimBundlesTest, AListedAppOfTheHomeIsGoneOnceItsBundleIs)
{
    const QString notes = test::writeAppBundle(home("Applications/Notes.app"), "com.example.notes");
    // One app lies in the test home and really exists; the other has a path outside it and no
    // bundle made by this test.
    sim.setScenario(
        {{"uninstall",
          QJsonObject{
              {"apps", QJsonArray{QJsonObject{{"name", "Notes"}, {"path", notes}},
                                  QJsonObject{{"name", "Elsewhere"},
                                              {"path", "/Applications/Elsewhere.app"}}}}}}});
    EXPECT_EQ(SoftwareApp::listFromJson(sim.run({"uninstall", "--list"}).out.toUtf8()).size(), 2);
    // The scenario stays the same and still names both apps. Deleting the bundle is enough to drop
    // Notes, whereas the path outside the home stays listed without such a check.
    QDir(notes).removeRecursively();
    const QList<SoftwareApp> apps =
        SoftwareApp::listFromJson(sim.run({"uninstall", "--list"}).out.toUtf8());
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].name, "Elsewhere");
}

} // namespace
} // namespace kelvo
