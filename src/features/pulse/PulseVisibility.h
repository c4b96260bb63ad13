#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace kelvo {

// Follows whether the window that shows a screen can be seen: shown, not minimised and exposed.
// Every change the window reports (expose, window state, show, hide) is passed on as one
// report, also when the value stays the same. Moving into a window queues one report; leaving
// one reports nothing, so the last value stands.
//
// X11 and Wayland do not tell a window that another one covers it completely, so a covered
// window that is still exposed counts as visible.
class PulseVisibility : public QObject
{
    Q_OBJECT
public:
    using Update = std::function<void(bool)>;

    // Watches `screen`, which may not be in a window yet.
    PulseVisibility(QWidget *screen, Update update);

    void setUpdate(Update update) { m_update = std::move(update); }
    // Reports the current value, when the screen is in a window and an update is set.
    void refresh();
    // Whether the window showing `screen` can be seen now.
    static bool windowVisible(const QWidget *screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    void queueRefresh();

    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_top;
    QPointer<QWindow> m_window;
    Update m_update;
};

} // namespace kelvo
