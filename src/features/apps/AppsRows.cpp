#include "features/apps/AppsRows.h"

#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"

#include <QPainter>

#include <cmath>

namespace kelvo::AppsRows {

int sectionTitleHeight()
{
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

} // namespace kelvo::AppsRows
