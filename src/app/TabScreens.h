#pragma once

#include "state/AppState.h"

class QWidget;

namespace kelvo::TabScreens {

// The screen of `tab`, built anew (with a fresh view model where the screen has one).
QWidget *build(AppState::Tab tab, AppState &state, QWidget *parent);

} // namespace kelvo::TabScreens
