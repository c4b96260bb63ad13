/*
 * Drives the update checker with a local HTTP server as the feed, a scripted notification centre
 * and a made-up bundle as the installed app. A check fetches the release document, compares it
 * with the installed version and build, and then settles the available release, the cached bytes,
 * the notice and, for a manual check, the alert. The download tests put a step they finish by hand
 * in place of the installer. Settings, bundle and log sink are shared by the whole process, so the
 * fixture sets them before it builds the checker and resets them after destroying it. Results
 * arrive through the event loop, so tests wait for them.
 */
#include "core/services/KelvoReleases.h"

#include "platform/AppActivation.h"
#include "platform/MainBundle.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemLog.h"
#include "support/AsyncWait.h"
#include "support/CaseNames.h"
#include "support/FakeNotificationService.h"
#include "support/LocalHttpServer.h"
#include "support/PrivateBus.h"

#include <QFile>
#include <QPromise>
#include <QSettings>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test::LocalHttpServer;
using Authorization = NotificationSettings::Authorization;

const char *const kFeedPath = "/downloads/release.json";
// The checker accepts this made-up digest for its form; one of 63 characters fails the check, as
// FailedCheck shows.
const QString kDigest = QString(64, QLatin1Char('c'));
const QString kFailed = QStringLiteral("Couldn’t check for Kelvo updates. Try again later.");

QByteArray releaseDocument(const QString &version, qint64 build, const QString &digest = kDigest)
{
    // The build stands outside quotes, so it is a JSON number. It is turned into text first
    // because the form of arg that fills several places in one pass takes strings.
    return QStringLiteral(R"({"version": "%1", "build": %2, "sha256": "%3"})")
        .arg(version, QString::number(build), digest)
        .toUtf8();
}

