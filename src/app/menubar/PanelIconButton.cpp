/*
 * Draws one symbol as the whole face of a fixed-size button. The short constructor hands its
 * default sizes to the full one, which does all the setup. The colour is read from the palette at
 * each paint, so a theme change only has to ask for a repaint.
 */
#include "app/menubar/PanelIconButton.h"

#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QPainter>

namespace kelvo {

PanelIconButton::PanelIconButton(const QString &symbol, const QString &help, QWidget *parent)
    : PanelIconButton(symbol, help, 16, QSize(28, 26), parent)
{
}

PanelIconButton::PanelIconButton(const QString &symbol, const QString &help, qreal pointSize,
                                 QSize frame, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_pointSize(pointSize), m_frame(frame)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(frame);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

// The frame does not depend on the symbol, so a repaint is enough and the layout is left alone.
void PanelIconButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void PanelIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = ThemeContext::shared().palette().ink;
    // Pressed is tested before disabled; the two opacities are not combined.
    if (isDown())
        ink = Shapes::withOpacity(ink, 0.55);
    else if (!isEnabled())
        ink = Shapes::withOpacity(ink, 0.4);
    Symbols::paint(p, QRectF(rect()), m_symbol, ink, m_pointSize);
}

} // namespace kelvo
