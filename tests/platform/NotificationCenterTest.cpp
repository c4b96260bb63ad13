/*
 * Exercises DBusNotificationCenter with no bus, with a bare owner of the service name, and with a
 * fake service that records what it is sent. Answers come back as futures: settingsOf and posted
 * wait for them, and a failure surfaces as an exception that the future rethrows from
 * waitForFinished. Unavailable means there is no one to deliver to, PostFailed that a service
 * refused. The fixture gives its tests a private bus, on which service and client use connections
 * of their own.
 */
#include "platform/NotificationCenter.h"

#include "support/AsyncWait.h"
#include "support/FakeNotificationService.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QFile>

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using Authorization = NotificationSettings::Authorization;

NotificationSettings settingsOf(NotificationCenter &center)
{
    QFuture<NotificationSettings> future = center.settings();
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns one, so a
    // timeout is only recorded here.
    EXPECT_TRUE(waitForFuture(future));
    return future.result();
}

TEST(NotificationCenterTest, NoBusMeansNothingDecidedAndNoOneToAsk)
{
    // Qt keeps connections by name. The other test without a bus uses a different name, so the two
    // do not share one.
    DBusNotificationCenter center(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("kelvo-test-nobus")));
    const NotificationSettings settings = settingsOf(center);
    EXPECT_EQ(settings.authorization, Authorization::NotDetermined);
    EXPECT_FALSE(settings.alertsEnabled);

    QFuture<bool> request = center.requestAuthorization();
    ASSERT_TRUE(waitForFuture(request));
    EXPECT_THROW(request.waitForFinished(), NotificationCenter::Unavailable);
}

TEST(NotificationCenterTest, RunningServiceAllowsAlerts)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));

    EXPECT_EQ(settingsOf(center).authorization, Authorization::NotDetermined);

    // Owning the name is enough: no object is registered behind it. The center that just said
    // NotDetermined now says Authorized, so the answer is not kept from the first call.
    QDBusConnection owner = bus.connect(QStringLiteral("kelvo-test-owner"));
    ASSERT_TRUE(owner.registerService(QStringLiteral("org.freedesktop.Notifications")));
    const NotificationSettings settings = settingsOf(center);
    EXPECT_EQ(settings.authorization, Authorization::Authorized);
    EXPECT_TRUE(settings.alertsEnabled);

    QFuture<bool> request = center.requestAuthorization();
    ASSERT_TRUE(waitForFuture(request));
    EXPECT_TRUE(request.result());
}

TEST(NotificationCenterTest, ServiceTheBusCanStartCounts)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    // Nobody owns the name here; the bus only lists it as one it can start.
    PrivateBus bus({QStringLiteral("org.freedesktop.Notifications")});
    ASSERT_TRUE(bus.running());
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));
    EXPECT_EQ(settingsOf(center).authorization, Authorization::Authorized);
}

// Turns both a timeout and a stored failure into false. waitForFuture only tells that the future
// finished; the second wait does not block by then, but it rethrows what the post failed with.
bool posted(QFuture<void> future)
{
    if (!waitForFuture(future)) {
        return false;
    }
    try {
        future.waitForFinished();
        return true;
    } catch (const QException &) {
        return false;
    }
}

struct NotificationService : ::testing::Test
{
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        ASSERT_TRUE(bus.running());
    }

    // Outlives the services and centers, which are locals of the test body and go before the
    // fixture does.
    PrivateBus bus;
};

