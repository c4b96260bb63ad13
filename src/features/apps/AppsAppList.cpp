/*
 * Shows apps as a painted list with selection marks, hover tint and tooltips. setApps() fills the
 * model and setSelected() stores a set of keys; the delegate reads both back through the list each
 * time it paints a row. Clicks leave as rowClicked() with the app's key and do not touch the
 * selection here: whoever listens has to call setSelected() for the mark to change. Apps are
 * matched by AppsViewModel::key() throughout, so hover and selection do not hang on row numbers.
 */
#include "features/apps/AppsAppList.h"

#include "core/models/TextLines.h"
#include "design/Fonts.h"
#include "design/PlainToolTip.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"
#include "features/apps/AppIcon.h"
#include "features/apps/AppsView.h"
#include "features/apps/AppsViewModel.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace kelvo {

using Shapes::withOpacity;

// Holds the apps and answers the text roles for display and assistive tools; the picture of a row
// comes from RowDelegate. Whether an app is selected is asked of the list, so there is no second
// copy to keep in step.
class AppsAppList::Model : public QAbstractListModel
{
public:
    explicit Model(AppsAppList *list) : QAbstractListModel(list), m_list(list) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(apps.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= apps.size()) {
            return {};
        }
        const SoftwareApp &app = apps.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return TextLines::singleLine(app.name);
        case Qt::AccessibleDescriptionRole:
            return m_list->isSelected(app) ? QStringLiteral("Selected")
                                           : QStringLiteral("Not selected");
        default:
            return {};
        }
    }
    // The swap has to sit between the begin and end calls, so that the view drops its old indexes
    // before it asks about the new rows.
    void reset(const QList<SoftwareApp> &next)
    {
        beginResetModel();
        apps = next;
        endResetModel();
    }

    QList<SoftwareApp> apps;

private:
    AppsAppList *m_list;
};

namespace {

constexpr int kDivider = 1;

class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(AppsAppList *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Each row is 61 high, 60 for the content and 1 for the divider, so the third row starts
        // at 122.
        return QSize(option.rect.width(), AppsAppList::kRowHeight + kDivider);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Looks the app up by row number, which works because the model's rows and apps() are the
        // same list in the same order.
        const SoftwareApp &app = m_list->apps().at(index.row());
        const KelvoThemePalette palette = ThemeContext::shared().palette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Covers the 60 points of content and leaves out the divider, so the tint stops above the
        // line.
        const QRectF row(option.rect.x(), option.rect.y(), option.rect.width(),
                         AppsAppList::kRowHeight);
        if (const qreal opacity = m_list->fillOpacity(app); opacity > 0) {
            painter->fillPath(Shapes::continuousRoundedRect(row, 9),
                              withOpacity(Qt::white, opacity));
        }
        // For a QRectF, bottom() is the top plus the height, so a row at 0 gets its line from 60
        // to 61, just under the tint.
        painter->fillRect(QRectF(row.left(), row.bottom(), row.width(), kDivider),
                          withOpacity(Qt::white, 0.15));

        // In a row 400 wide from 0, the content runs from 6 to 394, the icon from 6 to 42 and the
        // mark from 374 to 394. The text starts at 55 and has 306 left, up to 13 before the mark.
        const QRectF inner = row.adjusted(6, 0, -6, 0);
        const QRectF iconBox(inner.left(), inner.center().y() - 18, 36, 36);
        const QIcon icon = app.path ? AppIcon::forPath(*app.path) : QIcon();
        if (!icon.isNull()) {
            icon.paint(painter, iconBox.toRect());
        } else {
            Symbols::paint(*painter, iconBox, QStringLiteral("app"), palette.ink, 17);
        }

        // The selection mark.
        const bool selected = m_list->isSelected(app);
        const QRectF mark(inner.right() - 20, inner.center().y() - 10, 20, 20);
        const QPainterPath markShape = Shapes::continuousRoundedRect(mark, 5);
        if (selected) {
            painter->fillPath(markShape, QColor::fromRgbF(0.91f, 0.39f, 0.32f));
            Symbols::paint(*painter, mark, QStringLiteral("checkmark"), Qt::white, 12);
        } else {
            // Half the 1.4 pen lies outside the path it follows, so the box shrinks by 0.7 on each
            // side to keep the outline within its 20 by 20. The radius shrinks with it, from 5 to
            // 4.3.
            painter->strokePath(
                Shapes::continuousRoundedRect(mark.adjusted(0.7, 0.7, -0.7, -0.7), 4.3),
                QPen(withOpacity(palette.ink, 0.42), 1.4));
        }

        const qreal x = iconBox.right() + 13;
        // In a very narrow list the mark would lie left of the text's start; the width then stays
        // at zero instead of turning negative.
        const qreal width = std::max<qreal>(0, mark.left() - 13 - x);
        const QFont nameFont = Fonts::system(13, QFont::DemiBold);
        const QFont detailFont = Fonts::system(11);
        const QFontMetricsF nameMetrics(nameFont);
        const QFontMetricsF detailMetrics(detailFont);
        // Both lines are centred as one block. With heights of 16 and 14 the block is 34, so in a
        // row from 0 to 60 the name starts at 13 and the details at 33.
        const qreal block = nameMetrics.height() + 4 + detailMetrics.height();
        const qreal top = row.center().y() - block / 2;
        painter->setFont(nameFont);
        painter->setPen(palette.ink);
        painter->drawText(
            QRectF(x, top, width, nameMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            nameMetrics.elidedText(TextLines::singleLine(app.name), Qt::ElideRight, width));
        painter->setFont(detailFont);
        painter->setPen(withOpacity(palette.ink, 0.82));
        painter->drawText(QRectF(x, top + nameMetrics.height() + 4, width, detailMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          detailMetrics.elidedText(TextLines::singleLine(AppsView::details(app)),
                                                   Qt::ElideMiddle, width));
        painter->restore();
    }

private:
    AppsAppList *m_list;
};

} // namespace

AppsAppList::AppsAppList(QWidget *parent) : HoverListView(parent), m_model(new Model(this))
{
    setObjectName(QStringLiteral("apps-list"));
    setModel(m_model);
    setItemDelegate(new RowDelegate(this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the view measure one row and reuse the result, which holds as long as the delegate's
    // height stays the same for all rows.
    setUniformItemSizes(true);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->apps.size()) {
            emit rowClicked(AppsViewModel::key(m_model->apps.at(index.row())));
        }
    });
    // The rows are painted on the viewport, a widget of its own, so that is what must be updated.
    connect(&ThemeContext::shared(), &ThemeContext::changed, viewport(),
            qOverload<>(&QWidget::update));
}

