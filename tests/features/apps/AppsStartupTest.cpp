/*
 * Drives the startup part of AppsViewModel without a view: rescans, switches, the full
 * registration scan, adding an app and Kelvo's own login item. An operation returns a future, and
 * the tests wait for it before they read the items and the status text. The scan works on a
 * temporary applications folder, plist files and a fake launchctl, whose recorded calls show
 * whether a rescan or a switch really took place. Paths, tools and the main login item are
 * process-wide, so the teardown puts them back.
 */
#include "features/apps/AppsViewModel.h"

#include "core/services/BackgroundItemsScanner.h"
#include "platform/AutostartLoginItem.h"
#include "platform/SystemTools.h"
#include "support/AppFixtures.h"
#include "support/AsyncWait.h"
#include "support/FakeLaunchctl.h"
#include "support/InMemoryLoginItems.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using test::FakeLaunchctl;
using Status = LoginItemService::Status;
namespace Scanner = BackgroundItemsScanner;

// Kelvo's own login item as a desktop that asks the user to approve it would keep it.
class ApprovalLoginItem final : public LoginItemService
{
public:
    Status current = Status::NotRegistered;
    // When set, registering throws this text and leaves current as it was, like a failed write.
    std::optional<QString> failure;

    Status status() override { return current; }
    void registerItem() override
    {
        if (failure) {
            throw FileSystemError(*failure);
        }
        // Registering never reaches Enabled here; it stops where the user still has to approve.
        current = Status::RequiresApproval;
    }
    void unregisterItem() override { current = Status::NotRegistered; }
};

class AppsStartupTest : public ::testing::Test
{
protected:
    // Clears what earlier tests may have stored, then writes one agent that is not allowed to
    // launch. The overrides come before the model, so nothing it reads is from the real machine.
    void SetUp() override
    {
        QDir(Scanner::userAgents()).removeRecursively();
        QSettings().remove("Kelvo.DisabledLoginApps.v1");
        QFile::remove(AutostartLoginItem::entryPath());
        applications = test::makeTempDir("Applications");
        SystemPaths::table().setOverride("/Applications", applications);
        agent = Scanner::userAgents() + "/com.example.agent.plist";
        test::writePlist(agent, test::launchJob("com.example.agent"));
        launchctl.setOverrides({{"com.example.agent", false}});
        model = AppsViewModel::create();
    }
    void TearDown() override
    {
        // Some tests install a login item that lives on their own stack, so the pointer must not
        // survive into the next test.
        LoginItemService::setMainAppForTesting(nullptr);
        SystemPaths::table().setOverride("/Applications", "/Applications");
        SystemTools::table().setOverride("/usr/bin/sfltool", "/usr/bin/sfltool");
    }

    // Gives false if the operation has not finished within 30 seconds, so a hang fails the test
    // instead of blocking the run.
    bool wait(QFuture<void> operation) { return test::waitForFuture(operation, 30000); }

    // Returns a copy, which stays valid when a rescan replaces the list. Nothing is returned for
    // an id that is not listed.
    std::optional<StartupItem> listed(const QString &id) const
    {
        for (const StartupItem &item : model->startupItems()) {
            if (item.id == id) {
                return item;
            }
        }
        return std::nullopt;
    }

    // A scan asks launchctl for the disabled list once, so the difference between two counts is
    // the number of rescans in between.
    qsizetype overrideReads() const
    {
        return launchctl.calls().filter(QRegularExpression("^print-disabled ")).size();
    }

    // Puts a small script in the place of sfltool. A later call uses a new folder and replaces the
    // earlier script.
    void sfltool(const QString &body)
    {
        SystemTools::table().setOverride(
            "/usr/bin/sfltool", test::writeScript(test::makeTempDir("sfltool") + "/sfltool", body));
    }

    FakeLaunchctl launchctl;
    QString applications;
    QString agent;
    std::shared_ptr<AppsViewModel> model;
};

TEST_F(AppsStartupTest, ARescanListsTheItemsAndLeavesTheStatusAlone)
{
    ASSERT_TRUE(wait(model->refreshStartup()));
    ASSERT_TRUE(listed(agent));
    EXPECT_EQ(listed(agent)->allowed, false);
    EXPECT_EQ(model->startupStatus(), "");
    EXPECT_FALSE(model->startupBusy());
}

TEST_F(AppsStartupTest, SwitchingSavesRescansAndReports)
{
    ASSERT_TRUE(wait(model->refreshStartup()));
    bool busyMeanwhile = false;
    // Remembers that busy was true at some point, since it is false again by the time the future
    // finishes.
    QObject::connect(model.get(), &AppsViewModel::changed,
                     [&] { busyMeanwhile = busyMeanwhile || model->startupBusy(); });
    ASSERT_TRUE(wait(model->changeStartup(true, listed(agent))));
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_EQ(model->startupStatus(), "Saved for the next login. Running apps are unchanged.");
    // The list itself has the new state, so the rescan ran after the change was saved.
    EXPECT_EQ(listed(agent)->allowed, true);
    EXPECT_FALSE(model->startupBusy());
}

