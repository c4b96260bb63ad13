/*
 * Builds fonts at a requested point size and weight, on top of either Inter or a font the desktop
 * supplies.
 */
#include "design/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace kelvo::Fonts {

QFont system(qreal pointSize, QFont::Weight weight)
{
    // Looked up once, on the first call, so a later change to the installed fonts has no effect
    // until restart.
    static const bool haveInter = QFontDatabase::families().contains(QStringLiteral("Inter"));
    QFont font = haveInter ? QFont(QStringLiteral("Inter"))
                           : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QFont monospaced(qreal pointSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

} // namespace kelvo::Fonts