template <typename T> QFuture<T> ready(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

// A notification centre whose answers the test sets.
class ScriptedNotifications final : public NotificationCenter
{
public:
    // With this default a notice is posted without asking for permission first.
    NotificationSettings current{Authorization::Authorized, true};
    bool grant = true;
    bool requestFails = false;
    bool postFails = false;
    int requests = 0;
    QList<Notice> posts;
    QStringList withdrawn;

    QFuture<NotificationSettings> settings() override { return ready(current); }
    QFuture<bool> requestAuthorization() override
    {
        // Counted before the failure, so a request that fails still shows up in the count.
        ++requests;
        if (requestFails) {
            return QtFuture::makeExceptionalFuture<bool>(Unavailable());
        }
        return ready(grant);
    }
    QFuture<void> post(const Notice &notice) override
    {
        // A refused notice is not recorded, so posts holds just the ones that went through.
        if (postFails) {
            return QtFuture::makeExceptionalFuture(PostFailed(QStringLiteral("refused")));
        }
        posts << notice;
        return QtFuture::makeReadyFuture();
    }
    void withdraw(const QString &identifier) override { withdrawn << identifier; }
    void click(const QString &identifier) { clicked(identifier); }
};

// Continuations of ready futures run from the event queue.
void flush()
{
    // Handling one event can queue the next step of a chain, so a single pass is not enough. Tests
    // use this mostly where nothing more should happen and there is no condition to wait for.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}

struct Releases : ::testing::Test
{
    LocalHttpServer server;
    ScriptedNotifications notices;
    QStringList alerts;
    QList<bool> offers;
    QStringList logLines;
    // Declared last so that it is destroyed before the notification centre and the lists its
    // callbacks write to.
    std::unique_ptr<KelvoReleases> releases;

    Releases()
    {
        // Left-over settings must be gone, and the feed address and bundle in place, before a
        // checker exists that could read them.
        QSettings().clear();
        QSettings().setValue(KelvoReleases::kHostKey, server.url().toString());
        installed(QStringLiteral("1.4.0"), QStringLiteral("11"));
        SystemLog::setSinkForTesting([this](const QString &line) { logLines << line; });
        releases = make();
    }
    ~Releases() override
    {
        // The checker goes first, while the notification centre, settings and bundle it uses are
        // still there. The sink has to be cleared too, because its lambda holds a pointer to this
        // fixture.
        releases.reset();
        QSettings().clear();
        MainBundle::setForTesting(std::nullopt);
        SystemLog::setSinkForTesting({});
    }

    // Builds a checker without starting its loop. The six-hour default keeps a second turn of the
    // loop from falling inside a test, and tweak runs last, so it can override what was set before
    // it.
    std::unique_ptr<KelvoReleases>
    make(std::chrono::milliseconds interval = 6h, NotificationCenter *center = nullptr,
         const std::function<void(KelvoReleases::Environment &)> &tweak = {})
    {
        KelvoReleases::Environment environment;
        environment.notifications = center ? center : &notices;
        environment.loopInterval = interval;
        if (tweak) {
            tweak(environment);
        }
        auto made = std::make_unique<KelvoReleases>(environment);
        // Alerts and offers grow together: the entry at one position in both lists belongs to the
        // same alert.
        made->setAlert([this](const QString &message, bool offersDownload) {
            alerts << message;
            offers << offersDownload;
            return false;
        });
        return made;
    }

    // The running Kelvo's version and "CFBundleVersion" (an invalid value: missing).
    static void installed(const QString &version, const QVariant &build)
    {
        MainBundle::Bundle bundle;
        bundle.info.insert(QStringLiteral("CFBundleShortVersionString"), version);
        if (build.isValid()) {
            bundle.info.insert(QStringLiteral("CFBundleVersion"), build);
        }
        MainBundle::setForTesting(bundle);
    }

    // Routing again swaps the answer but does not restart the request count. A delay keeps a check
    // running long enough for the test to act before the answer comes.
    void serve(const QByteArray &document, int delayMs = 0)
    {
        LocalHttpServer::Response response = LocalHttpServer::Response::json(document);
        response.delayMs = delayMs;
        server.route(QString::fromLatin1(kFeedPath), response);
    }

    // Returns false only when the wait runs out. A check that ended in failure still returns true,
    // so callers look at the alerts or the release to learn the outcome.
    bool checked(bool manual = false)
    {
        releases->check(manual);
        return test::waitUntil([&] { return !releases->isChecking(); });
    }

    static QByteArray cached() { return QSettings().value(KelvoReleases::kCacheKey).toByteArray(); }
};

TEST_F(Releases, TheFeedLiesUnderTheMakersAddressSetting)
{
    EXPECT_EQ(KelvoReleases::feed(), server.url(QString::fromLatin1(kFeedPath)));
    QSettings().setValue(KelvoReleases::kHostKey, "http://kelvo.example");
    EXPECT_FALSE(KelvoReleases::feed().has_value()); // only https away from this machine
    // Having no usable feed is reported like any other failed check.
    ASSERT_TRUE(checked(true));
    EXPECT_EQ(alerts, QStringList{kFailed});
    QSettings().remove(KelvoReleases::kHostKey);
    // With the setting removed and the test default cleared, the public address applies.
    KelvoReleases::setMakerAddressDefaultForTesting(QString());
    EXPECT_EQ(KelvoReleases::feed(), QUrl("https://kelvo.app/downloads/release.json"));
    // The default outlives this test, so it is left pointing at this machine and later tests
    // cannot reach the public address.
    KelvoReleases::setMakerAddressDefaultForTesting(QStringLiteral("http://127.0.0.1:9"));
}

TEST_F(Releases, StartingTwiceRunsOneLoopWhoseNextTurnComesAfterTheInterval)
{
    // The same build as the installed one, so these checks have nothing to announce.
    serve(releaseDocument("1.4.0", 11));
    releases = make(1500ms);
    releases->start();
    releases->start();
    EXPECT_TRUE(releases->started());
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(kFeedPath) == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return !releases->isChecking(); }));
    // A second loop would have sent its own request by now or soon after, which the exact counts
    // here and below are meant to catch.
    EXPECT_EQ(server.requestCount(kFeedPath), 1);
    EXPECT_TRUE(alerts.isEmpty()); // automatic checks never ask

    // Nothing in the test asks for this request; it comes from the loop's next turn after 1500 ms.
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(kFeedPath) == 2; }));
    EXPECT_EQ(server.requestCount(kFeedPath), 2);
}

TEST_F(Releases, TheRequestBypassesCachesAndAManualCheckJoinsARunningOne)
{
    // The 300 ms delay keeps the first check in flight while the two manual calls arrive.
    serve(releaseDocument("1.4.0", 12), 300);
    releases->check(false);
    releases->check(true);
    releases->check(true);
    EXPECT_TRUE(alerts.isEmpty()); // returns at once
    ASSERT_TRUE(test::waitUntil([&] { return !releases->isChecking(); }));

    // Three calls lead to one request. The check began as an automatic one, yet it ends with an
    // alert because manual calls joined it, and with one alert, not two.
    ASSERT_EQ(server.requestCount(kFeedPath), 1);
    const LocalHttpServer::Request request = server.requests(kFeedPath).first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.headers.value("cache-control"), QByteArray("no-cache"));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Kelvo 1.4.0 (build 12) is available.")});
    EXPECT_EQ(offers, QList<bool>{true});
}

