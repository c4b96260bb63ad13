#pragma once

#include <QFontMetricsF>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// Numbers in columns ("monospaced digits"): every digit takes the width of the widest one, so
// figures line up from row to row in a proportional font.
namespace kelvo::TabularDigits {

qreal width(const QFontMetricsF &metrics, const QString &text);

// What draw() draws: each digit alone and each run of other characters, with the x of its
// pen position.
struct Piece
{
    QString text;
    qreal x = 0;
};
QList<Piece> pieces(const QFontMetricsF &metrics, const QRectF &box, Qt::Alignment alignment,
                    const QString &text);
// The baseline draw() uses in `box`.
qreal baseline(const QFontMetricsF &metrics, const QRectF &box);

// Draws the text in the painter's font and pen, aligned in `box` (left, right or centred
// horizontally; always centred vertically).
void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text);

} // namespace kelvo::TabularDigits
