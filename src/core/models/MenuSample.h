#pragma once

#include "core/models/StatusSnapshot.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace kelvo {

// One entry of the live history: eight readings of a patched status record at one moment.
// Every graph and peak of the panel and of Pulse reads these series.
struct MenuSample
{
    enum Series {
        CPU = 0,         // cpu.usage, percent
        GPU = 1,         // the first GPU's usage, percent
        Memory = 2,      // memory.used_percent
        FreeDisk = 3,    // 100 − the startup disk's used_percent
        Network = 4,     // the chosen interface's rx + tx, bytes per second
        Temperature = 5, // degrees Celsius of the sensor named by `sensor`
        Health = 6,      // health_score
        Battery = 7,     // the first battery's charge, percent
    };
    static constexpr int kSeriesCount = 8;

    QDateTime date;
    std::array<std::optional<double>, kSeriesCount> values{};
    // "GPU", "CPU" or "Battery": whose temperature series 5 holds; nothing with no reading.
    std::optional<QString> sensor;

    MenuSample() = default;
    MenuSample(const StatusSnapshot &snapshot, const QDateTime &date);

    std::optional<double> value(Series series) const { return values[series]; }
};

} // namespace kelvo
