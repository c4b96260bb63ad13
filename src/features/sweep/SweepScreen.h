#pragma once

class QWidget;

namespace kelvo {

class AppState;

namespace SweepScreen {

// The Sweep screen around a fresh SweepViewModel; the main window builds one for every
// visit of the sweep tab, so a preview does not outlive the visit.
QWidget *build(AppState &state, QWidget *parent = nullptr);

} // namespace SweepScreen
} // namespace kelvo