TEST_F(NotificationService, PostsSilentNoticesThatReplaceTheirEarlierOneAndWithdrawsThem)
{
    FakeNotificationService service(bus.connect(QStringLiteral("kelvo-test-service")));
    ASSERT_TRUE(service.registered());
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));

    ASSERT_TRUE(posted(center.post({"kelvo.release", "Kelvo 1.4.0 is available", "Open Kelvo."})));
    ASSERT_EQ(service.notified.size(), 1);
    const FakeNotificationService::Notified first = service.notified.first();
    EXPECT_EQ(first.appName, QStringLiteral("Kelvo"));
    // In the notification protocol, 0 means that nothing is replaced.
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("Kelvo 1.4.0 is available"));
    EXPECT_EQ(first.body, QStringLiteral("Open Kelvo."));
    // Actions are a flat list of keys and labels, so two entries make one action.
    ASSERT_EQ(first.actions.size(), 2);
    EXPECT_EQ(first.actions.first(), QStringLiteral("default"));
    EXPECT_EQ(first.hints.value(QStringLiteral("suppress-sound")), QVariant(true));

    ASSERT_TRUE(posted(center.post({"kelvo.release", "Kelvo 1.5.0 is available", "Open Kelvo."})));
    ASSERT_EQ(service.notified.size(), 2);
    EXPECT_EQ(service.notified.at(1).replaces, first.id);

    // Never posted, so it must close nothing; the exact list below would show a second id.
    center.withdraw(QStringLiteral("other"));
    center.withdraw(QStringLiteral("kelvo.release"));
    ASSERT_TRUE(waitUntil([&] { return !service.closed.isEmpty(); }));
    EXPECT_EQ(service.closed, QList<uint>{first.id});
}

TEST_F(NotificationService, EscapesTextsForAServiceThatReadsMarkup)
{
    FakeNotificationService service(
        bus.connect(QStringLiteral("kelvo-test-service")),
        {QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")});
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));
    // Replacing the angle brackets before the ampersand would escape the new entities a second
    // time.
    ASSERT_TRUE(posted(center.post({"id", "Kelvo <b>1</b>", "A & B <i>"})));
    ASSERT_EQ(service.notified.size(), 1);
    EXPECT_EQ(service.notified.first().summary, QStringLiteral("Kelvo &lt;b&gt;1&lt;/b&gt;"));
    EXPECT_EQ(service.notified.first().body, QStringLiteral("A &amp; B &lt;i&gt;"));
}

TEST_F(NotificationService, AClickOnOwnNoticeReachesTheHandlerWithItsIdentifier)
{
    FakeNotificationService service(bus.connect(QStringLiteral("kelvo-test-service")));
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));
    QStringList clicked;
    center.setClickHandler([&](const QString &identifier) { clicked << identifier; });
    ASSERT_TRUE(posted(center.post({"kelvo.release", "Title", "Body"})));
    const uint id = service.notified.first().id;

    // The two that must be ignored go first. The bus keeps one sender's order, so once the last
    // click has arrived they have been delivered too.
    service.invoke(id, QStringLiteral("dismiss"));
    service.invoke(id + 40); // not one of ours
    service.invoke(id);
    ASSERT_TRUE(waitUntil([&] { return !clicked.isEmpty(); }));
    // Gives a stray further click the chance to show up in the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, QStringList{QStringLiteral("kelvo.release")});
}

TEST_F(NotificationService, ARefusedOrUndeliverableNoticeFails)
{
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));
    QFuture<void> nobody = center.post({"id", "Title", "Body"});
    ASSERT_TRUE(waitForFuture(nobody));
    EXPECT_THROW(nobody.waitForFinished(), NotificationCenter::Unavailable);

    // The same center finds a service that appeared after it was built, so the failure is now a
    // refusal and not a missing receiver.
    FakeNotificationService service(bus.connect(QStringLiteral("kelvo-test-service")));
    service.refuse = true;
    QFuture<void> refused = center.post({"id", "Title", "Body"});
    ASSERT_TRUE(waitForFuture(refused));
    EXPECT_THROW(refused.waitForFinished(), NotificationCenter::PostFailed);
}

TEST(NotificationCenterTest, WithoutABusNothingIsDelivered)
{
    DBusNotificationCenter center(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("kelvo-test-nobus-post")));
    QFuture<void> future = center.post({"id", "Title", "Body"});
    ASSERT_TRUE(waitForFuture(future));
    EXPECT_THROW(future.waitForFinished(), NotificationCenter::Unavailable);
    center.withdraw(QStringLiteral("id")); // nothing to reach, nothing breaks
}

} // namespace
