/*
 * Each style is a fixed point size passed to Fonts::system() with a weight the caller may choose,
 * except headline(), which is body()'s 13 points in bold and takes none.
 */
#pragma once

#include "design/Fonts.h"

// The platform's named text styles, at their sizes in points.
namespace kelvo::TextStyle {

inline QFont largeTitle(QFont::Weight w = QFont::Normal)
{
    return Fonts::system(26, w);
}
inline QFont title2(QFont::Weight w = QFont::Normal)
{
    return Fonts::system(17, w);
}
inline QFont headline()
{
    return Fonts::system(13, QFont::Bold);
}
inline QFont body(QFont::Weight w = QFont::Normal)
{
    return Fonts::system(13, w);
}
inline QFont callout(QFont::Weight w = QFont::Normal)
{
    return Fonts::system(12, w);
}
inline QFont caption(QFont::Weight w = QFont::Normal)
{
    return Fonts::system(10, w);
}

} // namespace kelvo::TextStyle
