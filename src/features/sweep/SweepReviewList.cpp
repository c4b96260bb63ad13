/*
 * Draws the sweep review rows through a delegate and hosts them in a scrolling list that can swap
 * to an empty message. Heights are computed from font metrics, and sizeHint, paint and the tooltip
 * test share the same helpers, so what is measured and what is drawn have to change together.
 * Items enter through showItems, which passes them to the model and then picks the page. Clicks
 * and keys go the other way: toggleRow looks up the item and hands it to the stored callback, and
 * the caller is expected to come back with new items.
 */
#include "features/sweep/SweepReviewList.h"

#include "design/Fonts.h"
#include "design/KelvoFrostPanelBackground.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TabularDigits.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "features/sweep/SweepControls.h"
#include "features/sweep/SweepReviewModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

using Kind = SweepReviewModel::RowKind;

// Used both to measure the mark and to draw it; the row height and the title's left edge depend on
// it.
constexpr qreal kMarkPointSize = 14;
constexpr qreal kTitlePointSize = 13;

// The row fonts come from these three helpers so that measuring, eliding and painting use the same
// metrics. A font changed only at a draw call would make the text outgrow its row or be cut at the
// wrong width.
QFont titleFont()
{
    return Fonts::system(kTitlePointSize, QFont::Medium);
}
QFont sizeFont()
{
    return TextStyle::body();
}
QFont pathFont()
{
    return Fonts::monospaced(TextStyle::caption().pointSizeF());
}

// Height of the line holding mark, title and size: the tallest of the three, rounded up.
// itemHeight, titleRect and paintItem all take it from here, which keeps the path lines directly
// below the title line.
qreal rowHeight()
{
    const qreal text =
        std::max(QFontMetricsF(titleFont()).height(), QFontMetricsF(sizeFont()).height());
    return std::ceil(std::max(text, QFontMetricsF(Symbols::font(kMarkPointSize)).height()));
}

// Rounded up per line, so 13.2 becomes 14. itemHeight and the loop in paintItem both add this
// rounded value, so a long run of paths does not drift out of its row.
qreal pathLineHeight()
{
    return std::ceil(QFontMetricsF(pathFont()).height());
}

} // namespace

// Caption text plus 9 above and below; paintHeader takes the same padding off again. A text height
// of 14 gives 32.
int SweepReviewDelegate::headerHeight()
{
    return int(std::ceil(QFontMetricsF(TextStyle::caption(QFont::Bold)).height())) +
           2 * kHeaderPadding;
}

// Padding above and below, the title line, one pixel for the divider, then a gap and a line for
// each path. With a title line of 18 and path lines of 14, no paths give 20 + 18 + 1 = 39, and two
// paths give 39 + 2 * 18 = 75.
int SweepReviewDelegate::itemHeight(qsizetype pathLines)
{
    // The divider below is one more.
    const qreal height =
        2 * kItemPadding + rowHeight() + 1 + qreal(pathLines) * (kItemSpacing + pathLineHeight());
    return int(std::ceil(height));
}

// Only a reference to the model is kept, so the model must stay alive for as long as the view asks
// this delegate to measure or paint.
SweepReviewDelegate::SweepReviewDelegate(const SweepReviewModel &model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

// The row's rectangle without the list padding. The view has no outer margin of its own, so the
// first row carries the top padding and the last row the bottom one; a lone row carries both. This
// must undo exactly what sizeHint adds.
QRectF SweepReviewDelegate::content(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const qreal top = index.row() == 0 ? kListPadding : 0;
    const qreal bottom = index.row() == m_model.rowCount() - 1 ? kListPadding : 0;
    return QRectF(option.rect).adjusted(kListPadding, top, -kListPadding, -bottom);
}

// Adds the outer padding that content() removes, 12 for the first row and 12 for the last. A lone
// row of height 39 thus reports 63. The width follows the offered rectangle but is at least 1.
QSize SweepReviewDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    qreal height = m_model.kind(index.row()) == Kind::Section
                       ? headerHeight()
                       : itemHeight(m_model.pathLines(index.row()).size());
    if (index.row() == 0) {
        height += kListPadding;
    }
    if (index.row() == m_model.rowCount() - 1) {
        height += kListPadding;
    }
    return QSize(std::max(option.rect.width(), 1), int(std::ceil(height)));
}

void SweepReviewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QPainter &p = *painter;
    // The view uses one painter for many rows, so the opacity, pen and font set here must not leak
    // into the next row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!(option.state & QStyle::State_Enabled)) {
        p.setOpacity(0.5);
    }
    const QRectF box = content(option, index);
    if (m_model.kind(index.row()) == Kind::Section) {
        paintHeader(p, box, index);
    } else {
        paintItem(p, box, option, index);
    }
    p.restore();
}

// The total on the right has priority: its width and a gap of 8 are taken off first, and the name
// is elided into the rest. With 300 inside and a total 60 wide, the name gets 232.
void SweepReviewDelegate::paintHeader(QPainter &p, const QRectF &box,
                                      const QModelIndex &index) const
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    p.fillPath(Shapes::continuousRoundedRect(box, 8), palette.chipFill);

    const QRectF inner =
        box.adjusted(kHeaderPadding, kHeaderPadding, -kHeaderPadding, -kHeaderPadding);
    const QString total = index.data(SweepReviewModel::SizeTextRole).toString();
    const QFont caption = TextStyle::caption();
    const qreal totalWidth = TabularDigits::width(QFontMetricsF(caption), total);

    p.setPen(palette.secondaryInk);
    p.setFont(caption);
    TabularDigits::draw(p, inner, Qt::AlignRight, total);

    const QFont bold = TextStyle::caption(QFont::Bold);
    p.setFont(bold);
    // Clamped at zero, since a very narrow list could otherwise give the name a negative width.
    const qreal nameWidth = std::max<qreal>(0, inner.width() - totalWidth - 8);
    const QString name =
        QFontMetricsF(bold).elidedText(index.data().toString(), Qt::ElideRight, nameWidth);
    p.drawText(QRectF(inner.left(), inner.top(), nameWidth, inner.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
}

// The room left for the title after the mark, the size and, if there is one, the path count, each
// with a gap of 10. In a row 400 wide with a mark of 16, a size of 50 and a count of 45, the title
// runs from 26 to 400 - 60 - 55 = 285. paintItem draws into this rectangle and helpEvent measures
// against it.
QRectF SweepReviewDelegate::titleRect(const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QRectF box = content(option, index);
    const QRectF row(box.left() + kItemPadding, box.top() + kItemPadding,
                     box.width() - 2 * kItemPadding, rowHeight());
    // The filled mark's width is used whether or not the item is selected, here and in paintItem,
    // so the title does not shift when the item is toggled.
    const qreal mark = Symbols::width(QStringLiteral("checkmark.circle.fill"), kMarkPointSize);
    qreal right = row.right();
    const QString size = index.data(SweepReviewModel::SizeTextRole).toString();
    right -= TabularDigits::width(QFontMetricsF(sizeFont()), size) + kRowSpacing;
    const QString count = index.data(SweepReviewModel::PathCountTextRole).toString();
    if (!count.isEmpty()) {
        right -= QFontMetricsF(TextStyle::caption()).horizontalAdvance(count) + kRowSpacing;
    }
    const qreal left = row.left() + mark + kRowSpacing;
    return QRectF(left, row.top(), std::max<qreal>(0, right - left), row.height());
}

void SweepReviewDelegate::paintItem(QPainter &p, const QRectF &box,
                                    const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    // Leaves out the last pixel, which belongs to the divider, so the hover and focus shapes stay
    // clear of it.
    const QRectF block = box.adjusted(0, 0, 0, -1);
    if ((option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled)) {
        p.fillPath(Shapes::continuousRoundedRect(block.adjusted(2, 2, -2, -2), 10),
                   Shapes::withOpacity(palette.accent, 0.08));
    }
    if (option.state & QStyle::State_HasFocus) {
        p.strokePath(Shapes::continuousRoundedRect(block.adjusted(2, 2, -2, -2), 10),
                     QPen(Shapes::withOpacity(palette.accent, 0.6), 1.5));
    }

    const QRectF row(box.left() + kItemPadding, box.top() + kItemPadding,
                     box.width() - 2 * kItemPadding, rowHeight());
    const bool selected = index.data(SweepReviewModel::SelectedRole).toBool();
    const QString mark =
        selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    const qreal markWidth = Symbols::width(QStringLiteral("checkmark.circle.fill"), kMarkPointSize);
    Symbols::paint(p, QRectF(row.left(), row.top(), markWidth, row.height()), mark, palette.accent,
                   kMarkPointSize);

    const QString size = index.data(SweepReviewModel::SizeTextRole).toString();
    p.setPen(palette.ink);
    p.setFont(sizeFont());
    TabularDigits::draw(p, row, Qt::AlignRight, size);

    const QRectF title = titleRect(option, index);
    const QFontMetricsF titleMetrics(titleFont());
    const QString titleText =
        titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, title.width());
    p.setFont(titleFont());
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, titleText);

    const QString count = index.data(SweepReviewModel::PathCountTextRole).toString();
    if (!count.isEmpty()) {
        // The count follows the title as drawn, not the right edge of the title's room. titleRect
        // has already set its width aside, so even after a fully elided title it ends 10 before
        // the size: in the example there, it runs from 295 to 340 and the size starts at 350.
        const qreal x = title.left() + titleMetrics.horizontalAdvance(titleText) + kRowSpacing;
        p.setFont(TextStyle::caption());
        p.setPen(palette.secondaryInk);
        p.drawText(QRectF(x, row.top(), row.right() - x, row.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count);
    }

    // Empty while paths are hidden. Each step below adds the same gap and line height that
    // itemHeight counted, so the last line ends at the bottom padding above the divider.
    const QStringList lines = index.data(SweepReviewModel::PathLinesRole).toStringList();
    if (!lines.isEmpty()) {
        const QFont mono = pathFont();
        const QFontMetricsF monoMetrics(mono);
        p.setFont(mono);
        p.setPen(palette.secondaryInk);
        qreal y = row.bottom();
        for (const QString &line : lines) {
            y += kItemSpacing;
            const QRectF lineBox(row.left(), y, row.width(), pathLineHeight());
            // Elided in the middle, so both the start of the path and the file name at its end
            // stay readable.
            p.drawText(lineBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       monoMetrics.elidedText(line, Qt::ElideMiddle, lineBox.width()));
            y += pathLineHeight();
        }
    }

    p.setPen(QPen(Shapes::withOpacity(palette.secondaryInk, 0.18), 1));
    // Half a pixel up, so a pen one pixel wide fills exactly the last pixel row that itemHeight
    // reserved.
    const qreal divider = box.bottom() - 0.5;
    p.drawLine(QPointF(box.left(), divider), QPointF(box.right(), divider));
}

