// The weather services' replies: the forecast before the first NUL, the geolocation reply
// after it. A position is always a valid coordinate; a reading always makes a summary naming
// where it came from and its theme.
#include "core/services/WeatherService.h"

#include <QJsonDocument>

#include <cmath>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const auto [forecast, geolocation] = fuzz::split(data, size);

    if (const auto position = WeatherService::readPosition(QJsonDocument::fromJson(geolocation))) {
        KELVO_FUZZ_CHECK(std::isfinite(position->latitude) && std::isfinite(position->longitude));
        KELVO_FUZZ_CHECK(std::abs(position->latitude) <= 90 &&
                         std::abs(position->longitude) <= 180);
        KELVO_FUZZ_CHECK(WeatherService::formatCoordinate(position->latitude).size() <= 6);
        KELVO_FUZZ_CHECK(WeatherService::formatCoordinate(position->longitude).size() <= 7);
    }

    if (const auto reading = WeatherService::readForecast(QJsonDocument::fromJson(forecast))) {
        for (int month = 1; month <= 12; ++month) {
            const WeatherTheme theme = WeatherService::mapTheme(reading->code, reading->temperature,
                                                                reading->isDay, month);
            const QString name = WeatherThemes::displayName(theme);
            KELVO_FUZZ_CHECK(!name.isEmpty());
            for (const bool fallback : {false, true}) {
                const QString summary =
                    WeatherService::summary(theme, reading->temperature, fallback);
                KELVO_FUZZ_CHECK(
                    summary.startsWith(fallback ? QStringLiteral("Approximate IP weather · ")
                                                : QStringLiteral("Local weather · ")));
                KELVO_FUZZ_CHECK(summary.endsWith(name));
                KELVO_FUZZ_CHECK(!summary.contains(QLatin1Char('\n')));
            }
        }
    }
    return 0;
}
