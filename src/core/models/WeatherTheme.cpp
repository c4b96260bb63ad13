/*
 * Gives each weather theme its stored text and its caption, and finds a theme again by comparing a
 * text with those same spellings.
 */
#include "core/models/WeatherTheme.h"

namespace kelvo::WeatherThemes {

QString rawValue(WeatherTheme theme)
{
    switch (theme) {
    case WeatherTheme::Clear:
        return QStringLiteral("clear");
    case WeatherTheme::Cloudy:
        return QStringLiteral("cloudy");
    case WeatherTheme::Rain:
        return QStringLiteral("rain");
    case WeatherTheme::Winter:
        return QStringLiteral("winter");
    case WeatherTheme::Autumn:
        return QStringLiteral("autumn");
    case WeatherTheme::Storm:
        return QStringLiteral("storm");
    }
    return QStringLiteral("clear");
}

std::optional<WeatherTheme> fromRawValue(const QString &raw)
{
    for (WeatherTheme theme : allCases) {
        if (rawValue(theme) == raw) {
            return theme;
        }
    }
    return std::nullopt;
}

QString displayName(WeatherTheme theme)
{
    QString name = rawValue(theme);
    // Indexing the first character needs a non-empty text, which rawValue() gives even for a value
    // outside the enumeration, where it falls back to "clear".
    name[0] = name[0].toUpper();
    return name;
}

} // namespace kelvo::WeatherThemes
