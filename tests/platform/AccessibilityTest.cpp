/*
 * Runs the accessibility settings reader against a fake settings portal on a private D-Bus and
 * checks the preferences it reports. The fixture points the process's session bus at the private
 * one and serves the portal from a second thread. Tests then fill the portal's table, have the
 * shared Accessibility object read again and wait until it has stopped reading. That object is the
 * same one for the whole process, so the fixture clears its overrides after each portal test. The
 * last test works without the fixture and changes settings through overrides alone.
 */
#include "platform/Accessibility.h"

#include "support/AsyncWait.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace kelvo;
using Setting = Accessibility::Setting;

namespace {

// A stand-in for the desktop settings portal, served from its own thread.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QHash<QString, QVariant> values; // "namespace/key"
    // Guards values, which the tests replace on their own thread while ReadOne looks them up on
    // the portal's thread.
    QMutex mutex;
    // Atomic because a test sets it without taking the mutex while the portal's thread may be
    // reading it.
    std::atomic<int> answerAfterMs = 0;

public slots:
    QDBusVariant ReadOne(const QString &ns, const QString &key)
    {
        // Sleeps before taking the mutex, so a slow answer does not also block a test that is
        // publishing a value.
        QThread::msleep(answerAfterMs);
        QMutexLocker lock(&mutex);
        const QString id = ns + QLatin1Char('/') + key;
        if (!values.contains(id)) {
            // An unknown key is answered with a D-Bus error, not an empty value. Once the error
            // reply is sent, QtDBus does not send the slot's return value, so the empty one below
            // never reaches the caller.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(values.value(id));
    }
};

class AccessibilityPortal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!bus.running())
            GTEST_SKIP() << "no dbus-daemon";
        // Must be set before the app's first use of the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        thread.start();
        // The move must come before the object is registered and called: slots run in the thread
        // the object lives in, and ReadOne's sleep would otherwise stall the test's own event
        // loop.
        portal.moveToThread(&thread);
        server = bus.connect(QStringLiteral("fake-portal"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                          &portal, QDBusConnection::ExportAllSlots));
    }
    void TearDown() override
    {
        // The thread must have ended before the members are destroyed, as destroying a running
        // QThread aborts the process. This also runs after a skip in SetUp, when the thread was
        // never started and both calls return at once.
        thread.quit();
        thread.wait();
        Accessibility::shared().clearOverrides();
    }
    void publish(const QString &id, const QVariant &v)
    {
        QMutexLocker lock(&portal.mutex);
        portal.values.insert(id, v);
    }

    // Reads again and waits for the portal's answers.
    static bool reload()
    {
        Accessibility::shared().reload();
        return test::waitUntil([] { return !Accessibility::shared().isReading(); }, 5000);
    }

    test::PrivateBus bus;
    QThread thread;
    FakePortal portal;
    // QDBusConnection has no default constructor, so this starts as an unconnected placeholder
    // until SetUp assigns the real connection.
    QDBusConnection server{QString()};
};

// One desktop setup: the keys it publishes, written "namespace/key" as ReadOne builds them, and
// the two preferences that must result.
struct PortalCase
{
    const char *name;
    QHash<QString, QVariant> published;
    bool motion;
    bool contrast;
};

// The GNOME animation key has the opposite sense of the others: enable-animations false means
// reduced motion true. The portal's own keys are unsigned numbers, hence 1u and 0u, where 1 turns
// the preference on and 0 leaves it off.
const PortalCase kCases[] = {
    {"nothing published", {}, false, false},
    {"gnome animations off",
     {{"org.gnome.desktop.interface/enable-animations", false}},
     true,
     false},
    {"gnome animations on",
     {{"org.gnome.desktop.interface/enable-animations", true}},
     false,
     false},
    {"portal reduced motion", {{"org.freedesktop.appearance/reduced-motion", 1u}}, true, false},
    {"portal high contrast", {{"org.freedesktop.appearance/contrast", 1u}}, false, true},
    {"portal no preference",
     {{"org.freedesktop.appearance/contrast", 0u},
      {"org.freedesktop.appearance/reduced-motion", 0u}},
     false,
     false},
    {"gnome high contrast",
     {{"org.gnome.desktop.a11y.interface/high-contrast", true}},
     false,
     true},
};

} // namespace

