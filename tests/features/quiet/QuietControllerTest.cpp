/*
 * Tests the controller that applies or restores the Quiet choices: it asks, changes preferences,
 * writes and opens a configuration profile, pauses, opens Device Management and logs the run. A
 * table of cases runs perform() over fakes and checks how far each run got, from the question to
 * the log entry. The fixture holds back the pause, so a test can look at the controller halfway
 * and then end it with endPause(). Single tests cover the texts, the item list and the refusal of
 * a second run. Near the end, one test uses real files and the real timer, and another compares
 * the shipped profiles with the generator.
 */
#include "features/quiet/QuietController.h"

#include "core/safety/OperationLogStore.h"
#include "core/services/MacPreferences.h"
#include "core/services/QuietAICatalog.h"
#include "core/services/QuietEngine.h"
#include "platform/AppResources.h"
#include "platform/PreferenceFiles.h"
#include "platform/PropertyList.h"
#include "platform/SystemTools.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeFileSystem.h"
#include "support/FakeQuietPrefs.h"
#include "support/FakeWorkspace.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Controller = QuietController;

// The numbers are rows of the catalogue counted from 1, so row 1 is at index 0. They depend on the
// catalogue's order: moving a tweak there changes what the cases below select.
QSet<QString> rowKeys(std::initializer_list<int> numbers)
{
    QSet<QString> keys;
    for (int number : numbers) {
        keys.insert(QuietAICatalog::tweaks().at(number - 1).key);
    }
    return keys;
}

