/*
 * Takes the view model through a whole removal with a simulated engine: an approved preview, the
 * engine's own plan, the alert, the confirming key press, the reload and the log entry. The main
 * tests run once for each engine dialect, which is chosen before apps are installed. Scenario
 * switches and callbacks disturb one stage at a time, and the tests then compare four records:
 * bundles on disk, input sent to the engine's terminal, the model's status and the operation log.
 * A removal that is refused before the confirmation must leave the bundle in place and no carriage
 * return in the terminal input.
 */
#include "AppsTestFixture.h"

#include "support/CaseNames.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

namespace kelvo {
namespace {

using test::AppsTestFixture;

// Every removal road in both of the stand-in's dialects.
class AppsRemovalTest : public AppsTestFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    // The base has to be set up first; the dialect is then in place before a test body installs
    // its apps.
    void SetUp() override
    {
        AppsTestFixture::SetUp();
        dialect = QString::fromLatin1(GetParam());
    }

    // Foo and Bar installed, Keep too; the list loaded and the selection previewed.
    void ready(const QStringList &names, QJsonObject uninstall = {})
    {
        install({app("Foo"), app("Bar"), app("Keep")}, uninstall);
        ASSERT_TRUE(load());
        QStringList keys;
        for (const QString &name : names) {
            keys << key(name);
        }
        ASSERT_TRUE(preview(keys));
        ASSERT_TRUE(model->canUninstall()) << model->previewError().toStdString();
        // Forgets the runs for the list and the preview, so later counts cover what the removal
        // itself does.
        sim.clearLog();
    }

    // What the engine received on its terminal. A carriage return in it is the confirmation, so
    // its absence shows that the engine was not told to go ahead.
    QByteArray terminalInput() const { return test::readFile(home(".mo-sim/terminal-input")); }
};

TEST_P(AppsRemovalTest, AConfirmedRemovalTakesExactlyThePreviewedApps)
{
    ready({"Foo", "Bar"});
    // The log store is shared between tests, so they compare with the count before the removal and
    // not with a fixed number.
    const qsizetype before = logged();
    std::optional<QString> stageAtAlert;
    // Runs while the alert is open. The stage is gone by the time remove() returns, so it has to
    // be copied here.
    duringAlert = [&] { stageAtAlert = model->removalStage(); };
    std::optional<QString> stageWhileRemoving;
    // The "Uninstalling" stage is also short-lived; it is caught from the change signal and kept
    // for the checks after the removal.
    QObject::connect(model.get(), &AppsViewModel::changed, [&] {
        if (model->removalStage() && model->removalStage()->startsWith("Uninstalling")) {
            stageWhileRemoving = model->removalStage();
        }
    });

    ASSERT_TRUE(remove());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, "Move selected apps to Trash?");
    EXPECT_EQ(alerts.first().informativeText,
              "Apps will move to Trash.\nPersonal data kept as shown in Preview.\n" + key("Foo") +
                  "\n" + key("Bar"));
    EXPECT_EQ(alerts.first().buttons, (QStringList{"Cancel", "Uninstall"}));
    EXPECT_EQ(stageAtAlert, "Checking the removal plan…");
    EXPECT_EQ(stageWhileRemoving, "Uninstalling 2 selected apps…");

    EXPECT_FALSE(installed("Foo"));
    EXPECT_FALSE(installed("Bar"));
    EXPECT_TRUE(installed("Keep"));
    // Without the personal data option the app's support folder outlives its bundle.
    EXPECT_TRUE(QFileInfo::exists(home("Library/Application Support/com.example.foo")));
    // The alert was accepted, so the last thing typed into the engine is the confirming return.
    EXPECT_TRUE(terminalInput().endsWith('\r')) << terminalInput().toStdString();
    EXPECT_EQ(model->status(), "Uninstalled Foo, Bar");
    EXPECT_EQ(model->apps().size(), 1);
    EXPECT_TRUE(model->selected().isEmpty());
    // One removal of two apps causes one reload, not one for each app.
    EXPECT_EQ(model->refreshCount(), 1);
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->removalStage());
    ASSERT_EQ(logged(), before + 1);
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary, "Uninstalled Foo, Bar");
}

