/*
 * Watches three objects through event filters: the screen, its top-level widget and that widget's
 * native window. attach() keeps the last two up to date as the screen moves or the native window
 * is replaced. Events that can change the visibility queue a refresh(), which computes the value
 * anew and hands it to the callback.
 */
#include "features/pulse/PulseVisibility.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace kelvo {

PulseVisibility::PulseVisibility(QWidget *screen, Update update)
    : QObject(screen), m_screen(screen), m_update(std::move(update))
{
    screen->installEventFilter(this);
    attach();
}

bool PulseVisibility::windowVisible(const QWidget *screen)
{
    if (!screen) {
        return false;
    }
    const QWidget *top = screen->window();
    const QWindow *handle = top->windowHandle();
    return top->isVisible() && !top->isMinimized() && handle && handle->isExposed();
}

void PulseVisibility::refresh()
{
    // Without a native window there is nothing to judge yet, so no report is made rather than a
    // false one.
    if (!m_screen || !m_update || !m_screen->window()->windowHandle()) {
        return;
    }
    m_update(windowVisible(m_screen));
}

void PulseVisibility::queueRefresh()
{
    // After the event has been handled, so the window's state is the new one.
    QTimer::singleShot(0, this, &PulseVisibility::refresh);
}

void PulseVisibility::attach()
{
    if (!m_screen) {
        return;
    }
    QWidget *top = m_screen->window();
    QWindow *handle = top->windowHandle();
    const bool moved = top != m_top;
    if (moved) {
        // When the screen was its own top-level widget, its filter has to stay, or later parent
        // changes would go unnoticed.
        if (m_top && m_top != m_screen) {
            m_top->removeEventFilter(this);
        }
        m_top = top;
        if (top != m_screen) {
            top->installEventFilter(this);
        }
    }
    // Checked apart from the top-level widget, because the same widget can get a new native
    // window.
    if (handle != m_window) {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
        m_window = handle;
        if (handle) {
            handle->installEventFilter(this);
        }
    }
    if (moved && handle) {
        queueRefresh();
    }
}

bool PulseVisibility::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_screen) {
            attach();
        }
        break;
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
        if (watched == m_top) {
            attach();
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // A Show or Hide of the screen inside its window is ignored here, since just the top-level
        // widget counts.
        if (watched == m_top) {
            attach();
            queueRefresh();
        }
        break;
    case QEvent::Expose:
        if (watched == m_window) {
            queueRefresh();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvo
