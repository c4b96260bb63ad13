#pragma once

#include "design/KelvoThemePalette.h"

#include <QPixmap>
#include <QWidget>

class QPainter;

namespace kelvo {

// The panel's card background: a rounded rectangle (radius 16, continuous corners) in the
// palette's frost tint at 0.74, with a 1-point frost-edge border inside its edge.
class PanelGlass : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16;
    static constexpr qreal kTintOpacity = 0.74;

    explicit PanelGlass(QWidget *parent = nullptr);

    static void paint(QPainter &painter, const QRectF &frame, const KelvoThemePalette &palette);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // The card as painted last, kept per size, colours and pixel ratio: a redraw of the
    // readings on top of it blits it instead of filling the rounded shape again.
    QPixmap m_cache;
    QRgb m_cachedTint = 0;
    QRgb m_cachedEdge = 0;
};

} // namespace kelvo
