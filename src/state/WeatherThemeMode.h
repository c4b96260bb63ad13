#pragma once

#include "core/models/WeatherTheme.h"

#include <optional>

namespace kelvo {

// Follow the weather (automatic), or a theme the user fixed (manual).
class WeatherThemeMode
{
public:
    static WeatherThemeMode automatic() { return WeatherThemeMode(std::nullopt); }
    static WeatherThemeMode manual(WeatherTheme theme) { return WeatherThemeMode(theme); }

    bool isAuto() const { return !m_theme.has_value(); }
    // The fixed theme; empty in the automatic mode.
    std::optional<WeatherTheme> manualTheme() const { return m_theme; }

    bool operator==(const WeatherThemeMode &) const = default;

private:
    explicit WeatherThemeMode(std::optional<WeatherTheme> theme) : m_theme(theme) {}
    std::optional<WeatherTheme> m_theme;
};

} // namespace kelvo
