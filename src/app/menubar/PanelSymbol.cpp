/*
 * Measures and paints a single symbol, asking the colour role for its ink at each paint. A theme
 * change thus needs only a repaint, while a new symbol may differ in width and also has the layout
 * ask for the size again.
 */
#include "app/menubar/PanelSymbol.h"

#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {

PanelSymbol::PanelSymbol(const QString &symbol, qreal pointSize, ThemedLabel::ColorRole role,
                         QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_pointSize(pointSize), m_role(std::move(role))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PanelSymbol::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

QSize PanelSymbol::sizeHint() const
{
    const qreal side = QFontMetricsF(Symbols::font(m_pointSize)).height();
    // At least square, at 0.8 of the font's height: for a height of 20, a symbol 12 wide gets 16 ×
    // 16 and one 22 wide gets 22 × 16.
    return {int(std::ceil(std::max(Symbols::width(m_symbol, m_pointSize), side * 0.8))),
            int(std::ceil(side * 0.8))};
}

void PanelSymbol::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(p, QRectF(rect()), m_symbol, m_role(ThemeContext::shared().palette()),
                   m_pointSize);
}

} // namespace kelvo
