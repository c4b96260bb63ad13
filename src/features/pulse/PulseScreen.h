#pragma once

class QWidget;

namespace kelvo {

class AppState;

namespace PulseScreen {

// The Pulse screen; it creates its own PulseViewModel for every visit of the pulse tab.
QWidget *build(AppState &state, QWidget *parent = nullptr);

} // namespace PulseScreen
} // namespace kelvo
