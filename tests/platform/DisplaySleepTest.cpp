/*
 * Checks that keeping the display awake goes through the screen saver's D-Bus service, that the
 * caller is not held up and that a missing bus or service is reported as a refusal. The fake
 * service runs on its own thread and records each call. Requests answer through a callback, which
 * the tests catch in an Answer and wait for.
 */
#include "platform/DisplaySleep.h"

#include "support/AsyncWait.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QElapsedTimer>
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
    // Guards the two lists below, which the service's thread fills while the test's thread reads
    // them.
    QMutex mutex;
    QStringList inhibits;
    QList<uint> released;
    int answerAfterMs = 0;

    QList<uint> releasedSoFar()
    {
        QMutexLocker lock(&mutex);
        return released;
    }

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        // Sleeps without holding the mutex, so a test can still look at the lists during a slow
        // answer.
        QThread::msleep(answerAfterMs);
        QMutexLocker lock(&mutex);
        inhibits << application + "|" + reason;
        // A fixed cookie, so tests can check that this same number comes back in the callback and
        // is the one released.
        return 7;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&mutex);
        released << cookie;
    }
};

struct ScreenSaverBus : ::testing::Test
{
    void SetUp() override
    {
        if (!bus.running())
            GTEST_SKIP() << "no dbus-daemon";
        thread.start();
        // Slots run in the thread their object lives in, so the sleep in Inhibit delays only the
        // service and not the test.
        saver.moveToThread(&thread);
        QDBusConnection server = bus.connect(QStringLiteral("saver"));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                          QDBusConnection::ExportAllSlots));
    }
    void TearDown() override
    {
        // Ends the thread before the members go, since a QThread must not be destroyed while it
        // runs.
        thread.quit();
        thread.wait();
    }

    test::PrivateBus bus;
    QThread thread;
    FakeScreenSaver saver;
};

// The answer of one request, once it has come.
struct Answer
{
    // The outer optional tells whether an answer has come, the inner one what it was. Empty
    // outside means still waiting, an empty value inside means refused, and 7 inside means granted
    // with cookie 7.
    std::optional<std::optional<quint32>> value;
    DisplaySleep::Answer callback()
    {
        // Keeps a pointer to this object, which must therefore stay in place and outlive the
        // request.
        return [this](std::optional<quint32> id) { value = id; };
    }
    bool arrived() const { return value.has_value(); }
};

} // namespace

TEST_F(ScreenSaverBus, InhibitsTheScreenSaverAndReleasesIt)
{
    ScreenSaverDisplaySleep sleep(bus.connect(QStringLiteral("app")));
    Answer answer;
    sleep.preventSleep(QStringLiteral("Kelvo Keep Screen On"), answer.callback());
    ASSERT_TRUE(test::waitUntil([&] { return answer.arrived(); }));
    EXPECT_EQ(*answer.value, std::optional<quint32>(7));
    sleep.allowSleep(7);
    ASSERT_TRUE(test::waitUntil([&] { return saver.releasedSoFar() == QList<uint>{7}; }));
    QMutexLocker lock(&saver.mutex);
    ASSERT_EQ(saver.inhibits.size(), 1);
    // Only the reason is pinned down; the application name before the bar is left open.
    EXPECT_TRUE(saver.inhibits.first().endsWith(QStringLiteral("|Kelvo Keep Screen On")));
}

TEST_F(ScreenSaverBus, ASlowScreenSaverDoesNotHoldUpTheCaller)
{
    saver.answerAfterMs = 1000;
    ScreenSaverDisplaySleep sleep(bus.connect(QStringLiteral("app")));
    Answer answer;
    QElapsedTimer clock;
    clock.start();
    sleep.preventSleep(QStringLiteral("Kelvo Keep Screen On"), answer.callback());
    // The service takes 1000 ms to answer, so a call that waited for it could not return within
    // 500 ms.
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(answer.arrived());
    ASSERT_TRUE(test::waitUntil([&] { return answer.arrived(); }, 5000));
    EXPECT_EQ(*answer.value, std::optional<quint32>(7));
}

TEST(DisplaySleep, RefusedWithoutTheService)
{
    ScreenSaverDisplaySleep noBus(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("kelvo-test-nobus")));
    Answer none;
    noBus.preventSleep(QStringLiteral("Kelvo Keep Screen On"), none.callback());
    // With no bus there is nothing to wait for: the refusal comes before preventSleep returns,
    // with no turn of the event loop between.
    ASSERT_TRUE(none.arrived());
    EXPECT_EQ(*none.value, std::nullopt);

    test::PrivateBus bus;
    if (!bus.running())
        GTEST_SKIP() << "no dbus-daemon";
    // Here the bus works but nobody owns the screen saver's name, so the refusal may arrive later
    // and is waited for.
    ScreenSaverDisplaySleep empty(bus.connect(QStringLiteral("e")));
    Answer refused;
    empty.preventSleep(QStringLiteral("Kelvo Keep Screen On"), refused.callback());
    ASSERT_TRUE(test::waitUntil([&] { return refused.arrived(); }));
    EXPECT_EQ(*refused.value, std::nullopt);
}

#include "DisplaySleepTest.moc"
