/*
 * Reads each thermal zone's temperature, compares it with the zone's trip points and keeps the
 * highest level found. Taking the maximum relies on the Level enum running from Unknown up to
 * Critical.
 */
#include "platform/ThermalState.h"

#include "platform/KernelFiles.h"

#include <algorithm>
#include <optional>

namespace kelvo {

namespace {

// Text that is not a whole number gives no value, so callers can tell it from a real 0.
std::optional<long long> number(const QString &path)
{
    bool ok = false;
    const long long value = KernelFiles::readTrimmed(path).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

ThermalState::Level levelOf(const QByteArray &type)
{
    if (type == "critical" || type == "hot")
        return ThermalState::Critical;
    if (type == "passive")
        return ThermalState::Serious;
    if (type == "active")
        return ThermalState::Fair;
    return ThermalState::Unknown;
}

} // namespace

ThermalState::Level ThermalState::current()
{
    const QString root = KernelFiles::sys(QStringLiteral("class/thermal"));
    Level worst = Unknown;
    for (const QString &zone : KernelFiles::folders(root, QStringLiteral("thermal_zone"))) {
        const QString folder = root + QLatin1Char('/') + zone + QLatin1Char('/');
        const std::optional<long long> temp = number(folder + QStringLiteral("temp"));
        if (!temp)
            continue;
        Level zoneLevel = Unknown;
        for (const QString &trip :
             KernelFiles::files(folder, QStringLiteral("trip_point_"), QStringLiteral("_type"))) {
            // Drops the last four characters: "trip_point_0_type" leaves "trip_point_0_", to which
            // "temp" is added for the threshold's file.
            const QString stem = trip.chopped(int(sizeof("type") - 1));
            const Level level = levelOf(KernelFiles::readTrimmed(folder + trip));
            const std::optional<long long> at = number(folder + stem + QStringLiteral("temp"));
            // Drivers mark a trip they do not use with 0 or a huge negative millidegree value.
            if (level == Unknown || !at || *at <= 0)
                continue;
            // At 85000 with a passive trip at 80000 and a critical one at 100000, the trips give
            // Serious and Nominal, so the zone is Serious.
            zoneLevel = std::max(zoneLevel, *temp >= *at ? level : Nominal);
        }
        worst = std::max(worst, zoneLevel);
    }
    return worst;
}

} // namespace kelvo
