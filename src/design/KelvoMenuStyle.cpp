/*
 * Measures and paints QMenu panels and items itself and leaves other elements to Fusion. apply()
 * gives a menu the one shared style and an event filter that cuts its window to the same rounded
 * shape drawPrimitive() paints. Qt asks for the metrics and item sizes to lay the menu out, then
 * has the panel painted and the items over it. Sizing and painting both split an item's text at
 * its tab and share the column constants, so they have to change together. Colours are looked up
 * at each paint, so a switch between light and dark shows at the next one.
 */
#include "design/KelvoMenuStyle.h"

#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/ThemeContext.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace kelvo {

namespace {

// Used for both the painted panel and the window mask; with two different values the mask would
// cut into the edge or leave bare corners.
constexpr int kPanelRadius = 7;
constexpr int kMargin = 5;
// Reserved in every item, checkable or not, so that labels line up down the menu.
constexpr int kCheckColumn = 22;
constexpr int kTrailing = 22;
constexpr int kItemHeight = 24;
constexpr int kSeparatorHeight = 11;
// The platform's selection colour under menu items.
const QColor kHighlight(10, 110, 230);

struct Look
{
    QColor panel, edge, text, disabled, separator;
};

Look look()
{
    if (ThemeContext::shared().palette().dark())
        return {QColor(40, 42, 48), QColor(255, 255, 255, 40), QColor(255, 255, 255, 235),
                QColor(255, 255, 255, 90), QColor(255, 255, 255, 36)};
    return {QColor(246, 246, 248), QColor(0, 0, 0, 36), QColor(0, 0, 0, 222), QColor(0, 0, 0, 80),
            QColor(0, 0, 0, 28)};
}

} // namespace

KelvoMenuStyle::KelvoMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

namespace {

// Rounds the menu's window with a mask, which works with or without a compositor.
class RoundedMask : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A mask keeps the shape it was built with, so each resize needs a new one. The cast
        // relies on apply() installing this filter on menus; returning false lets the menu handle
        // the event too.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *menu = static_cast<QWidget *>(watched);
            const QPainterPath shape =
                Shapes::continuousRoundedRect(QRectF(menu->rect()), kPanelRadius);
            menu->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        return false;
    }
};

} // namespace

void KelvoMenuStyle::apply(QMenu *menu)
{
    // QWidget::setStyle() does not take ownership, so one style is created on first use and kept
    // for the menus that share it.
    static KelvoMenuStyle *style = new KelvoMenuStyle;
    menu->setStyle(style);
    menu->setFont(Fonts::system(13));
    // Changing the window flags hides a widget that is showing, so this belongs before the menu is
    // opened.
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    // The menu is the filter's parent and deletes it along with itself.
    menu->installEventFilter(new RoundedMask(menu));
}

int KelvoMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                const QWidget *widget) const
{
    switch (metric) {
    // Matches the one-pixel edge stroked in drawPrimitive().
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return kMargin;
    case PM_SmallIconSize:
        return 16;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize KelvoMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                       const QSize &size, const QWidget *widget) const
{
    if (type != CT_MenuItem)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item)
        return size;
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return {10, kSeparatorHeight};
    const QFontMetrics fm(item->font);
    QString text = item->text;
    const int tab = text.indexOf(QLatin1Char('\t'));
    int shortcut = 0;
    if (tab >= 0) {
        shortcut = fm.horizontalAdvance(text.mid(tab + 1)) + 24;
        text = text.left(tab);
    }
    // A 60-pixel label with a 30-pixel shortcut needs 22 + 60 + (30 + 24) + 22 = 158, which the
    // minimum raises to 160. Without a tab the shortcut part is 0.
    const int width = kCheckColumn + fm.horizontalAdvance(text) + shortcut + kTrailing;
    return {std::max(width, 160), std::max(kItemHeight, fm.height() + 6)};
}

void KelvoMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
    if (element == PE_PanelMenu) {
        const Look l = look();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A one-pixel stroke is centred on its path, so moving the path in by half a pixel keeps
        // the edge inside the rectangle and on whole pixels.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath panel = Shapes::continuousRoundedRect(r, kPanelRadius);
        painter->fillPath(panel, l.panel);
        painter->strokePath(panel, QPen(l.edge, 1));
        painter->restore();
        return;
    }
    // The edge is already part of the panel; the base style would draw a second, square frame over
    // it.
    if (element == PE_FrameMenu)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KelvoMenuStyle::drawControl(ControlElement element, const QStyleOption *option,
                                 QPainter *painter, const QWidget *widget) const
{
    // Left unpainted so that the panel shows through.
    if (element == CE_MenuEmptyArea)
        return;
    if (element != CE_MenuItem) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item)
        return;
    const Look l = look();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = item->rect;
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // For an 11-pixel row at top 0 the centre is 5, and a one-pixel line at 5.5 fills pixel
        // row 5 exactly.
        const qreal y = r.center().y() + 0.5;
        painter->setPen(QPen(l.separator, 1));
        painter->drawLine(QPointF(r.left() + 10, y), QPointF(r.right() - 10, y));
        painter->restore();
        return;
    }
    const bool enabled = item->state & State_Enabled;
    // A disabled item gets no highlight even when it is the current one, and keeps its dimmed
    // text.
    const bool selected = enabled && (item->state & State_Selected);
    if (selected)
        painter->fillPath(Shapes::continuousRoundedRect(QRectF(r).adjusted(0, 0.5, 0, -0.5), 4),
                          kHighlight);
    const QColor text = !enabled ? l.disabled : selected ? QColor(Qt::white) : l.text;
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked)
        Symbols::paint(*painter, QRectF(r.left(), r.top(), kCheckColumn, r.height()),
                       QStringLiteral("checkmark"), text, 11);
    QString label = item->text;
    QString shortcut;
    const int tab = label.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        shortcut = label.mid(tab + 1);
        label = label.left(tab);
    }
    painter->setFont(item->font);
    painter->setPen(text);
    // Label and shortcut share this rectangle, drawn from opposite ends. They stay apart because
    // sizeFromContents() put 24 pixels between them.
    const QRect textRect = r.adjusted(kCheckColumn, 0, -kTrailing / 2, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    if (!shortcut.isEmpty()) {
        painter->setPen(selected ? QColor(Qt::white) : l.disabled);
        painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, shortcut);
    }
    painter->restore();
}

int KelvoMenuStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    // With both hints off, QMenu does not scroll; one too tall for the screen continues in further
    // columns.
    if (hint == SH_Menu_Scrollable || hint == SH_Menu_FillScreenWithScroll)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace kelvo
