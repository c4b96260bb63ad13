#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

namespace kelvo {

// A screen whose stacked cards are taller than the window scrolls as a whole: the page fills
// the area while it fits and never gets less than its minimum size, so no card is squeezed or
// cut. The area is transparent (the backdrop shows through) and has the slim scroll bar.
namespace ScreenScroll {

QScrollArea *wrap(QWidget *page, QWidget *parent = nullptr);

} // namespace ScreenScroll

// Gives the area's vertical scroll bar the slim overlay look (a rounded thumb in the ink colour,
// no arrows, no track), recoloured with the theme.
void useSlimScrollBar(QAbstractScrollArea *area);

} // namespace kelvo
