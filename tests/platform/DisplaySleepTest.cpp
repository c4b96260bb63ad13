#include "platform/DisplaySleep.h"

#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// A stand-in screen saver on a private bus, served from its own thread.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QMutex mutex;
    QStringList inhibits;
    QList<uint> released;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        QMutexLocker lock(&mutex);
        inhibits << application + "|" + reason;
        return 7;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&mutex);
        released << cookie;
    }
};

} // namespace

TEST(DisplaySleep, InhibitsTheScreenSaverAndReleasesIt)
{
    test::PrivateSessionBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon";
    QThread thread;
    thread.start();
    FakeScreenSaver saver;
    saver.moveToThread(&thread);
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("saver"));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                      QDBusConnection::ExportAllSlots));

    ScreenSaverDisplaySleep sleep(
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("app")));
    const auto id = sleep.preventSleep(QStringLiteral("Kelvo Keep Screen On"));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, 7u);
    sleep.allowSleep(*id);
    {
        QMutexLocker lock(&saver.mutex);
        ASSERT_EQ(saver.inhibits.size(), 1);
        EXPECT_TRUE(saver.inhibits.first().endsWith(QStringLiteral("|Kelvo Keep Screen On")));
        EXPECT_EQ(saver.released, QList<uint>{7});
    }
    thread.quit();
    thread.wait();
}

TEST(DisplaySleep, RefusedWithoutTheService)
{
    ScreenSaverDisplaySleep noBus(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("kelvo-test-nobus")));
    EXPECT_FALSE(noBus.preventSleep(QStringLiteral("Kelvo Keep Screen On")).has_value());

    test::PrivateSessionBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon";
    ScreenSaverDisplaySleep empty(
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("e")));
    EXPECT_FALSE(empty.preventSleep(QStringLiteral("Kelvo Keep Screen On")).has_value());
}

#include "DisplaySleepTest.moc"
