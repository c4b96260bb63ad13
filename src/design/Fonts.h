#pragma once

#include <QFont>

namespace kelvo::Fonts {

// The "system font": Inter where installed, else the desktop's sans font. Sizes in points.
QFont system(qreal pointSize, QFont::Weight weight = QFont::Normal);
// The desktop's monospaced font.
QFont monospaced(qreal pointSize, QFont::Weight weight = QFont::Normal);

} // namespace kelvo::Fonts
