/*
 * Tests the banner that offers a new release, shows the update's progress and reports its failure.
 * A real release checker reads its document from a local server, while the installing step is
 * replaced by a promise and a progress callback that the test drives. The usual path is to find a
 * build, start the download, send reports or a failure, and read the banner's face and parts. A
 * download must have started before a report or failure can be sent, because starting it creates
 * both the callback and the promise.
 */
#include "Grab.h"
#include "Showcase.h"

#include "core/services/AppUpdateInstaller.h"
#include "core/services/KelvoReleases.h"
#include "design/BorderedButton.h"
#include "design/KelvoGlassCard.h"
#include "design/KelvoReleaseBanner.h"
#include "design/LinearProgressBar.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "platform/MainBundle.h"
#include "platform/NotificationCenter.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeWorkspace.h"
#include "support/LocalHttpServer.h"

#include <QPromise>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Face = KelvoReleaseBanner::Face;
using test::LocalHttpServer;

// Builds the release document with a chosen build number. The version stays at 1.4.0 in each one,
// so only the build tells releases apart. The checksum is filler of the right length, 64 hex
// digits for SHA-256.
QByteArray releaseDocument(qint64 build)
{
    return QStringLiteral(R"({"version": "1.4.0", "build": %1, "sha256": "%2"})")
        .arg(build)
        .arg(QString(64, QLatin1Char('e')))
        .toUtf8();
}

// Nobody to notify in these tests.
class Silent final : public NotificationCenter
{
public:
    QFuture<NotificationSettings> settings() override
    {
        // The future is finished when returned, so code asking for the settings never has to wait
        // for them.
        return QtFuture::makeReadyFuture(
            NotificationSettings{NotificationSettings::Authorization::Denied, false});
    }
    QFuture<bool> requestAuthorization() override { return QtFuture::makeReadyFuture(false); }
};

// A release checker fed from a local server, with a self-update step the test drives.
struct Banner : ::testing::Test
{
    LocalHttpServer server;
    Silent silent;
    test::FakeWorkspace workspace;
    // Empty until a download starts, and replaced by each new one.
    std::shared_ptr<QPromise<void>> update;
    AppUpdateInstaller::Report report;
    std::unique_ptr<KelvoReleases> releases;
    std::unique_ptr<KelvoReleaseBanner> banner;

    Banner()
    {
        QSettings().clear();
        // Stored before the checker is built, so that it asks the local server and not the public
        // host.
        QSettings().setValue(KelvoReleases::kHostKey, server.url().toString());
        MainBundle::Bundle running;
        // The running app is build 11. Builds 12 and 13 in the tests are therefore newer, although
        // their version text is the same.
        running.info = {{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "11"}};
        MainBundle::setForTesting(running);
        KelvoReleases::Environment environment;
        environment.notifications = &silent;
        // Stands in for the download and installation. It keeps the callback and hands back a
        // future that stays unfinished until the test ends it, so the banner remains in progress
        // as long as needed.
        environment.update = [this](const WebsiteRelease &, AppUpdateInstaller::Report steps) {
            report = std::move(steps);
            update = std::make_shared<QPromise<void>>();
            update->start();
            return update->future();
        };
        // Does nothing, since really quitting would end the test process.
        environment.quit = [] {};
        releases = std::make_unique<KelvoReleases>(environment);
        releases->openWindow = [] {};
        banner = std::make_unique<KelvoReleaseBanner>(*releases);
    }
    ~Banner() override
    {
        // The banner refers to the checker and has to go first. The fake bundle and the settings
        // are shared by the process, so they are reset for the next test.
        banner.reset();
        releases.reset();
        MainBundle::setForTesting(std::nullopt);
        QSettings().clear();
    }

    // Publishes a document with this build and runs one check to its end. True means only that the
    // check finished, not that a release was offered; callers look at the face for that. The wait
    // relies on check() marking itself as running before it returns.
    bool found(qint64 build)
    {
        server.route("/downloads/release.json",
                     LocalHttpServer::Response::json(releaseDocument(build)));
        releases->check(false);
        return test::waitUntil([&] { return !releases->isChecking(); });
    }
    void fail(const QString &text)
    {
        // The exception has to be set before finish(), as a finished promise takes no further
        // result. The failure reaches the checker through the event loop, hence the wait. A failed
        // assertion leaves only this helper, not the calling test.
        update->setException(AppUpdateInstaller::Failure(text));
        update->finish();
        ASSERT_TRUE(test::waitUntil([&] { return releases->failure().has_value(); }));
    }