TEST_F(AccessibilityPortal, ReadsWhatTheDesktopPublishes)
{
    for (const PortalCase &c : kCases) {
        {
            QMutexLocker lock(&portal.mutex);
            // Replaces the whole table, so no key of an earlier case remains to influence this
            // one.
            portal.values = c.published;
        }
        ASSERT_TRUE(reload()) << c.name;
        EXPECT_EQ(Accessibility::shared().reduceMotion(), c.motion) << c.name;
        EXPECT_EQ(Accessibility::shared().increaseContrast(), c.contrast) << c.name;
        // No desktop publishes a transparency preference.
        EXPECT_FALSE(Accessibility::shared().reduceTransparency()) << c.name;
    }
}

TEST_F(AccessibilityPortal, ASlowPortalDoesNotHoldUpTheCaller)
{
    // A first read with nothing published sets the known starting value, false, that must still be
    // seen while the slow answer is pending.
    ASSERT_TRUE(reload());
    ASSERT_FALSE(Accessibility::shared().reduceMotion());
    publish(QStringLiteral("org.freedesktop.appearance/reduced-motion"), 1u);
    portal.answerAfterMs = 300;
    QElapsedTimer clock;
    clock.start();
    Accessibility::shared().reload();
    // Each answer takes at least 300 ms, so a reload that waited for even one of them would go
    // past the 200 ms allowed here.
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_TRUE(Accessibility::shared().isReading());
    // The old value stands until the answer has come, although the portal already holds the new
    // one.
    EXPECT_FALSE(Accessibility::shared().reduceMotion());
    ASSERT_TRUE(test::waitUntil([] { return !Accessibility::shared().isReading(); }, 5000));
    EXPECT_TRUE(Accessibility::shared().reduceMotion());
}

TEST_F(AccessibilityPortal, FollowsTheSettingChangedSignal)
{
    ASSERT_TRUE(reload());
    ASSERT_FALSE(Accessibility::shared().reduceMotion());
    int changes = 0;
    QObject::connect(&Accessibility::shared(), &Accessibility::changed, [&] { ++changes; });
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    // The portal's table stays empty, so another read would find no such key. Reduced motion can
    // turn true here only through the value carried by the signal itself, wrapped in a D-Bus
    // variant.
    signal << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
           << QVariant::fromValue(QDBusVariant(false));
    ASSERT_TRUE(server.send(signal));
    EXPECT_TRUE(test::waitUntil([] { return Accessibility::shared().reduceMotion(); }, 5000));
    EXPECT_EQ(changes, 1);
}

TEST(Accessibility, OverridesWinAndClearBackToTheDesktop)
{
    Accessibility &a = Accessibility::shared();
    int changes = 0;
    QObject::connect(&a, &Accessibility::changed, [&] { ++changes; });
    a.setOverride(Setting::ReduceTransparency, true);
    a.setOverride(Setting::ReduceMotion, true);
    EXPECT_TRUE(a.reduceTransparency());
    EXPECT_TRUE(a.reduceMotion());
    EXPECT_FALSE(a.increaseContrast());
    // Two overrides that each changed a value give one signal each.
    EXPECT_EQ(changes, 2);
    a.setOverride(Setting::ReduceMotion, true); // unchanged: no signal
    EXPECT_EQ(changes, 2);
    a.clearOverrides();
    // Transparency and motion fall back to false once the overrides are gone, as no desktop value
    // stands behind them here.
    EXPECT_FALSE(a.reduceTransparency());
    EXPECT_FALSE(a.reduceMotion());
}

#include "AccessibilityTest.moc"
