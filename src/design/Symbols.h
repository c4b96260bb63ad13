#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace kelvo::Symbols {

// The platform's system symbol names ("chevron.down", "sun.max.fill", ...) drawn with the
// Material Icons font. A name without a glyph, or a machine without the font, draws nothing.

// Registers the icon font with the font database; runs once, later calls only report.
bool load();
// Whether the icon font is usable.
bool available();
// Family name of the icon font ("Material Icons").
QString family();

// Symbol name -> Unicode code point of its glyph in the icon font.
const QHash<QString, char32_t> &table();

// The glyph text for a symbol; empty when the name is unknown or the font is missing.
QString glyph(const QString &name);
bool has(const QString &name);

// The icon font sized so a glyph matches text of `pointSize` (symbols run a little larger than
// the letters they sit beside).
QFont font(qreal pointSize);

// Draws the symbol centred in `box`; nothing for an unknown name.
void paint(QPainter &painter, const QRectF &box, const QString &name, const QColor &color,
           qreal pointSize);
// Natural width of the symbol at `pointSize` on the screen (0 for an unknown name).
qreal width(const QString &name, qreal pointSize);

// An icon for menus and buttons; a null icon for an unknown name.
QIcon icon(const QString &name, const QColor &color);

} // namespace kelvo::Symbols
