#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <array>
#include <optional>

namespace kelvo {

// The desktop's accessibility display settings Kelvo honours: Reduce Motion stops animation,
// Reduce Transparency and increased contrast make frosted panels opaque. Read from the
// desktop settings portal (and the GNOME keys it forwards) when a session bus publishes them;
// a setting nobody publishes is off.
class Accessibility : public QObject
{
    Q_OBJECT
public:
    enum class Setting { ReduceMotion, ReduceTransparency, IncreaseContrast };

    static Accessibility &shared();

    bool reduceMotion() const { return value(Setting::ReduceMotion); }
    bool reduceTransparency() const { return value(Setting::ReduceTransparency); }
    bool increaseContrast() const { return value(Setting::IncreaseContrast); }
    bool value(Setting setting) const;

    // Fixes a setting regardless of the desktop (tests); nullopt returns it to the desktop's value.
    void setOverride(Setting setting, std::optional<bool> value);
    void clearOverrides();

    // Reads the desktop's values again, without waiting for them: changed() tells when they
    // differ from before.
    void reload();
    // Whether the desktop's answers to the last read are still awaited.
    bool isReading() const { return m_pending > 0; }

signals:
    void changed();

private:
    Accessibility();
    void readDesktop();
    void read(const QDBusConnection &bus, std::size_t key, const char *method);
    void connectPortal();
    void store(const QString &ns, const QString &key, const QVariant &value);
    void recompute();

private slots:
    void onPortalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    static std::size_t index(Setting s) { return static_cast<std::size_t>(s); }
    QHash<QString, QVariant> m_published; // "namespace/key" -> value from the desktop
    QHash<QString, QVariant> m_reading;   // what the read under way has got so far
    quint64 m_readGeneration = 0;
    int m_pending = 0;
    std::array<bool, 3> m_desktop{};
    std::array<std::optional<bool>, 3> m_override{};
    bool m_portalConnected = false;
};

} // namespace kelvo
