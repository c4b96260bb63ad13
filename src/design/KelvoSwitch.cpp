/*
 * Paints a checkable button as a title on the left and a sliding switch on the right.
 * QAbstractButton supplies the checked, pressed and focus state, and paintEvent() turns it into a
 * drawing through the static paintTrack(), which can also be used without a widget. The small flag
 * selects the track and gap through track() and gap(), which sizing and painting both use, so a
 * size hint always matches what is drawn.
 */
#include "design/KelvoSwitch.h"

#include "design/Fonts.h"
#include "design/Shapes.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {

constexpr qreal kGap = 16;
// The system accent, as the sheets' default buttons use it.
const QColor kAccent(0x00, 0x7A, 0xFF);

} // namespace

KelvoSwitch::KelvoSwitch(const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_tint(kAccent)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFont(Fonts::system(13));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KelvoSwitch::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void KelvoSwitch::setSmall(bool small)
{
    m_small = small;
    // The small form stays at its hinted width, which keeps the track right behind the title; the
    // regular one stretches and moves the track to the far edge.
    setSizePolicy(small ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSizeF KelvoSwitch::track() const
{
    return m_small ? QSizeF(kSmallTrackWidth, kSmallTrackHeight)
                   : QSizeF(kTrackWidth, kTrackHeight);
}

qreal KelvoSwitch::gap() const
{
    return m_small ? kSmallGap : kGap;
}

QSize KelvoSwitch::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QSizeF t = track();
    // A title 100 wide gives 100 + 16 + 32 + 2 = 150. Painting leaves one pixel right of the
    // track, so the title has 150 - 33 - 16 = 101 and is not elided.
    return {int(std::ceil(fm.horizontalAdvance(text()) + gap() + t.width())) + 2,
            int(std::ceil(std::max(fm.height(), t.height()))) + 4};
}

QSize KelvoSwitch::minimumSizeHint() const
{
    if (m_small) {
        return sizeHint();
    }
    // Leaves about 40 pixels for the title, which is elided below its full width.
    return {int(kTrackWidth + kGap) + 40, sizeHint().height()};
}

void KelvoSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.45);
    }
    const QColor ink = palette().color(QPalette::WindowText);
    // Judged from the widget's own window colour, not from the weather theme.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;

    // Read before the local of the same name hides the method.
    const QSizeF size = track();
    const QRectF track(width() - size.width() - 1, (height() - size.height()) / 2, size.width(),
                       size.height());
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRectF(0, 0, track.left() - gap(), height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, track.left() - gap()));

    paintTrack(p, track, isChecked(), isDown(), dark, m_tint);
    if (hasFocus() && m_keyboardFocus) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Shapes::withOpacity(m_tint, 0.6), 2));
        p.drawPath(Shapes::capsule(track.adjusted(-2, -2, 2, 2)));
    }
}

void KelvoSwitch::paintTrack(QPainter &p, const QRectF &track, bool on, bool down, bool dark,
                             const QColor &tint)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid tint, which is also the default argument, falls back to the accent while on; off
    // ignores the tint.
    QColor fill = on ? (tint.isValid() ? tint : kAccent)
                     : (dark ? QColor(0x48, 0x48, 0x4C) : QColor(0xE2, 0xE2, 0xE6));
    if (down) {
        fill = fill.darker(110);
    }
    const QPainterPath capsule = Shapes::capsule(track);
    p.fillPath(capsule, fill);
    if (!on) {
        p.strokePath(capsule, QPen(Shapes::withOpacity(Qt::black, dark ? 0.3 : 0.08), 0.8));
    }
    const qreal inset = 1.5;
    // The knob follows the track's height: 18 gives 18 - 3 = 15, so on a track from 0 to 32 it
    // starts at 1.5 when off and 15.5 when on.
    const qreal knob = track.height() - 2 * inset;
    const qreal x = on ? track.right() - inset - knob : track.left() + inset;
    const QRectF knobRect(x, track.top() + inset, knob, knob);
    p.setPen(Qt::NoPen);
    p.setBrush(Shapes::withOpacity(Qt::black, 0.18));
    // The shadow goes first and slightly lower, so just its bottom rim shows under the knob.
    p.drawEllipse(knobRect.translated(0, 0.6));
    p.setBrush(Qt::white);
    p.drawEllipse(knobRect);
    p.restore();
}

// The focus ring shows only for focus that came from the keyboard.
void KelvoSwitch::focusInEvent(QFocusEvent *event)
{
    // Focus regained by reactivating the window has another reason, so the ring stays off then.
    m_keyboardFocus =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void KelvoSwitch::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace kelvo
