/*
 * Drives SystemLowPowerMode from two sources: a platform profile file in a temporary folder and a
 * fake power profile daemon on a private bus. The fixture redirects the file's path, the adaptor
 * exports the fake's profile, and publishProfile announces changes on the bus. While the daemon
 * owns its name its profile decides; without it, the file does. Changes arrive through the event
 * loop, so the tests wait for a state or a notice instead of checking at once.
 */
#include "platform/LowPowerMode.h"
#include "platform/SystemTools.h"

#include "support/AsyncWait.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A stand-in for power-profiles-daemon: one object with the ActiveProfile property.
class PowerProfiles : public QObject
{
    Q_OBJECT
public:
    QString profile = QStringLiteral("balanced");
};

// Qt exports the properties of adaptors that are children of a registered object, so the fake has
// to be the parent. It also deletes the adaptor, which is why the tests create it with new and
// keep no pointer.
class PowerProfilesAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
public:
    explicit PowerProfilesAdaptor(PowerProfiles *owner)
        : QDBusAbstractAdaptor(owner), m_owner(owner)
    {
    }
    QString activeProfile() const { return m_owner->profile; }

private:
    PowerProfiles *m_owner;
};

void publishProfile(QDBusConnection &bus, PowerProfiles &service, const QString &profile)
{
    // Stored before the signal goes out, so a client that answers by reading the property gets the
    // new value.
    service.profile = profile;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(SystemLowPowerMode::kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface, the changed values and the names of invalidated
    // properties, here none.
    signal << QString::fromLatin1(SystemLowPowerMode::kInterface)
           << QVariantMap{{QStringLiteral("ActiveProfile"), profile}} << QStringList{};
    bus.send(signal);
}

struct PlatformProfileFile : ::testing::Test
{
    QString path = test::makeTempDir(QStringLiteral("acpi")) + QStringLiteral("/platform_profile");
    PlatformProfileFile()
    {
        SystemPaths::table().setOverride(QString::fromLatin1(SystemLowPowerMode::kPlatformProfile),
                                         path);
    }
    ~PlatformProfileFile() override { SystemPaths::table().clearOverrides(); }
};

TEST_F(PlatformProfileFile, WithoutTheDaemonTheAcpiProfileDecides)
{
    test::writeFile(path, "low-power\n");
    // No connection was opened under this name, so Qt hands back a disconnected one.
    QDBusConnection noBus(QStringLiteral("kelvo-no-bus"));
    SystemLowPowerMode mode(noBus, 20);
    EXPECT_TRUE(mode.isEnabled());

    QSignalSpy notices(&mode, &LowPowerMode::powerStateChanged);
    test::writeFile(path, "balanced\n");
    ASSERT_TRUE(test::waitUntil([&] { return !mode.isEnabled(); }, 5000));
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(PlatformProfileFile, NeitherDaemonNorProfileMeansOff)
{
    QDBusConnection noBus(QStringLiteral("kelvo-no-bus"));
    SystemLowPowerMode mode(noBus, 20);
    EXPECT_FALSE(mode.isEnabled());
}

TEST_F(PlatformProfileFile, TheDaemonsProfileFollowsItsNotifications)
{
    test::PrivateBus bus; // nothing reaches the machine's system bus
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    test::writeFile(path, "low-power\n"); // the daemon's answer wins over the file
    QDBusConnection serviceBus = bus.connect(QStringLiteral("service"));
    PowerProfiles service;
    new PowerProfilesAdaptor(&service);
    ASSERT_TRUE(
        serviceBus.registerObject(QString::fromLatin1(SystemLowPowerMode::kPath), &service));
    // The name comes last: whoever sees it appear can already reach the object.
    ASSERT_TRUE(serviceBus.registerService(QString::fromLatin1(SystemLowPowerMode::kService)));

    SystemLowPowerMode mode(bus.connect(QStringLiteral("client")), 60000);
    QSignalSpy notices(&mode, &LowPowerMode::powerStateChanged);
    // The file says low-power and the daemon balanced, so being off after this notice can only be
    // the daemon's answer.
    ASSERT_TRUE(notices.wait(5000));
    EXPECT_FALSE(mode.isEnabled());

    publishProfile(serviceBus, service, QStringLiteral("power-saver"));
    ASSERT_TRUE(test::waitUntil([&] { return mode.isEnabled(); }, 5000));

    // Repeating the profile leaves the state as it is, so only a further notice can show that the
    // signal was handled.
    const int before = notices.count();
    publishProfile(serviceBus, service, QStringLiteral("power-saver"));
    ASSERT_TRUE(test::waitUntil([&] { return notices.count() > before; }, 5000));
    EXPECT_TRUE(mode.isEnabled());

    publishProfile(serviceBus, service, QStringLiteral("balanced"));
    ASSERT_TRUE(test::waitUntil([&] { return !mode.isEnabled(); }, 5000));

    // The daemon goes away: the platform profile decides again.
    serviceBus.unregisterService(QString::fromLatin1(SystemLowPowerMode::kService));
    // The daemon last said balanced, so being on can only come from the low-power file.
    ASSERT_TRUE(test::waitUntil([&] { return mode.isEnabled(); }, 5000));
}

TEST_F(PlatformProfileFile, ADaemonThatAppearsLaterIsAsked)
{
    test::PrivateBus bus; // nothing reaches the machine's system bus
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    SystemLowPowerMode mode(bus.connect(QStringLiteral("client")), 60000);
    EXPECT_FALSE(mode.isEnabled());

    QDBusConnection serviceBus = bus.connect(QStringLiteral("service"));
    PowerProfiles service;
    service.profile = QStringLiteral("power-saver");
    new PowerProfilesAdaptor(&service);
    ASSERT_TRUE(
        serviceBus.registerObject(QString::fromLatin1(SystemLowPowerMode::kPath), &service));
    ASSERT_TRUE(serviceBus.registerService(QString::fromLatin1(SystemLowPowerMode::kService)));
    // No change signal was sent, so power-saver must have been read from the daemon once its name
    // appeared.
    ASSERT_TRUE(test::waitUntil([&] { return mode.isEnabled(); }, 5000));
}

} // namespace
} // namespace kelvo

#include "LowPowerModeTest.moc"
