/*
 * Measures and paints the parts that list rows share, and gives such a list a model that keeps no
 * entries of its own. A caller asks layoutRow for the rects, passes the icon and text rects to
 * paintIcon and paintNameBlock, and draws the controls itself. Colours are read from the shared
 * theme at each call, so a repaint is enough to follow a new palette. EntryModel reaches the
 * list's data through two callbacks, and reset() has to follow a change of that data.
 */
#include "features/apps/AppsRows.h"

#include "core/models/TextLines.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QPainter>

#include <cmath>

namespace kelvo::AppsRows {

int sectionTitleHeight()
{
    // The 12 and 6 are the same insets paintSectionTitle takes off its rect, so change both
    // together. Rounding up keeps a fractional font height from being cut.
    return 12 + int(std::ceil(QFontMetricsF(TextStyle::callout(QFont::DemiBold)).height())) + 6;
}

void paintSectionTitle(QPainter &p, const QRectF &rect, const QString &title, int count)
{
    const KelvoThemePalette palette = ThemeContext::shared().palette();
    const QRectF line = rect.adjusted(14, 12, -14, -6);
    const QFont titleFont = TextStyle::callout(QFont::DemiBold);
    const QFont countFont = TextStyle::callout();
    const qreal titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    p.save();
    p.setFont(titleFont);
    p.setPen(palette.ink);
    // The extra point leaves room for rounding in the measured width. With the line starting at 14
    // and a title 60 wide, the count starts at 14 + 60 + 8 = 82.
    p.drawText(QRectF(line.left(), line.top(), titleWidth + 1, line.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    p.setFont(countFont);
    p.setPen(palette.secondaryInk);
    p.drawText(QRectF(line.left() + titleWidth + 8, line.top(), line.width(), line.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(count));
    p.restore();
}

void paintIcon(QPainter &p, const QRectF &box, const AppsView::Icon &icon)
{
    if (!icon.image.isNull()) {
        icon.image.paint(&p, box.toRect());
        return;
    }
    Symbols::paint(p, box, icon.symbol, ThemeContext::shared().palette().ink,
                   TextStyle::title2().pointSizeF());
}

RowLayout layoutRow(const QRectF &row, const QSizeF &trailing, const QSizeF &secondary)
{
    constexpr qreal kPadding = 14;
    constexpr qreal kIcon = 34;
    RowLayout layout;
    // Works inwards from both ends. A row from 0 to 400 with a 32-wide trailing and a 26-wide
    // secondary control gives the icon 14 to 48, trailing 354 to 386, secondary 314 to 340 and
    // text 62 to 300. An empty size leaves its rect null and its space goes to the text, whose
    // width stops at 0 in a narrow row.
    const QRectF inner = row.adjusted(kPadding, 0, -kPadding, 0);
    const qreal middle = inner.center().y();
    layout.icon = QRectF(inner.left(), middle - kIcon / 2, kIcon, kIcon);
    qreal right = inner.right();
    if (!trailing.isEmpty()) {
        layout.trailing = QRectF(right - trailing.width(), middle - trailing.height() / 2,
                                 trailing.width(), trailing.height());
        right = layout.trailing.left() - kPadding;
    }
    if (!secondary.isEmpty()) {
        layout.secondary = QRectF(right - secondary.width(), middle - secondary.height() / 2,
                                  secondary.width(), secondary.height());
        right = layout.secondary.left() - kPadding;
    }
    const qreal x = layout.icon.right() + kPadding;
    layout.text = QRectF(x, inner.top(), std::max<qreal>(0, right - x), inner.height());
    return layout;
}

void paintNameBlock(QPainter &p, const QRectF &text, const QString &name,
                    const std::function<void(const QRectF &)> &secondLine)
{
    const QFontMetricsF nameMetrics(TextStyle::headline());
    const QFontMetricsF lineMetrics(TextStyle::body());
    // With a 20-high name and a 16-high second line the block is 40; centred on 50 it starts at
    // 30, and the second line at 54.
    const qreal block = nameMetrics.height() + 4 + lineMetrics.height();
    const qreal top = text.center().y() - block / 2;
    p.setFont(TextStyle::headline());
    p.setPen(ThemeContext::shared().palette().ink);
    p.drawText(QRectF(text.left(), top, text.width(), nameMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               nameMetrics.elidedText(TextLines::singleLine(name), Qt::ElideRight, text.width()));
    secondLine(
        QRectF(text.left(), top + nameMetrics.height() + 4, text.width(), lineMetrics.height()));
}

void paintNameBlock(QPainter &p, const QRectF &text, const QString &name, const QString &secondLine)
{
    // The painter still carries the headline font and ink here, so the callback sets its own.
    paintNameBlock(p, text, name, [&](const QRectF &line) {
        const QFontMetricsF fm(TextStyle::body());
        p.setFont(TextStyle::body());
        p.setPen(ThemeContext::shared().palette().secondaryInk);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(secondLine, Qt::ElideRight, line.width()));
    });
}

EntryModel::EntryModel(QObject *list, Count count, Text text)
    : QAbstractListModel(list), m_count(std::move(count)), m_text(std::move(text))
{
}

int EntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count();
}

QVariant EntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count()) {
        return {};
    }
    return m_text(index.row(), role);
}

void EntryModel::reset()
{
    // The entries have already changed when this runs; the empty reset makes the view drop its old
    // indexes and ask for rows again.
    beginResetModel();
    endResetModel();
}

} // namespace kelvo::AppsRows
