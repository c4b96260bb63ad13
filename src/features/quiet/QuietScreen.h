#pragma once

class QWidget;

namespace kelvo {

class AppState;

namespace QuietScreen {

// The Quiet screen (the optimize tab). Its selections live in the one shared tweak
// controller, so they survive tab switches.
QWidget *build(AppState &state, QWidget *parent = nullptr);

} // namespace QuietScreen
} // namespace kelvo
