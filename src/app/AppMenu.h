#pragma once

#include <functional>

class QMenuBar;
class QMenu;

namespace kelvo {

class AppState;
class KelvoReleases;

// The application menu: "About Kelvo" and "Check for Updates…" in place of the usual About
// item, then the usual Settings and Quit.
namespace AppMenu {

struct Commands
{
    std::function<void()> openSettings;
    std::function<void()> quit;
};

// The "Kelvo" menu.
QMenu *build(AppState &state, KelvoReleases &releases, const Commands &commands, QMenuBar *menuBar);

} // namespace AppMenu
} // namespace kelvo
