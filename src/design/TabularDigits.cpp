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

void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text)
{
    const QFontMetricsF metrics(painter.font());
    const qreal cell = digitWidth(metrics);
    const qreal total = width(metrics, text);
    qreal x = box.left();
    if (alignment & Qt::AlignRight) {
        x = box.right() - total;
    } else if (alignment & Qt::AlignHCenter) {
        x = box.left() + (box.width() - total) / 2;
    }
    const qreal baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    runs(text, [&](const QString &run, bool digit) {
        const qreal advance = metrics.horizontalAdvance(run);
        painter.drawText(QPointF(digit ? x + (cell - advance) / 2 : x, baseline), run);
        x += digit ? cell : advance;
    });
}

} // namespace kelvo::TabularDigits
