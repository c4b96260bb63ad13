#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kelvo {

// The six weather looks of the interface. Declaration order is the order menus list them in.
enum class WeatherTheme {
    Clear,
    Cloudy,
    Rain,
    Winter,
    Autumn,
    Storm,
};

namespace WeatherThemes {

inline constexpr std::array<WeatherTheme, 6> allCases = {
    WeatherTheme::Clear,  WeatherTheme::Cloudy, WeatherTheme::Rain,
    WeatherTheme::Winter, WeatherTheme::Autumn, WeatherTheme::Storm,
};

// "clear", "cloudy", ...: the stored form and the identity of a theme.
QString rawValue(WeatherTheme theme);
inline QString id(WeatherTheme theme)
{
    return rawValue(theme);
}

// Exactly the six raw values, case-sensitive and untrimmed; anything else is no theme.
std::optional<WeatherTheme> fromRawValue(const QString &raw);

// The raw value with its first letter upper-cased ("Clear"), as menus and captions show it.
QString displayName(WeatherTheme theme);

} // namespace WeatherThemes
} // namespace kelvo
