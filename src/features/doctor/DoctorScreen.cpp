#include "features/doctor/DoctorScreen.h"

#include "design/UnavailableScreen.h"

namespace kelvo::DoctorScreen {

QWidget *build(AppState &, QWidget *parent)
{
    auto *screen = new UnavailableScreen(QStringLiteral("Doctor"), {}, parent);
    screen->setObjectName(QStringLiteral("screen-doctor"));
    return screen;
}

} // namespace kelvo::DoctorScreen
