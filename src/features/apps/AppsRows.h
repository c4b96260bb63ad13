#pragma once

#include "features/apps/AppsView.h"

#include <QRectF>
#include <QString>

class QPainter;

// Pieces the Apps screen's list panes draw alike.
namespace kelvo::AppsRows {

// A section header: the title in semibold and the count (also 0) in the secondary ink, callout
// size, padded 14 left and right, 12 above and 6 below; the height includes the padding.
int sectionTitleHeight();
void paintSectionTitle(QPainter &painter, const QRectF &rect, const QString &title, int count);

// The 34-point icon of AppsView::icon in `box`: the image stretched to it, or the symbol in
// title-2 size centred.
void paintIcon(QPainter &painter, const QRectF &box, const AppsView::Icon &icon);

} // namespace kelvo::AppsRows
