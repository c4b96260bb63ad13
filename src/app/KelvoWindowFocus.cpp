#include "app/KelvoWindowFocus.h"

#include "platform/AppActivation.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace kelvo::KelvoWindowFocus {
namespace {

QWidget *widgetFor(const QWindow *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            return widget;
        }
    }
    return nullptr;
}

void bringFirstMainWindowForward()
{
    // Windows in the order they were created; widgets hold no list order of their own.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        QWidget *widget = widgetFor(window);
        if (!widget || !canBecomeMain(widget)) {
            continue;
        }
        if (widget->isMinimized()) {
            widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        }
        widget->show();
        widget->raise();
        widget->activateWindow();
        return;
    }
}

} // namespace

bool canBecomeMain(const QWidget *window)
{
    if (!window || !window->isWindow()) {
        return false;
    }
    if (window->windowType() != Qt::Window) {
        return false; // popups, tool windows, dialogs, splash screens, tooltips
    }
    if (window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) ||
        window->testAttribute(Qt::WA_ShowWithoutActivating)) {
        return false; // the floating panel shows without taking focus
    }
    return true;
}

void showMainWindow()
{
    auto &activation = AppActivation::shared();
    activation.setPolicy(ActivationPolicy::Regular);
    activation.activate();
    bringFirstMainWindowForward();
}

void install()
{
    AppActivation::shared().setMainWindowPresenter(&bringFirstMainWindowForward);
}

} // namespace kelvo::KelvoWindowFocus