TEST_F(Releases, ARedirectIsNotFollowedAndFailsTheCheck)
{
    LocalHttpServer::Response moved;
    moved.status = 302;
    moved.headers << qMakePair(QByteArray("Location"), server.url("/elsewhere.json").toEncoded());
    server.route(QString::fromLatin1(kFeedPath), moved);
    // The target holds a valid newer release, so following the redirect would produce an offer
    // instead of the failure expected below.
    server.route("/elsewhere.json", LocalHttpServer::Response::json(releaseDocument("1.4.0", 12)));

    ASSERT_TRUE(checked(true));
    EXPECT_EQ(alerts, QStringList{kFailed});
    EXPECT_EQ(offers, QList<bool>{false});
    EXPECT_EQ(server.requestCount("/elsewhere.json"), 0);
    EXPECT_FALSE(releases->available().has_value());
}

struct BodySize
{
    const char *name;
    qsizetype size;
    bool accepted;
};

// The values come through WithParamInterface because the fixture already derives from
// ::testing::Test.
class FeedBody : public Releases, public ::testing::WithParamInterface<BodySize>
{
};

TEST_P(FeedBody, IsReadUpTo16384Bytes)
{
    QByteArray document = releaseDocument("1.4.0", 12);
    // Spaces before the closing brace keep the JSON valid at any size. The document has 111 bytes:
    // without the brace 110, plus 16384 - 110 - 1 = 16273 spaces and the brace again makes 16384.
    document.chop(1);
    document += QByteArray(GetParam().size - document.size() - 1, ' ') + '}';
    ASSERT_EQ(document.size(), GetParam().size);
    serve(document);

    ASSERT_TRUE(checked(true));
    if (GetParam().accepted) {
        EXPECT_EQ(alerts, QStringList{QStringLiteral("Kelvo 1.4.0 (build 12) is available.")});
        EXPECT_EQ(cached(), document); // the raw bytes as received
    } else {
        EXPECT_EQ(alerts, QStringList{kFailed});
        EXPECT_TRUE(cached().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FeedBody,
                         ::testing::Values(BodySize{"exactly 16384", 16384, true},
                                           BodySize{"16385", 16385, false},
                                           BodySize{"a megabyte", 1 << 20, false}),
                         test::CaseName());

TEST_F(Releases, AHigherBuildIsAvailableCachedAndAnnouncedOnceAlsoAcrossLaunches)
{
    serve(releaseDocument("1.4.0", 12));
    ASSERT_TRUE(checked());
    ASSERT_TRUE(releases->available().has_value());
    EXPECT_EQ(releases->available()->version, QStringLiteral("1.4.0"));
    EXPECT_EQ(releases->available()->build, 12);
    EXPECT_EQ(cached(), releaseDocument("1.4.0", 12));

    // The notice is posted asynchronously and may come after the check has ended, hence a wait of
    // its own.
    ASSERT_TRUE(test::waitUntil([&] { return notices.posts.size() == 1; }));
    const Notice notice = notices.posts.first();
    EXPECT_EQ(notice.identifier, QStringLiteral("kelvo.release"));
    EXPECT_EQ(notice.title, QStringLiteral("Kelvo 1.4.0 is available"));
    EXPECT_EQ(notice.body, QStringLiteral("Open Kelvo to download the update."));
    // Version and build together name the release last announced. Being in the settings, this mark
    // also holds back a repeat after the next launch.
    EXPECT_EQ(QSettings().value(KelvoReleases::kLastNoticeKey).toString(),
              QStringLiteral("1.4.0-12"));

    ASSERT_TRUE(checked());
    // Gives a wrong second notice the chance to appear before the count is read.
    flush();
    EXPECT_EQ(notices.posts.size(), 1);

    // The next launch: the cached release is there before the first answer, and not
    // announced again.
    serve(releaseDocument("1.4.0", 12), 500);
    releases = make();
    releases->start();
    // The answer is held back for 500 ms, so a release seen right after start can only come from
    // the cache.
    ASSERT_TRUE(releases->available().has_value());
    EXPECT_EQ(releases->available()->build, 12);
    // The cached build 12 is still newer than the installed 11, so its notice stays up.
    EXPECT_TRUE(notices.withdrawn.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(kFeedPath) == 3; }));
    ASSERT_TRUE(test::waitUntil([&] { return !releases->isChecking(); }));
    flush();
    EXPECT_EQ(notices.posts.size(), 1);
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(Releases, TheSameBuildIsUpToDateAndClearsTheReleaseTheCacheAndTheNotice)
{
    serve(releaseDocument("1.4.0", 12));
    ASSERT_TRUE(checked());
    ASSERT_TRUE(releases->available().has_value());

    // Stands for the update having been installed: the feed still offers build 12, which is now
    // equal and no longer newer.
    installed(QStringLiteral("1.4.0"), QStringLiteral("12"));
    ASSERT_TRUE(checked(true));
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Kelvo 1.4.0 is up to date.")});
    EXPECT_EQ(offers, QList<bool>{false});
    EXPECT_FALSE(releases->available().has_value());
    // The key itself is removed, not just set to an empty value.
    EXPECT_FALSE(QSettings().contains(KelvoReleases::kCacheKey));
    EXPECT_EQ(notices.withdrawn, QStringList{QStringLiteral("kelvo.release")});
}

TEST_F(Releases, ANewBuildOfTheSameVersionIsAnnouncedAgain)
{
    serve(releaseDocument("1.4.0", 12));
    ASSERT_TRUE(checked());
    ASSERT_TRUE(test::waitUntil([&] { return notices.posts.size() == 1; }));
    // Only the build changes, from 12 to 13. The mark of the last notice contains the build, so
    // "1.4.0-12" does not hold this one back.
    serve(releaseDocument("1.4.0", 13));
    ASSERT_TRUE(checked());
    ASSERT_TRUE(test::waitUntil([&] { return notices.posts.size() == 2; }));
    EXPECT_EQ(QSettings().value(KelvoReleases::kLastNoticeKey).toString(),
              QStringLiteral("1.4.0-13"));
}

struct BadCheck
{
    const char *name;
    int status;
    QByteArray body;
    bool drop;
};

class FailedCheck : public Releases, public ::testing::WithParamInterface<BadCheck>
{
};

TEST_P(FailedCheck, SaysOneThingAndKeepsWhatWasKnown)
{
    // A good check comes first, so there is a release, a cache entry and a dismissed build that
    // the failing check could wrongly disturb.
    serve(releaseDocument("1.4.0", 12));
    ASSERT_TRUE(checked());
    releases->setDismissed(12);

    LocalHttpServer::Response response = LocalHttpServer::Response::json(GetParam().body);
    response.status = GetParam().status;
    response.drop = GetParam().drop;
    server.route(QString::fromLatin1(kFeedPath), response);
    ASSERT_TRUE(checked(true));
    EXPECT_EQ(alerts, QStringList{kFailed});
    // A failure tells nothing about newer releases, so build 12 stays on offer and stays
    // dismissed.
    ASSERT_TRUE(releases->available().has_value());
    EXPECT_EQ(releases->available()->build, 12);
    EXPECT_EQ(releases->dismissed(), 12);
    EXPECT_EQ(cached(), releaseDocument("1.4.0", 12));
    EXPECT_TRUE(notices.withdrawn.isEmpty());
}

// The two error statuses carry a valid document for build 13, so a checker that ignored the status
// would offer 13. The digest of 63 characters is one short, and "1.5" lacks the third part of a
// version.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedCheck,
    ::testing::Values(BadCheck{"not found", 404, releaseDocument("1.4.0", 13), false},
                      BadCheck{"server error", 500, releaseDocument("1.4.0", 13), false},
                      BadCheck{"no answer", 200, {}, true},
                      BadCheck{"not JSON", 200, "<html>", false},
                      BadCheck{"build as text", 200,
                               R"({"version": "1.4.0", "build": "13", "sha256": "aa"})", false},
                      BadCheck{"short digest", 200,
                               releaseDocument("1.4.0", 13, QString(63, QLatin1Char('a'))), false},
                      BadCheck{"two-part version", 200, releaseDocument("1.5", 13), false}),
    test::CaseName());

