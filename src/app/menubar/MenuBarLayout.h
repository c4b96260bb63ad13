#pragma once

#include <QtGlobal>

namespace kelvo {

// How the panel's sections are laid out for the height the panel offers them.
struct MenuBarLayout
{
    static constexpr qreal kCompactBelow = 756;
    static constexpr qreal kMinimumContentHeight = 625;
    static constexpr qreal kPadding = 10;
    static constexpr qreal kHeaderHeight = 67;

    bool compact = false;
    // The sections fill exactly this height; below the minimum they scroll.
    qreal contentHeight = 0;
    bool scrolls = false;
    qreal sectionSpacing = 9;
    qreal gridRowSpacing = 8;
    qreal gridHeight = 296;
    qreal batteryHeight = 110;
    qreal footerHeight = 94;

    // Compact below 756; at least 625 high, scrolling (and always compact) below that.
    static MenuBarLayout forHeight(qreal offered);
};

} // namespace kelvo
