/*
 * Puts the Doctor screen together: a new model made from the app state goes straight into a new
 * view.
 */
#include "features/doctor/DoctorScreen.h"

#include "features/doctor/DoctorView.h"
#include "features/doctor/DoctorViewModel.h"

namespace kelvo::DoctorScreen {

QWidget *build(AppState &state, QWidget *parent)
{
    auto *screen = new DoctorView(DoctorViewModel::create(state), state, parent);
    screen->setObjectName(QStringLiteral("screen-doctor"));
    return screen;
}

} // namespace kelvo::DoctorScreen
