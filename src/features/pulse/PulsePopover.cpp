/*
 * Wraps a widget in a frameless pop-up window that paints its own rounded panel. `popUp` sizes it,
 * places it below an anchor and shows it; every later hide, whoever caused it, ends in
 * `dismissed`.
 */
#include "features/pulse/PulsePopover.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvo {

PulsePopover::PulsePopover(QWidget *content, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt would otherwise replay the closing press to the widget beneath it.
    setAttribute(Qt::WA_NoMouseReplay);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->addWidget(content);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PulsePopover::popUp(QWidget *anchor)
{
    // Must come first: the centring below uses the final width.
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 6));
    QPoint topLeft(below.x() - width() / 2, below.y());
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // With a screen from 0 to 1439 and a popover 300 wide, the left edge stays within 0 to
        // 1139. The `max` keeps the bounds in order, as `clamp` requires, when the popover is
        // wider than the screen.
        topLeft.setX(
            std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() - width())));
    }
    move(topLeft);
    show();
}

void PulsePopover::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Without a compositor a translucent window shows black corners: cut them off.
    const QPainterPath shape = Shapes::continuousRoundedRect(QRectF(rect()), kRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void PulsePopover::paintEvent(QPaintEvent *)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the outline of width 1 is not cut in half at the window's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Shapes::continuousRoundedRect(frame, kRadius);
    // The popover's appearance: light by daylight, dark otherwise; opaque, as a menu is.
    const QColor fill = palette.dark() ? QColor(40, 40, 46) : QColor(246, 246, 248);
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(Shapes::withOpacity(palette.dark() ? Qt::white : Qt::black, 0.14), 1));
}

void PulsePopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Sent for a hide from code as well; a listener that cares must tell the two apart itself.
    emit dismissed();
}

} // namespace kelvo
