/*
 * Draws one line of text at the full font size or, where that is too wide, at a smaller scale
 * found by fit(). A setter changes a field, drops the cached measurements if they depend on it,
 * and asks for a repaint; paintEvent() then hands draw() to m_picture, and draw() takes its scale
 * and text from fit(). The measurements are lazy: fit() or sizeHint() fills m_advance, and draw()
 * fills m_fit. A setter that alters what the text measures must therefore call relayout() before a
 * size is asked for.
 */
#include "design/ShrinkingLabel.h"

#include "design/PlainToolTip.h"
#include "design/TabularDigits.h"
#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// One line: a line break reads as a space.
QString oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

qreal boxHeight(const QFont &font, ShrinkingLabel::Box box)
{
    // Capitals at 12 points and 96 dpi get 0.1 * 12 * 96 / 72 = 1.6 pixels below the baseline.
    const QFontMetricsF metrics(font);
    switch (box) {
    case ShrinkingLabel::Box::Line:
        break;
    case ShrinkingLabel::Box::Glyphs:
        return metrics.capHeight() + metrics.descent();
    case ShrinkingLabel::Box::Capitals:
        // A tenth of the font's size below the baseline, for a slash or a comma.
        return metrics.capHeight() + 0.1 * font.pointSizeF() * metrics.fontDpi() / 72;
    }
    return metrics.height();
}

} // namespace

ShrinkingLabel::ShrinkingLabel(const QString &text, const QFont &font, qreal minimumScale,
                               ThemedLabel::ColorRole role, QWidget *parent)
    : QWidget(parent), m_text(oneLine(text)), m_font(font),
      m_minimumScale(std::clamp(minimumScale, 0.1, 1.0)), m_role(std::move(role))
{
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fixHeight();
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void ShrinkingLabel::setText(const QString &text)
{
    const QString line = oneLine(text);
    // Compared after line breaks have become spaces, so setting "a\nb" over "a b" costs no new
    // layout.
    if (line == m_text)
        return;
    m_text = line;
    relayout();
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

// Hides QWidget::setFont(), which is not virtual: a call through a QWidget pointer leaves m_font,
// and so the drawn text, as it was.
void ShrinkingLabel::setFont(const QFont &font)
{
    m_font = font;
    relayout();
    fixHeight();
    updateGeometry();
    update();
}

void ShrinkingLabel::setColorRole(ThemedLabel::ColorRole role)
{
    m_role = std::move(role);
    update();
}

QColor ShrinkingLabel::color() const
{
    return m_role(ThemeContext::shared().palette());
}

void ShrinkingLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    relayout();
    update();
}

void ShrinkingLabel::setTabularDigits(bool on)
{
    m_tabular = on;
    relayout();
    updateGeometry();
    update();
}

void ShrinkingLabel::setBox(Box box)
{
    m_box = box;
    relayout();
    fixHeight();
    update();
}

void ShrinkingLabel::relayout()
{
    m_advance.reset();
    m_fit.reset();
}

void ShrinkingLabel::fixHeight()
{
    setFixedHeight(int(std::ceil(boxHeight(m_font, m_box))));
}

void ShrinkingLabel::setPlainToolTip(const QString &text)
{
    setToolTip(text.isEmpty() ? QString() : plainToolTip(text));
}

// Needs a font sized in points, since pointSizeF() is -1 for one sized in pixels.
QFont ShrinkingLabel::scaled(qreal scale) const
{
    QFont font = m_font;
    font.setPointSizeF(m_font.pointSizeF() * scale);
    return font;
}

qreal ShrinkingLabel::advance(const QFont &font, const QString &text) const
{
    const QFontMetricsF metrics(font);
    return m_tabular ? TabularDigits::width(metrics, text) : metrics.horizontalAdvance(text);
}

ShrinkingLabel::Fit ShrinkingLabel::fit(qreal width) const
{
    if (!m_advance)
        m_advance = advance(m_font, m_text);
    const qreal full = *m_advance;
    if (full <= width || m_text.isEmpty())
        return {1, m_text};
    // Glyph widths do not scale quite linearly with hinting: start from the linear estimate
    // and step down until it fits.
    qreal scale = std::max(m_minimumScale, width / full);
    // With a full width of 200, 150 available and a minimum of 0.5, the search starts at 0.75 and
    // tries 0.74, 0.73 and so on while the text is still too wide. With a minimum of 0.8 it starts
    // at that floor, and the loop does not run.
    while (scale > m_minimumScale && advance(scaled(scale), m_text) > width)
        scale = std::max(m_minimumScale, scale - 0.01);
    const QFont font = scaled(scale);
    if (advance(font, m_text) <= width)
        return {scale, m_text};
    // Reached only at the minimum scale, since the loop ends above it only once the text fits.
    return {m_minimumScale, QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, width)};
}

QSize ShrinkingLabel::sizeHint() const
{
    if (!m_advance)
        m_advance = advance(m_font, m_text);
    // The spare pixel keeps the hinted width above the measured advance, so fit() returns scale 1
    // there.
    return {int(std::ceil(*m_advance)) + 1, height()};
}

QSize ShrinkingLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its hint, which is when fit() starts to
    // shrink the text.
    return {0, height()};
}

void ShrinkingLabel::paintEvent(QPaintEvent *event)
{
    // Fitting and laying out the text is the dear part: kept as a picture per size and state.
    const QColor ink = color();
    QPainter target(this);
    // Covers what draw() reads apart from the size. A new field that changes the drawing must be
    // added here, or an outdated picture could be shown.
    const size_t state = qHashMulti(0, m_text, m_font.key(), m_minimumScale, ink.rgba(),
                                    int(m_alignment), m_tabular, int(m_box));
    m_picture.paint(target, *this, state, [this](QPainter &p) { draw(p); }, event->region());
}

void ShrinkingLabel::draw(QPainter &p)
{
    // Keyed by width alone: changes of text, font or digit style reach it through relayout().
    if (!m_fit || m_fit->first != width())
        m_fit = std::pair(qreal(width()), shown());
    const Fit &f = m_fit->second;
    if (f.text.isEmpty())
        return;
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = scaled(f.scale);
    p.setFont(font);
    p.setPen(color());
    const QFontMetricsF metrics(font);
    // A box of one line whose baseline sits where this label wants it.
    const qreal glyphs = boxHeight(font, m_box);
    // In a label 20 high with glyphs of 14 and capitals of 10, the baseline is (20 - 14) / 2 + 10
    // = 13. An ascent of 12 then puts the top of the text box at 1, and centring in a box of
    // exactly one line keeps that baseline.
    const qreal baseline = m_box == Box::Line ? (height() - metrics.height()) / 2 + metrics.ascent()
                                              : (height() - glyphs) / 2 + metrics.capHeight();
    const QRectF box(0, baseline - metrics.ascent(), width(), metrics.height());
    const Qt::Alignment align = (m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    if (m_tabular)
        TabularDigits::draw(p, box, align, f.text);
    else
        p.drawText(box, int(align | Qt::TextSingleLine), f.text);
}

} // namespace kelvo
