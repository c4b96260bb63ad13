/*
 * Runs the app's self-update against a fixture with its own folders, local server, image tools and
 * application launcher. update() starts the installer, collects its progress steps and returns the
 * failure's text or nothing, so a test can compare that text with what is left on disk. A table
 * covers refusals before and after the download and the restore after a failed start. Two more
 * tests cover a restore that fails as well, and the way from the release feed to quitting. The
 * progress callback shares the list of steps with the tests, so it is touched only under the
 * mutex.
 */
#include "core/services/AppUpdateInstaller.h"

#include "core/cli/FailureText.h"
#include "core/services/KelvoReleases.h"
#include "platform/FileProbe.h"
#include "platform/MainBundle.h"
#include "platform/NotificationCenter.h"
#include "support/AppBundles.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/KelvoSelfUpdate.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace kelvo {
namespace {

namespace Installer = AppUpdateInstaller;
using test::KelvoSelfUpdate;

struct Step
{
    QString stage;
    // Empty for a stage that reports no measurable progress, which is not the same as 0.0.
    std::optional<double> fraction;
    bool operator==(const Step &) const = default;
};

struct SelfUpdate : ::testing::Test
{
    KelvoSelfUpdate kelvo;
    QMutex mutex;
    QList<Step> steps;

    // Empties the settings after each test, so that nothing stored by one update reaches the next.
    ~SelfUpdate() override { QSettings().clear(); }

    // The failure's text, or nothing when the new copy runs.
    std::optional<QString> update(const WebsiteRelease &release)
    {
        QFuture<void> done =
            Installer::updateKelvo(release, [this](const QString &stage, std::optional<double> f) {
                QMutexLocker lock(&mutex);
                steps << Step{stage, f};
            });
        // A timeout is only recorded here. waitForFinished() below still blocks until the task has
        // ended, and rethrows what it threw.
        EXPECT_TRUE(test::waitForFuture(done, 30000));
        try {
            done.waitForFinished();
        } catch (...) {
            return describeFailure(std::current_exception());
        }
        return std::nullopt;
    }