    // Finds a part by its object name. A null name becomes a null string, which Qt treats as "any
    // name", so the search then goes by type alone.
    template <typename T> T *part(const char *name) const
    {
        return banner->findChild<T *>(QString::fromLatin1(name));
    }
    bool shown(const char *name) const
    {
        auto *widget = part<QWidget>(name);
        // isHidden() reports the part's own state, while isVisible() would also depend on the
        // banner being on screen. A part that does not exist counts as not shown.
        return widget && !widget->isHidden();
    }
    QString title() const { return part<SymbolLabel>("release-banner-title")->text(); }
    QString percent() const
    {
        // The figure is read from the accessible name, and a hidden figure gives an empty string,
        // so one comparison covers both "no figure" and a wrong one.
        return shown("release-banner-percent")
                   ? part<QWidget>("release-banner-percent")->accessibleName()
                   : QString();
    }
};

TEST_F(Banner, TakesNoSpaceWithoutAReleaseOrForThePostponedBuild)
{
    EXPECT_EQ(banner->face(), Face::Hidden);
    EXPECT_TRUE(banner->isHidden());
    ASSERT_TRUE(found(12));
    EXPECT_EQ(banner->face(), Face::Offer);
    EXPECT_FALSE(banner->isHidden());

    releases->setDismissed(12);
    EXPECT_EQ(banner->face(), Face::Hidden);
    EXPECT_TRUE(banner->isHidden());
    ASSERT_TRUE(found(13)); // a higher build shows again; the postponed one stays postponed
    EXPECT_EQ(banner->face(), Face::Offer);
    // Offering build 13 must not overwrite the stored number, so build 12 remains postponed.
    EXPECT_EQ(releases->dismissed(), 12);
}

TEST_F(Banner, ShowsTheOfferTheProgressAndTheFailure)
{
    ASSERT_TRUE(found(12));
    EXPECT_EQ(title(), QStringLiteral("Kelvo 1.4.0 is available"));
    EXPECT_EQ(part<SymbolLabel>("release-banner-title")->symbol(),
              QStringLiteral("arrow.down.circle.fill"));
    EXPECT_TRUE(shown("release-banner-download"));
    EXPECT_TRUE(shown("release-banner-later"));
    EXPECT_FALSE(shown("release-banner-progress"));
    EXPECT_FALSE(shown("release-banner-failure"));
    EXPECT_EQ(part<BorderedButton>("release-banner-download")->style(),
              BorderedButton::Style::Prominent);
    EXPECT_EQ(part<KelvoGlassCard>(nullptr)->padding(), 10);
    EXPECT_EQ(banner->layout()->contentsMargins(), QMargins(24, 0, 24, 0));

    part<BorderedButton>("release-banner-download")->click();
    // Checked without waiting, so the click has to start the update step before it returns. That
    // step also fills `report`, which is used below.
    EXPECT_EQ(banner->face(), Face::Progress);
    EXPECT_EQ(title(), QStringLiteral("Downloading Kelvo"));
    EXPECT_EQ(percent(), QStringLiteral("0%"));
    EXPECT_FALSE(shown("release-banner-download"));
    EXPECT_FALSE(shown("release-banner-later"));
    auto *bar = part<LinearProgressBar>("release-banner-progress");
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Kelvo update progress"));

    // The callback takes the step's text and a fraction from 0 to 1: 0.42 becomes "42%" on the
    // label and 0.42 on the bar.
    report(QStringLiteral("Downloading"), 0.42);
    EXPECT_EQ(title(), QStringLiteral("Downloading"));
    EXPECT_EQ(percent(), QStringLiteral("42%"));
    EXPECT_FALSE(bar->isIndeterminate());
    EXPECT_DOUBLE_EQ(bar->value(), 0.42);

    // A step without a fraction turns the bar indeterminate, and the 42% from before must not
    // linger.
    report(QStringLiteral("Installing Kelvo"), std::nullopt);
    EXPECT_TRUE(bar->isIndeterminate());
    EXPECT_EQ(percent(), QString()); // no figure without a fraction

    fail(QStringLiteral("Download unavailable. Try again later."));
    EXPECT_EQ(banner->face(), Face::Failure);
    auto *failure = part<QLabel>("release-banner-failure");
    EXPECT_FALSE(failure->isHidden());
    EXPECT_EQ(failure->text(), QStringLiteral("Download unavailable. Try again later."));
    // The message can come from outside the banner, so it is shown literally instead of being read
    // as markup.
    EXPECT_EQ(failure->textFormat(), Qt::PlainText);
    EXPECT_TRUE(failure->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // The failure takes the title's place, and both buttons return so that the user can retry or
    // postpone.
    EXPECT_FALSE(shown("release-banner-title"));
    EXPECT_TRUE(shown("release-banner-download"));
    EXPECT_TRUE(shown("release-banner-later"));
}

TEST_F(Banner, LaterHidesAFailureWhichReturnsWithTheBanner)
{
    ASSERT_TRUE(found(12));
    releases->download();
    fail(QStringLiteral("Kelvo changed. Restart and check again."));
    // Postpones build 12 while a failure is showing. The banner hides, but the checker keeps the
    // failure.
    part<BorderedButton>("release-banner-later")->click();
    EXPECT_EQ(releases->dismissed(), 12);
    EXPECT_EQ(banner->face(), Face::Hidden);

    ASSERT_TRUE(found(13));
    // Build 13 lifts the hiding, and the kept failure wins over the new offer: the face is
    // Failure, not Offer.
    EXPECT_EQ(banner->face(), Face::Failure);
    EXPECT_EQ(part<QLabel>("release-banner-failure")->text(),
              QStringLiteral("Kelvo changed. Restart and check again."));
}

struct PermissionCase
{
    const char *name;
    QString failure;
    // Whether the message should bring up the button that leads to the app-management settings.
    bool appManagement;
};

class BannerFailure : public Banner, public ::testing::WithParamInterface<PermissionCase>
{
};

TEST_P(BannerFailure, OffersAppManagementForPermissionProblemsOnly)
{
    ASSERT_TRUE(found(12));
    releases->download();
    fail(GetParam().failure);
    // Compares in both directions, so the button must also be absent for failures that no
    // permission would solve.
    EXPECT_EQ(shown("release-banner-app-management"), GetParam().appManagement);
    if (GetParam().appManagement) {
        part<BorderedButton>("release-banner-app-management")->click();
        ASSERT_EQ(workspace.opened.size(), 1);
        // Only the end of the address is compared, which names the pane; the part before it is
        // left open.
        EXPECT_TRUE(workspace.opened.first().toString().endsWith(
            QStringLiteral("com.apple.preference.security?Privacy_AppBundles")));
    }
}

// The first case is free text with a path in it and the second a fixed message of the installer,
// so both forms must be recognised. The checksum case is the counterexample. gtest accepts only
// letters, digits and underscores in generated test names, hence the helper at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, BannerFailure,
    ::testing::Values(
        PermissionCase{"operation not permitted",
                       QStringLiteral("Cannot write /Applications/Kelvo.app: Operation not "
                                      "permitted"),
                       true},
        PermissionCase{"the swap", QString::fromUtf8(AppUpdateInstaller::kCannotReplace), true},
        PermissionCase{"the checksum", QString::fromUtf8(AppUpdateInstaller::kChecksumMismatch),
                       false}),
    test::CaseName());

