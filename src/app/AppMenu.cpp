/*
 * Fills a menu on the caller's menu bar and wires each entry to the object that carries it out.
 * About and the update check act directly on the state and the release service, while Settings and
 * Quit go through the callbacks in Commands. Both callbacks must be set, since calling an empty
 * std::function throws.
 */
#include "app/AppMenu.h"

#include "core/services/KelvoReleases.h"
#include "design/KelvoMenuStyle.h"
#include "state/AppState.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kelvo::AppMenu {

QMenu *build(AppState &state, KelvoReleases &releases, const Commands &commands, QMenuBar *menuBar)
{
    QMenu *menu = menuBar->addMenu(QStringLiteral("Kelvo"));
    menu->setObjectName(QStringLiteral("app-menu"));
    KelvoMenuStyle::apply(menu);

    // About only raises the flag: the main window shows the sheet when it is on screen.
    QAction *about = menu->addAction(QStringLiteral("About Kelvo"));
    about->setObjectName(QStringLiteral("app-about"));
    // Without an explicit role Qt guesses one from the text, and on macOS would move an "About"
    // entry out of this menu.
    about->setMenuRole(QAction::NoRole);
    QObject::connect(about, &QAction::triggered, &state, [&state] { state.setShowAbout(true); });

    QAction *updates = menu->addAction(QStringLiteral("Check for Updates…"));
    updates->setObjectName(QStringLiteral("app-check-updates"));
    updates->setMenuRole(QAction::NoRole);
    // True marks a check the user asked for; ContentView::appear passes false for its silent one.
    QObject::connect(updates, &QAction::triggered, &releases,
                     [&releases] { releases.check(true); });

    menu->addSeparator();
    QAction *settings = menu->addAction(QStringLiteral("Settings…"));
    settings->setObjectName(QStringLiteral("app-settings"));
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    // Commands is captured by value because KelvoApp passes a temporary that is gone by the time
    // the entry is triggered.
    QObject::connect(settings, &QAction::triggered, menu, [commands] { commands.openSettings(); });

    menu->addSeparator();
    QAction *quit = menu->addAction(QStringLiteral("Quit Kelvo"));
    quit->setObjectName(QStringLiteral("app-quit"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quit, &QAction::triggered, menu, [commands] { commands.quit(); });
    return menu;
}

} // namespace kelvo::AppMenu
