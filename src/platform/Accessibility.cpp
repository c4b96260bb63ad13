#include "platform/Accessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace kelvo {

namespace {

constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kSettingsInterface = "org.freedesktop.portal.Settings";
// Settings stay off while a portal that hangs is awaited, so not for long.
constexpr int kCallTimeoutMs = 2000;

struct Key
{
    const char *ns;
    const char *key;
};

// What the desktop publishes, by setting.
constexpr Key kAppearanceContrast{"org.freedesktop.appearance", "contrast"};
constexpr Key kAppearanceMotion{"org.freedesktop.appearance", "reduced-motion"};
constexpr Key kGnomeAnimations{"org.gnome.desktop.interface", "enable-animations"};
constexpr Key kGnomeHighContrast{"org.gnome.desktop.a11y.interface", "high-contrast"};
constexpr Key kAllKeys[] = {kAppearanceContrast, kAppearanceMotion, kGnomeAnimations,
                            kGnomeHighContrast};

QString id(const QString &ns, const QString &key)
{
    return ns + QLatin1Char('/') + key;
}
QString id(const Key &k)
{
    return id(QLatin1String(k.ns), QLatin1String(k.key));
}

// The portal wraps values in one or two variants depending on its version.
QVariant unwrap(QVariant v)
{
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

Accessibility &Accessibility::shared()
{
    static Accessibility *instance = new Accessibility;
    return *instance;
}

Accessibility::Accessibility()
{
    // Listening first, so a change made while the first read is under way is not missed.
    connectPortal();
    readDesktop();
}

bool Accessibility::value(Setting setting) const
{
    const auto i = index(setting);
    return m_override[i].value_or(m_desktop[i]);
}

void Accessibility::setOverride(Setting setting, std::optional<bool> value)
{
    const bool before = this->value(setting);
    m_override[index(setting)] = value;
    if (this->value(setting) != before)
        emit changed();
}

void Accessibility::clearOverrides()
{
    for (auto s : {Setting::ReduceMotion, Setting::ReduceTransparency, Setting::IncreaseContrast})
        setOverride(s, std::nullopt);
}

void Accessibility::reload()
{
    readDesktop();
}

void Accessibility::readDesktop()
{
    // A read under way is overtaken: its answers no longer count.
    ++m_readGeneration;
    m_reading.clear();
    m_pending = 0;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_published.clear();
        recompute();
        return;
    }
    for (std::size_t k = 0; k < std::size(kAllKeys); ++k)
        read(bus, k, "ReadOne");
}

// Asks the portal for one key without waiting on the GUI thread. ReadOne (newer portals) gives
// the value; Read (older ones, which lack ReadOne) wraps it once more.
void Accessibility::read(const QDBusConnection &bus, std::size_t key, const char *method)
{
    const Key &k = kAllKeys[key];
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                       QLatin1String(kSettingsInterface), QLatin1String(method));
    call << QLatin1String(k.ns) << QLatin1String(k.key);
    // Only a portal that runs already: none is started for this.
    call.setAutoStartService(false);
    ++m_pending;
    const quint64 generation = m_readGeneration;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, bus, key, method, generation](QDBusPendingCallWatcher *pending) {
                pending->deleteLater();
                if (generation != m_readGeneration)
                    return;
                const QDBusMessage reply = pending->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    const QVariant value = unwrap(reply.arguments().constFirst());
                    if (value.isValid())
                        m_reading.insert(id(kAllKeys[key]), value);
                } else if (qstrcmp(method, "ReadOne") == 0 &&
                           reply.errorName() ==
                               QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                    read(bus, key, "Read");
                }
                if (--m_pending == 0) {
                    m_published = m_reading;
                    recompute();
                }
            });
}

void Accessibility::connectPortal()
{
    if (m_portalConnected)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot's argument type must be known before the bus can deliver to it.
    qRegisterMetaType<QDBusVariant>();
    m_portalConnected =
        bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                    QLatin1String(kSettingsInterface), QStringLiteral("SettingChanged"), this,
                    SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
}

void Accessibility::onPortalSettingChanged(const QString &ns, const QString &key,
                                           const QDBusVariant &value)
{
    const QString k = id(ns, key);
    for (const Key &known : kAllKeys) {
        if (id(known) == k) {
            store(ns, key, unwrap(value.variant()));
            recompute();
            return;
        }
    }
}

void Accessibility::store(const QString &ns, const QString &key, const QVariant &value)
{
    if (!value.isValid())
        return;
    m_published.insert(id(ns, key), value);
    // A read under way must not put the older value back.
    if (m_pending > 0)
        m_reading.insert(id(ns, key), value);
}

void Accessibility::recompute()
{
    const auto published = [this](const Key &k) { return m_published.value(id(k)); };

    bool motion = false;
    const QVariant appearanceMotion = published(kAppearanceMotion);
    if (appearanceMotion.isValid())
        motion = appearanceMotion.toUInt() == 1;
    const QVariant animations = published(kGnomeAnimations);
    if (animations.isValid() && !animations.toBool())
        motion = true;

    bool contrast = false;
    const QVariant appearanceContrast = published(kAppearanceContrast);
    if (appearanceContrast.isValid())
        contrast = appearanceContrast.toUInt() == 1;
    const QVariant highContrast = published(kGnomeHighContrast);
    if (highContrast.isValid() && highContrast.toBool())
        contrast = true;

    // No desktop here publishes a transparency preference, so it stays off.
    const std::array<bool, 3> next{motion, false, contrast};
    const bool before[3] = {value(Setting::ReduceMotion), value(Setting::ReduceTransparency),
                            value(Setting::IncreaseContrast)};
    m_desktop = next;
    if (before[0] != value(Setting::ReduceMotion) ||
        before[1] != value(Setting::ReduceTransparency) ||
        before[2] != value(Setting::IncreaseContrast))
        emit changed();
}

} // namespace kelvo