TEST_P(AppsRemovalTest, OneAppIsNamedInTheSingular)
{
    ready({"Foo"});
    std::optional<QString> stage;
    QObject::connect(model.get(), &AppsViewModel::changed, [&] {
        if (model->removalStage() && model->removalStage()->startsWith("Uninstalling")) {
            stage = model->removalStage();
        }
    });
    ASSERT_TRUE(remove());
    EXPECT_EQ(stage, "Uninstalling 1 selected app…");
    EXPECT_EQ(model->status(), "Uninstalled Foo");
}

// Builds the alert directly, without engine or model. The app without a path adds no line to the
// text, so just Foo's path is listed. The first flag changes the title, the last button and the
// opening sentence; the second changes the sentence on personal data.
TEST(AppsRemovalAlert, SaysWhatTheOptionsDo)
{
    const QList<SoftwareApp> apps{
        {"Foo", std::nullopt, std::nullopt, std::nullopt, QString("/Applications/Foo.app"),
         std::nullopt},
        {"NoPath", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    const AppsViewModel::RemovalAlert both = AppsViewModel::removalAlert(apps, true, true);
    EXPECT_EQ(both.message, "Permanently delete selected apps?");
    EXPECT_EQ(
        both.informativeText,
        "Cannot be undone.\nIncludes personal data listed in Preview.\n/Applications/Foo.app");
    EXPECT_EQ(both.buttons, (QStringList{"Cancel", "Delete permanently"}));
}

TEST_P(AppsRemovalTest, PermanentRemovalWithDataPassesBothOptions)
{
    install({app("Foo")});
    ASSERT_TRUE(load());
    // Both options are set before the preview, since a later change would make the approved plan
    // stale.
    model->setPermanent(true);
    model->setWithPersonalData(true);
    ASSERT_TRUE(preview({key("Foo")}));
    ASSERT_TRUE(model->canUninstall());
    sim.clearLog();
    ASSERT_TRUE(remove());
    EXPECT_EQ(alerts.first().buttons.last(), "Delete permanently");
    // The log was cleared after the preview, so its first entry is the removal. It carries the
    // options and names of the previewed run without "--dry-run".
    EXPECT_EQ(sim.log().first().toObject().value("args").toArray(),
              (QJsonArray{"uninstall", "--with-data", "--permanent", "Foo"}));
    EXPECT_FALSE(QFileInfo::exists(home("Library/Application Support/com.example.foo")));
    EXPECT_EQ(model->status(), "Uninstalled Foo");
}

TEST_P(AppsRemovalTest, CancelLeavesEverythingAsItWas)
{
    ready({"Foo"});
    // Makes the alert come back as cancelled.
    answer = false;
    const qsizetype before = logged();
    const QString reviewed = model->dryRunText();
    ASSERT_TRUE(remove());
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_EQ(model->status(), "Uninstall cancelled.");
    EXPECT_TRUE(installed("Foo"));
    EXPECT_FALSE(terminalInput().contains('\r')); // never confirmed; the engine is stopped
    // Nothing was removed, so there is no reload, no log entry and no change to the refresh count.
    EXPECT_EQ(runsWith("--list"), 0);
    EXPECT_EQ(logged(), before);
    EXPECT_EQ(model->refreshCount(), 0);
    // Selection, plan text and approval survive a cancel, so the user can try again without a new
    // preview.
    EXPECT_EQ(model->selected(), QSet<QString>{key("Foo")});
    EXPECT_EQ(model->dryRunText(), reviewed);
    EXPECT_TRUE(model->canUninstall());
    EXPECT_FALSE(model->removalStage());
}

TEST_P(AppsRemovalTest, AChangeWhileTheEnginePreparesRefusesWithoutAsking)
{
    // The stall holds the engine's plan back for a second. The change at 300 ms falls well inside
    // it, before the alert could be shown.
    ready({"Foo"}, {{"stall", 1.0}});
    QFuture<void> removal = model->uninstall();
    // While the engine builds its plan the user flips an option.
    QTimer::singleShot(300, model.get(), [this] {
        model->setPermanent(true);
        model->selectionChanged();
    });
    ASSERT_TRUE(test::waitForFuture(removal, 30000));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(model->status(), "Uninstall cancelled.");
    EXPECT_TRUE(installed("Foo"));
    EXPECT_FALSE(terminalInput().contains('\r')); // never confirmed; the engine is stopped
    EXPECT_EQ(model->refreshCount(), 0);
}

TEST_P(AppsRemovalTest, AChangeDuringTheAlertIsRefusedToo)
{
    ready({"Foo"});
    // The alert is still accepted here. The selection is compared again after the answer, and
    // since Bar has joined it, the acceptance no longer covers what was shown.
    duringAlert = [this] {
        model->setSelected({key("Foo"), key("Bar")});
        model->selectionChanged();
    };
    ASSERT_TRUE(remove());
    EXPECT_EQ(model->status(), "Uninstall cancelled.");
    EXPECT_TRUE(installed("Foo"));
    EXPECT_FALSE(terminalInput().contains('\r')); // never confirmed; the engine is stopped
}

struct StoppedCase
{
    std::string name;
    // A JSON object of engine switches, parsed in the test body.
    const char *scenario;
    QString status;
};

void PrintTo(const StoppedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each parameter pairs a scenario with a dialect, so the dialect is read from the tuple in the
// body and not in SetUp().
class AppsRemovalStopped
    : public AppsTestFixture,
      public ::testing::WithParamInterface<std::tuple<StoppedCase, const char *>>
{
};

TEST_P(AppsRemovalStopped, ReloadsReportsAndLogsWhatHappened)
{
    const StoppedCase &c = std::get<0>(GetParam());
    dialect = QString::fromLatin1(std::get<1>(GetParam()));
    install({app("Foo"), app("Bar")});
    ASSERT_TRUE(load());
    ASSERT_TRUE(preview({key("Foo")}));
    ASSERT_TRUE(model->canUninstall()) << model->previewError().toStdString();
    // Switched on after the preview was approved, so the disturbance first shows in the removal
    // run.
    switches(QJsonDocument::fromJson(c.scenario).object());
    sim.clearLog();
    const qsizetype before = logged();
    ASSERT_TRUE(remove());
    EXPECT_EQ(model->status(), c.status);
    EXPECT_TRUE(installed("Foo"));
    EXPECT_FALSE(test::readFile(home(".mo-sim/terminal-input")).contains('\r'));
    // Once the engine has stopped by itself, the list is reloaded and the reason is logged,
    // although nothing was removed. A cancel by the user does neither.
    EXPECT_EQ(runsWith("--list"), 1);
    EXPECT_EQ(model->refreshCount(), 1);
    ASSERT_EQ(logged(), before + 1);
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary, c.status);
}

const QString kPlanChanged =
    "Uninstall stopped. Removal plan changed. Refresh the preview and review it again.";

// Two scenarios in two dialects make four tests. In the password case the terminal gets no return,
// and the status says that no password was sent.
INSTANTIATE_TEST_SUITE_P(
    Table, AppsRemovalStopped,
    ::testing::Combine(
        ::testing::Values(
            StoppedCase{"the plan changed", R"({"planChange": true})", kPlanChanged},
            StoppedCase{"a password prompt", R"({"password": true})",
                        "Uninstall stopped. Administrator access is required. No password was "
                        "sent. Check the refreshed list for remaining apps."}),
        ::testing::Values("classic", "current")),
    [](const auto &info) {
        // CaseName expects the info of a plain StoppedCase, so one is built from the tuple's first
        // half with the same index. The dialect is added because test names within a suite must be
        // unique.
        return test::CaseName()(
                   ::testing::TestParamInfo<StoppedCase>(std::get<0>(info.param), info.index)) +
               "_" + std::get<1>(info.param);
    });

class AppsCurrentDialectTest : public AppsTestFixture
{
};

TEST_F(AppsCurrentDialectTest, AMatchedListOtherThanTheSelectionRemovesNothing)
{
    dialect = "current";
    install({app("Foo"), app("Bar")});
    ASSERT_TRUE(load());
    ASSERT_TRUE(preview({key("Foo")}));
    ASSERT_TRUE(model->canUninstall()) << model->previewError().toStdString();
    // The preview has already passed with the true names. From here the engine's matched list
    // differs, which must stop the removal before the alert is shown.
    switches({{"renamedMatch", true}});
    ASSERT_TRUE(remove());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(model->status(), kPlanChanged);
    EXPECT_TRUE(installed("Foo"));
    EXPECT_FALSE(test::readFile(home(".mo-sim/terminal-input")).contains('\r'));
}

TEST_P(AppsRemovalTest, AMissingEngineStopsBeforeItStarts)
{
    ready({"Foo"});
    // The preview is still approved, so the removal begins and finds no engine to start. The
    // reload after it fails as well, and its message is what remains in the status.
    QFile::remove(sim.path);
    ASSERT_TRUE(remove());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(installed("Foo"));
    // The reload cannot find the engine either.
    EXPECT_EQ(model->status(), "Could not refresh installed apps. Kelvo couldn’t find its "
                               "engine. Open Settings to check the installation.");
    EXPECT_EQ(model->refreshCount(), 1);
}

TEST_P(AppsRemovalTest, ALongReportIsLoggedCutAtTwoHundredCharacters)
{
    // Three apps whose names make the report longer than 200 characters, with a character
    // outside the basic plane standing across the 200th code unit.
    const QString a = QString(90, 'a');
    // "Uninstalled " takes 12 code units, the first name 90, the separator 2 and the b's 95, which
    // makes 199. The emoji is a surrogate pair in units 200 and 201, so a cut at 200 units would
    // split it.
    const QString b = QString(95, 'b') + QStringLiteral("🧹") + QString(10, 'b');
    const QString c = QString(60, 'c');
    install({app(a), app(b), app(c)});
    ASSERT_TRUE(load());
    ASSERT_TRUE(preview({key(a), key(b), key(c)}));
    ASSERT_TRUE(model->canUninstall()) << model->previewError().toStdString();
    ASSERT_TRUE(remove());
    const QString report = "Uninstalled " + a + ", " + b + ", " + c;
    // The status keeps the full report, 273 code units; the cut applies to the log summary.
    EXPECT_EQ(model->status(), report);
    const QString summary = OperationLogStore::shared().entries().first().summary;
    // 200 characters: the emoji is the 200th, whole, so 201 code units.
    EXPECT_EQ(summary, report.left(201));
    EXPECT_TRUE(summary.endsWith(QStringLiteral("🧹")));
}

TEST_P(AppsRemovalTest, NothingHappensWithoutAnApprovedPreview)
{
    install({app("Foo")});
    ASSERT_TRUE(load());
    // selectionChanged() is not called, so no preview runs and nothing is approved.
    model->setSelected({key("Foo")});
    // The future must finish by itself within a second, with no alert waiting for an answer, and
    // the status still shows the loaded list.
    ASSERT_TRUE(test::waitForFuture(model->uninstall(), 1000));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(model->status(), "1 apps");
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(runsWith("uninstall"), 1); // the list only
}

TEST_P(AppsRemovalTest, SuccessWithTheBundleStillThereSaysSo)
{
    // The engine removes the leftovers but leaves the bundle.
    ready({"Foo"}, {{"keepApp", true}});
    const qsizetype before = logged();
    ASSERT_TRUE(remove());
    EXPECT_TRUE(installed("Foo"));
    EXPECT_FALSE(QFileInfo::exists(home("Library/Caches/com.example.foo")));
    // The report follows what is still installed, so an engine that ends well is not enough to
    // claim "Uninstalled Foo".
    EXPECT_EQ(model->status(), "Still installed: Foo");
    ASSERT_EQ(logged(), before + 1);
    EXPECT_EQ(OperationLogStore::shared().entries().first().summary, "Still installed: Foo");
}

TEST_P(AppsRemovalTest, AFailedRefreshIsReportedAndNotLogged)
{
    // The removal goes through and the reload after it is what fails.
    ready({"Foo"}, {{"listFailsAfterRemoval", true}});
    const qsizetype before = logged();
    ASSERT_TRUE(remove());
    EXPECT_FALSE(installed("Foo"));
    // The engine's own line, as it wrote it.
    EXPECT_EQ(model->status(), "Could not refresh installed apps. uninstall: the app index is "
                               "being rebuilt, try again\n");
    // The count rises for a failed reload too, so it tells that a refresh took place, not that the
    // list is good.
    EXPECT_EQ(model->refreshCount(), 1);
    EXPECT_TRUE(model->apps().isEmpty());
    // Without a fresh list the outcome is not known, so no entry claims that Foo was uninstalled.
    EXPECT_EQ(logged(), before);
    EXPECT_FALSE(model->isLoading());
}

TEST_P(AppsRemovalTest, AnEngineGoneWhileItPreparesIsRefusedWithoutAsking)
{
    ready({"Foo"}, {{"stall", 1.0}});
    // ready() cleared the log, so the first "uninstall" run found below is this removal, already
    // started and inside its stall.
    QFuture<void> removal = model->uninstall();
    // The engine that made the preview is removed while it builds its plan.
    ASSERT_TRUE(test::waitUntil([&] { return runsWith("uninstall") == 1; }, 10000));
    // Unlike an engine missing from the start, this one vanishes after its run has begun. The
    // removal ends as cancelled, without an alert or a confirming return.
    QFile::remove(sim.path);
    ASSERT_TRUE(test::waitForFuture(removal, 30000));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(model->status(), "Uninstall cancelled.");
    EXPECT_TRUE(installed("Foo"));
    EXPECT_FALSE(terminalInput().contains('\r'));
}

TEST_P(AppsRemovalTest, TheEngineListsBundlesAsTheyAreAndRemovesTheirLeftovers)
{
    // No scenario list: the stand-in reads the bundles and their leftovers itself.
    app("Foo");
    app("Keep");
    // A leftover in a further folder, which has to turn up in the plan below and be gone after the
    // removal.
    test::writeFile(home("Library/Logs/com.example.foo/foo.log"), "log");
    install({});
    ASSERT_TRUE(load());
    ASSERT_EQ(model->status(), "2 apps");
    EXPECT_EQ(model->apps().first().bundle_id, "com.example.foo");
    // Without this option the leftovers would be kept, as in the first removal test.
    model->setWithPersonalData(true);
    ASSERT_TRUE(preview({key("Foo")}));
    ASSERT_TRUE(model->canUninstall()) << model->previewError().toStdString();
    EXPECT_TRUE(model->dryRunText().contains(home("Library/Logs/com.example.foo")));
    ASSERT_TRUE(remove());
    EXPECT_EQ(model->status(), "Uninstalled Foo");
    for (const char *gone :
         {"Applications/Foo.app", "Library/Caches/com.example.foo", "Library/Logs/com.example.foo",
          "Library/Application Support/com.example.foo"}) {
        EXPECT_FALSE(QFileInfo::exists(home(gone))) << gone;
    }
    // The other app and its cache stay, so the clean-up went by Foo's identifier and not by whole
    // folders.
    EXPECT_TRUE(installed("Keep"));
    EXPECT_TRUE(QFileInfo::exists(home("Library/Caches/com.example.keep")));
}

// The dialect name is the test's suffix, so a failure shows at once which of the two it belongs
// to.
INSTANTIATE_TEST_SUITE_P(Dialects, AppsRemovalTest, ::testing::Values("classic", "current"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kelvo
