#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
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

// Runs `draw(part)` over `dirty`, where `draw` paints only the `part` of its picture. Qt's
// raster engine hands a blend of 96 scanline spans or more to its thread pool, whose hand-offs
// cost more than the copy; under a clip of one rectangle it copies in place instead. So the
// region's bands are drawn in groups of fewer spans, a band of many alone, rectangle by
// rectangle, and a rectangle too tall even so clipped to itself. Clipping costs a pass over the
// whole region, which a region of many small boxes could not afford for every box. Each part
// holds whole bands, so no pixel is drawn twice.
template <typename Draw> void perDirtyRect(QPainter &painter, const QRegion &dirty, Draw draw)
{
    constexpr int kPooledSpans = 96;
    QRect group;
    int groupSpans = 0;
    const auto flush = [&] {
        if (!group.isEmpty()) {
            draw(group);
        }
        group = {};
        groupSpans = 0;
    };
    for (auto band = dirty.begin(), end = dirty.end(); band != end;) {
        auto next = band;
        QRect bounds;
        int spans = 0;
        while (next != end && next->top() == band->top()) {
            bounds |= *next;
            spans += next->height();
            ++next;
        }
        if (spans < kPooledSpans) {
            if (groupSpans + spans >= kPooledSpans) {
                flush();
            }
            group |= bounds;
            groupSpans += spans;
        } else {
            flush();
            for (auto rect = band; rect != next; ++rect) {
                if (rect->height() < kPooledSpans) {
                    draw(*rect);
                    continue;
                }
                painter.save();
                painter.setClipRect(*rect, Qt::IntersectClip);
                draw(*rect);
                painter.restore();
            }
        }
        band = next;
    }
    flush();
}

// The union of many rectangles, merged pairwise: adding them one by one to a region costs a
// pass over the region for each.
inline QRegion unite(const QList<QRect> &rects)
{
    QList<QRegion> parts;
    parts.reserve(rects.size());
    for (const QRect &rect : rects) {
        if (!rect.isEmpty()) {
            parts.append(QRegion(rect));
        }
    }
    while (parts.size() > 1) {
        QList<QRegion> merged;
        merged.reserve(parts.size() / 2 + 1);
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            merged.append(parts[i] | parts[i + 1]);
        }
        if (parts.size() % 2) {
            merged.append(parts.last());
        }
        parts = std::move(merged);
    }
    return parts.isEmpty() ? QRegion() : parts.first();
}

// Draws the `part` (in the painter's points) of `image`, whose top left corner lies at `at`.
inline void drawImagePart(QPainter &painter, const QPointF &at, const QImage &image,
                          const QRect &part)
{
    const qreal dpr = image.devicePixelRatio();
    const QRectF source((QPointF(part.topLeft()) - at) * dpr, QSizeF(part.size()) * dpr);
    painter.drawImage(QPointF(part.topLeft()), image, source);
}
inline void drawImagePart(QPainter &painter, const QPointF &at, const QPixmap &pixmap,
                          const QRect &part)
{
    const qreal dpr = pixmap.devicePixelRatio();
    const QRectF source((QPointF(part.topLeft()) - at) * dpr, QSizeF(part.size()) * dpr);
    painter.drawPixmap(QPointF(part.topLeft()), pixmap, source);
}

} // namespace kelvo::Shapes
