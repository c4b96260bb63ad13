/*
 * Decides whether a startup item can be switched, converts its kind to a display name and back,
 * and hashes it. Both the reverse lookup and the hash go through rawValue(), so the display texts
 * are written in one place only.
 */
#include "core/models/StartupItem.h"

#include "core/models/HashSupport.h"

#include <array>

namespace kelvo {

bool StartupItem::editable() const
{
    // A login item counts only with a bundle ID; helpers and managed items do not count at all.
    const bool switchable = kind == Kind::BackgroundApp || kind == Kind::LaunchAgent ||
                            (kind == Kind::Login && bundleID.has_value());
    // Tests that the state is known, not that it is on: an item with allowed set to false is still
    // editable.
    return switchable && !issue && allowed.has_value();
}

QString StartupItem::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Helper:
        return QStringLiteral("Bundled helper");
    case Kind::BackgroundApp:
        return QStringLiteral("Background item");
    case Kind::LaunchAgent:
        return QStringLiteral("User agent");
    case Kind::Managed:
        return QStringLiteral("System managed");
    case Kind::Login:
        return QStringLiteral("Open at Login");
    }
    return QString();
}

std::optional<StartupItem::Kind> StartupItem::kindFromRawValue(const QString &raw)
{
    // A new kind must be added here as well as to the switch, or its name will not be found.
    static constexpr std::array kKinds{Kind::Helper, Kind::BackgroundApp, Kind::LaunchAgent,
                                       Kind::Managed, Kind::Login};
    for (const Kind kind : kKinds) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

size_t qHash(const StartupItem &item, size_t seed)
{
    seed = qHashMulti(seed, item.id, item.name);
    seed = hashOptional(item.path, seed);
    seed = hashOptional(item.bundleID, seed);
    seed = hashOptional(item.allowed, seed);
    seed = qHash(StartupItem::rawValue(item.kind), seed);
    return hashOptional(item.issue, seed);
}

} // namespace kelvo