void AppsAppList::setApps(const QList<SoftwareApp> &apps)
{
    // A reset discards the view's current index, so an equal list is left alone and a routine
    // refresh does not disturb the view.
    if (apps != m_model->apps) {
        m_model->reset(apps);
    }
}

const QList<SoftwareApp> &AppsAppList::apps() const
{
    return m_model->apps;
}

void AppsAppList::setSelected(const QSet<QString> &keys)
{
    // Row heights do not depend on the selection, so a repaint is enough and the model stays
    // untouched.
    if (keys != m_selected) {
        m_selected = keys;
        viewport()->update();
    }
}

bool AppsAppList::isSelected(const SoftwareApp &app) const
{
    return m_selected.contains(AppsViewModel::key(app));
}

qreal AppsAppList::fillOpacity(const SoftwareApp &app) const
{
    const QString key = AppsViewModel::key(app);
    if (hover() == key) {
        return 0.14;
    }
    // Zero tells the delegate to skip the fill altogether.
    return m_selected.contains(key) ? 0.06 : 0;
}

QString AppsAppList::toolTipFor(const SoftwareApp &app)
{
    return app.path.value_or(app.name);
}

QRect AppsAppList::rowRect(int index) const
{
    return visualRect(m_model->index(index));
}

std::optional<QString> AppsAppList::hoverKey(int row) const
{
    // The row must exist in the current list, as at() does not accept others. The key has to come
    // from the same function that fillOpacity() compares with.
    return AppsViewModel::key(m_model->apps.at(row));
}

bool AppsAppList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            // Passing the row's rectangle makes Qt take the tooltip down once the pointer leaves
            // that row.
            QToolTip::showText(help->globalPos(),
                               plainToolTip(toolTipFor(m_model->apps.at(index.row()))), viewport(),
                               visualRect(index));
        } else {
            QToolTip::hideText();
        }
        // Tooltip events end here, over empty space as well; the rest goes on to the base class.
        return true;
    }
    return HoverListView::viewportEvent(event);
}

} // namespace kelvo
