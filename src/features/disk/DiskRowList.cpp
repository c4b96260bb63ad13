/*
 * Shows a folder's entries as a flat list in which one delegate paints the rows. setRows fills the
 * model, and the delegate reads the entries straight from the list, asking it for the tint and
 * trailing symbol that fit the present selection and hover. Clicks and the row menu leave through
 * two callbacks, which may be unset. An entry's path is its identity throughout: selection, hover
 * and the revealed item are matched by path, not by row number.
 */
#include "features/disk/DiskRowList.h"

#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "features/disk/DiskTreemap.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace kelvo {

class DiskRowList::Model : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent means a row is asked for its children; a flat list has none.
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size()) {
            return {};
        }
        const AnalyzeEntry &entry = rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return entry.name;
        case Qt::AccessibleTextRole:
            return DiskTreemap::accessibleName(entry);
        default:
            return {};
        }
    }
    void reset(const QList<AnalyzeEntry> &next)
    {
        // The swap must sit between the begin and end calls, so views drop their old indexes
        // before the rows change.
        beginResetModel();
        rows = next;
        endResetModel();
    }

    QList<AnalyzeEntry> rows;
};

namespace {

class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(DiskRowList *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The gap between rows is part of the item: 45 + 3 = 48 high. paint() takes the 3 off
        // again, so the tint covers 45 and the gap stays empty.
        return QSize(option.rect.width(), DiskRowList::kRowHeight + DiskRowList::kRowSpacing);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Reads the full entry from the list, since data() offers just the name and the accessible
        // text. The index must belong to this list's model.
        const AnalyzeEntry &entry = m_list->rows().at(index.row());
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -DiskRowList::kRowSpacing);
        if (const qreal opacity = m_list->fillOpacity(entry); opacity > 0) {
            painter->fillPath(Shapes::continuousRoundedRect(row, 9),
                              Shapes::withOpacity(palette.accent, opacity));
        }
        // From here x moves right and right moves left, and the text gets what lies between. In a
        // row 300 wide, inner runs from 9 to 291, x becomes 39 and right becomes 259 without a
        // badge, which leaves 220 for the text.
        const QRectF inner = row.adjusted(9, 0, -9, 0);
        qreal x = inner.left();
        const qreal symbolSize = 13;
        const qreal symbolWidth = 20;
        Symbols::paint(*painter, QRectF(x, inner.top(), symbolWidth, inner.height()),
                       entry.is_dir == true ? QStringLiteral("folder.fill")
                                            : QStringLiteral("doc.fill"),
                       palette.accent, symbolSize);
        x += symbolWidth + 10;

        // Trailing pieces first, so the text knows its room.
        qreal right = inner.right();
        const QString trailing = m_list->trailingSymbol(entry);
        Symbols::paint(*painter,
                       QRectF(right - symbolWidth, inner.top(), symbolWidth, inner.height()),
                       trailing, palette.accent, symbolSize);
        right -= symbolWidth + 10;
        if (entry.insight == true) {
            const QFont badgeFont = TextStyle::caption();
            const QString badge = QStringLiteral("Insight");
            const QFontMetricsF metrics(badgeFont);
            const QSizeF size(metrics.horizontalAdvance(badge) + 10, metrics.height() + 6);
            const QRectF pill(right - size.width(), inner.center().y() - size.height() / 2,
                              size.width(), size.height());
            painter->fillPath(Shapes::capsule(pill), Shapes::withOpacity(Qt::white, 0.2));
            painter->setFont(badgeFont);
            painter->setPen(palette.ink);
            painter->drawText(pill, Qt::AlignCenter, badge);
            // The badge pushes the text limit to its own left edge, so a long name is elided
            // before it reaches the pill.
            right = pill.left() - 2;
        }
        right -= 2;

        const QFont nameFont = Fonts::system(13, QFont::Medium);
        const QFont sizeFont = TextStyle::caption();
        const QFontMetricsF nameMetrics(nameFont);
        const QFontMetricsF sizeMetrics(sizeFont);
        // Clamped at 0, because a narrow row with a badge can bring right below x.
        const qreal width = std::max<qreal>(0, right - x);
        // Name and size form one block with 3 points between them, centred vertically as a whole.
        const qreal block = nameMetrics.height() + 3 + sizeMetrics.height();
        const qreal top = inner.center().y() - block / 2;
        painter->setFont(nameFont);
        painter->setPen(palette.ink);
        painter->drawText(QRectF(x, top, width, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(entry.name, Qt::ElideMiddle, width));
        painter->setFont(sizeFont);
        painter->setPen(Shapes::withOpacity(palette.ink, 0.75));
        painter->drawText(QRectF(x, top + nameMetrics.height() + 3, width, sizeMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, DiskTreemap::sizeText(entry));
        painter->restore();
    }

private:
    DiskRowList *m_list;
};

} // namespace

