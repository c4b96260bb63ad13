/*
 * Builds a complete set of colours from a weather theme and the time of day, holding no state
 * between calls. Five colours come straight from a constant table, while the inks, the frost edge
 * and the chip fill follow from whether the result counts as dark. Hues for things that ignore the
 * weather come from a separate switch.
 */
#include "design/KelvoThemePalette.h"

#include <cstddef>
#include <cstdint>

namespace kelvo {
namespace {

struct Row
{
    std::uint32_t skyTop;
    std::uint32_t skyBottom;
    std::uint32_t mound;
    std::uint32_t accent;
    std::uint32_t frostTint;
};

// Day and night rows per theme, in the enum's order.
constexpr Row kRows[6][2] = {
    // clear
    {{0x66ADEB, 0xFFEFD9, 0x1D5375, 0x255FB8, 0xEAF6FF},
     {0x091931, 0x527BB2, 0x081528, 0xA5D7FF, 0x142642}},
    // cloudy
    {{0x7796B4, 0xE8E5DC, 0x2A435F, 0x275E9A, 0xE2EDF9},
     {0x172539, 0x637997, 0x101B2D, 0xB0D6FF, 0x1B2B43}},
    // rain
    {{0x3E6277, 0x9BC2CC, 0x0A303F, 0x8CE1ED, 0x142F41},
     {0x0C202E, 0x45697D, 0x061722, 0x90DEEB, 0x102738}},
    // winter
    {{0x95BAD7, 0xFFFAFE, 0x486486, 0x275898, 0xF5FAFF},
     {0x182C48, 0x7D95B7, 0x182D46, 0xBFE5FF, 0x182E49}},
    // autumn
    {{0xE59B74, 0xFFE5BD, 0x743C3E, 0x913914, 0xFFEFDC},
     {0x311F37, 0xB66859, 0x22152B, 0xFFC596, 0x392638}},
    // storm
    {{0x454965, 0x9892B7, 0x161A32, 0xD1C3FF, 0x202238},
     {0x101328, 0x554B76, 0x090E20, 0xC4BBFF, 0x171B33}},
};

// The table has no alpha byte; fromRgb() ignores that byte and makes the colour fully opaque.
// 0x66ADEB becomes 102, 173, 235.
QColor opaque(std::uint32_t rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Replaces the alpha instead of scaling it, on the function's own copy of the colour.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

KelvoThemePalette KelvoThemePalette::palette(WeatherTheme theme, bool isDay)
{
    // The theme's value is used as an index without a range check, so a new theme needs its pair
    // of rows at the matching place. Index 4 at night reads the second autumn row.
    const Row &row = kRows[static_cast<std::size_t>(theme)][isDay ? 0 : 1];
    // Rain and storm stay dark by day.
    const bool dark = !isDay || theme == WeatherTheme::Rain || theme == WeatherTheme::Storm;

    QColor ink = Qt::white;
    if (!dark) {
        ink = opaque(theme == WeatherTheme::Autumn ? 0x361F1B : 0x102338);
    }

    KelvoThemePalette p;
    p.skyTop = opaque(row.skyTop);
    p.skyBottom = opaque(row.skyBottom);
    p.mound = opaque(row.mound);
    p.ink = ink;
    // Derived from the ink, so it stays readable on light and dark alike.
    p.secondaryInk = withOpacity(ink, 0.76);
    p.accent = opaque(row.accent);
    p.frostTint = opaque(row.frostTint);
    p.frostEdge = withOpacity(Qt::white, dark ? 0.28 : 0.77);
    p.chipFill = withOpacity(ink, 0.09);
    p.preferredColorScheme = dark ? ColorScheme::Dark : ColorScheme::Light;
    return p;
}

QColor KelvoThemePalette::hue(Hue hue)
{
    switch (hue) {
    case Hue::Purple:
        return opaque(0xA855E0);
    case Hue::Indigo:
        return opaque(0x5B5BD9);
    case Hue::Pink:
        return opaque(0xF2456E);
    case Hue::Blue:
        return opaque(0x1F7FF2);
    case Hue::Teal:
        return opaque(0x2FAEC4);
    case Hue::Orange:
        return opaque(0xF5950F);
    case Hue::Cyan:
        return opaque(0x3AB4E8);
    case Hue::Green:
        return opaque(0x34C759);
    case Hue::Red:
        return opaque(0xFF3B30);
    }
    // Reached for a value outside the enum. Having no default case lets compilers warn when a new
    // hue is left out.
    return opaque(0x808080);
}

} // namespace kelvo