TEST_F(AppsStartupTest, ARefusedSwitchSaysSoAndRescansAnyway)
{
    ASSERT_TRUE(wait(model->refreshStartup()));
    const qsizetype reads = overrideReads();
    // The agent is already off, so asking for off again sends no switch to launchctl. The
    // operation still ends with one rescan, which brings the list back in line.
    ASSERT_TRUE(wait(model->changeStartup(false, listed(agent))));
    EXPECT_EQ(model->startupStatus(), "Cancelled.");
    EXPECT_EQ(overrideReads(), reads + 1); // the closing rescan
    EXPECT_TRUE(launchctl.switches().isEmpty());
}

TEST_F(AppsStartupTest, AChangeWhileAnotherOperationRunsIsDropped)
{
    ASSERT_TRUE(wait(model->refreshStartup()));
    // Copied before the rescan starts, so the change below has a valid item whatever the list
    // holds meanwhile.
    const StartupItem item = *listed(agent);
    // Slows the scan by half a second, which keeps the model busy while the other two calls are
    // made.
    launchctl.sleepIn("print-disabled", 0.5);
    QFuture<void> rescan = model->refreshStartup();
    ASSERT_TRUE(model->startupBusy());
    // A dropped call returns a finished future and touches neither the status nor the items.
    // Nothing is queued for later.
    EXPECT_TRUE(model->changeStartup(true, item).isFinished());
    EXPECT_TRUE(model->inspectRegistrations().isFinished());
    EXPECT_EQ(model->startupStatus(), "");
    ASSERT_TRUE(wait(rescan));
    EXPECT_TRUE(launchctl.switches().isEmpty());
    EXPECT_EQ(listed(agent)->allowed, false);
}

TEST_F(AppsStartupTest, AFailedFullScanKeepsTheEarlierRecords)
{
    const QString app = test::writeAppBundle(applications + "/Sync.app", "com.example.sync");
    // A report with one allowed app for the current user. The URL points at the bundle made above,
    // because a record is listed only while its app exists.
    const QString report = QStringLiteral(" Records for UID %1 : x\n UUID: 1\n Name: Sync\n"
                                          " Type: app\n Disposition: [enabled, allowed]\n"
                                          " Identifier: com.example.sync\n URL: file://%2/\n")
                               .arg(::getuid())
                               .arg(app);
    // The quoted EOF stops the shell from expanding anything in the report. The report ends in a
    // line break, so the closing EOF stands on a line of its own.
    sfltool("cat <<'EOF'\n" + report + "EOF\n");
    QStringList statuses;
    // The reading text is gone when the future finishes, so the changes are collected as they
    // come, without repeats in a row.
    QObject::connect(model.get(), &AppsViewModel::changed, [&] {
        if (statuses.isEmpty() || statuses.last() != model->startupStatus()) {
            statuses << model->startupStatus();
        }
    });
    ASSERT_TRUE(wait(model->inspectRegistrations()));
    EXPECT_TRUE(statuses.contains("Reading macOS registrations…"));
    EXPECT_EQ(model->startupStatus(), "Scan complete. macOS-managed entries are a snapshot.");
    ASSERT_TRUE(listed("btm-com.example.sync"));
    EXPECT_EQ(listed("btm-com.example.sync")->issue, "Managed by macOS");

    // A tool that fails gives no new records. The earlier ones must stay, or a failed retry would
    // empty part of the list.
    sfltool("exit 1\n");
    ASSERT_TRUE(wait(model->inspectRegistrations()));
    EXPECT_EQ(model->startupStatus(),
              "Full scan unavailable. You can retry or open Login Items Settings.");
    EXPECT_TRUE(listed("btm-com.example.sync"));

    // Every plain rescan merges them again; one whose app went drops out.
    QDir(app).removeRecursively();
    ASSERT_TRUE(wait(model->refreshStartup()));
    EXPECT_FALSE(listed("btm-com.example.sync"));
}

TEST_F(AppsStartupTest, OnThisMachineTheFullScanIsUnavailable)
{
    ASSERT_TRUE(wait(model->inspectRegistrations()));
    EXPECT_EQ(model->startupStatus(),
              "Full scan unavailable. You can retry or open Login Items Settings.");
    // The full scan fails, but the ordinary scan still runs and lists the agent.
    EXPECT_TRUE(listed(agent));
}

