/*
 * Keeps a widget's last drawing as an image and replays it while size, pixel ratio and state stay
 * the same. paint() asks holds(), redraws through draw() on a miss, then lets copyTo() put the
 * image on the target.
 */
#include "design/PaintCache.h"

#include "design/Shapes.h"

#include <QPainter>
#include <QWidget>

namespace kelvo {

void PaintCache::paint(QPainter &painter, const QWidget &widget, size_t state,
                       const std::function<void(QPainter &)> &draw, const QRegion &dirty)
{
    if (!holds(widget, state)) {
        this->draw(widget, state, draw);
    }
    copyTo(painter, dirty);
}

bool PaintCache::holds(const QWidget &widget, size_t state) const
{
    // A 100 by 30 widget at ratio 2 needs a 200 by 60 image. The rounding must match draw(), or
    // fractional ratios would miss on every paint.
    const qreal dpr = widget.devicePixelRatioF();
    return !m_picture.isNull() && m_picture.size() == (QSizeF(widget.size()) * dpr).toSize() &&
           m_picture.devicePixelRatio() == dpr && m_state == state;
}

void PaintCache::draw(const QWidget &widget, size_t state,
                      const std::function<void(QPainter &)> &draw)
{
    const qreal dpr = widget.devicePixelRatioF();
    const QSize pixels = (QSizeF(widget.size()) * dpr).toSize();
    // A null picture never counts as held, and copyTo() skips it.
    if (pixels.isEmpty()) {
        m_picture = {};
        return;
    }
    m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(dpr);
    // A new QImage starts with undefined pixels.
    m_picture.fill(Qt::transparent);
    QPainter picture(&m_picture);
    draw(picture);
    m_state = state;
}

void PaintCache::copyTo(QPainter &painter, const QRegion &dirty) const
{
    if (m_picture.isNull()) {
        return;
    }
    if (dirty.isEmpty()) {
        painter.drawImage(0, 0, m_picture);
        return;
    }
    Shapes::copyWithin(painter, QPointF(0, 0), m_picture, dirty);
}

} // namespace kelvo
