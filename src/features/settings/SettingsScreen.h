#pragma once

class QWidget;

namespace kelvo {

class AppState;

namespace SettingsScreen {

// The Settings screen, shown by the settings tab and by the Settings window; it works on
// the shared state and stores directly.
QWidget *build(AppState &state, QWidget *parent = nullptr);

} // namespace SettingsScreen
} // namespace kelvo