struct InstalledBuild
{
    const char *name;
    QVariant value;
};

class BrokenInstalledBuild : public Releases, public ::testing::WithParamInterface<InstalledBuild>
{
};

TEST_P(BrokenInstalledBuild, FailsEveryCheck)
{
    installed(QStringLiteral("1.4.0"), GetParam().value);
    // Newer than the installed version in both parts, so the failure can come only from the
    // unusable installed build.
    serve(releaseDocument("1.5.0", 20));
    ASSERT_TRUE(checked(true));
    // Checked twice to show that the first failure leaves nothing behind that changes the second
    // outcome.
    ASSERT_TRUE(checked(true));
    EXPECT_EQ(alerts, QStringList({kFailed, kFailed}));
    EXPECT_FALSE(releases->available().has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenInstalledBuild,
                         ::testing::Values(InstalledBuild{"missing", QVariant()},
                                           InstalledBuild{"letters", QStringLiteral("abc")},
                                           InstalledBuild{"zero", QStringLiteral("0")},
                                           InstalledBuild{"a number, not text", QVariant(12)}),
                         test::CaseName());

TEST_F(Releases, ACachedReleaseNoLongerNewerIsDroppedAtStartAndItsNoticeWithdrawn)
{
    // The first document has the higher build, 12 against 3, but the lower version, 1.4.0 against
    // 1.5.0. The version decides first, so it is not newer. The other two cannot be read as
    // releases.
    for (const QByteArray &stale :
         {releaseDocument("1.4.0", 12), QByteArray("{not json"), releaseDocument("1.4", 12)}) {
        QSettings().setValue(KelvoReleases::kCacheKey, stale);
        installed(QStringLiteral("1.5.0"), QStringLiteral("3"));
        notices.withdrawn.clear();
        // The delay makes sure that what is seen after start comes from judging the cache, not
        // from the feed's answer.
        serve(releaseDocument("1.5.0", 3), 300);
        releases = make();
        releases->start();
        EXPECT_FALSE(releases->available().has_value()) << stale.constData();
        EXPECT_EQ(notices.withdrawn, QStringList{QStringLiteral("kelvo.release")});
        EXPECT_EQ(cached(), stale); // it stays until a check answers
        // Ends the check still waiting for its answer, which could otherwise touch the cache while
        // the next round sets it up.
        releases.reset();
    }
}

struct NoticeCase
{
    const char *name;
    Authorization authorization;
    bool grant;
    bool requestFails;
    bool postFails;
    int requests;
    bool posted;
    bool logged;
};

class Announcing : public Releases, public ::testing::WithParamInterface<NoticeCase>
{
};

TEST_P(Announcing, FollowsThePermission)
{
    const NoticeCase &c = GetParam();
    // The second member is false for Provisional, yet that row expects a notice, so the
    // authorization decides and not this flag.
    notices.current = {c.authorization, c.authorization == Authorization::Authorized};
    notices.grant = c.grant;
    notices.requestFails = c.requestFails;
    notices.postFails = c.postFails;
    serve(releaseDocument("1.4.0", 12));
    ASSERT_TRUE(checked());
    // Reading the permission, asking for it and posting are separate futures, and several rows end
    // without a notice to wait for.
    flush();

    EXPECT_TRUE(releases->available().has_value()); // the banner shows whatever the notice did
    EXPECT_EQ(notices.requests, c.requests);
    EXPECT_EQ(notices.posts.size(), c.posted ? 1 : 0);
    // A user who says no is an ordinary outcome and leaves no log line; only a request or a post
    // that fails is logged.
    EXPECT_EQ(logLines,
              c.logged
                  ? QStringList{QStringLiteral("Kelvo could not schedule the update notification.")}
                  : QStringList());
    // The mark is written only after a successful post, so a notice that failed is not taken for
    // one already shown.
    EXPECT_EQ(QSettings().contains(KelvoReleases::kLastNoticeKey), c.posted);
}

// The number in each row is how often permission is asked for: once while it is undetermined, and
// not at all once the user has decided.
INSTANTIATE_TEST_SUITE_P(
    Table, Announcing,
    ::testing::Values(
        NoticeCase{"authorized", Authorization::Authorized, true, false, false, 0, true, false},
        NoticeCase{"provisional", Authorization::Provisional, true, false, false, 0, true, false},
        NoticeCase{"denied", Authorization::Denied, true, false, false, 0, false, false},
        NoticeCase{"asked and granted", Authorization::NotDetermined, true, false, false, 1, true,
                   false},
        NoticeCase{"asked and refused", Authorization::NotDetermined, false, false, false, 1, false,
                   false},
        NoticeCase{"no one to ask", Authorization::NotDetermined, true, true, false, 1, false,
                   true},
        NoticeCase{"post refused", Authorization::Authorized, true, false, true, 0, false, true}),
    test::CaseName());

TEST_F(Releases, AClickOnTheNoticeRevealsAndChecksAgain)
{
    serve(releaseDocument("1.4.0", 12));
    int opened = 0;
    releases->openWindow = [&] { ++opened; }; // no window to find in this process
    releases->start();
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(kFeedPath) == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return !releases->isChecking(); }));
    // Dismissed here so that the click has something to undo.
    releases->setDismissed(12);
    const int activations = AppActivation::shared().activationRequests();

    // Clicks on other notices must not open the window.
    notices.click(QStringLiteral("another"));
    EXPECT_EQ(opened, 0);
    notices.click(QStringLiteral("kelvo.release"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(AppActivation::shared().activationRequests(), activations + 1);
    EXPECT_EQ(AppActivation::shared().policy(), ActivationPolicy::Regular);
    EXPECT_FALSE(releases->dismissed().has_value());
    // The click starts a check at once although the last one has only just ended, so the 30-second
    // pause between silent checks does not hold it back.
    EXPECT_TRUE(releases->isChecking());
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(kFeedPath) == 2; }));
    // The click's check counts as automatic, so its result is not put in an alert.
    EXPECT_TRUE(alerts.isEmpty());
}

