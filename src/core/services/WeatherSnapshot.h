#pragma once

#include "core/models/WeatherTheme.h"

#include <QString>

#include <optional>

namespace kelvo {

// One weather outcome as the weather service hands it to the shared state.
struct WeatherSnapshot
{
    WeatherTheme theme = WeatherTheme::Clear;
    // The forecast's day flag, or the local clock when there was no reading.
    bool isDay = true;
    QString summary;
    // The position came from the IP service, or there was no reading at all.
    bool usedFallback = false;
    std::optional<double> temperatureC;
    // WMO weather code of the reading.
    std::optional<int> code;

    friend bool operator==(const WeatherSnapshot &, const WeatherSnapshot &) = default;
};

} // namespace kelvo
