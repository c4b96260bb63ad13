/*
 * Shows process readings in a list view whose model owns the rows and whose delegate paints them.
 * setRows() ignores rows equal to those shown; otherwise it resets the model and puts the scroll
 * offset back. The delegate reads the model's list through a pointer, while data() serves the
 * name, the tooltip and the process id. Entering and leaving emit hovered(), but setRows() does
 * not look at the pointer: holding rows still is up to the listener.
 */
#include "app/menubar/PanelProcessList.h"

#include "app/menubar/MenuBarReadings.h"
#include "design/Fonts.h"
#include "design/PlainToolTip.h"
#include "design/ScreenScroll.h"
#include "design/TabularDigits.h"
#include "design/ThemeContext.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace kelvo {

namespace {

constexpr int kGap = 5;
constexpr int kMemoryWidth = 78;
constexpr int kCPUWidth = 46;

// Equal in everything a row shows.
bool sameRows(const QList<ProcessBlock> &a, const QList<ProcessBlock> &b)
{
    // With both ends given, lists of different length compare unequal instead of being read past
    // the end. Order counts too, so the same processes sorted differently are a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ProcessBlock &x, const ProcessBlock &y) {
                          return x.pid == y.pid && x.name == y.name && x.cpu == y.cpu &&
                                 x.memory_bytes == y.memory_bytes;
                      });
}

QFont rowFont()
{
    return Fonts::system(11, QFont::Medium);
}

} // namespace

class PanelProcessList::Model : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    QList<ProcessBlock> rows;

    void set(const QList<ProcessBlock> &next)
    {
        // The assignment has to stand between these two calls, so that the view drops its old
        // indexes before it asks for the new rows.
        beginResetModel();
        rows = next;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A flat list: a row has no children of its own.
        return parent.isValid() ? 0 : int(rows.size());
    }

    // The text is painted by the delegate, but the tooltip is still asked for here, through its
    // role.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const ProcessBlock &process = rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return MenuBarReadings::processRow(process).name;
        case Qt::ToolTipRole:
            return plainToolTip(MenuBarReadings::processRow(process).toolTip);
        case Qt::UserRole:
            return qlonglong(process.pid);
        default:
            return {};
        }
    }
};

class PanelProcessList::Delegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Points at the model's own list, not a copy, so it stays valid when Model::set() assigns new
    // rows to that member. While it is null, nothing is painted.
    const QList<ProcessBlock> *rows = nullptr;
    QColor busy;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The view is told that item sizes are uniform, so this height must stay the same for
        // every row.
        return {100, kRowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!rows || index.row() >= rows->size())
            return;
        const MenuBarReadings::ProcessRow row = MenuBarReadings::processRow(rows->at(index.row()));
        const QColor ink = ThemeContext::shared().palette().ink;
        const QRectF box(option.rect);
        const QFont font = rowFont();
        // The view uses one painter for its rows; the font and pen set here must not leak into the
        // next one.
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        p->setFont(font);
        // Columns are placed from the right, and the name takes what is left: in a row 334 wide
        // starting at 0, CPU starts at 289, memory at 206, and the name is 201 wide. A narrow row
        // squeezes only the name, down to zero.
        const QRectF cpu(box.right() + 1 - kCPUWidth, box.top(), kCPUWidth, box.height());
        const QRectF memory(cpu.left() - kGap - kMemoryWidth, box.top(), kMemoryWidth,
                            box.height());
        const QRectF name(box.left(), box.top(), std::max<qreal>(0, memory.left() - kGap),
                          box.height());
        p->setPen(ink);
        // Plain text, one line: a line break in a name reads as a space.
        QString shown = row.name;
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        shown = QFontMetricsF(font).elidedText(shown, Qt::ElideMiddle, name.width());
        p->drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        TabularDigits::draw(*p, memory, Qt::AlignRight, row.memory);
        // Changed only after name and memory are drawn, so the busy colour touches the CPU figure
        // alone.
        p->setPen(row.busy ? busy : ink);
        TabularDigits::draw(*p, cpu, Qt::AlignRight, row.cpu);
        p->restore();
    }
};

PanelProcessList::PanelProcessList(QWidget *parent)
    : QListView(parent), m_model(new Model(this)), m_delegate(new Delegate(this))
{
    setObjectName(QStringLiteral("panel-process-list"));
    m_delegate->rows = &m_model->rows;
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The widget, its viewport and the style sheet each give up their background, so that what
    // lies behind the list shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    useSlimScrollBar(this);
    // The rows are drawn on the viewport, so that is the widget to update, here and in
    // setBusyColor().
    connect(&ThemeContext::shared(), &ThemeContext::changed, viewport(),
            qOverload<>(&QWidget::update));
}

void PanelProcessList::setRows(const QList<ProcessBlock> &rows)
{
    if (sameRows(rows, m_model->rows))
        return;
    // New readings keep the place the list was scrolled to.
    const int scrolled = verticalScrollBar()->value();
    m_model->set(rows);
    // The offset is in pixels, as the list scrolls per pixel: 44 is two rows down. It keeps the
    // position, not the process that stood there, and the scroll bar holds it within its range.
    verticalScrollBar()->setValue(scrolled);
}

// Refers to the model's list, so the next setRows() changes what the caller sees; copy it to keep
// a snapshot.
const QList<ProcessBlock> &PanelProcessList::rows() const
{
    return m_model->rows;
}

void PanelProcessList::setBusyColor(const QColor &color)
{
    if (color == m_delegate->busy)
        return;
    m_delegate->busy = color;
    viewport()->update();
}

void PanelProcessList::enterEvent(QEnterEvent *event)
{
    QListView::enterEvent(event);
    emit hovered(true);
}

void PanelProcessList::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    emit hovered(false);
}

} // namespace kelvo
