/*
 * Puts a page into a frameless, transparent scroll area and restyles its vertical scroll bar.
 * wrap() builds the area and ends with useSlimScrollBar(), which can also be applied to other
 * scroll areas.
 */
#include "design/ScreenScroll.h"

#include "design/Shapes.h"
#include "design/ThemeContext.h"

#include <QScrollArea>
#include <QScrollBar>

namespace kelvo {

QScrollArea *ScreenScroll::wrap(QWidget *page, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // The area takes ownership of the page here and turns on its background fill, so switching
    // that off has to come afterwards.
    area->setWidget(page);
    // The scroll area paints its page by default; the page sits on the backdrop as it is.
    page->setAutoFillBackground(false);
    useSlimScrollBar(area);
    return area;
}

void useSlimScrollBar(QAbstractScrollArea *area)
{
    QScrollBar *bar = area->verticalScrollBar();
    auto apply = [bar] {
        const QColor thumb = Shapes::withOpacity(ThemeContext::shared().palette().ink, 0.28);
        const QColor hover = Shapes::withOpacity(ThemeContext::shared().palette().ink, 0.45);
        // The width of 11 less the right margin of 3 leaves a thumb 8 wide, which the radius of 4
        // rounds fully. The colours carry their alpha first: opaque black ink at 0.28 becomes
        // #47000000.
        bar->setStyleSheet(
            QStringLiteral("QScrollBar:vertical { background: transparent; width: 11px;"
                           " margin: 6px 3px 6px 0; }"
                           "QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
                           " min-height: 32px; }"
                           "QScrollBar::handle:vertical:hover { background: %2; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                           " { height: 0; border: none; background: none; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                           " { background: none; }")
                .arg(thumb.name(QColor::HexArgb), hover.name(QColor::HexArgb)));
    };
    apply();
    // With the bar as context, the connection ends when the bar is destroyed, so the captured
    // pointer isn't used after that.
    QObject::connect(&ThemeContext::shared(), &ThemeContext::changed, bar, apply);
}

} // namespace kelvo