DiskRowList::DiskRowList(QWidget *parent) : HoverListView(parent), m_model(new Model(this))
{
    setObjectName(QStringLiteral("disk-rows"));
    setModel(m_model);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_activate && index.isValid() && index.row() < m_model->rows.size()) {
            // A copy, because the callback may call setRows, which would replace the entry while
            // it is still in use.
            const AnalyzeEntry entry = m_model->rows.at(index.row());
            m_activate(entry);
        }
    });
    // Rows are drawn on the viewport, so that is the widget to repaint when the theme changes.
    connect(&ThemeContext::shared(), &ThemeContext::changed, viewport(),
            qOverload<>(&QWidget::update));
}

void DiskRowList::setRows(const QList<AnalyzeEntry> &rows)
{
    // Equal rows skip the model reset, so a refresh that brings nothing new disturbs neither the
    // scroll position nor the view.
    if (rows == m_model->rows) {
        return;
    }
    // Another folder starts at the top; the same folder keeps its place.
    const bool sameFolder = !rows.isEmpty() && !m_model->rows.isEmpty() &&
                            rows.first().path.section(QLatin1Char('/'), 0, -2) ==
                                m_model->rows.first().path.section(QLatin1Char('/'), 0, -2);
    // Read before the reset, which makes the view start over. The folder is the first path without
    // its last part: "/a/b/c" and "/a/b/d" both give "/a/b" and keep the position. If the old or
    // the new list is empty, there is nothing to compare and the list starts at the top.
    const int scroll = verticalScrollBar()->value();
    m_model->reset(rows);
    verticalScrollBar()->setValue(sameFolder ? scroll : 0);
}

const QList<AnalyzeEntry> &DiskRowList::rows() const
{
    return m_model->rows;
}

void DiskRowList::showSelection(bool selecting, const QSet<QString> &selected)
{
    if (selecting != m_selecting || selected != m_selected) {
        m_selecting = selecting;
        m_selected = selected;
        viewport()->update();
    }
}

void DiskRowList::setOnActivate(std::function<void(const AnalyzeEntry &)> activate)
{
    m_activate = std::move(activate);
}

void DiskRowList::setOnReveal(std::function<void(const QString &)> reveal)
{
    m_reveal = std::move(reveal);
}

QString DiskRowList::trailingSymbol(const AnalyzeEntry &entry) const
{
    // While selecting, the symbol is a check mark or an empty circle; otherwise a chevron marks a
    // folder and an arrow anything else.
    if (m_selecting) {
        return m_selected.contains(entry.path) ? QStringLiteral("checkmark.circle.fill")
                                               : QStringLiteral("circle");
    }
    return entry.is_dir == true ? QStringLiteral("chevron.right")
                                : QStringLiteral("arrow.up.right");
}

qreal DiskRowList::fillOpacity(const AnalyzeEntry &entry) const
{
    // Selection wins over hover and counts even when selecting is off. A result of 0 makes the
    // delegate skip the fill.
    if (m_selected.contains(entry.path)) {
        return 0.23;
    }
    return hover() == entry.path ? 0.14 : 0;
}

QMenu *DiskRowList::menuFor(const AnalyzeEntry &entry, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The action runs after this method has returned, when the entry reference may no longer hold,
    // so the lambda keeps its own path. The reveal callback is looked up at that moment, so one
    // set later still applies.
    const QString path = entry.path;
    menu->addAction(QStringLiteral("Show in Finder"), this, [this, path] {
        if (m_reveal) {
            m_reveal(path);
        }
    });
    return menu;
}

void DiskRowList::contextMenuEvent(QContextMenuEvent *event)
{
    // indexAt expects viewport coordinates, so the global position is mapped to the viewport
    // rather than to the list.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!index.isValid()) {
        return;
    }
    QMenu *menu = menuFor(m_model->rows.at(index.row()), this);
    // popup() returns at once while the menu is still open, so the menu has to delete itself on
    // closing; otherwise one would pile up under the list per right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

std::optional<QString> DiskRowList::hoverKey(int row) const
{
    // The same path that fillOpacity compares with hover(). The row must be within the current
    // rows.
    return m_model->rows.at(row).path;
}

bool DiskRowList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            // The row's rectangle limits the tooltip: it disappears once the pointer leaves that
            // row.
            QToolTip::showText(help->globalPos(),
                               DiskTreemap::plainTooltip(m_model->rows.at(index.row()).path),
                               viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
        }
        // Reported as handled whether or not a row was hit, so the base class adds no tooltip of
        // its own.
        return true;
    }
    return HoverListView::viewportEvent(event);
}

} // namespace kelvo
