/*
 * Paints one named symbol through a picture cache. A theme change only asks for a repaint;
 * paintEvent() then works out the colour from the current palette and makes it part of the cache
 * key, together with the name and size, so a new colour gets a new key.
 */
#include "features/pulse/PulseSymbol.h"

#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace kelvo {

PulseSymbol::PulseSymbol(const QString &name, qreal pointSize, ColorRole role, QWidget *parent)
    : QWidget(parent), m_name(name), m_pointSize(pointSize), m_role(std::move(role))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PulseSymbol::setColorRole(ColorRole role)
{
    m_role = std::move(role);
    update();
}

QColor PulseSymbol::color() const
{
    return m_role(ThemeContext::shared().palette());
}

QSize PulseSymbol::sizeHint() const
{
    const qreal w = Symbols::width(m_name, m_pointSize);
    const qreal h = QFontMetricsF(Symbols::font(m_pointSize)).height();
    // Rounded up, so a width of 12.2 asks for 13 and the fixed-size widget doesn't cut the
    // symbol's edge.
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void PulseSymbol::paintEvent(QPaintEvent *event)
{
    const QColor ink = color();
    QPainter target(this);
    m_picture.paint(target, *this, qHashMulti(0, m_name, m_pointSize, ink.rgba()),
                    [&](QPainter &p) {
                        p.setRenderHint(QPainter::Antialiasing);
                        Symbols::paint(p, QRectF(rect()), m_name, ink, m_pointSize);
                    }, event->region());
}

} // namespace kelvo