// Each face on the backdrop in a light and a dark theme.
TEST_F(Banner, GrabsItsFacesInTwoThemes)
{
    ASSERT_TRUE(found(12));
    for (const auto &[theme, day, name] : {std::tuple{WeatherTheme::Clear, true, "clear-day"},
                                           {WeatherTheme::Rain, false, "rain-night"}}) {
        ThemeContext::shared().set(theme, day);
        test::Showcase stage(QSize(980, 150));
        stage.column->setContentsMargins(0, 20, 0, 20);
        // A second banner on the same checker, owned by the stage. It follows the same release and
        // progress as the fixture's own banner.
        auto *shownBanner = new KelvoReleaseBanner(*releases);
        stage.column->addWidget(shownBanner);
        // The stretch takes up the spare height, so the banner is grabbed at its natural size.
        stage.column->addStretch(1);
        stage.show();
        ASSERT_TRUE(test::waitUntil([&] { return shownBanner->isVisible(); }));
        const auto grab = [&](const char *face) {
            QTest::qWait(30); // the layout settles
            EXPECT_TRUE(test::saveGrab(
                stage, QStringLiteral("release-banner-%1-%2").arg(QLatin1String(face), name)));
        };
        grab("offer");
        // Needed before the reports below: each download replaces `report` and the promise, and
        // those of the previous theme are already used up.
        releases->download();
        report(QStringLiteral("Downloading"), 0.42);
        grab("progress");
        report(QStringLiteral("Verifying publisher and version"), std::nullopt);
        grab("indeterminate");
        fail(QString::fromUtf8(AppUpdateInstaller::kCannotReplace));
        grab("failure");
    }
    // Put back because the theme is shared with tests that run later.
    ThemeContext::shared().set(WeatherTheme::Clear, true);
}

} // namespace
} // namespace kelvo
