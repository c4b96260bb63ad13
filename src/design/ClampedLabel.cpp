/*
 * Draws plain text on a fixed number of rows, breaking lines itself so that the last row can be
 * elided. The constructor fixes the height from font and line count; layoutLines() then splits the
 * text for a given width. Both paintEvent() and visibleLines() go through it, so what is reported
 * matches what is drawn. Nothing is cached, so a new width, text or palette needs only a repaint.
 */
#include "design/ClampedLabel.h"

#include "design/ThemeContext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kelvo {

ClampedLabel::ClampedLabel(const QString &text, const QFont &font, int lines,
                           ThemedLabel::ColorRole role, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font), m_lines(std::max(1, lines)),
      m_role(std::move(role))
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rounded up so the last row is not clipped: two lines at a spacing of 17.2 give 34.4, hence
    // 35 pixels.
    setFixedHeight(int(std::ceil(QFontMetricsF(m_font).lineSpacing() * m_lines)));
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, qOverload<>(&QWidget::update));
}

void ClampedLabel::setText(const QString &text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    update();
}

QSize ClampedLabel::sizeHint() const
{
    return {int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_text))) + 1, height()};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {10, height()};
}

// Returns at most m_lines strings, and none for empty text or a width of zero or less.
QStringList ClampedLabel::layoutLines(qreal width) const
{
    QStringList lines;
    if (width <= 0 || m_text.isEmpty()) {
        return lines;
    }
    QTextLayout layout(m_text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width must be set before textLength() is read, since it decides where the line
        // breaks.
        line.setLineWidth(width);
        // With m_lines = 3 this holds once two lines are stored; with 1 it holds at once, so the
        // whole text is elided.
        if (lines.size() == m_lines - 1) {
            // The last line takes the rest, shortened to fit.
            const QString rest = m_text.mid(line.textStart());
            lines << QFontMetricsF(m_font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList ClampedLabel::visibleLines() const
{
    return layoutLines(width());
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    p.setPen(m_role(ThemeContext::shared().palette()));
    const qreal spacing = QFontMetricsF(m_font).lineSpacing();
    qreal y = 0;
    for (const QString &line : layoutLines(width())) {
        p.drawText(QRectF(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

} // namespace kelvo
