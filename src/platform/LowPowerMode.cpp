/*
 * Combines two sources into one power-saving flag: the daemon's active profile on the bus and the
 * ACPI profile file. The file is read at construction and then polled by a timer, while the daemon
 * is asked once and afterwards followed through its signals. Whatever the daemon last said is held
 * in m_daemonSaving and outranks the file until the daemon leaves the bus. Bus replies arrive
 * through the event loop, so the file's value counts until the first one.
 */
#include "platform/LowPowerMode.h"

#include "platform/SystemTools.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>

namespace kelvo {
namespace {

constexpr const char *kProperties = "org.freedesktop.DBus.Properties";

} // namespace

LowPowerMode &LowPowerMode::shared()
{
    // Lives for the whole process; observers hold it by reference.
    static LowPowerMode *instance = new SystemLowPowerMode;
    return *instance;
}

SystemLowPowerMode::SystemLowPowerMode(const QDBusConnection &bus, int profilePollMs,
                                       QObject *parent)
    : LowPowerMode(parent), m_bus(bus)
{
    // Read before the first timer tick, so isEnabled() has a usable value as soon as the object
    // exists.
    m_profileLow = platformProfileIsLow();
    // sysfs sends no change events that a file watcher could see, so the profile is polled.
    m_profilePoll.setInterval(profilePollMs);
    m_profilePoll.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_profilePoll, &QTimer::timeout, this, &SystemLowPowerMode::pollPlatformProfile);
    m_profilePoll.start();

    // Without a bus the timer is already running, so the polled file alone decides.
    if (!m_bus.isConnected()) {
        return;
    }
    m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                  QString::fromLatin1(kProperties), QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    m_watcher = new QDBusServiceWatcher(QString::fromLatin1(kService), m_bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    // A daemon that starts later, or comes back after a restart, is asked again here, since its
    // earlier answer was dropped when it left.
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &SystemLowPowerMode::fetchActiveProfile);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // An empty value hands the decision back to m_profileLow; keeping the old answer would let
        // a stopped daemon overrule the file.
        m_daemonSaving.reset();
        emit powerStateChanged();
    });
    fetchActiveProfile();
}

bool SystemLowPowerMode::isEnabled() const
{
    if (m_daemonSaving) {
        return *m_daemonSaving;
    }
    return m_profileLow;
}

void SystemLowPowerMode::fetchActiveProfile()
{
    // Asked without waiting: the GUI thread never blocks on the bus.
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kProperties), QStringLiteral("Get"));
    get << QString::fromLatin1(kInterface) << QStringLiteral("ActiveProfile");
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            return; // no daemon: the platform profile decides
        }
        m_daemonSaving = reply.value().variant().toString() == QLatin1String("power-saver");
        emit powerStateChanged();
    });
}

void SystemLowPowerMode::onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                             const QStringList &invalidated)
{
    if (interface != QLatin1String(kInterface)) {
        return;
    }
    // The signal carries either the new value, used directly, or just the property's name in
    // `invalidated`, which takes a fresh Get to learn the value.
    const auto profile = changed.constFind(QStringLiteral("ActiveProfile"));
    if (profile != changed.constEnd()) {
        m_daemonSaving = profile->toString() == QLatin1String("power-saver");
        emit powerStateChanged();
    } else if (invalidated.contains(QStringLiteral("ActiveProfile"))) {
        fetchActiveProfile();
    }
}

void SystemLowPowerMode::pollPlatformProfile()
{
    const bool low = platformProfileIsLow();
    if (low == m_profileLow) {
        return;
    }
    m_profileLow = low;
    // The new file value is kept in any case, ready for when the daemon goes, but observers hear
    // of it only while it decides isEnabled().
    if (!m_daemonSaving) {
        emit powerStateChanged();
    }
}

bool SystemLowPowerMode::platformProfileIsLow()
{
    QFile file(SystemPaths::path(QString::fromLatin1(kPlatformProfile)));
    // Machines without this file count as not saving power.
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return file.readAll().trimmed() == "low-power";
}

} // namespace kelvo