    QStringList stages()
    {
        QMutexLocker lock(&mutex);
        QStringList texts;
        for (const Step &step : steps) {
            // Drops only repeats that follow each other: a run of Downloading steps becomes one
            // entry, while a stage that came back later would appear twice and break the
            // comparison.
            if (texts.isEmpty() || texts.last() != step.stage) {
                texts << step.stage;
            }
        }
        return texts;
    }
};

TEST_F(SelfUpdate, ReplacesTheRunningBundleAndStartsTheNewCopy)
{
    EXPECT_EQ(update(kelvo.release()), std::nullopt);
    EXPECT_EQ(test::bundleVersion(kelvo.installed), QStringLiteral("1.5.0"));
    EXPECT_EQ(kelvo.workspace.openedApplications, QStringList{kelvo.installed});
    EXPECT_TRUE(kelvo.leftovers().isEmpty()) << "the previous copy goes with its folder";
    EXPECT_TRUE(kelvo.tools.mounted().isEmpty());
    EXPECT_EQ(stages(), QStringList({"Downloading", "Checking download", "Preparing update",
                                     "Verifying publisher and version", "Installing Kelvo",
                                     "Relaunching Kelvo"}));
    // Taken only after stages() has returned, because that locks the same mutex, which is not
    // recursive, and would block forever.
    QMutexLocker lock(&mutex);
    EXPECT_EQ(steps.first(), (Step{"Downloading", 0.0}));
    EXPECT_EQ(steps.at(steps.size() - 2), (Step{"Installing Kelvo", std::nullopt}));
    EXPECT_EQ(steps.last(), (Step{"Relaunching Kelvo", 1.0}));
}

struct Case
{
    const char *name;
    // Runs before the update starts and may change the fixture, the test's copy of the release, or
    // both.
    std::function<void(KelvoSelfUpdate &, WebsiteRelease &)> arrange;
    QString failure;
    // Whether the image is requested at all; false shows that the refusal came before the
    // download.
    bool downloads;
    // The version in the installed bundle afterwards.
    QString installedVersion;
};

const QString kMove = QString::fromUtf8(Installer::kMoveKelvo);
// A bundle changed on disk gives this text when it is noticed before the download, and kUnexpected
// when it is noticed afterwards.
const QString kChanged = QString::fromUtf8(Installer::kKelvoChanged);
const QString kUnexpected = QString::fromUtf8(Installer::kUnexpectedKelvoBuild);

void rewriteInstalled(KelvoSelfUpdate &kelvo, const QString &version, const QString &build)
{
    // Writes another version over the installed bundle, as if a second update had got there first.
    test::makeAppBundle(kelvo.installed, KelvoSelfUpdate::info(version, build));
}

// Uses WithParamInterface because SelfUpdate already derives from Test; TestWithParam would bring
// in a second Test base.
class Refusal : public SelfUpdate, public ::testing::WithParamInterface<Case>
{
};

// Every refusal before the swap leaves the installed bundle and no folder behind; after the
// swap, a failed start brings the old copy back.
TEST_P(Refusal, LeavesTheInstalledKelvo)
{
    WebsiteRelease release = kelvo.release();
    GetParam().arrange(kelvo, release);
    // Read after arrange(), so an image that the case itself attached is not mistaken for one the
    // update left behind.
    const QStringList mounted = kelvo.tools.mounted();
    EXPECT_EQ(update(release), GetParam().failure);
    EXPECT_EQ(kelvo.server.requestCount(KelvoSelfUpdate::kImagePath), GetParam().downloads ? 1 : 0);
    EXPECT_EQ(test::bundleVersion(kelvo.installed), GetParam().installedVersion);
    EXPECT_TRUE(kelvo.leftovers().isEmpty());
    EXPECT_EQ(kelvo.tools.mounted(), mounted) << "no image stays attached";
}

// The first eight cases are refused before the image is requested, the last four fail after it.
// The relaunch case is the one that gets past the swap, so its 1.4.0 shows a restored bundle and
// not an untouched one.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(
        Case{"no bundle", [](KelvoSelfUpdate &k, auto &) { k.runFrom(std::nullopt); }, kMove, false,
             "1.4.0"},
        Case{"on another volume",
             [](KelvoSelfUpdate &k, auto &) {
                 k.runFrom(k.tools.volumes() + QStringLiteral("/Kelvo/Kelvo.app"));
             },
             kMove, false, "1.4.0"},
        Case{"translocated",
             [](KelvoSelfUpdate &k, auto &) {
                 k.runFrom(k.root + QStringLiteral("/AppTranslocation/5F2A/d/Kelvo.app"));
             },
             kMove, false, "1.4.0"},
        Case{"not an app",
             [](KelvoSelfUpdate &k, auto &) {
                 k.runFrom(k.applications + QStringLiteral("/Kelvo"));
             },
             kMove, false, "1.4.0"},
        Case{"folder not writable",
             [](KelvoSelfUpdate &k, auto &) {
                 FileProbe::setUnwritableForTesting({k.applications});
             },
             kMove, false, "1.4.0"},
        Case{"bundle on disk replaced",
             [](KelvoSelfUpdate &k, auto &) { rewriteInstalled(k, "1.4.1", "12"); }, kChanged,
             false, "1.4.1"},
        Case{"bundle on disk of another app",
             [](KelvoSelfUpdate &k, auto &) {
                 // The version is still 1.4.0, so comparing versions would notice nothing; the
                 // bundle identifier is what gives the other app away.
                 test::makeAppBundle(k.installed,
                                     test::bundleInfo("app.other", "1.4.0",
                                                      {{QStringLiteral("CFBundleVersion"), "11"}}));
             },
             kChanged, false, "1.4.0"},
        Case{"release not newer",
             [](KelvoSelfUpdate &, WebsiteRelease &r) {
                 // A release at the installed version is no update, and it is refused without a
                 // download.
                 r.version = QStringLiteral("1.4.0");
                 r.build = 11;
             },
             kChanged, false, "1.4.0"},
        Case{"replaced during the download",
             [](KelvoSelfUpdate &k, auto &) {
                 // The bundle is replaced while the image is being served, when the checks ahead
                 // of the download have already passed. The update has to look again before the
                 // swap, and the 1.4.1 that arrived meanwhile stays in place.
                 k.server.route(KelvoSelfUpdate::kImagePath, [&k](const auto &) {
                     rewriteInstalled(k, "1.4.1", "12");
                     return test::LocalHttpServer::Response::json(k.imageBytes);
                 });
             },
             kUnexpected, true, "1.4.1"},
        Case{"staged build differs",
             [](KelvoSelfUpdate &k, auto &) {
                 // The version in the image is the announced 1.5.0 and only the build is
                 // different, which is enough to refuse it.
                 test::makeAppBundle(k.image + QStringLiteral("/Kelvo.app"),
                                     KelvoSelfUpdate::info("1.5.0", "19"));
             },
             kUnexpected, true, "1.4.0"},
        Case{"checksum differs",
             [](KelvoSelfUpdate &, WebsiteRelease &r) { r.sha256 = QString(64, QLatin1Char('0')); },
             QString::fromUtf8(Installer::kChecksumMismatch), true, "1.4.0"},
        Case{"relaunch fails", [](KelvoSelfUpdate &k, auto &) { k.instance->quits = true; },
             QString::fromUtf8(Installer::kRelaunchFailedRestored), true, "1.4.0"}),
    test::CaseName());

