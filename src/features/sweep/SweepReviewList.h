#pragma once

#include "core/models/CleanPlan.h"

#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QLabel;

namespace kelvo {

class SweepReviewModel;

// Draws the review list's rows: a section header on its chip, or an item with its mark,
// title, path count, size and, while paths show, one line per path.
class SweepReviewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kListPadding = 12;
    static constexpr int kHeaderPadding = 9;
    static constexpr int kItemPadding = 10;
    static constexpr int kItemSpacing = 4;
    static constexpr int kRowSpacing = 10;

    explicit SweepReviewDelegate(const SweepReviewModel &model, QObject *parent = nullptr);

    // Heights of a section header and of an item row with its path lines, list padding aside.
    static int headerHeight();
    static int itemHeight(qsizetype pathLines = 0);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where a row's title is drawn, for the tooltip of a cut-off title.
    QRectF titleRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    QRectF content(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintHeader(QPainter &p, const QRectF &box, const QModelIndex &index) const;
    void paintItem(QPainter &p, const QRectF &box, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;

    const SweepReviewModel &m_model;
};

// The scrolling review list on its frosted panel, with the message shown when there is
// nothing to review. A click anywhere on an item row (or Space on the current one) asks for
// that item's toggle.
class SweepReviewList : public QWidget
{
    Q_OBJECT
public:
    using Toggle = std::function<void(const CleanPlanItem &)>;
    // The list always keeps room for this many rows under a section header; a screen too
    // short for that scrolls as a whole instead.
    static constexpr int kMinimumRows = 8;

    explicit SweepReviewList(QWidget *parent = nullptr);

    void setToggle(Toggle toggle) { m_toggle = std::move(toggle); }
    // Shows the visible items; the empty message only when there are none and no scan runs.
    void showItems(const QList<CleanPlanItem> &items, bool showPaths, bool aiOnly, bool scanning);

    SweepReviewModel *model() const { return m_model; }
    QListView *view() const { return m_view; }
    QLabel *emptyLabel() const { return m_empty; }
    // The shown lines of the row's paths, joined for the clipboard.
    QString copyText(int row) const;

    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleRow(const QModelIndex &index);
    void copyRow(int row) const;

    SweepReviewModel *m_model;
    QListView *m_view;
    QLabel *m_empty;
    Toggle m_toggle;
};

} // namespace kelvo
