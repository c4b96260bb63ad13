/*
 * Draws and sizes two theme-coloured push buttons, one with a bezel and an optional symbol, the
 * other bare text. Sizing and painting read the same fonts and measures, so the label fits the
 * size hint. Pointer and focus handlers only set flags and have the widget repainted; paintEvent()
 * then gathers those flags into a key and hands it to m_picture with a callback that does the
 * drawing. The bezelled button's sizing and drawing take all they need as arguments and so work
 * without an instance.
 */
#include "design/BorderedButton.h"

#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace kelvo {

using Shapes::withOpacity;

namespace {
constexpr qreal kGap = 5;

// Font size, horizontal and vertical padding, and corner radius in points. sizeFor() and paint()
// both read it, so a change here moves the hint and the drawing together.
struct Metrics
{
    qreal font, padX, padY, radius;
};
Metrics metrics(BorderedButton::ControlSize size)
{
    if (size == BorderedButton::ControlSize::Small)
        return {11, 8, 3, 5};
    if (size == BorderedButton::ControlSize::Large)
        return {13, 14, 7, 7};
    return {13, 11, 4, 6};
}
} // namespace

BorderedButton::BorderedButton(const QString &title, QWidget *parent)
    : BorderedButton(title, QString(), Style::Bordered, ControlSize::Regular, parent)
{
}

// Takes focus by Tab but not by a click. The fixed size policy makes layouts keep to sizeHint(),
// and a theme change needs only a repaint, as no measure depends on the palette.
BorderedButton::BorderedButton(const QString &title, const QString &symbol, Style style,
                               ControlSize size, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_style(style), m_size(size)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

// Sets the accessible name along with the text; setText() alone would leave a screen reader with
// the old title. updateGeometry() makes the layout ask for the new size hint.
void BorderedButton::setTitle(const QString &title)
{
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void BorderedButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

QFont BorderedButton::titleFont() const
{
    return titleFont(m_style, m_size);
}

// The prominent style uses a heavier weight, which can change the text's width, so both measuring
// and drawing must get their font here.
QFont BorderedButton::titleFont(Style style, ControlSize size)
{
    return Fonts::system(metrics(size).font,
                         style == Style::Prominent ? QFont::Medium : QFont::Normal);
}

QSize BorderedButton::sizeHint() const
{
    return sizeFor(text(), m_symbol, m_style, m_size);
}

QSize BorderedButton::sizeFor(const QString &title, const QString &symbolName, Style style,
                              ControlSize size)
{
    const Metrics m = metrics(size);
    const QFontMetricsF fm(titleFont(style, size));
    const qreal symbol = Symbols::width(symbolName, m.font);
    // The gap counts only when there is a symbol. A small button with a 40.2 point title needs
    // 40.2 + 2 * 8 = 56.2, rounded up to 57; a 12 point symbol adds 12 + 5 and makes it 74.
    // Rounding down would leave the text short of room.
    const qreal label = (symbol > 0 ? symbol + kGap : 0) + fm.horizontalAdvance(title);
    return {int(std::ceil(label + 2 * m.padX)), int(std::ceil(fm.height() + 2 * m.padY))};
}

void BorderedButton::paintEvent(QPaintEvent *event)
{
    State state;
    state.enabled = isEnabled();
    state.down = isDown();
    state.hovered = m_hovered;
    state.focusRing = hasFocus() && m_keyboardFocus;
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    // Takes in the text, symbol, style, size, state, font and palette colours that paint() uses.
    // Whatever else the drawing comes to depend on belongs here too.
    const size_t key = qHashMulti(0, text(), m_symbol, int(m_style), int(m_size), state.enabled,
                                  state.down, state.hovered, state.focusRing, titleFont().key(),
                                  palette.dark(), palette.accent.rgba(), palette.ink.rgba());
    QPainter target(this);
    m_picture.paint(target, *this, key, [&](QPainter &p) {
        paint(p, QRectF(rect()), text(), m_symbol, m_style, m_size, state);
    }, event->region());
}

void BorderedButton::paint(QPainter &p, const QRectF &rect, const QString &title,
                           const QString &symbolName, Style style, ControlSize size,
                           const State &state)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    const Metrics m = metrics(size);
    // Half a point on each side keeps the thin outline inside the rectangle, and one more at the
    // bottom leaves room for the shadow, which is the bezel moved down by 1. In a height of 24 the
    // bezel ends at 22.5 and the shadow at 23.5.
    const QRectF frame = rect.adjusted(0.5, 0.5, -0.5, -1.5);
    const QPainterPath bezel = Shapes::continuousRoundedRect(frame, m.radius);
    // Multiplies instead of setting, so an opacity the caller has already put on the painter still
    // counts.
    if (!state.enabled)
        p.setOpacity(p.opacity() * 0.45);

    QColor label;
    if (style == Style::Prominent) {
        QColor fill = palette.accent;
        // Pressed is tested before hovered, since the pointer is usually over the button during a
        // press and the hover colour would otherwise win.
        if (state.down)
            fill = fill.darker(115);
        else if (state.hovered)
            fill = fill.lighter(106);
        p.fillPath(bezel.translated(0, 1), withOpacity(Qt::black, 0.12));
        p.fillPath(bezel, fill);
        label = palette.dark() ? QColor(Qt::black) : QColor(Qt::white);
    } else {
        // Light bezel in the light appearance, a translucent white one in the dark appearance.
        const bool dark = palette.dark();
        QColor fill = dark ? withOpacity(Qt::white, 0.16) : withOpacity(Qt::white, 0.92);
        if (state.down)
            fill = dark ? withOpacity(Qt::white, 0.26) : QColor(232, 232, 236);
        else if (state.hovered)
            fill = dark ? withOpacity(Qt::white, 0.2) : QColor(Qt::white);
        p.fillPath(bezel.translated(0, 1), withOpacity(Qt::black, dark ? 0.25 : 0.1));
        p.fillPath(bezel, fill);
        p.strokePath(bezel, QPen(withOpacity(dark ? QColor(Qt::white) : QColor(Qt::black),
                                             dark ? 0.12 : 0.14),
                                 0.8));
        label = palette.ink;
    }

    const QFont font = titleFont(style, size);
    const QFontMetricsF fm(font);
    const qreal symbol = Symbols::width(symbolName, m.font);
    const qreal width = (symbol > 0 ? symbol + kGap : 0) + fm.horizontalAdvance(title);
    // Centres symbol and title as one block. In the 57 point button above, the frame is 56 wide,
    // so the title starts at (56 - 40.2) / 2 + 0.5 = 8.4.
    qreal x = (frame.width() - width) / 2 + frame.left();
    if (symbol > 0) {
        Symbols::paint(p, QRectF(x, frame.top(), symbol, frame.height()), symbolName, label,
                       m.font);
        x += symbol + kGap;
    }
    p.setFont(font);
    p.setPen(label);
    p.drawText(QRectF(x, frame.top(), frame.right() - x, frame.height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    if (state.focusRing) {
        // Undoes the dimming of a disabled button, so the ring's strength comes from its colour
        // alone.
        p.setOpacity(1);
        p.strokePath(
            Shapes::continuousRoundedRect(frame.adjusted(-0.5, -0.5, 0.5, 0.5), m.radius + 1),
            QPen(withOpacity(palette.accent, 0.6), 2));
    }
    p.restore();
}

void BorderedButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void BorderedButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

PlainTextButton::PlainTextButton(const QString &title, const QFont &font, Ink ink, QWidget *parent)
    : QAbstractButton(parent), m_font(font), m_ink(ink)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

QColor PlainTextButton::textColor() const
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    return m_ink == Ink::Primary ? palette.ink : palette.secondaryInk;
}

QSize PlainTextButton::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    // Keeps 2 points spare after rounding up, so 40.2 gives 43. The text is drawn from the left,
    // which leaves the spare room on the right.
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 2, int(std::ceil(fm.height()))};
}

