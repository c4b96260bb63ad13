/*
 * Lays out text so that each digit fills a cell as wide as the font's widest one. runs() cuts the
 * text into digits and other runs, and both width() and pieces() walk it with the same cell, so
 * measured and drawn widths agree. draw() takes its metrics from the painter's font, which must be
 * set beforehand.
 */
#include "design/TabularDigits.h"

#include <QPainter>

#include <algorithm>

namespace kelvo::TabularDigits {
namespace {

qreal digitWidth(const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    return widest;
}

// Splits the text into single digits and runs of other characters (kept whole for kerning).
template <typename Visit> void runs(const QString &text, Visit visit)
{
    qsizetype start = 0;
    // Goes one step past the end so that the last run is handed over too. "-7°C" gives "-", "7"
    // and "°C"; empty text gives no visits.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i].isDigit()) {
            if (i > start) {
                visit(text.mid(start, i - start), false);
            }
            if (i < text.size()) {
                visit(text.mid(i, 1), true);
            }
            start = i + 1;
        }
    }
}

} // namespace

qreal width(const QFontMetricsF &metrics, const QString &text)
{
    const qreal cell = digitWidth(metrics);
    qreal total = 0;
    runs(text, [&](const QString &run, bool digit) {
        total += digit ? cell : metrics.horizontalAdvance(run);
    });
    return total;
}

QList<Piece> pieces(const QFontMetricsF &metrics, const QRectF &box, Qt::Alignment alignment,
                    const QString &text)
{
    const qreal cell = digitWidth(metrics);
    const qreal total = width(metrics, text);
    qreal x = box.left();
    // Text wider than the box is neither cut nor shrunk: right-aligned it starts left of the box.
    if (alignment & Qt::AlignRight) {
        x = box.right() - total;
    } else if (alignment & Qt::AlignHCenter) {
        x = box.left() + (box.width() - total) / 2;
    }
    QList<Piece> out;
    runs(text, [&](const QString &run, bool digit) {
        const qreal advance = metrics.horizontalAdvance(run);
        // A digit 6 wide in a cell of 8 is moved 1 to the right, and the pen then advances by the
        // whole 8.
        out.append({run, digit ? x + (cell - advance) / 2 : x});
        x += digit ? cell : advance;
    });
    return out;
}

qreal baseline(const QFontMetricsF &metrics, const QRectF &box)
{
    return box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
}

void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text)
{
    const QFontMetricsF metrics(painter.font());
    const qreal y = baseline(metrics, box);
    for (const Piece &piece : pieces(metrics, box, alignment, text))
        painter.drawText(QPointF(piece.x, y), piece.text);
}

} // namespace kelvo::TabularDigits