// The restrictions are the first twelve rows; rows from 13 on that are used here are preferences,
// written directly and not through a profile.
QSet<QString> restrictionKeys()
{
    return rowKeys({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
}

// Follows AppResources::folder(), so while a test has that folder overridden this gives a path in
// the copy and not the shipped file.
QString resource(const QString &name)
{
    return AppResources::folder() + QStringLiteral("/Quiet/") + name +
           QStringLiteral(".mobileconfig");
}

// The controller over preferences in memory, its own undo record and log, a workspace that
// records what it was asked to open, and a pause the test ends.
class QuietControllerFixture
{
public:
    QuietControllerFixture()
    {
        folder = test::makeTempDir(QStringLiteral("quiet"));
        prefs = std::make_shared<test::FakeQuietPrefs>();
        log = std::make_unique<OperationLogStore>(folder + QStringLiteral("/operation-log.json"));
        Controller::Services services;
        services.operationLog = [this]() -> OperationLogStore & { return *log; };
        services.fileSystem = &files;
        // Keeps the continuation instead of starting a timer. perform() therefore returns with the
        // run halfway, and the rest happens inside endPause().
        services.pause = [this](QObject *, std::function<void()> done) {
            ++pauses;
            pending = std::move(done);
        };
        controller = std::make_unique<Controller>(
            QuietTweaks(prefs, folder + QStringLiteral("/Quiet/undo.json")), services);
        // Besides giving the prepared answer, this notes whether the controller was already busy
        // when it asked, which is what keeps out a second run started while the question is open.
        controller->setConfirm([this](const Controller::Question &question) {
            questions << question;
            busyWhileAsked = controller->busy();
            return answer;
        });
    }

    // Ends the pause, as its timer would.
    void endPause()
    {
        ASSERT_TRUE(pending);
        // Emptied before the call, so that afterwards a filled pending means a new pause and not
        // the one just ended.
        auto done = std::exchange(pending, {});
        done();
    }

    QString profileFile() const
    {
        // The controller puts the profile next to the undo record, so the place follows from the
        // path given to QuietTweaks.
        return folder + QStringLiteral("/Quiet/Kelvo-Quiet.mobileconfig");
    }

    QString folder;
    std::shared_ptr<test::FakeQuietPrefs> prefs;
    std::unique_ptr<OperationLogStore> log;
    // The controller gets the address of this file system and its hooks use the log, so both are
    // declared before it and destroyed after it. The workspace is not handed over at all: it
    // records what is opened just by existing.
    test::FakeFileSystem files;
    test::FakeWorkspace workspace;
    std::unique_ptr<Controller> controller;
    QList<Controller::Question> questions;
    bool answer = true;
    bool busyWhileAsked = false;
    int pauses = 0;
    std::function<void()> pending;
};

// Which file a run should leave behind: none, a copy of one of two shipped profiles, or one
// generated from the selected items.
enum class Profile { None, Recommended, Extreme, Generated };

// The defaults describe an apply that is confirmed, with the profile switch on and nothing
// failing. A case names just what differs, in the order of declaration, as designated initializers
// require.
struct Case
{
    std::string name = {};
    QSet<QString> selected = {};
    bool includeProfile = true;
    bool undo = false;
    bool answer = true;
    QString removedResource = {}; // taken out of the resources
    bool failProfileWrite = false;
    QSet<QString> failOpen = {}; // links the workspace refuses
    // Expected:
    bool asked = true;
    Profile profile = Profile::None;
    QString status = {}; // the status after the run
    bool logged = false; // an "Optimize" entry with the status as summary
    int written = 0;     // preference writes
};

// Stands for the profile's own link, which is not known until the fixture has made its folder; the
// test puts in the real one.
const QString kFileLink = QStringLiteral("<profile>");
// Two links to the same settings, tried in this order; the second is opened when the first is
// refused.
const QString kPaneOne =
    QStringLiteral("x-apple.systempreferences:com.apple.Profiles-Settings.extension");
const QString kPaneTwo =
    QStringLiteral("x-apple.systempreferences:com.apple.preferences.configurationprofiles");

QString counted(int count, const QString &tail = {})
{
    return QString::number(count) + Controller::kCountSuffix + tail;
}

// The status of a run that broke off: the error's description between a fixed beginning and end.
QString stopped(FoundationError::Code code)
{
    return Controller::kStoppedPrefix + FoundationError::description(code) +
           Controller::kStoppedSuffix;
}

class QuietPerformCase : public ::testing::TestWithParam<Case>
{
};

TEST_P(QuietPerformCase, Runs)
{
    const Case &c = GetParam();
    QString resources;
    if (!c.removedResource.isEmpty()) {
        // A copy of the resources without one file.
        resources = test::makeTempDir(QStringLiteral("resources"));
        QDir().mkpath(resources + QStringLiteral("/Quiet"));
        for (const QString &name : {QStringLiteral("Minimal"), QStringLiteral("Recommended"),
                                    QStringLiteral("Extreme")}) {
            if (name != c.removedResource) {
                // Copied before the override below is set, while resource() still points at the
                // shipped files.
                QFile::copy(resource(name),
                            resources + QStringLiteral("/Quiet/") + name + ".mobileconfig");
            }
        }
    }
    QuietControllerFixture f;
    AppResources::setFolderForTesting(resources);
    f.answer = c.answer;
    f.controller->setSelected(c.selected);
    f.controller->setIncludeProfile(c.includeProfile);
    if (c.failProfileWrite) {
        f.files.failWrite.insert(f.profileFile());
    }
    for (const QString &link : c.failOpen) {
        // The fake compares links as text, so the placeholder becomes the same file URL the
        // controller will open.
        f.workspace.fail.insert(link == kFileLink ? QUrl::fromLocalFile(f.profileFile()).toString()
                                                  : link);
    }
    // Taken before the run, as the list a generated profile has to match.
    const QList<QuietTweak> items = f.controller->items();

    // Runs at once up to the pause, or to the end when no profile is opened, so pending can be
    // checked without an event loop.
    QFuture<void> run = f.controller->perform(c.undo);
    if (f.pending) {
        // Paused: still busy, the profile already handed over, Device Management not yet.
        EXPECT_TRUE(f.controller->busy());
        EXPECT_EQ(f.workspace.opened, QList<QUrl>{QUrl::fromLocalFile(f.profileFile())});
        EXPECT_TRUE(f.controller->status().endsWith(Controller::kProfileOpenedNote));
        EXPECT_FALSE(run.isFinished());
        // The log entry is the last step. A run that is still paused has none, although its status
        // already has the count.
        EXPECT_TRUE(f.log->entries().isEmpty());
        f.endPause();
    }
    // Ends the override before the comparisons below, where resource() has to give the shipped
    // files again.
    AppResources::setFolderForTesting({});
    EXPECT_TRUE(run.isFinished());
    EXPECT_FALSE(f.controller->busy());
    EXPECT_EQ(f.controller->status(), c.status);
    EXPECT_EQ(f.questions.size(), c.asked ? 1 : 0);
    // Checks both sides: the controller is busy while it asks, and the flag stays false when no
    // question came.
    EXPECT_EQ(f.busyWhileAsked, c.asked);
    // Writes are counted even for runs that stop later, since preferences changed before the
    // failure are not taken back.
    EXPECT_EQ(f.prefs->calls.filter(QStringLiteral("write ")).size(), c.written);
    // The selection and the profile switch are the screen's; a run never changes them.
    EXPECT_EQ(f.controller->selected(), c.selected);
    EXPECT_EQ(f.controller->includeProfile(), c.includeProfile);

    // A run that was cancelled, had nothing to do or broke off leaves no entry; one that ended
    // without a pane does.
    if (c.logged) {
        ASSERT_EQ(f.log->entries().size(), 1);
        EXPECT_EQ(f.log->entries().first().kind, QStringLiteral("Optimize"));
        EXPECT_EQ(f.log->entries().first().summary, c.status);
    } else {
        EXPECT_TRUE(f.log->entries().isEmpty());
    }

    switch (c.profile) {
    case Profile::None:
        EXPECT_FALSE(QFileInfo::exists(f.profileFile()));
        break;
    case Profile::Recommended:
    case Profile::Extreme:
        // Compared byte by byte: the shipped profile must be passed on unaltered.
        EXPECT_EQ(test::readFile(f.profileFile()),
                  test::readFile(resource(c.profile == Profile::Extreme
                                              ? QStringLiteral("Extreme")
                                              : QStringLiteral("Recommended"))));
        break;
    case Profile::Generated:
        EXPECT_EQ(test::readFile(f.profileFile()), QuietEngine::profile(items));
        break;
    }
    // The pause and Device Management follow only a profile the system took.
    const bool handedOver = c.profile != Profile::None && !c.failOpen.contains(kFileLink);
    // A refused profile leaves the file written but ends the run there, with no pause and no pane.
    EXPECT_EQ(f.pauses, handedOver ? 1 : 0);
    QList<QUrl> opened;
    // The fake records a link even when it refuses it, so the profile counts as opened whenever it
    // was written.
    if (c.profile != Profile::None) {
        opened << QUrl::fromLocalFile(f.profileFile());
    }
    if (handedOver) {
        opened << QUrl(kPaneOne);
        if (c.failOpen.contains(kPaneOne)) {
            opened << QUrl(kPaneTwo);
        }
    }
    EXPECT_EQ(f.workspace.opened, opened);
}

const QSet<QString> kRecommended = QuietAICatalog::presetIDs(QuietPreset::Recommended);
// The preset called Focus in the code is the one that goes with the Extreme profile.
const QSet<QString> kExtreme = QuietAICatalog::presetIDs(QuietPreset::Focus);

// The restrictions alone pick the profile: rows 2 to 7 give Recommended, all twelve give Extreme,
// and another set such as 1 and 8 is generated. The count covers preferences alone, so the
// recommended ten, six restrictions and four preferences, report 4. The failures show the order of
// steps: a missing signed profile stops the run with 0 writes, since it is read first, while a
// failed write or opening of the profile comes after the 4 preferences. Restoring asks even with
// an empty selection and reports 0 here, as nothing was applied before.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuietPerformCase,
    ::testing::Values(Case{.name = "empty selection",
                           .selected = {},
                           .asked = false,
                           .status = Controller::kInitialStatus},
                      Case{.name = "restrictions only without the profile",
                           .selected = rowKeys({1, 2, 8}),
                           .includeProfile = false,
                           .asked = false,
                           .status = Controller::kInitialStatus},
                      Case{.name = "cancel",
                           .selected = kRecommended,
                           .answer = false,
                           .status = Controller::kInitialStatus},
                      Case{.name = "preferences only",
                           .selected = rowKeys({13, 20, 27}),
                           .status = counted(3),
                           .logged = true,
                           .written = 3},
                      Case{.name = "restrictions left out of the apply",
                           .selected = rowKeys({1, 20}),
                           .includeProfile = false,
                           .status = counted(1),
                           .logged = true,
                           .written = 1},
                      Case{.name = "the recommended restrictions",
                           .selected = rowKeys({2, 3, 4, 5, 6, 7}),
                           .profile = Profile::Recommended,
                           .status = counted(0, Controller::kProfileOpenedNote),
                           .logged = true},
                      Case{.name = "recommended",
                           .selected = kRecommended,
                           .profile = Profile::Recommended,
                           .status = counted(4, Controller::kProfileOpenedNote),
                           .logged = true,
                           .written = 4},
                      Case{.name = "extreme",
                           .selected = kExtreme,
                           .profile = Profile::Extreme,
                           .status = counted(22, Controller::kProfileOpenedNote),
                           .logged = true,
                           .written = 22},
                      Case{.name = "all twelve restrictions",
                           .selected = restrictionKeys(),
                           .profile = Profile::Extreme,
                           .status = counted(0, Controller::kProfileOpenedNote),
                           .logged = true},
                      Case{.name = "another set",
                           .selected = rowKeys({1, 8, 20}),
                           .profile = Profile::Generated,
                           .status = counted(1, Controller::kProfileOpenedNote),
                           .logged = true,
                           .written = 1},
                      Case{.name = "a missing signed profile",
                           .selected = kRecommended,
                           .removedResource = QStringLiteral("Recommended"),
                           .status = stopped(FoundationError::FileNoSuchFile)},
                      // The other presets' files are not needed for a generated profile.
                      Case{.name = "a generated profile needs no resource",
                           .selected = rowKeys({1}),
                           .removedResource = QStringLiteral("Extreme"),
                           .profile = Profile::Generated,
                           .status = counted(0, Controller::kProfileOpenedNote),
                           .logged = true},
                      Case{.name = "the profile file cannot be written",
                           .selected = kRecommended,
                           .failProfileWrite = true,
                           .status = stopped(FoundationError::FileWriteUnknown),
                           .written = 4},
                      Case{.name = "the workspace refuses the profile",
                           .selected = kRecommended,
                           .failOpen = {kFileLink},
                           .profile = Profile::Recommended,
                           .status = stopped(FoundationError::FileReadUnknown),
                           .written = 4},
                      Case{.name = "the first pane fails",
                           .selected = kRecommended,
                           .failOpen = {kPaneOne},
                           .profile = Profile::Recommended,
                           .status = counted(4, Controller::kProfileOpenedNote),
                           .logged = true,
                           .written = 4},
                      Case{.name = "both panes fail",
                           .selected = kRecommended,
                           .failOpen = {kPaneOne, kPaneTwo},
                           .profile = Profile::Recommended,
                           .status = Controller::kNoPaneStatus,
                           .logged = true,
                           .written = 4},
                      Case{.name = "restore",
                           .selected = kExtreme,
                           .undo = true,
                           .status = counted(0, Controller::kRestoredNote),
                           .logged = true},
                      Case{.name = "restore with an empty selection",
                           .selected = {},
                           .undo = true,
                           .status = counted(0, Controller::kRestoredNote),
                           .logged = true},
                      Case{.name = "restore cancelled",
                           .selected = {},
                           .undo = true,
                           .answer = false,
                           .status = Controller::kInitialStatus}),
    test::CaseName());

TEST(QuietControllerTest, StartsWithTheRecommendedKeysAndTheProfile)
{
    QuietControllerFixture f;
    EXPECT_EQ(f.controller->selected(), QuietAICatalog::presetIDs(QuietPreset::Recommended));
    EXPECT_EQ(f.controller->status(), QStringLiteral("Review your choices before applying. "
                                                     "Install the optional profile in System "
                                                     "Settings."));
    EXPECT_FALSE(f.controller->busy());
    EXPECT_TRUE(f.controller->includeProfile());
    // Six restrictions and four preferences make up the recommended choice.
    EXPECT_EQ(f.controller->items().size(), 10);
    EXPECT_TRUE(f.controller->storage().url().endsWith(QStringLiteral("/Quiet/undo.json")));
    // The shared controller starts with the same choice, but keeps its undo record in the default
    // place.
    EXPECT_EQ(QuietController::shared().selected(),
              QuietAICatalog::presetIDs(QuietPreset::Recommended));
    EXPECT_EQ(QuietController::shared().storage().url(), QuietTweaks::defaultUrl());
}

TEST(QuietControllerTest, ItemsFollowTheCatalogueAndTheProfileSwitch)
{
    QuietControllerFixture f;
    // The set has no order of its own; the items come back in catalogue order, rows 1, 13 and 20.
    f.controller->setSelected(rowKeys({20, 1, 13}));
    QStringList keys;
    for (const QuietTweak &tweak : f.controller->items()) {
        keys << tweak.key;
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("allowAssistant"),
                                 QStringLiteral("FXEnableExtensionChangeWarning"),
                                 QStringLiteral("ShowPathbar")}));
    f.controller->setIncludeProfile(false);
    // Switching the profile off takes the restriction out of the items but not out of the
    // selection, so selectedRestrictions() still answers yes.
    EXPECT_EQ(f.controller->items().size(), 2);
    EXPECT_TRUE(f.controller->selectedRestrictions());
    f.controller->setChosen(QStringLiteral("allowAssistant"), false);
    EXPECT_FALSE(f.controller->selectedRestrictions());
    f.controller->setChosen(QStringLiteral("allowGenmoji"), true);
    EXPECT_TRUE(f.controller->selectedRestrictions());
}

