#pragma once

#include "design/KelvoThemePalette.h"

#include <QPalette>

namespace kelvo::AppearancePalette {

// The standard widgets' colours (menus, dialogs, buttons, fields) in the light or the dark
// appearance, so system-drawn controls match the theme in effect.
QPalette forScheme(KelvoThemePalette::ColorScheme scheme);
QPalette forTheme(const KelvoThemePalette &palette);

} // namespace kelvo::AppearancePalette
