/*
 * Keeps a widget's rendering in an image so that repainting what lies behind it need not paint the
 * widget again. An ordinary paint renders the exposed region afresh into the image; during
 * repaintBackdrop() just the parts not yet held are rendered. Either way the image is then copied
 * to the painter, limited to tiles that contain visible pixels. The drawn region, the tile flags
 * and the inked region all describe the current image and are reset with it.
 */
#include "design/LayerCacheEffect.h"

#include "design/Shapes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScopeGuard>
#include <QWidget>

namespace kelvo {

LayerCacheEffect::LayerCacheEffect(QWidget *widget) : QGraphicsEffect(widget), m_widget(widget)
{
    widget->setGraphicsEffect(this);
}

void LayerCacheEffect::repaintBackdrop(QWidget *backdrop, const QRegion &region)
{
    if (region.isEmpty())
        return;
    // What the window's widgets changed is painted first, as widgets; what is left to paint
    // then is the backdrop's alone.
    if (QWidget *top = backdrop->window())
        QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
    // Raised only after the pending updates are done, so those count as widget changes and are
    // rendered anew. repaint() paints at once, within the count, and the guard lowers it on every
    // way out.
    ++s_frames;
    const auto done = qScopeGuard([] { --s_frames; });
    backdrop->repaint(region);
}

QRegion LayerCacheEffect::paintedRegion(QPainter *painter) const
{
    const QRect whole = m_widget->rect();
    const QRegion clip = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
    // An empty system clip means that nothing limits the paint, not that there is nothing to
    // paint.
    if (clip.isEmpty())
        return whole;
    bool invertible = false;
    const QTransform toWidget = painter->deviceTransform().inverted(&invertible);
    if (!invertible)
        return whole;
    QList<QRect> rects;
    rects.reserve(clip.rectCount());
    for (const QRect &rect : clip)
        rects.append(toWidget.mapRect(QRectF(rect)).toAlignedRect());
    return Shapes::unite(rects) & whole;
}

void LayerCacheEffect::draw(QPainter *painter)
{
    if (!m_widget || m_rendering) {
        drawSource(painter);
        return;
    }
    const qreal dpr = m_widget->devicePixelRatioF();
    const QSize pixels = (QSizeF(m_widget->size()) * dpr).toSize();
    if (pixels.isEmpty())
        return;
    // A new size or pixel ratio makes the old picture useless. Emptying the drawn region makes
    // everything exposed stale, even in a backdrop frame.
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != dpr) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::transparent);
        m_drawn = {};
        // Rounds up, so a width of two tiles and one pixel gets three columns.
        m_tileColumns = (pixels.width() + kTile - 1) / kTile;
        m_ink.assign(size_t(m_tileColumns) * ((pixels.height() + kTile - 1) / kTile), false);
        m_inked = {};
    }
    const QRegion region = paintedRegion(painter);
    // Outside a backdrop frame the widget itself may have changed, so the whole region is drawn
    // again even if the picture holds it.
    const QRegion stale = s_frames > 0 ? region - m_drawn : region;
    if (!stale.isEmpty()) {
        {
            // Source mode overwrites old pixels, where normal blending of transparent would leave
            // them. The inner scope ends this painter before render() opens another on the same
            // image.
            QPainter clear(&m_picture);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect &rect : stale)
                clear.fillRect(rect, Qt::transparent);
        }
        // Inside this paint the widget draws itself as it is, not through this effect again.
        m_rendering = true;
        // render() places the region's top left corner at the given offset, so passing that same
        // corner keeps pixels in their own place. Leaving out the window background keeps empty
        // areas transparent.
        m_widget->render(&m_picture, stale.boundingRect().topLeft(), stale, QWidget::DrawChildren);
        m_rendering = false;
        m_drawn |= stale;
        // Has to run before the copy below, which relies on the inked region being current.
        noteInk(stale);
        ++m_widgetPaints;
    } else {
        ++m_copies;
    }
    Shapes::copyWithin(*painter, QPointF(0, 0), m_picture, region & m_inked);
}

void LayerCacheEffect::noteInk(const QRegion &drawn)
{
    const qreal dpr = m_picture.devicePixelRatio();
    const int rows = m_tileColumns ? int(m_ink.size()) / m_tileColumns : 0;
    const QRect pixels = m_picture.rect();
    // The tiles the drawn region touches, each looked at once.
    std::vector<bool> seen(m_ink.size(), false);
    bool changed = false;
    for (const QRect &rect : drawn) {
        const QRect device =
            QRectF(QRectF(rect).topLeft() * dpr, QSizeF(rect.size()) * dpr).toAlignedRect() &
            pixels;
        if (device.isEmpty())
            continue;
        for (int ty = device.top() / kTile; ty <= device.bottom() / kTile; ++ty) {
            for (int tx = device.left() / kTile; tx <= device.right() / kTile; ++tx) {
                const size_t at = size_t(ty) * m_tileColumns + tx;
                if (seen[at])
                    continue;
                seen[at] = true;
                // The whole tile is examined, not just the part drawn, because older ink elsewhere
                // in it still counts. Tiles at the right and bottom are cut to the image.
                const QRect tile = QRect(tx * kTile, ty * kTile, kTile, kTile) & pixels;
                bool ink = false;
                for (int y = tile.top(); y <= tile.bottom() && !ink; ++y) {
                    const auto *line = reinterpret_cast<const QRgb *>(m_picture.constScanLine(y));
                    for (int x = tile.left(); x <= tile.right(); ++x) {
                        // One pixel that is not fully transparent settles the tile; a tile without
                        // ink is read to its end.
                        if (qAlpha(line[x]) != 0) {
                            ink = true;
                            break;
                        }
                    }
                }
                if (m_ink[at] != ink) {
                    m_ink[at] = ink;
                    changed = true;
                }
            }
        }
    }
    // With no flag changed, the inked region still fits and need not be rebuilt.
    if (!changed)
        return;
    // Runs of inked tiles, row by row, in the widget's points.
    QList<QRect> runs;
    for (int ty = 0; ty < rows; ++ty) {
        for (int tx = 0; tx < m_tileColumns;) {
            if (!m_ink[size_t(ty) * m_tileColumns + tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < m_tileColumns && m_ink[size_t(ty) * m_tileColumns + tx])
                ++tx;
            // Inked tiles 2 to 4 in a row become one rectangle from 2 * kTile, 3 * kTile wide.
            // Dividing by the ratio and rounding outwards keeps edge pixels in.
            const QRect device(start * kTile, ty * kTile, (tx - start) * kTile, kTile);
            runs.append(QRectF(QRectF(device).topLeft() / dpr, QSizeF(device.size()) / dpr)
                            .toAlignedRect());
        }
    }
    m_inked = Shapes::unite(runs);
}

} // namespace kelvo