TEST_F(AppsStartupTest, AddingAnApp)
{
    const QString notes = test::writeAppBundle(applications + "/Notes.app", "com.example.notes");
    std::optional<QString> chosen;
    // The chooser reads chosen at the time of the call, so changing the variable changes the next
    // answer. No value means the user cancelled.
    model->setAppChooser([&] { return chosen; });

    // Cancelled: nothing changes, not even the status.
    ASSERT_TRUE(wait(model->changeStartup(false, listed(agent))));
    const QString before = model->startupStatus();
    // Counted after the first change, so a later rise could come only from the chooser.
    const qsizetype reads = overrideReads();
    ASSERT_TRUE(wait(model->chooseLoginApp()));
    EXPECT_EQ(model->startupStatus(), before);
    EXPECT_EQ(overrideReads(), reads);

    // This desktop has no session login-item list: refused, and no rescan.
    chosen = notes;
    ASSERT_TRUE(wait(model->chooseLoginApp()));
    EXPECT_EQ(model->startupStatus(), "Choose an installed app that isn’t already listed.");
    EXPECT_EQ(overrideReads(), reads);

    // From here on a session list exists, and the same choice that was just refused is accepted.
    test::InMemoryLoginItems session;
    ASSERT_TRUE(wait(model->chooseLoginApp()));
    EXPECT_EQ(model->startupStatus(), "Added to the list. Turn the switch on to launch at login.");
    ASSERT_TRUE(listed("saved-" + notes));
    // A newly added app starts switched off; adding it does not yet make it launch at login.
    EXPECT_EQ(listed("saved-" + notes)->allowed, false);

    // Already a login item: refused with the same text.
    session.add(notes);
    ASSERT_TRUE(wait(model->chooseLoginApp()));
    EXPECT_EQ(model->startupStatus(), "Choose an installed app that isn’t already listed.");
}

TEST_F(AppsStartupTest, KelvosOwnLoginItemIsTheDesktopsAutostartEntry)
{
    // The space in the path makes the test cover the quotes that the Exec line needs.
    AutostartLoginItem own("/opt/Kelvo Apps/kelvo");
    LoginItemService::setMainAppForTesting(&own);
    // The model from the setup was created before this login item was installed, so a new one is
    // made to read it.
    model = AppsViewModel::create();
    EXPECT_EQ(model->kelvoLogin(), Status::NotRegistered);

    // No item means Kelvo's own login item.
    ASSERT_TRUE(wait(model->changeStartup(true, std::nullopt)));
    EXPECT_EQ(model->startupStatus(), "Kelvo login preference updated.");
    EXPECT_EQ(model->kelvoLogin(), Status::Enabled);
    EXPECT_EQ(test::readFile(AutostartLoginItem::entryPath()),
              "[Desktop Entry]\nType=Application\nName=Kelvo\nExec=\"/opt/Kelvo Apps/kelvo\"\n");
    // A new model reads it at creation and keeps it until a rescan.
    QFile::remove(AutostartLoginItem::entryPath());
    EXPECT_EQ(AppsViewModel::create()->kelvoLogin(), Status::NotRegistered);
    // A separate object writes the same file, so the state lies in the file and not in the object.
    AutostartLoginItem("/opt/Kelvo Apps/kelvo").registerItem();
    const auto kept = AppsViewModel::create();
    QFile::remove(AutostartLoginItem::entryPath());
    EXPECT_EQ(kept->kelvoLogin(), Status::Enabled);

    // The file was just deleted, so it is written again to give the switch something to turn off.
    own.registerItem();
    ASSERT_TRUE(wait(model->changeStartup(false, std::nullopt)));
    EXPECT_EQ(model->startupStatus(), "Kelvo login preference updated.");
    EXPECT_EQ(model->kelvoLogin(), Status::NotRegistered);
    EXPECT_FALSE(QFileInfo::exists(AutostartLoginItem::entryPath()));
}

TEST_F(AppsStartupTest, ADesktopThatWantsApprovalSaysSo)
{
    ApprovalLoginItem own;
    LoginItemService::setMainAppForTesting(&own);
    // The status is read back after registering, so a call that succeeds can still end in a
    // request for approval.
    ASSERT_TRUE(wait(model->changeStartup(true, std::nullopt)));
    EXPECT_EQ(model->startupStatus(), "Approve Kelvo in Login Items.");
    EXPECT_EQ(model->kelvoLogin(), Status::RequiresApproval);

    own.failure = "Read-only file system";
    ASSERT_TRUE(wait(model->changeStartup(true, std::nullopt)));
    // The text of the exception becomes the status unchanged, so the user sees the real reason.
    EXPECT_EQ(model->startupStatus(), "Read-only file system");
}

} // namespace
} // namespace kelvo
