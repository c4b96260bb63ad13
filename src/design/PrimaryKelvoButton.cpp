/*
 * Draws a capsule button with an optional symbol before its title, and runs a stored action on
 * click. The static paint(), sizeFor() and colour functions hold the look and need no instance;
 * the widget calls them with its own text, symbol and state. paintEvent() goes through a
 * PaintCache keyed by a hash of what affects the drawing, and adds the focus ring on top. The
 * focus handlers track whether that ring is due.
 */
#include "design/PrimaryKelvoButton.h"

#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace kelvo {

namespace {
// The platform's system grey.
const QColor kSystemGray(142, 142, 147);

// Measuring and painting share this font, so the size from sizeFor() fits what paint() draws.
QFont titleFont()
{
    return Fonts::system(PrimaryKelvoButton::kFontSize, QFont::DemiBold);
}
} // namespace

PrimaryKelvoButton::PrimaryKelvoButton(const QString &title, const QString &systemImage,
                                       bool enabled, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_action(std::move(action))
{
    setText(title);
    setEnabled(enabled);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    // m_action is looked up at click time, so setAction() needs no new connection, and an empty
    // action is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void PrimaryKelvoButton::setSystemImage(const QString &name)
{
    m_systemImage = name;
    // The symbol's width is part of the size hint, so the layout has to ask again.
    updateGeometry();
    update();
}

QColor PrimaryKelvoButton::labelColor() const
{
    return labelColor(isEnabled());
}

QColor PrimaryKelvoButton::labelColor(bool enabled)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    if (!enabled)
        return palette.secondaryInk;
    return palette.dark() ? QColor(Qt::black) : QColor(Qt::white);
}

QColor PrimaryKelvoButton::capsuleColor() const
{
    return capsuleColor(isEnabled());
}

QColor PrimaryKelvoButton::capsuleColor(bool enabled)
{
    if (!enabled)
        return Shapes::withOpacity(kSystemGray, 0.3);
    return ThemeContext::shared().palette().accent;
}

QSize PrimaryKelvoButton::sizeHint() const
{
    return sizeFor(text(), m_systemImage);
}

QSize PrimaryKelvoButton::sizeFor(const QString &title, const QString &systemImage)
{
    const QFontMetricsF fm(titleFont());
    const qreal symbol = Symbols::width(systemImage, kFontSize);
    // The gap counts only when the symbol has a width. A 12-point symbol and a 60-point title give
    // 12 + 6 + 60 = 78, and the side padding makes that 106.
    const qreal label = (symbol > 0 ? symbol + kSymbolGap : 0) + fm.horizontalAdvance(title);
    return {int(std::ceil(label + 2 * kPaddingX)), int(std::ceil(fm.height() + 2 * kPaddingY))};
}

void PrimaryKelvoButton::paintEvent(QPaintEvent *event)
{
    const bool focusRing = hasFocus() && m_keyboardFocus;
    const QColor accent = ThemeContext::shared().palette().accent;
    QPainter target(this);
    // Whatever changes the drawing must be part of this hash, or the cache would replay an
    // outdated picture. Size and pixel ratio are left out because PaintCache compares them itself.
    const size_t state =
        qHashMulti(0, text(), m_systemImage, titleFont().key(), isDown(), isEnabled(), focusRing,
                   capsuleColor(isEnabled()).rgba(), labelColor().rgba(), accent.rgba());
    m_picture.paint(target, *this, state, [&](QPainter &p) {
        paint(p, QRectF(rect()), text(), m_systemImage, isEnabled(), isDown());
        if (focusRing) {
            p.setRenderHint(QPainter::Antialiasing);
            QPen ring(Shapes::withOpacity(accent, 0.5), 2);
            // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole ring
            // inside the widget.
            p.strokePath(Shapes::capsule(QRectF(rect()).adjusted(1, 1, -1, -1)), ring);
        }
    }, event->region());
}

void PrimaryKelvoButton::paint(QPainter &p, const QRectF &rect, const QString &title,
                               const QString &systemImage, bool enabled, bool down)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A pressed plain button dims, as the platform's plain style does.
    if (down)
        p.setOpacity(p.opacity() * 0.75);
    p.fillPath(Shapes::capsule(rect), capsuleColor(enabled));

    const QFont font = titleFont();
    const QFontMetricsF fm(font);
    const qreal symbol = Symbols::width(systemImage, kFontSize);
    const qreal labelWidth = (symbol > 0 ? symbol + kSymbolGap : 0) + fm.horizontalAdvance(title);
    // Symbol, gap and title are centred as one block, then drawn from left to right.
    qreal x = rect.left() + (rect.width() - labelWidth) / 2;
    const QColor color = labelColor(enabled);
    if (symbol > 0) {
        Symbols::paint(p, QRectF(x, rect.top(), symbol, rect.height()), systemImage, color,
                       kFontSize);
        x += symbol + kSymbolGap;
    }
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    p.restore();
}

void PrimaryKelvoButton::changeEvent(QEvent *event)
{
    // The colours depend on the enabled state, so a change needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

// The focus ring shows only for focus that came from the keyboard.
void PrimaryKelvoButton::focusInEvent(QFocusEvent *event)
{
    // Any other reason, such as a click or the window becoming active again, clears the flag and
    // with it the ring.
    m_keyboardFocus =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PrimaryKelvoButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace kelvo