void PlainTextButton::paintEvent(QPaintEvent *event)
{
    QFont font = m_font;
    // Underlines a copy, so m_font stays as sizeHint() measures it. Hovering needs no entry of its
    // own in the key, because font.key() changes with the underline.
    font.setUnderline(m_hovered);
    const QColor ink = textColor();
    QPainter target(this);
    m_picture.paint(target, *this,
                    qHashMulti(0, text(), font.key(), ink.rgba(), isEnabled(), isDown()),
                    [&](QPainter &p) {
                        p.setRenderHint(QPainter::TextAntialiasing);
                        // Disabled comes first, so the two opacities are never combined.
                        if (!isEnabled())
                            p.setOpacity(0.45);
                        else if (isDown())
                            p.setOpacity(0.6);
                        p.setFont(font);
                        p.setPen(ink);
                        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
                    }, event->region());
}

void PlainTextButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void PlainTextButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

// The focus ring shows only for focus that came from the keyboard.
void BorderedButton::focusInEvent(QFocusEvent *event)
{
    // Other reasons, such as the window becoming active again, turn the ring off even if the
    // button was reached by Tab before. The flag is set before the base handler, which asks for
    // the repaint.
    m_keyboardFocus =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

// Clears the flag so that it cannot outlast the focus it describes; paintEvent() asks for both
// hasFocus() and the flag.
void BorderedButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace kelvo