TEST_F(SelfUpdate, WhenEvenTheSwapBackFailsThePreviousCopyStaysWhereTheTextSays)
{
    // The new copy does not start, and by then nothing is left at the installed place to swap
    // back with.
    const QString moved = kelvo.root + QStringLiteral("/moved.app");
    // Called for the relaunch, after the swap. Moving the new copy away leaves the installed place
    // empty, and quits makes the start count as failed, so the restore finds nothing to swap with.
    kelvo.workspace.openApplicationWith = [&](const QString &bundle) {
        QDir().rename(kelvo.installed, moved);
        kelvo.instance->bundle = bundle;
        kelvo.instance->quits = true;
        return kelvo.instance;
    };
    const std::optional<QString> failure = update(kelvo.release());
    ASSERT_TRUE(failure.has_value());
    // Has to stop the test when it fails, since first() below needs an entry.
    ASSERT_EQ(kelvo.leftovers().size(), 1);
    // The swap exchanges the two bundles, so the previous copy now lies in the staging folder
    // under the name Update.app.
    const QString saved = kelvo.applications + QLatin1Char('/') + kelvo.leftovers().first() +
                          QStringLiteral("/Update.app");
    EXPECT_EQ(*failure, QStringLiteral("Restart failed. Previous Kelvo saved at ") + saved);
    EXPECT_EQ(test::bundleVersion(saved), QStringLiteral("1.4.0"));
    EXPECT_EQ(test::bundleVersion(moved), QStringLiteral("1.5.0"));
}

// The whole road: the feed on the maker's host announces the release, "Download Update" stages
// and swaps it in, and Kelvo quits once the new copy runs.
TEST_F(SelfUpdate, FromTheFeedToTheNewCopyRunning)
{
    const WebsiteRelease release = kelvo.release();
    // The feed has to describe the image that the server hands out, so its checksum is taken from
    // the fixture's release. A different one would end in the checksum failure.
    kelvo.server.route(QStringLiteral("/downloads/release.json"),
                       test::LocalHttpServer::Response::json(
                           QStringLiteral(R"({"version": "1.5.0", "build": 20, "sha256": "%1"})")
                               .arg(release.sha256)
                               .toUtf8()));
    // No one to notify in this test.
    class Silent final : public NotificationCenter
    {
    public:
        QFuture<NotificationSettings> settings() override
        {
            return QtFuture::makeReadyFuture(
                NotificationSettings{NotificationSettings::Authorization::Denied, false});
        }
        QFuture<bool> requestAuthorization() override { return QtFuture::makeReadyFuture(false); }
    } silent;
    int quits = 0;
    KelvoReleases::Environment environment;
    // The environment keeps only a pointer. silent and quits are declared before releases and so
    // are destroyed after it.
    environment.notifications = &silent;
    environment.quit = [&] { ++quits; };
    KelvoReleases releases(environment);
    QStringList seen;
    QObject::connect(&releases, &KelvoReleases::changed, [&] {
        if (releases.stage() && (seen.isEmpty() || seen.last() != *releases.stage())) {
            seen << *releases.stage();
        }
    });

    releases.check(false);
    // The check is still running when check() returns, and download() needs the release it finds,
    // so the test stops here if none turns up.
    ASSERT_TRUE(test::waitUntil([&] { return !releases.isChecking(); }));
    ASSERT_TRUE(releases.available().has_value());
    releases.download();
    // Also ends on a failure, so a broken update is reported by the next line at once and not
    // after 30 seconds.
    ASSERT_TRUE(test::waitUntil([&] { return quits == 1 || releases.failure(); }, 30000));
    EXPECT_EQ(releases.failure(), std::nullopt);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(test::bundleVersion(kelvo.installed), QStringLiteral("1.5.0"));
    // KelvoReleases has its own wording for this stage; the installer itself reports plain
    // "Downloading".
    EXPECT_EQ(seen.first(), QStringLiteral("Downloading Kelvo"));
    EXPECT_EQ(seen.last(), QStringLiteral("Relaunching Kelvo"));
    EXPECT_EQ(releases.fraction(), 1.0);
    EXPECT_TRUE(seen.contains(QStringLiteral("Installing Kelvo")));
}

} // namespace
} // namespace kelvo