// Through the desktop's notification service on a private bus.
TEST_F(Releases, AnnouncesWithdrawsAndAnswersClicksOverDBus)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    test::PrivateBus bus;
    ASSERT_TRUE(bus.running());
    // The service and the client get separate connections, so each message really crosses the bus.
    test::FakeNotificationService service(bus.connect(QStringLiteral("kelvo-test-service")));
    ASSERT_TRUE(service.registered());
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));
    releases = make(6h, &center);
    int opened = 0;
    releases->openWindow = [&] { ++opened; };

    serve(releaseDocument("1.4.0", 12));
    releases->start();
    ASSERT_TRUE(test::waitUntil([&] { return service.notified.size() == 1; }));
    const test::FakeNotificationService::Notified notice = service.notified.first();
    EXPECT_EQ(notice.summary, QStringLiteral("Kelvo 1.4.0 is available"));
    EXPECT_EQ(notice.body, QStringLiteral("Open Kelvo to download the update."));
    // The mark follows the service's reply to the post, so it can lag behind the notification
    // itself.
    ASSERT_TRUE(test::waitUntil(
        [&] { return QSettings().value(KelvoReleases::kLastNoticeKey).toString() == "1.4.0-12"; }));

    service.invoke(notice.id);
    ASSERT_TRUE(test::waitUntil([&] { return opened == 1; }));
    // Like a click on the scripted centre, the one over the bus also starts a new check.
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount(kFeedPath) == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return !releases->isChecking(); }));

    installed(QStringLiteral("1.4.0"), QStringLiteral("12"));
    ASSERT_TRUE(checked());
    ASSERT_TRUE(test::waitUntil([&] { return !service.closed.isEmpty(); }));
    // The notice is withdrawn by its text identifier, but the service must be told the number it
    // gave out when the notice was shown.
    EXPECT_EQ(service.closed, QList<uint>{notice.id});
}

