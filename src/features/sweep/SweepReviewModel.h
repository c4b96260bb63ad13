#pragma once

#include "core/models/CleanPlan.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace kelvo {

// One section of the review list: its items in plan order, and the size of all of them,
// selected or not.
struct SweepSection
{
    QString name;
    QList<CleanPlanItem> items;
    qint64 totalBytes = 0;
};

// The review list of the Sweep screen as rows for a list view: each section's header, then
// its items. Sections come in the order of their first item; the items of one section stay
// together even when other sections come between them in the plan.
class SweepReviewModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class RowKind { Section, Item };
    enum Role {
        KindRole = Qt::UserRole + 1, // RowKind as int
        SizeTextRole,                // section: its total; item: the engine's size text
        SelectedRole,                // items only
        PathCountTextRole,           // "%lld paths" for two or more paths, else empty
        PathLinesRole,               // the lines under a row while paths show, else empty
        ItemIdRole,
    };

    explicit SweepReviewModel(QObject *parent = nullptr);

    // Sections in the order their names first occur (names compared as exact text).
    static QList<SweepSection> group(const QList<CleanPlanItem> &items);
    // The path with `home` written as "~" when it lies inside it.
    static QString abbreviateHome(const QString &path, const QString &home);

    // Rebuilds the rows from the visible items. When only the items' contents changed (a
    // toggle), the rows stay and only the changed ones are reported, so the view keeps its place.
    void setItems(const QList<CleanPlanItem> &items);
    void setShowPaths(bool showPaths);
    bool showPaths() const { return m_showPaths; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    RowKind kind(int row) const;
    // The item on an item row; nothing for a header or a row out of range.
    const CleanPlanItem *item(int row) const;
    // The lines shown under an item row while paths show, home written as "~".
    QStringList pathLines(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        RowKind kind;
        int section;
        int item; // index into the section's items; -1 for the header
    };

    QList<SweepSection> m_sections;
    QList<Row> m_rows;
    bool m_showPaths = false;
    QString m_home;
};

} // namespace kelvo
