#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace kelvo::Shapes {

// A rounded rectangle with continuous (squircle-like) corners; falls back to circular corners
// where the rectangle is too small for the smooth ones.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);
// A capsule: ends rounded by half the short side.
QPainterPath capsule(const QRectF &rect);

// A soft shadow of `shape`: the shape filled with `color` and blurred by `blurRadius` points,
// returned as an image covering shape bounds grown by `margin(blurRadius)` on every side, at
// the given device pixel ratio.
QImage softShadow(const QPainterPath &shape, const QColor &color, qreal blurRadius, qreal dpr);
inline qreal shadowMargin(qreal blurRadius)
{
    return blurRadius * 1.5 + 2;
}

// `color` with its opacity multiplied by `opacity`.
inline QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Device pixels per point where `painter` draws: the target's own ratio, also when a widget is
// rendered into an image of another ratio than its screen's (QWidget::render).
inline qreal pixelRatio(const QPainter &painter)
{
    return std::max<qreal>(1e-3, std::abs(painter.deviceTransform().m11()));
}

// Runs `draw` once per rectangle of `dirty`, clipped to it. Under a clip of several
// rectangles Qt's raster engine blends a large picture through its thread pool, whose hand-offs
// cost more than the copy; within one rectangle it copies in place.
template <typename Draw> void perDirtyRect(QPainter &painter, const QRegion &dirty, Draw draw)
{
    if (dirty.rectCount() <= 1) {
        draw();
        return;
    }
    for (const QRect &rect : dirty) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

} // namespace kelvo::Shapes
