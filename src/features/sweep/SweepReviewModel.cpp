/*
 * Turns a flat list of plan items into section and item rows for a list view. The grouped sections
 * hold the data, while a second flat list maps each row number to a section and an item index, so
 * the two must change together. setItems either rebuilds both inside a model reset or, when the
 * rows keep their shape, swaps in the new sections and reports single rows. Lookups by row go
 * through that flat list, and the path lines also depend on the show-paths flag.
 */
#include "features/sweep/SweepReviewModel.h"

#include "core/models/ByteFormatting.h"

#include <QDir>
#include <QHash>

namespace kelvo {

// The home directory is read once here and used for every path shown later.
SweepReviewModel::SweepReviewModel(QObject *parent)
    : QAbstractListModel(parent), m_home(QDir::homePath())
{
}

// One pass over the items. Sections named A, B, A give A with two items, then B with one.
QList<SweepSection> SweepReviewModel::group(const QList<CleanPlanItem> &items)
{
    QList<SweepSection> sections;
    // Maps a name to its index in the list; an index stays valid when appending moves the sections
    // in memory, which a pointer would not.
    QHash<QString, qsizetype> where;
    for (const CleanPlanItem &item : items) {
        auto found = where.constFind(item.section);
        if (found == where.constEnd()) {
            // Inserted before the append, so the current size is the index the new section is
            // about to get.
            found = where.insert(item.section, sections.size());
            sections.append({item.section, {}, 0});
        }
        SweepSection &section = sections[*found];
        section.items.append(item);
        section.totalBytes = ByteFormatting::saturatingAdd(section.totalBytes, item.bytes);
    }
    return sections;
}

QString SweepReviewModel::abbreviateHome(const QString &path, const QString &home)
{
    // With "/" as home the root below would be empty and every absolute path would count as inside
    // it.
    if (home.isEmpty() || home == QStringLiteral("/")) {
        return path;
    }
    const QString root = home.endsWith(QLatin1Char('/')) ? home.chopped(1) : home;
    if (path == root) {
        return QStringLiteral("~");
    }
    // The slash is part of the test, so with home "/home/me" the path "/home/me/x" becomes "~/x"
    // while "/home/media" stays as it is.
    if (path.startsWith(root + QLatin1Char('/'))) {
        return QLatin1Char('~') + path.mid(root.size());
    }
    return path;
}

void SweepReviewModel::setItems(const QList<CleanPlanItem> &items)
{
    QList<SweepSection> sections = group(items);

    // Rows count as the same when section names, item counts, ids and paths all match in order.
    // The loops stop at the first difference.
    bool sameRows = sections.size() == m_sections.size();
    for (qsizetype s = 0; sameRows && s < sections.size(); ++s) {
        const SweepSection &now = sections[s];
        const SweepSection &before = m_sections[s];
        sameRows = now.name == before.name && now.items.size() == before.items.size();
        for (qsizetype i = 0; sameRows && i < now.items.size(); ++i) {
            // Paths change a row's height, so a row with other paths counts as a new row.
            sameRows = now.items[i].id() == before.items[i].id() &&
                       now.items[i].paths == before.items[i].paths;
        }
    }

    if (!sameRows) {
        // A reset makes the view drop its current row and lay everything out again, so it is kept
        // for real changes in the rows.
        beginResetModel();
        m_sections = std::move(sections);
        m_rows.clear();
        for (qsizetype s = 0; s < m_sections.size(); ++s) {
            m_rows.append({RowKind::Section, int(s), -1});
            for (qsizetype i = 0; i < m_sections[s].items.size(); ++i) {
                m_rows.append({RowKind::Item, int(s), int(i)});
            }
        }
        endResetModel();
        return;
    }

    // The row map still fits because the shape is equal. Swapping before the signals lets a view
    // that reads back at once see the new data. The old items die with this call, so pointers from
    // item() must not be kept across it.
    std::swap(m_sections, sections); // `sections` now holds the rows as they were
    // Counts along in the order the rows were built, header first and then its items, to turn
    // section and item indexes into row numbers.
    int row = 0;
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        if (m_sections[s].totalBytes != sections[s].totalBytes) {
            emit dataChanged(index(row), index(row));
        }
        ++row;
        for (qsizetype i = 0; i < m_sections[s].items.size(); ++i, ++row) {
            if (!(m_sections[s].items[i] == sections[s].items[i])) {
                emit dataChanged(index(row), index(row));
            }
        }
    }
}

void SweepReviewModel::setShowPaths(bool showPaths)
{
    // The list calls this with each update, so without the early return a mere toggle would reset
    // the view and lose its place.
    if (m_showPaths == showPaths) {
        return;
    }
    // Every item row changes height.
    beginResetModel();
    m_showPaths = showPaths;
    endResetModel();
}

// A row out of range reports as a section, so callers that test for an item leave it alone.
SweepReviewModel::RowKind SweepReviewModel::kind(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].kind : RowKind::Section;
}

const CleanPlanItem *SweepReviewModel::item(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != RowKind::Item) {
        return nullptr;
    }
    // Points into the model's own storage and is valid only until the next setItems.
    return &m_sections[m_rows[row].section].items[m_rows[row].item];
}

QStringList SweepReviewModel::pathLines(int row) const
{
    const CleanPlanItem *entry = item(row);
    if (!entry || !m_showPaths) {
        return {};
    }
    // An item without paths still gets one line, and the row height counts it like any other.
    if (entry->paths.isEmpty()) {
        return {QStringLiteral("Path unavailable")};
    }
    QStringList lines;
    lines.reserve(entry->paths.size());
    for (const QString &path : entry->paths) {
        lines << abbreviateHome(path, m_home);
    }
    return lines;
}

int SweepReviewModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SweepReviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const Row &row = m_rows[index.row()];
    const SweepSection &section = m_sections[row.section];
    if (role == KindRole) {
        return int(row.kind);
    }
    // Headers must be answered before the item lookup below, because their item index is -1.
    if (row.kind == RowKind::Section) {
        switch (role) {
        case Qt::DisplayRole:
            return section.name;
        case SizeTextRole:
            return ByteFormatting::sizeText(section.totalBytes);
        default:
            return {};
        }
    }
    const CleanPlanItem &entry = section.items[row.item];
    switch (role) {
    case Qt::DisplayRole:
        return entry.title;
    case SizeTextRole:
        return entry.sizeText;
    case SelectedRole:
        return entry.selected;
    case PathCountTextRole:
        // Empty for fewer than two paths; the delegate takes that as no count and leaves the room
        // to the title.
        return entry.paths.size() >= 2 ? QStringLiteral("%1 paths").arg(entry.paths.size())
                                       : QString();
    case PathLinesRole:
        return pathLines(index.row());
    case ItemIdRole:
        return entry.id();
    case Qt::AccessibleTextRole:
        return entry.title + QStringLiteral(", ") + entry.sizeText;
    default:
        return {};
    }
}

// Headers stay enabled so they are not drawn dimmed, but only items are selectable.
Qt::ItemFlags SweepReviewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return kind(index.row()) == RowKind::Item ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                              : Qt::ItemIsEnabled;
}

} // namespace kelvo
