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
#include <type_traits>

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

// Copies `picture`, whose top left corner lies at `at`, where it meets `within` (both in the
// painter's points). Qt's raster engine hands a blend of 96 scanline spans or more to its
// thread pool, whose hand-offs cost more than the copy, while under a clip of one rectangle it
// copies in place; and clipping costs a pass over the whole clip region, which a region of many
// small boxes could not afford for every box. So a short rectangle is copied as it is, a tall
// one clipped to itself, and runs of bands of short rectangles together, up to 96 spans, as one
// part spanning their rows. Such a part is clipped by the painter only: within its rows the
// painter's clip must hold no more of the picture than `within` does, or only where the picture
// is clear (a paint event's region qualifies, also cut to the picture or to its inked tiles).
template <typename Picture>
void copyWithin(QPainter &painter, const QPointF &at, const Picture &picture, const QRegion &within)
{
    const qreal dpr = picture.devicePixelRatio();
    const auto copy = [&](const QRect &part) {
        const QRectF source((QPointF(part.topLeft()) - at) * dpr, QSizeF(part.size()) * dpr);
        if constexpr (std::is_same_v<Picture, QPixmap>) {
            painter.drawPixmap(QPointF(part.topLeft()), picture, source);
        } else {
            painter.drawImage(QPointF(part.topLeft()), picture, source);
        }
    };
    constexpr int kPooledSpans = 96;
    const QRegion dirty = within & QRectF(at, picture.deviceIndependentSize()).toAlignedRect();
    QRect group;
    int groupSpans = 0;
    const auto flush = [&] {
        if (!group.isEmpty()) {
            copy(group);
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
                    copy(*rect);
                    continue;
                }
                painter.save();
                painter.setClipRect(*rect, Qt::IntersectClip);
                copy(*rect);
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

} // namespace kelvo::Shapes
