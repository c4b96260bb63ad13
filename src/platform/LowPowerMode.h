#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <optional>

class QDBusServiceWatcher;

namespace kelvo {

// The system's power-saving mode. powerStateChanged() follows every power-state notification,
// also one that leaves the flag as it was.
class LowPowerMode : public QObject
{
    Q_OBJECT
public:
    // The facility of this machine, created on first use on the GUI thread.
    static LowPowerMode &shared();

    virtual bool isEnabled() const = 0;

signals:
    void powerStateChanged();

protected:
    using QObject::QObject;
};

// Linux: power-profiles-daemon's "power-saver" profile on the system bus; without the daemon,
// the ACPI platform profile "low-power"; with neither, off.
class SystemLowPowerMode : public LowPowerMode
{
    Q_OBJECT
public:
    static constexpr const char *kService = "net.hadess.PowerProfiles";
    static constexpr const char *kPath = "/net/hadess/PowerProfiles";
    static constexpr const char *kInterface = "net.hadess.PowerProfiles";
    static constexpr const char *kPlatformProfile = "/sys/firmware/acpi/platform_profile";

    // The bus and the poll interval of the ACPI file are seams for tests.
    explicit SystemLowPowerMode(const QDBusConnection &bus = QDBusConnection::systemBus(),
                                int profilePollMs = 15000, QObject *parent = nullptr);

    bool isEnabled() const override;

private slots:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                             const QStringList &invalidated);

private:
    void fetchActiveProfile();
    void pollPlatformProfile();
    static bool platformProfileIsLow();

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    // The daemon's last answer; empty while no daemon answers.
    std::optional<bool> m_daemonSaving;
    bool m_profileLow = false;
    QTimer m_profilePoll;
};

} // namespace kelvo
