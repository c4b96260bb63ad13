#include "features/settings/SettingsScreen.h"

#include "design/UnavailableScreen.h"

namespace kelvo::SettingsScreen {

QWidget *build(AppState &, QWidget *parent)
{
    auto *screen =
        new UnavailableScreen(QStringLiteral("Settings"),
                              QStringLiteral("Kelvo engine, safety, themes, and access."), parent);
    screen->setObjectName(QStringLiteral("screen-settings"));
    return screen;
}

} // namespace kelvo::SettingsScreen
