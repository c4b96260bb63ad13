#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// One thing that starts with the user's session; built by the startup scanners, in memory only.
struct StartupItem
{
    // Raw values are the display names ("Bundled helper", ...).
    enum class Kind {
        Helper,
        BackgroundApp,
        LaunchAgent,
        Managed,
        Login,
    };

    QString id;
    QString name;
    std::optional<QString> path;
    std::optional<QString> bundleID;
    std::optional<bool> allowed; // absent: the state is unknown
    Kind kind = Kind::Helper;
    std::optional<QString> issue; // an item with an issue cannot be switched

    // Background items, user agents and login items of a known app can be switched, when
    // their state is known and nothing is wrong with them.
    bool editable() const;

    static QString rawValue(Kind kind);
    // Only an exact, case-sensitive display name gives a kind.
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    bool operator==(const StartupItem &) const = default;
};

size_t qHash(const StartupItem &item, size_t seed = 0);

} // namespace kelvo
