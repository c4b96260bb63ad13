#include "features/pulse/PulseScreen.h"

#include "design/UnavailableScreen.h"

namespace kelvo::PulseScreen {

QWidget *build(AppState &, QWidget *parent)
{
    auto *screen = new UnavailableScreen(QStringLiteral("Pulse"), {}, parent);
    screen->setObjectName(QStringLiteral("screen-pulse"));
    return screen;
}

} // namespace kelvo::PulseScreen
