/*
 * Turns pointer movement over the viewport into a current row key that a delegate can read. A move
 * finds the row, asks the subclass for its key and passes it to hoverTo, which stores, repaints
 * and announces it; setHover does the same from outside without the signal.
 */
#include "design/HoverListView.h"

#include "design/ScreenScroll.h"

#include <QEvent>
#include <QMouseEvent>

namespace kelvo {

HoverListView::HoverListView(QWidget *parent) : QListView(parent)
{
    // Rows are painted over the backdrop: no frame, fill, selection or focus of the view's own.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    useSlimScrollBar(this);
}

void HoverListView::setHover(const std::optional<QString> &key)
{
    if (key != m_hover) {
        m_hover = key;
        viewport()->update();
    }
}

void HoverListView::hoverTo(const std::optional<QString> &key)
{
    // Moves inside one row end here, so the signal is sent only when the key changes.
    if (key == m_hover) {
        return;
    }
    m_hover = key;
    viewport()->update();
    emit hoverChanged(key);
}

void HoverListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    hoverTo(index.isValid() ? hoverKey(index.row()) : std::nullopt);
}

void HoverListView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    hoverTo(std::nullopt);
}

bool HoverListView::viewportEvent(QEvent *event)
{
    // The viewport can be left while the pointer is still in the view, for example over the scroll
    // bar.
    if (event->type() == QEvent::Leave) {
        hoverTo(std::nullopt);
    }
    return QListView::viewportEvent(event);
}

} // namespace kelvo
