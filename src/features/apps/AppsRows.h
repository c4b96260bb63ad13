#pragma once

#include "features/apps/AppsView.h"

#include <QAbstractListModel>
#include <QRectF>
#include <QString>

#include <functional>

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

// A row's pieces, centred on it and 14 points apart and from its ends: the 34-point icon at the
// left, the trailing control at the right end, the secondary control before it (each left out
// when its size is empty), and the text block between.
struct RowLayout
{
    QRectF icon, text, secondary, trailing;
};
RowLayout layoutRow(const QRectF &row, const QSizeF &trailing, const QSizeF &secondary);

// The name in headline ink over a second line, 4 points apart, centred on `text`: `secondLine`
// paints in the rect it is given, or the plain text in the body font and secondary ink.
void paintNameBlock(QPainter &painter, const QRectF &text, const QString &name,
                    const std::function<void(const QRectF &)> &secondLine);
void paintNameBlock(QPainter &painter, const QRectF &text, const QString &name,
                    const QString &secondLine);

// The model of a pane's list: its rows are the list's entries (`count` of them), their texts
// what `text` gives for a row and role. The list resets it when it takes new entries.
class EntryModel : public QAbstractListModel
{
public:
    using Count = std::function<int()>;
    using Text = std::function<QVariant(int row, int role)>;
    EntryModel(QObject *list, Count count, Text text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reset();

private:
    Count m_count;
    Text m_text;
};

} // namespace kelvo::AppsRows
