/*
 * Paints the glass shape in a static function that other widgets can call, and caches the result
 * for this widget. paintEvent() compares the cached size, pixel ratio and colours with the current
 * ones and repaints the pixmap only when one differs. A theme change therefore needs no more than
 * an update().
 */
#include "app/menubar/PanelGlass.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"

#include <QPainter>

namespace kelvo {

PanelGlass::PanelGlass(QWidget *parent) : QWidget(parent)
{
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PanelGlass::paint(QPainter &painter, const QRectF &frame, const KelvoThemePalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRoundedRect(frame, kRadius),
                     Shapes::withOpacity(palette.frostTint, kTintOpacity));
    // Inside the edge: the stroke's centre half a point in.
    painter.strokePath(
        Shapes::continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5),
        QPen(palette.frostEdge, 1));
    painter.restore();
}

void PanelGlass::paintEvent(QPaintEvent *)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    QPainter p(this);
    const qreal dpr = Shapes::pixelRatio(p);
    // The cache is measured in device pixels: 100 × 60 at a ratio of 1.5 needs 150 × 90.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr ||
        m_cachedTint != palette.frostTint.rgba() || m_cachedEdge != palette.frostEdge.rgba()) {
        m_cache = QPixmap(pixels);
        m_cache.setDevicePixelRatio(dpr);
        // A new pixmap's content is undefined; without this the area outside the rounded corners
        // could show garbage.
        m_cache.fill(Qt::transparent);
        QPainter cache(&m_cache);
        paint(cache, QRectF(rect()), palette);
        m_cachedTint = palette.frostTint.rgba();
        m_cachedEdge = palette.frostEdge.rgba();
    }
    p.drawPixmap(0, 0, m_cache);
}

} // namespace kelvo
