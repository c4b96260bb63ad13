#pragma once

#include <QRectF>

#include <optional>

namespace kelvo::PanelGeometry {

inline constexpr qreal kWidth = 360;
inline constexpr qreal kHeightLimit = 856;
inline constexpr qreal kFallbackScreenHeight = 700;
inline constexpr qreal kHeightInset = 12;
inline constexpr qreal kTopGap = 6;
inline constexpr qreal kEdgeMargin = 8;
inline constexpr qreal kAnchorMargin = 1;

// The screen the panel opens on, in global coordinates with y growing downwards.
struct Screen
{
    QRectF frame;
    QRectF visibleFrame; // the frame without the panels and bars of the desktop
};

// H: the smaller of the visible height and 856, or 700 without a screen.
qreal screenHeight(const std::optional<Screen> &screen);

// The panel's size: 360 wide, H − 12 high.
QSizeF size(const std::optional<Screen> &screen);

// The panel's frame under the status item `anchor` (empty when the item's place is unknown):
// centred under the item, kept 8 points inside the visible frame's sides, its top 6 points
// under the visible frame's top. Without an anchor the panel sits at the top right.
QRectF frame(const QRectF &anchor, const Screen &screen);

} // namespace kelvo::PanelGeometry
