/*
 * Builds the status item's menu and carries out its commands. Each item's triggered signal goes to
 * a Proxy slot, which either selects a tab and brings up the main window or calls the terminate
 * function. The proxy must therefore outlive any use of the menu.
 */
#include "app/menubar/KelvoStatusItemMenu.h"

#include "app/KelvoWindowFocus.h"
#include "design/KelvoMenuStyle.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

namespace kelvo::KelvoStatusItemMenu {

// Created on first use and never deleted, so menus built on it can't lose their target.
Proxy &Proxy::shared()
{
    static Proxy *instance = new Proxy(AppState::shared(), [] { QCoreApplication::quit(); });
    return *instance;
}

Proxy::Proxy(AppState &state, std::function<void()> terminate, QObject *parent)
    : QObject(parent), m_state(state), m_terminate(std::move(terminate))
{
}

void Proxy::show(AppState::Tab tab)
{
    // The tab is selected first so that the window comes up on the right screen.
    m_state.setSelectedTab(tab);
    KelvoWindowFocus::showMainWindow();
}

void Proxy::open()
{
    show(AppState::Tab::Pulse);
}

void Proxy::sweep()
{
    show(AppState::Tab::Sweep);
}

void Proxy::pulse()
{
    show(AppState::Tab::Pulse);
}

void Proxy::quit()
{
    // An empty function makes quitting do nothing, where calling it would throw.
    if (m_terminate) {
        m_terminate();
    }
}

QMenu *build(Proxy &proxy, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("status-item-menu"));
    KelvoMenuStyle::apply(menu);
    auto add = [&](const char *name, const QString &title, void (Proxy::*slot)()) {
        QAction *action = menu->addAction(title);
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, &proxy, slot);
        return action;
    };
    add("status-open", QStringLiteral("Open Kelvo"), &Proxy::open);
    add("status-sweep", QStringLiteral("Sweep"), &Proxy::sweep);
    add("status-pulse", QStringLiteral("Pulse"), &Proxy::pulse);
    menu->addSeparator();
    QAction *quit = add("status-quit", QStringLiteral("Quit Kelvo"), &Proxy::quit);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    return menu;
}

} // namespace kelvo::KelvoStatusItemMenu
