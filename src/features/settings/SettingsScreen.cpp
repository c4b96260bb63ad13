/*
 * Builds a SettingsView on the given state, names it and hands it over as a plain QWidget.
 */
#include "features/settings/SettingsScreen.h"

#include "features/settings/SettingsView.h"

namespace kelvo::SettingsScreen {

QWidget *build(AppState &state, QWidget *parent)
{
    auto *screen = new SettingsView(state, parent);
    screen->setObjectName(QStringLiteral("screen-settings"));
    return screen;
}

} // namespace kelvo::SettingsScreen
