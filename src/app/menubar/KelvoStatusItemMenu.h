#pragma once

#include "state/AppState.h"

#include <QObject>

#include <functional>

class QMenu;
class QWidget;

namespace kelvo {

// The status item's menu: "Open Kelvo", "Sweep", "Pulse", then "Quit Kelvo".
namespace KelvoStatusItemMenu {

// The target of the menu's items.
class Proxy : public QObject
{
    Q_OBJECT
public:
    // Works on the shared state and quits the application.
    static Proxy &shared();

    Proxy(AppState &state, std::function<void()> terminate, QObject *parent = nullptr);

public slots:
    // The Pulse tab, not the last one used.
    void open();
    void sweep();
    void pulse();
    void quit();

private:
    void show(AppState::Tab tab);

    AppState &m_state;
    std::function<void()> m_terminate;
};

// Builds the menu with every item aimed at `proxy`.
QMenu *build(Proxy &proxy = Proxy::shared(), QWidget *parent = nullptr);

} // namespace KelvoStatusItemMenu
} // namespace kelvo
