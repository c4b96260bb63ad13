#include "app/menubar/PanelGeometry.h"

#include <algorithm>

namespace kelvo::PanelGeometry {

qreal screenHeight(const std::optional<Screen> &screen)
{
    if (!screen) {
        return kFallbackScreenHeight;
    }
    return std::min(screen->visibleFrame.height(), kHeightLimit);
}

QSizeF size(const std::optional<Screen> &screen)
{
    return {kWidth, screenHeight(screen) - kHeightInset};
}

QRectF frame(const QRectF &anchor, const Screen &screen)
{
    const QRectF &visible = screen.visibleFrame;
    const qreal height = screenHeight(screen);

    // An empty anchor, or one at the screen's very left edge, is an unknown place: the panel
    // opens at the right.
    qreal centre = visible.right();
    if (anchor.width() > 0 && anchor.center().x() > screen.frame.left() + kAnchorMargin) {
        centre = anchor.center().x();
    }

    qreal x = centre - kWidth / 2;
    if (x <= visible.left() + kEdgeMargin) {
        x = visible.left() + kEdgeMargin;
    }
    x = std::min(x, visible.right() - kWidth - kEdgeMargin);

    return {x, visible.top() + kTopGap, kWidth, height - kHeightInset};
}

} // namespace kelvo::PanelGeometry