TEST(QuietControllerTest, AlertTexts)
{
    const auto items = [](std::initializer_list<int> numbers) {
        QList<QuietTweak> list;
        for (int number : numbers) {
            list << QuietAICatalog::tweaks().at(number - 1);
        }
        return list;
    };
    const QString tail = QStringLiteral(" Installing it replaces any previous profile with this "
                                        "identifier. Some restrictions require device management "
                                        "or a newer macOS.");
    // Two preferences and no restriction, so the text is the bare list of titles without a
    // paragraph about a profile.
    const Controller::Question preferences = Controller::question(false, items({19, 20}));
    EXPECT_EQ(preferences.message, QStringLiteral("Apply these choices?"));
    EXPECT_EQ(preferences.informativeText,
              QStringLiteral("Show file extensions · Show the path bar"));
    EXPECT_EQ(preferences.buttons,
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Continue")}));
    // Rows 2 to 7 are exactly the recommended restrictions, so the text promises the signed
    // profile; the extra preference in row 20 does not alter that.
    EXPECT_EQ(Controller::question(false, items({2, 3, 4, 5, 6, 7, 20})).informativeText,
              QStringLiteral("Disable Writing Tools · Disable Genmoji · Disable Image Playground · "
                             "Block external AI integrations · Stop sharing diagnostics · Turn "
                             "off personalized ads · Show the path bar\n\nKelvo will open a "
                             "signed profile.") +
                  tail);
    // Row 1 alone matches neither shipped set, so the text says that the profile will be unsigned.
    EXPECT_EQ(Controller::question(false, items({1})).informativeText,
              QStringLiteral("Turn off Siri\n\nCustom restrictions create an unsigned profile. "
                             "Choose Recommended or Extreme for a signed profile.") +
                  tail);
    // The restore question does not list the items it is given, because a restore goes by what was
    // changed earlier and not by the selection.
    const Controller::Question restore = Controller::question(true, items({1, 20}));
    EXPECT_EQ(restore.message, QStringLiteral("Restore preferences?"));
    EXPECT_EQ(restore.informativeText,
              QStringLiteral("Restore preferences changed by Kelvo. Newer changes are preserved. "
                             "Remove any Kelvo Quiet profile separately in System Settings."));
    EXPECT_EQ(restore.buttons, preferences.buttons);
}

TEST(QuietControllerTest, OneAndNoPreferenceChangedHaveNoSingular)
{
    QuietControllerFixture f;
    f.controller->setSelected(rowKeys({20}));
    // Row 20 is a preference, so no profile is opened, there is no pause, and the run is over when
    // perform() returns.
    f.controller->perform(false);
    EXPECT_EQ(f.controller->status(),
              QStringLiteral("1 preferences changed. Sign out and back in to refresh affected "
                             "apps."));
    // The value is already in place from the first run. The count is of changes made, not of
    // choices applied, so it drops to 0.
    f.controller->perform(false);
    EXPECT_EQ(f.controller->status(),
              QStringLiteral("0 preferences changed. Sign out and back in to refresh affected "
                             "apps."));
}

TEST(QuietControllerTest, BusyRefusesASecondRunDuringThePause)
{
    QuietControllerFixture f;
    f.controller->perform(false);
    // The default selection includes restrictions, so the run is now waiting in its pause.
    ASSERT_TRUE(f.pending);
    const QString status = f.controller->status();
    // A refused run returns a finished future, so a caller that waits on it does not hang. It asks
    // no question and leaves the status of the running one alone.
    EXPECT_TRUE(f.controller->perform(false).isFinished());
    EXPECT_TRUE(f.controller->perform(true).isFinished());
    EXPECT_EQ(f.questions.size(), 1);
    EXPECT_EQ(f.controller->status(), status);
    // The first run is untouched by the refused ones and still comes to its end.
    f.endPause();
    EXPECT_FALSE(f.controller->busy());
}

TEST(QuietControllerTest, AFailedPreferenceStopsTheRunWithItsText)
{
    QuietControllerFixture f;
    // One of the preferences in the default selection. Its failed read ends the run before a
    // profile is opened or an entry is logged, and the controller is free again.
    f.prefs->failRead.insert(QStringLiteral("show-recents"));
    f.controller->perform(false);
    EXPECT_EQ(f.controller->status(), stopped(FoundationError::FileReadNoPermission));
    EXPECT_FALSE(f.controller->busy());
    EXPECT_TRUE(f.workspace.opened.isEmpty());
    EXPECT_TRUE(f.log->entries().isEmpty());
}

TEST(QuietControllerTest, OpenDeviceManagementTriesBothPanesInOrder)
{
    QuietControllerFixture f;
    f.controller->openDeviceManagement();
    EXPECT_EQ(f.workspace.opened, QList<QUrl>{QUrl(kPaneOne)});
    // Opening the pane by hand succeeds silently; the status changes only when both links are
    // refused.
    EXPECT_EQ(f.controller->status(), Controller::kInitialStatus);
    f.workspace.opened.clear();
    // From here on both links are refused, and the record was emptied so that it holds just the
    // second call.
    f.workspace.fail = {kPaneOne, kPaneTwo};
    f.controller->openDeviceManagement();
    EXPECT_EQ(f.workspace.opened, (QList<QUrl>{QUrl(kPaneOne), QUrl(kPaneTwo)}));
    EXPECT_EQ(f.controller->status(),
              QStringLiteral("Open System Settings → General → Device Management and "
                             "double-click Kelvo Quiet to review it."));
}

// The real road: the stand-in preference files of the test home, the shipped profiles, the
// undo record and the one-second timer.
TEST(QuietControllerTest, AppliesAndRestoresThroughThePreferenceFiles)
{
    const QString root = QDir::homePath() + QStringLiteral("/Library/Preferences");
    // Removes the whole preferences folder, so the test environment must already have set the home
    // directory to the test home.
    QDir(root).removeRecursively();
    // Points the managed preferences at an empty folder, so that settings managed on the machine
    // cannot affect the result.
    SystemPaths::table().setOverride(QString::fromLatin1(PreferenceFiles::kManagedRoot),
                                     test::makeTempDir(QStringLiteral("managed")));
    // The file gets a second key that Quiet does not touch, to show that a write keeps the rest of
    // the file.
    test::writeFile(
        root + QStringLiteral("/com.apple.dock.plist"),
        *PropertyList::toXml(QVariantMap{{QStringLiteral("show-recents"), true},
                                         {QStringLiteral("orientation"), QStringLiteral("left")}}));
    const QString folder = test::makeTempDir(QStringLiteral("kelvo"));
    OperationLogStore log(folder + QStringLiteral("/operation-log.json"));
    PreferenceFiles files;
    // File system and pause are left at their defaults here, which makes the run use the disk and
    // a real timer.
    Controller::Services services;
    services.operationLog = [&log]() -> OperationLogStore & { return log; };
    Controller controller(QuietTweaks(std::make_shared<MacPreferences>(files),
                                      folder + QStringLiteral("/Quiet/undo.json")),
                          services);
    controller.setConfirm([](const Controller::Question &) { return true; });
    // Has to exist before perform(), since it catches the links that would otherwise go to the
    // desktop.
    test::FakeWorkspace workspace;

    QFuture<void> run = controller.perform(false);
    // The run is in its real pause now; the wait below lets the event loop fire the timer, with
    // five seconds as the limit.
    EXPECT_TRUE(controller.busy());
    ASSERT_TRUE(test::waitForFuture(run, 5000));
    EXPECT_FALSE(controller.busy());
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/Quiet/Kelvo-Quiet.mobileconfig")),
              test::readFile(resource(QStringLiteral("Recommended"))));
    // The profile and the first pane; that one was accepted, so the second was not needed.
    EXPECT_EQ(workspace.opened.size(), 2);
    const auto dock =
        PropertyList::parse(test::readFile(root + QStringLiteral("/com.apple.dock.plist")));
    ASSERT_TRUE(dock);
    // Just show-recents has turned to false, and orientation is as it was written.
    EXPECT_EQ(dock->root.toMap(),
              (QVariantMap{{QStringLiteral("show-recents"), false},
                           {QStringLiteral("orientation"), QStringLiteral("left")}}));
    // The file was written as XML and must stay XML, not be turned into another format by the
    // change.
    EXPECT_EQ(dock->format, PropertyList::Format::Xml);
    // This file did not exist before; one of the recommended preferences belongs in it, so the run
    // had to create it.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/.GlobalPreferences.plist")));
    EXPECT_EQ(controller.status(), counted(4, Controller::kProfileOpenedNote));

    run = controller.perform(true);
    // A restore opens no profile and so has no pause: it is finished as soon as perform() returns.
    EXPECT_TRUE(run.isFinished());
    EXPECT_EQ(controller.status(), counted(4, Controller::kRestoredNote));
    const auto restored =
        PropertyList::parse(test::readFile(root + QStringLiteral("/com.apple.dock.plist")));
    ASSERT_TRUE(restored);
    // The old value comes back from the undo record that the first run left.
    EXPECT_EQ(restored->root.toMap().value(QStringLiteral("show-recents")), QVariant(true));
    ASSERT_EQ(log.entries().size(), 2);
    // The newest entry comes first, so the restore is at 0 and the apply at 1.
    EXPECT_EQ(log.entries().at(0).summary, counted(4, Controller::kRestoredNote));
    EXPECT_EQ(log.entries().at(1).summary, counted(4, Controller::kProfileOpenedNote));
    // The path table is shared by the whole process, so the override must not stay for later
    // tests.
    SystemPaths::table().clearOverrides();
}

