/*
 * Draws a number above its title as the face of a button. The title is the button's own text and
 * the count is kept beside it; the size hints and paintEvent() use the same two fonts, so the
 * height asked for is the height the lines need. A pressed button is drawn in fainter ink.
 */
#include "app/menubar/PanelCounter.h"

#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {

PanelCounter::PanelCounter(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setToolTip(QStringLiteral("Completed actions in recent history"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PanelCounter::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

QSize PanelCounter::sizeHint() const
{
    const QFontMetricsF number(TextStyle::headline());
    const QFontMetricsF title(TextStyle::caption());
    // As wide as the wider line and as tall as both together, rounded up: 30.2 by 28.5 gives 31 by
    // 29.
    return {int(std::ceil(std::max(number.horizontalAdvance(QString::number(m_count)),
                                   title.horizontalAdvance(text())))),
            int(std::ceil(number.height() + title.height()))};
}

QSize PanelCounter::minimumSizeHint() const
{
    // The width may fall to 20 because paintEvent() elides the title; the height stays, as both
    // lines need it.
    return {20, sizeHint().height()};
}

void PanelCounter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor ink = ThemeContext::shared().palette().ink;
    if (isDown())
        ink = Shapes::withOpacity(ink, 0.55);
    p.setPen(ink);
    const QFont numberFont = TextStyle::headline();
    const QFont titleFont = TextStyle::caption();
    const qreal numberHeight = QFontMetricsF(numberFont).height();
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    // Centres the two lines as one block: at height 40 with lines of 16 and 12, the number starts
    // at 6 and the title at 22.
    const qreal top = (height() - numberHeight - titleHeight) / 2;
    p.setFont(numberFont);
    p.drawText(QRectF(0, top, width(), numberHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(m_count));
    p.setFont(titleFont);
    p.drawText(QRectF(0, top + numberHeight, width(), titleHeight),
               Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(text(), Qt::ElideRight, width()));
}

} // namespace kelvo
