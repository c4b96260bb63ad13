#pragma once

class QWidget;

namespace kelvo {

class AppState;

namespace TuneScreen {

// The Tune screen; it creates a fresh TuneViewModel for every visit of the tune tab.
QWidget *build(AppState &state, QWidget *parent = nullptr);

} // namespace TuneScreen
} // namespace kelvo