// This build has no signing identity: the "signed" profiles are the generator's own for their
// presets' restrictions, shipped beside the executable.
TEST(QuietControllerTest, ShippedProfilesAreTheGeneratorsProfiles)
{
    QList<QuietTweak> recommended, extreme;
    // Walking the catalogue in order gives both lists the same order of tweaks that the
    // controller's items have. The Extreme list takes every restriction, the Recommended one those
    // in its preset.
    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        if (tweak.isRestriction()) {
            extreme << tweak;
            if (QuietAICatalog::presetIDs(QuietPreset::Recommended).contains(tweak.key)) {
                recommended << tweak;
            }
        }
    }
    const QString source = QStringLiteral(KELVO_TEST_SOURCE_DIR "/../resources/Quiet/");
    // Checks the files in the source tree and the copies beside the executable. A change to the
    // restrictions or to the generator's output fails here until the files are made anew.
    for (const QString &folder : {source, AppResources::folder() + QStringLiteral("/Quiet/")}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(test::readFile(folder + QStringLiteral("Recommended.mobileconfig")),
                  QuietEngine::profile(recommended));
        EXPECT_EQ(test::readFile(folder + QStringLiteral("Extreme.mobileconfig")),
                  QuietEngine::profile(extreme));
        // Minimal selects no restriction: the same profile with an empty restrictions payload.
        const auto minimal =
            PropertyList::parse(test::readFile(folder + QStringLiteral("Minimal.mobileconfig")));
        ASSERT_TRUE(minimal);
        // Starts from a generated profile and takes the restrictions out, so that everything
        // around them, such as identifiers, is still compared.
        QVariantMap expected = PropertyList::parse(QuietEngine::profile(recommended))->root.toMap();
        QVariantMap payload =
            expected.value(QStringLiteral("PayloadContent")).toList().first().toMap();
        // Goes through all restrictions, not just the recommended ones; removing a key that is not
        // there does nothing.
        for (const QuietTweak &tweak : extreme) {
            payload.remove(tweak.key);
        }
        // The payload is a copy, so the shortened one has to be put back in place of the original.
        expected.insert(QStringLiteral("PayloadContent"), QVariantList{payload});
        expected.insert(QStringLiteral("PayloadDescription"), QString());
        // Compared as parsed values, so layout differences in the XML do not count, unlike the
        // byte comparison of the other two profiles.
        EXPECT_EQ(minimal->root.toMap(), expected);
    }
}

} // namespace
} // namespace kelvo
