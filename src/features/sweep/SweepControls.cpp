/*
 * Hand-painted controls: a checkbox, a text link, a disclosure toggle and a label that shortens
 * long text in the middle. Each one measures its text in sizeHint() with the same font that
 * paintEvent() draws with, so a change to one has to be matched in the other. Colours are not
 * stored: each paint reads the palette from the shared ThemeContext, and its changed signal only
 * asks for a repaint. Hover works the same way, as a flag that the enter and leave handlers set
 * before calling update().
 */
#include "features/sweep/SweepControls.h"

#include "design/Fonts.h"
#include "design/PlainToolTip.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace kelvo {
namespace {

constexpr qreal kDisclosureGap = 6;

// Shared by the checkbox and the disclosure for both measuring and drawing. Neither sets it as the
// widget font, so font() must not be used in its place.
QFont checkboxFont()
{
    return Fonts::system(13);
}

// The checkbox and the disclosure are checkable, tab-focusable, fixed-size and redraw with the
// theme.
void setUpToggle(QAbstractButton *button, const QString &title)
{
    button->setText(title);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Set once from the title; a later setText() would change the drawn text but not this name.
    button->setAccessibleName(title);
    // The button is the connection's context, so the link to the shared theme object ends when the
    // button is destroyed. qOverload picks the update() that takes no arguments.
    QObject::connect(&ThemeContext::shared(), &ThemeContext::changed, button,
                     qOverload<>(&QWidget::update));
}

// Dimmed when disabled, a little less when pressed.
void beginTogglePaint(QPainter &p, const QAbstractButton &button, qreal downOpacity)
{
    p.setRenderHint(QPainter::Antialiasing);
    if (!button.isEnabled()) {
        p.setOpacity(0.45);
    } else if (button.isDown()) {
        p.setOpacity(downOpacity);
    }
}

} // namespace

SweepCheckbox::SweepCheckbox(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setUpToggle(this, title);
}

QSize SweepCheckbox::sizeHint() const
{
    const QFontMetricsF fm(checkboxFont());
    // The extra 2 covers the 1 px that box and text are shifted right, plus 1 px at the end. The
    // height leaves 2 px above and below the box even when the font is shorter.
    return {int(std::ceil(kBox + kGap + fm.horizontalAdvance(text()))) + 2,
            int(std::ceil(std::max<qreal>(fm.height(), kBox + 4)))};
}

void SweepCheckbox::paintEvent(QPaintEvent *)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    QPainter p(this);
    beginTogglePaint(p, *this, 0.75);
    const QRectF box(1, (height() - kBox) / 2, kBox, kBox);
    const QPainterPath shape = Shapes::continuousRoundedRect(box, 4);
    if (isChecked()) {
        p.fillPath(shape, palette.accent);
        QPainterPath tick;
        // The points are fractions of the box, so the tick scales with kBox: it starts left of
        // centre, dips to 70% of the height and rises to the right.
        tick.moveTo(box.left() + kBox * 0.26, box.top() + kBox * 0.53);
        tick.lineTo(box.left() + kBox * 0.43, box.top() + kBox * 0.70);
        tick.lineTo(box.left() + kBox * 0.76, box.top() + kBox * 0.32);
        QPen pen(palette.dark() ? QColor(Qt::black) : QColor(Qt::white), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(tick, pen);
    } else {
        const QColor fill = palette.dark() ? Shapes::withOpacity(Qt::white, m_hovered ? 0.2 : 0.12)
                                           : Shapes::withOpacity(Qt::white, m_hovered ? 0.95 : 0.8);
        p.fillPath(shape, fill);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the border inside the
        // box. The radius shrinks by the same half, from 4 to 3.5.
        p.strokePath(Shapes::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5),
                     QPen(Shapes::withOpacity(palette.ink, 0.35), 1));
    }
    if (hasFocus()) {
        // The path lies 1.5 px outside the box and the pen reaches 1 px to each side, which leaves
        // a gap of 0.5 px between box and ring.
        p.strokePath(Shapes::continuousRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 5),
                     QPen(Shapes::withOpacity(palette.accent, 0.6), 2));
    }
    p.setFont(checkboxFont());
    p.setPen(palette.ink);
    p.drawText(QRectF(kBox + kGap + 1, 0, width(), height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void SweepCheckbox::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void SweepCheckbox::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void SweepCheckbox::changeEvent(QEvent *event)
{
    // The dimming is chosen while painting, so a change of the enabled state needs a repaint to
    // show.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

SweepLinkButton::SweepLinkButton(const QString &title, const QFont &font, QWidget *parent)
    : QAbstractButton(parent), m_font(font)
{
    setText(title);
    setFont(font);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

QSize SweepLinkButton::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    // The extra 4 gives 2 px on each side. The focus ring reaches 1.25 px inwards (0.5 inset plus
    // half of the 1.5 pen), so it stays clear of the text.
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 4, int(std::ceil(fm.height())) + 4};
}

void SweepLinkButton::paintEvent(QPaintEvent *)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.45);
    } else if (isDown()) {
        p.setOpacity(0.6);
    }
    // The underline goes on a copy, so m_font stays as it was given and hovering leaves no trace
    // in it.
    QFont font = m_font;
    font.setUnderline(m_hovered && isEnabled());
    p.setFont(font);
    p.setPen(palette.accent);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        p.strokePath(
            Shapes::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4),
            QPen(Shapes::withOpacity(palette.accent, 0.6), 1.5));
    }
}

void SweepLinkButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void SweepLinkButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

SweepDisclosure::SweepDisclosure(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setUpToggle(this, title);
}

QSize SweepDisclosure::sizeHint() const
{
    const QFontMetricsF fm(checkboxFont());
    // Measured from the closed chevron in both states, here and in paintEvent(), so the title
    // doesn't shift when the control opens. A 7 px chevron and a 50.2 px title give 63.2 with the
    // gap, rounded up to 64, plus 4: 68.
    const qreal chevron = Symbols::width(QStringLiteral("chevron.right"), 11);
    return {int(std::ceil(chevron + kDisclosureGap + fm.horizontalAdvance(text()))) + 4,
            int(std::ceil(fm.height())) + 6};
}

void SweepDisclosure::paintEvent(QPaintEvent *)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    QPainter p(this);
    beginTogglePaint(p, *this, 0.7);
    const qreal chevron = Symbols::width(QStringLiteral("chevron.right"), 11);
    Symbols::paint(p, QRectF(0, 0, chevron, height()),
                   isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                   palette.secondaryInk, 11);
    p.setFont(checkboxFont());
    p.setPen(palette.ink);
    p.drawText(QRectF(chevron + kDisclosureGap, 0, width(), height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        p.strokePath(
            Shapes::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4),
            QPen(Shapes::withOpacity(palette.accent, 0.6), 1.5));
    }
}

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

// Compares the full text with the current width, so the answer changes as the label is resized.
// Text of 80.4 px has a hint of 82 and fits there, but counts as elided at 80.
bool ElidedLabel::isElided() const
{
    return QFontMetricsF(m_font).horizontalAdvance(m_text) > width();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    return {int(std::ceil(fm.horizontalAdvance(m_text))) + 1, int(std::ceil(fm.height()))};
}

// Lets a layout shrink a long name well below its full width, but not to nothing.
QSize ElidedLabel::minimumSizeHint() const
{
    return {40, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(ThemeContext::shared().palette().ink);
    // Single line: a line break in a file name reads as a space.
    const QString shown = QFontMetricsF(m_font).elidedText(m_text, Qt::ElideMiddle, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

bool ElidedLabel::event(QEvent *event)
{
    // The tooltip repeats the full text only when some of it is cut off. Otherwise a tip still on
    // screen is hidden. Returning true in both cases keeps QWidget from handling the event with
    // its own toolTip().
    if (event->type() == QEvent::ToolTip) {
        if (isElided()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainToolTip(m_text),
                               this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace kelvo
