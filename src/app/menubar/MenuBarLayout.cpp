/*
 * Picks the section sizes from the offered height: 700 gives compact sizes filling 700, while 600
 * gives the same sizes at a content height of 625 that scrolls.
 */
#include "app/menubar/MenuBarLayout.h"

#include <algorithm>

namespace kelvo {

MenuBarLayout MenuBarLayout::forHeight(qreal offered)
{
    MenuBarLayout layout;
    layout.scrolls = offered < kMinimumContentHeight;
    layout.compact = layout.scrolls || offered < kCompactBelow;
    layout.contentHeight = std::max(offered, kMinimumContentHeight);
    if (layout.compact) {
        layout.sectionSpacing = 6;
        layout.gridRowSpacing = 6;
        layout.gridHeight = 255;
        layout.batteryHeight = 85;
        layout.footerHeight = 78;
    }
    return layout;
}

} // namespace kelvo
