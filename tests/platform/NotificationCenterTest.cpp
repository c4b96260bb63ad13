#include "platform/NotificationCenter.h"

#include "support/AsyncWait.h"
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
    EXPECT_TRUE(waitForFuture(future));
    return future.result();
}

TEST(NotificationCenterTest, NoBusMeansNothingDecidedAndNoOneToAsk)
{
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
    PrivateBus bus({QStringLiteral("org.freedesktop.Notifications")});
    ASSERT_TRUE(bus.running());
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));
    EXPECT_EQ(settingsOf(center).authorization, Authorization::Authorized);
}

} // namespace
