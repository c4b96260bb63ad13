/*
 * Maps a tab to the screen that shows it, by handing the state and parent on unchanged to that
 * screen's own build function. Nothing is kept between calls, so asking twice for a tab runs its
 * builder twice.
 */
#include "app/TabScreens.h"

#include "features/apps/AppsScreen.h"
#include "features/disk/DiskScreen.h"
#include "features/doctor/DoctorScreen.h"
#include "features/pulse/PulseScreen.h"
#include "features/quiet/QuietScreen.h"
#include "features/settings/SettingsScreen.h"
#include "features/sweep/SweepScreen.h"
#include "features/tune/TuneScreen.h"

namespace kelvo::TabScreens {

QWidget *build(AppState::Tab tab, AppState &state, QWidget *parent)
{
    using Tab = AppState::Tab;
    switch (tab) {
    case Tab::Sweep:
        return SweepScreen::build(state, parent);
    case Tab::Optimize:
        return QuietScreen::build(state, parent);
    case Tab::Apps:
        return AppsScreen::build(state, parent);
    case Tab::Tune:
        return TuneScreen::build(state, parent);
    case Tab::Disk:
        return DiskScreen::build(state, parent);
    case Tab::Pulse:
        return PulseScreen::build(state, parent);
    case Tab::Settings:
        return SettingsScreen::build(state, parent);
    case Tab::Doctor:
        return DoctorScreen::build(state, parent);
    }
    // Reached only by a value outside the listed tabs, so a caller that casts an integer to Tab
    // has to expect null.
    return nullptr;
}

} // namespace kelvo::TabScreens
