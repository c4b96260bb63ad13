/*
 * Paints the button's text with no background or frame, in a weight that setBold() switches.
 * Drawing uses the current weight through titleFont(), while sizeHint() measures in bold whatever
 * the state, so the two fonts differ on purpose for a regular title.
 */
#include "app/menubar/PanelTextButton.h"

#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {

PanelTextButton::PanelTextButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

QFont PanelTextButton::titleFont() const
{
    return TextStyle::callout(m_bold ? QFont::Bold : QFont::Normal);
}

void PanelTextButton::setBold(bool bold)
{
    if (bold == m_bold)
        return;
    m_bold = bold;
    updateGeometry();
    update();
}

QSize PanelTextButton::sizeHint() const
{
    // As wide as the bold title, so switching does not move its neighbours.
    const QFontMetricsF bold(TextStyle::callout(QFont::Bold));
    // Rounded up with 2 to spare: a bold title 40.3 wide asks for 43.
    return {int(std::ceil(bold.horizontalAdvance(text()))) + 2, int(std::ceil(bold.height()))};
}

void PanelTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(titleFont());
    QColor ink = ThemeContext::shared().palette().ink;
    if (isDown())
        ink = Shapes::withOpacity(ink, 0.55);
    p.setPen(ink);
    // Aligned right, so the room a regular title leaves falls on its left and its right edge stays
    // put when the weight changes.
    p.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace kelvo
