#pragma once

#include <QColor>

// Pulse's own fixed colours, apart from the menu-bar panel's: each in a dark and a light variant.
namespace kelvo::PulseColors {

inline QColor green(bool dark)
{
    return dark ? QColor::fromRgbF(0.35f, 0.90f, 0.61f) : QColor::fromRgbF(0.02f, 0.46f, 0.32f);
}

// The system orange by night, a deeper one by day.
inline QColor orange(bool dark)
{
    return dark ? QColor(255, 159, 10) : QColor::fromRgbF(0.82f, 0.37f, 0.08f);
}

inline QColor blue(bool dark)
{
    return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

} // namespace kelvo::PulseColors
