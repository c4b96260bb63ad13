#include "platform/NotificationCenter.h"

#include "support/AsyncWait.h"
#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>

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

// A private message bus of our own, with an optional service folder for activatable names.
class PrivateBus
{
public:
    explicit PrivateBus(bool withActivatableNotifications)
    {
        const QString dir = makeTempDir(QStringLiteral("bus"));
        QString services;
        if (withActivatableNotifications) {
            writeFile(dir + "/services/notifications.service",
                      "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
            services = QStringLiteral("<servicedir>%1/services</servicedir>").arg(dir);
        }
        writeFile(
            dir + "/bus.conf",
            QStringLiteral("<busconfig><type>session</type>"
                           "<listen>unix:path=%1/socket</listen><auth>EXTERNAL</auth>%2"
                           "<policy context=\"default\"><allow send_destination=\"*\"/>"
                           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>")
                .arg(dir, services)
                .toUtf8());
        m_daemon.start(QStringLiteral("/usr/bin/dbus-daemon"),
                       {QStringLiteral("--config-file=") + dir + QStringLiteral("/bus.conf"),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted() ||
            !waitUntil([this] { return m_daemon.canReadLine(); }, 10000)) {
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("kelvo-test-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kelvo-test-owner"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }
    bool running() const { return !m_address.isEmpty(); }

private:
    QProcess m_daemon;
    QString m_address;
};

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
    PrivateBus bus(false);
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
    PrivateBus bus(true);
    ASSERT_TRUE(bus.running());
    DBusNotificationCenter center(bus.connect(QStringLiteral("kelvo-test-client")));
    EXPECT_EQ(settingsOf(center).authorization, Authorization::Authorized);
}

} // namespace
