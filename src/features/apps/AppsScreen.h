#pragma once

class QWidget;

namespace kelvo {

class AppState;

namespace AppsScreen {

// The Apps screen around a fresh AppsViewModel; built for every visit of the apps tab.
QWidget *build(AppState &state, QWidget *parent = nullptr);

} // namespace AppsScreen
} // namespace kelvo
