#include "app/KelvoWindowFocus.h"

#include "platform/AppActivation.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <optional>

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

// The first window that can become main (and carries the title, when one is given) comes
// forward, restored when minimised.
bool bringFirstMainWindowForward(const std::optional<QString> &title = std::nullopt)
{
    // Windows in the order they were created; widgets hold no list order of their own.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        QWidget *widget = widgetFor(window);
        if (!widget || !canBecomeMain(widget) || (title && widget->windowTitle() != *title)) {
            continue;
        }
        if (widget->isMinimized()) {
            widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        }
        widget->show();
        widget->raise();
        widget->activateWindow();
        return true;
    }
    return false;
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
    AppActivation::shared().setMainWindowPresenter([] { bringFirstMainWindowForward(); });
    AppActivation::shared().setWindowFinder(
        [](const QString &title) { return bringFirstMainWindowForward(title); });
}

} // namespace kelvo::KelvoWindowFocus