TEST_F(Releases, SilentChecksAreDueOnlyAfterMoreThan30Seconds)
{
    QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    KelvoReleases timed([&] { return now; });
    EXPECT_TRUE(timed.silentCheckDue(now)); // never checked
    timed.check(false);
    // The time is taken when a check starts, so it can be read while the request is still running.
    EXPECT_EQ(timed.lastAttempt(), now);
    // Exactly 30 seconds is too early; one millisecond more is enough.
    EXPECT_FALSE(timed.silentCheckDue(now.addSecs(30)));
    EXPECT_TRUE(timed.silentCheckDue(now.addMSecs(30001)));
    // The clock lambda refers to a local variable, so the check has to end before the test
    // returns.
    ASSERT_TRUE(test::waitUntil([&] { return !timed.isChecking(); }));
}

TEST_F(Releases, TheDismissedBuildIsPublishedOnChangeOnly)
{
    int changes = 0;
    QObject::connect(releases.get(), &KelvoReleases::changed, [&] { ++changes; });
    // This is 2^53 + 1, which a double cannot hold, so a build that passed through one would come
    // out changed.
    releases->setDismissed(9007199254740993LL);
    releases->setDismissed(9007199254740993LL);
    releases->setDismissed(std::nullopt);
    // Setting the value and clearing it count as changes; setting the same value again does not.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(releases->dismissed().has_value());
}

// The self-update's state, with an installer step the test finishes.
struct FakeUpdate
{
    int calls = 0;
    std::shared_ptr<QPromise<void>> promise;
    AppUpdateInstaller::Report report;

    QFuture<void> start(const WebsiteRelease &, AppUpdateInstaller::Report steps)
    {
        ++calls;
        report = std::move(steps);
        promise = std::make_shared<QPromise<void>>();
        promise->start();
        return promise->future();
    }
    void fail(const QString &text)
    {
        // The exception is stored first, since finish completes the future and lets whatever waits
        // on it run.
        promise->setException(AppUpdateInstaller::Failure(text));
        promise->finish();
    }
};

struct Downloading : Releases
{
    FakeUpdate updater;
    int quits = 0;
    int opened = 0;

    Downloading()
    {
        // The environment is handed over at construction, so the checker built by the base fixture
        // is replaced with one using the fake update and quit.
        releases = make(6h, nullptr, [this](KelvoReleases::Environment &environment) {
            environment.update = [this](const WebsiteRelease &release,
                                        AppUpdateInstaller::Report report) {
                return updater.start(release, std::move(report));
            };
            environment.quit = [this] { ++quits; };
        });
        releases->openWindow = [this] { ++opened; };
        serve(releaseDocument("1.4.0", 12));
    }

    // The stage disappearing marks the end of the attempt. The failure text can be read after
    // that.
    bool failedWith(const QString &text)
    {
        updater.fail(text);
        return test::waitUntil([&] { return !releases->stage().has_value(); });
    }
};

