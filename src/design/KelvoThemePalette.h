#pragma once

#include "core/models/WeatherTheme.h"

#include <QColor>

#include <optional>

namespace kelvo {

// The colours of every themed view for one weather theme and time of day. A plain value:
// views ask for it afresh each time they draw, so it is a table lookup and nothing more.
struct KelvoThemePalette
{
    enum class ColorScheme { Light, Dark };

    QColor skyTop;
    QColor skyBottom;
    QColor mound;
    QColor ink;
    QColor secondaryInk;
    QColor accent;
    QColor frostTint;
    QColor frostEdge;
    QColor chipFill;
    // The appearance the window is drawn in; the factory always sets it.
    std::optional<ColorScheme> preferredColorScheme;

    bool dark() const { return preferredColorScheme == ColorScheme::Dark; }

    static KelvoThemePalette palette(WeatherTheme theme, bool isDay);

    // Named hues that do not follow the weather (category tiles and the like).
    enum class Hue { Purple, Indigo, Pink, Blue, Teal, Orange, Cyan, Green, Red };
    static QColor hue(Hue hue);
};

} // namespace kelvo
