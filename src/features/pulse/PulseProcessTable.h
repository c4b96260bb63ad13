#pragma once

#include "core/models/ProcessBlock.h"
#include "design/KelvoFrostPanelBackground.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;

namespace kelvo {

class PulseProcessModel;
class ShrinkingLabel;

// The Pulse process table on its frost panel, clipped to radius 16 and padded 14/12/4: the
// header row (sortable column titles, the count and the filter field) over the scrolling rows,
// or "No process data" / "No matching processes" when there are none. It shows what it is given
// and reports the user's taps; the screen keeps the filter and the sort.
class PulseProcessTable : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 16;
    static constexpr const char *kPlaceholder = "Filter apps & services";

    explicit PulseProcessTable(QWidget *parent = nullptr);

    // The visible rows with the filter and sort that produced them.
    void display(const QList<ProcessBlock> &rows, const QString &search, const QString &order,
                 bool descending);

    const QList<ProcessBlock> &rows() const;
    QLineEdit *filter() const { return m_filter; }
    QListView *list() const { return m_list; }
    // The empty state's text; empty while there are rows.
    QString emptyText() const;
    QString countText() const;

signals:
    void searchEdited(const QString &text);
    void columnTapped(const QString &title);
    void rowTapped(const kelvo::ProcessBlock &process);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    void placeEmpty();

    PulseProcessModel *m_model;
    QListView *m_list;
    QLineEdit *m_filter = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_empty;
    KelvoFrostPanelBackground::ShadowCache m_shadow;
};

} // namespace kelvo