TEST_F(Downloading, NeedsAReleaseRunsOneAtATimeAndBringsTheWindowForward)
{
    // No check has run yet, so there is no release to download and the call does nothing.
    releases->download();
    EXPECT_EQ(updater.calls, 0);
    EXPECT_FALSE(releases->stage().has_value());

    ASSERT_TRUE(checked());
    const int requests = server.requestCount(kFeedPath);
    const int activations = AppActivation::shared().activationRequests();
    releases->setDismissed(12);
    releases->download();
    EXPECT_EQ(releases->stage(), QStringLiteral("Downloading Kelvo"));
    EXPECT_EQ(releases->fraction(), 0.0);
    EXPECT_EQ(updater.calls, 1);
    // Starting a download reveals the window just as a click on the notice does, and clears the
    // dismissed build too.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(AppActivation::shared().activationRequests(), activations + 1);
    EXPECT_FALSE(releases->dismissed().has_value());
    EXPECT_FALSE(releases->isChecking()); // the reveal's check starts nothing now

    // Ignored while the first download is still running.
    releases->download();
    EXPECT_EQ(updater.calls, 1);

    // A manual check brings the window forward instead.
    releases->check(true);
    EXPECT_EQ(opened, 2);
    flush();
    EXPECT_EQ(server.requestCount(kFeedPath), requests);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(Downloading, ReportsAreClampedIntoZeroToOneFromAnyThread)
{
    ASSERT_TRUE(checked());
    releases->download();
    const struct
    {
        std::optional<double> reported;
        // Values are pulled into the range, so 1.7 shows as 1 and -0.2 as 0. Not-a-number compares
        // false with every bound and needs its own answer, 0. No value stays no value and is not
        // turned into 0.
        std::optional<double> shown;
    } cases[] = {
        {1.7, 1.0}, {-0.2, 0.0}, {std::nan(""), 0.0}, {0.42, 0.42}, {std::nullopt, std::nullopt}};
    int n = 0;
    for (const auto &c : cases) {
        // Each round uses its own stage text, so the wait cannot be satisfied by an earlier
        // report.
        const QString stage = QStringLiteral("Step %1").arg(++n);
        // Reports come from a pool thread, while the state is read here. The lambda borrows stage
        // and c, which the wait keeps in place until the report has arrived.
        QFuture<void> sent = QtConcurrent::run([&] { updater.report(stage, c.reported); });
        ASSERT_TRUE(test::waitUntil([&] { return releases->stage() == stage; }));
        EXPECT_EQ(releases->fraction(), c.shown) << n;
    }
}

TEST_F(Downloading, AFailureIsCutTo180CharactersAndTheReleaseIsOfferedAgain)
{
    ASSERT_TRUE(checked());
    releases->download();
    updater.report(QStringLiteral("Downloading"), 0.3);
    ASSERT_TRUE(failedWith(QString(200, QLatin1Char('x'))));
    EXPECT_EQ(releases->failure(), QString(180, QLatin1Char('x')));
    EXPECT_EQ(releases->fraction(), 0.3); // kept, unseen without a stage
    ASSERT_TRUE(releases->available().has_value());
    EXPECT_EQ(quits, 0);

    // The callback of a finished attempt may still be called. If it were obeyed, a stage would
    // come back with no download behind it.
    updater.report(QStringLiteral("late"), 0.9); // from the attempt that ended
    flush();
    EXPECT_FALSE(releases->stage().has_value());

    // A new attempt clears the old failure before anything else is known about its outcome.
    releases->download();
    EXPECT_FALSE(releases->failure().has_value());
    EXPECT_EQ(updater.calls, 2);
}

TEST_F(Downloading, TheCutKeepsWholeCharactersAndThePreviousCopysPath)
{
    ASSERT_TRUE(checked());
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // one character, four units
    const QString longPath = QStringLiteral("/Applications/") + QString(250, QLatin1Char('p'));
    const struct
    {
        QString failure;
        QString shown;
    } cases[] = {
        {QString(179, QLatin1Char('a')) + thumb + QStringLiteral("bbbb"),
         QString(179, QLatin1Char('a')) + thumb},
        {QStringLiteral("Restart failed. Previous Kelvo saved at ") + longPath,
         QStringLiteral("Restart failed. Previous Kelvo saved at ") + longPath},
    };
    for (const auto &c : cases) {
        releases->download();
        ASSERT_TRUE(failedWith(c.failure));
        EXPECT_EQ(releases->failure(), c.shown);
    }
}

TEST_F(Downloading, TheAppQuitsOnceTheNewCopyRuns)
{
    ASSERT_TRUE(checked());
    releases->download();
    // Finishing without an exception means success, and only that leads to quitting; the failure
    // test above expects no quit.
    updater.promise->finish();
    ASSERT_TRUE(test::waitUntil([&] { return quits == 1; }));
}

TEST_F(Downloading, ACheckAnsweredWhileAnUpdateStartedChangesNothing)
{
    ASSERT_TRUE(checked());
    serve(releaseDocument("1.4.0", 13), 300);
    // The answer for build 13 is still on its way when the download of build 12 begins.
    releases->check(true);
    releases->download();
    ASSERT_TRUE(test::waitUntil([&] { return !releases->isChecking(); }));
    // Even a manual check stays silent here, and its answer is dropped whole: the release being
    // installed and its cache entry both remain build 12.
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(releases->available()->build, 12);
    EXPECT_EQ(cached(), releaseDocument("1.4.0", 12));
}

TEST_F(Releases, OnThisMachineDownloadSaysAtOnceThatKelvoCannotReplaceItself)
{
    int quits = 0;
    // The real update step stays in place here. Only quitting is replaced, so that it could not
    // end the test process.
    releases = make(6h, nullptr, [&](KelvoReleases::Environment &environment) {
        environment.quit = [&] { ++quits; };
    });
    MainBundle::setForTesting(std::nullopt); // Kelvo runs from no bundle here
    // Takes the bundle of the running test program and adds the version and build, without which
    // the check would fail before there was a release to download.
    MainBundle::Bundle here = MainBundle::current();
    here.info.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4.0"));
    here.info.insert(QStringLiteral("CFBundleVersion"), QStringLiteral("11"));
    MainBundle::setForTesting(here);
    serve(releaseDocument("1.4.0", 12));
    ASSERT_TRUE(checked());
    releases->download();
    ASSERT_TRUE(test::waitUntil([&] { return !releases->stage().has_value(); }));
    EXPECT_EQ(releases->failure(),
              QStringLiteral("Move Kelvo to a writable Applications folder and open it there."));
    // The refusal comes before the disk image is requested.
    EXPECT_EQ(server.requestCount("/downloads/Kelvo.dmg"), 0);
    EXPECT_EQ(quits, 0);
}

} // namespace
} // namespace kelvo