// Decides by the same fonts and widths as paintItem whether something was cut. Headers and other
// help events go to the base class.
bool SweepReviewDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() ||
        m_model.kind(index.row()) != Kind::Item) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // Only what a row had to cut short gets a tooltip, and always as plain text.
    const QString title = index.data().toString();
    const bool titleCut =
        QFontMetricsF(titleFont()).horizontalAdvance(title) > titleRect(option, index).width();
    const QStringList lines = m_model.pathLines(index.row());
    // The width of the row rectangle in paintItem, which is what each path line is elided to.
    const qreal lineWidth = content(option, index).width() - 2 * kItemPadding;
    const bool lineCut = std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
        return QFontMetricsF(pathFont()).horizontalAdvance(line) > lineWidth;
    });
    // Hides a tooltip still open from another row, and reports the event as handled so that
    // nothing else is shown for this one.
    if (!titleCut && !lineCut) {
        QToolTip::hideText();
        return true;
    }
    const QString text = lines.isEmpty() ? title : title + QLatin1Char('\n') + lines.join('\n');
    // Tooltips treat text that looks like markup as rich text, so the title and paths are escaped
    // first; a file name containing tags then appears literally.
    QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal),
                       view, option.rect);
    return true;
}

// The view and the label start without a parent; they get one when they are added to a layout
// further down. The model belongs to this widget from the start.
SweepReviewList::SweepReviewList(QWidget *parent)
    : QWidget(parent), m_model(new SweepReviewModel(this)), m_view(new QListView),
      m_empty(new QLabel)
{
    setObjectName(QStringLiteral("sweep-review-list"));
    kelvoFrostPanel(this);

    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    m_view->setObjectName(QStringLiteral("sweep-review-rows"));
    m_view->setModel(m_model);
    // The view does not take ownership of a delegate set on it, so the delegate is made its child.
    m_view->setItemDelegate(new SweepReviewDelegate(*m_model, m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Selection lives in the items, not in the view. The current row still moves with the
    // keyboard, and it is what Space, Return and Copy act on.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setResizeMode(QListView::Adjust);
    // Lays out 200 rows at a time and returns to the event loop in between, so a long list does
    // not block the window.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(200);
    m_view->setMouseTracking(true);
    m_view->setFocusPolicy(Qt::TabFocus);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAutoFillBackground(false);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->verticalScrollBar()->setSingleStep(24);
    useSlimScrollBar(m_view);
    // Two filters, because key presses arrive at the view while context menu events arrive at its
    // viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &QListView::clicked, this, &SweepReviewList::toggleRow);
    // The delegate reads the palette on each paint, so a repaint is enough to follow a theme
    // change.
    connect(&ThemeContext::shared(), &ThemeContext::changed, m_view->viewport(),
            qOverload<>(&QWidget::update));

    auto *emptyPage = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->setContentsMargins(
        SweepReviewDelegate::kListPadding, SweepReviewDelegate::kListPadding,
        SweepReviewDelegate::kListPadding, SweepReviewDelegate::kListPadding);
    m_empty->setObjectName(QStringLiteral("sweep-review-empty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setFont(TextStyle::body());
    m_empty->setContentsMargins(16, 16, 16, 16);
    emptyColumn->addWidget(m_empty, 0, Qt::AlignLeft | Qt::AlignTop);
    emptyColumn->addStretch(1);
    // Unlike the painted rows, the label keeps its colour in its own palette, so that has to be
    // set again on each theme change.
    auto recolour = [this] {
        QPalette pal = m_empty->palette();
        pal.setColor(QPalette::WindowText, ThemeContext::shared().palette().secondaryInk);
        m_empty->setPalette(pal);
    };
    recolour();
    connect(&ThemeContext::shared(), &ThemeContext::changed, m_empty, recolour);

    // The order matters: showItems selects the view as page 0 and the message as page 1.
    stack->addWidget(m_view);
    stack->addWidget(emptyPage);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The emptiness test must come after setItems, since it reads the rows just built. While a scan
// runs, the list page stays up even without rows.
void SweepReviewList::showItems(const QList<CleanPlanItem> &items, bool showPaths, bool aiOnly,
                                bool scanning)
{
    m_model->setShowPaths(showPaths);
    m_model->setItems(items);
    const bool empty = m_model->isEmpty() && !scanning;
    m_empty->setText(aiOnly ? QStringLiteral("No AI caches or logs found.")
                            : QStringLiteral("No cleanup candidates found."));
    // The cast holds because the constructor installs a QStackedLayout as this widget's layout.
    auto *stack = static_cast<QStackedLayout *>(layout());
    stack->setCurrentIndex(empty ? 1 : 0);
}

// Room for one header and kMinimumRows items without path lines, plus the list padding. With a
// header of 32 and items of 39 that is 24 + 32 + 312 = 368.
QSize SweepReviewList::minimumSizeHint() const
{
    const int height = 2 * SweepReviewDelegate::kListPadding + SweepReviewDelegate::headerHeight() +
                       kMinimumRows * SweepReviewDelegate::itemHeight();
    return {QWidget::minimumSizeHint().width(), height};
}

// Reached from clicks and from the keyboard. Header rows have no item and are ignored, as is any
// request while the list is disabled or before a callback has been set.
void SweepReviewList::toggleRow(const QModelIndex &index)
{
    const CleanPlanItem *item = m_model->item(index.row());
    if (item && m_toggle && isEnabled()) {
        // A copy: the toggle rebuilds the rows.
        const CleanPlanItem clicked = *item;
        m_toggle(clicked);
    }
}

QString SweepReviewList::copyText(int row) const
{
    return m_model->pathLines(row).join(QLatin1Char('\n'));
}

// A header, or an item while paths are hidden, has no text; the clipboard then keeps what it had.
void SweepReviewList::copyRow(int row) const
{
    const QString text = copyText(row);
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

bool SweepReviewList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_view->currentIndex();
        // Handled keys return true so that the view does not act on them as well. Without a
        // current row they go through to the view.
        if (current.isValid() && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                                  key->key() == Qt::Key_Enter)) {
            toggleRow(current);
            return true;
        }
        if (current.isValid() && key->matches(QKeySequence::Copy)) {
            copyRow(current.row());
            return true;
        }
    }
    if (watched == m_view->viewport() && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // The event was sent to the viewport, so its position is already in the coordinates
        // indexAt expects.
        const QModelIndex index = m_view->indexAt(menuEvent->pos());
        // No menu opens when there would be nothing to copy, which includes item rows while paths
        // are hidden.
        if (index.isValid() && !copyText(index.row()).isEmpty()) {
            QMenu menu;
            const int row = index.row();
            menu.addAction(QStringLiteral("Copy"), this, [this, row] { copyRow(row); });
            menu.exec(menuEvent->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvo
