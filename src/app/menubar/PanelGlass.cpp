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
    QPainter p(this);
    paint(p, QRectF(rect()), ThemeContext::shared().palette());
}

} // namespace kelvo
