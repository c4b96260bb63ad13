#include "features/sweep/SweepScreen.h"

#include "design/UnavailableScreen.h"

namespace kelvo::SweepScreen {

QWidget *build(AppState &, QWidget *parent)
{
    auto *screen = new UnavailableScreen(QStringLiteral("Sweep"), {}, parent);
    screen->setObjectName(QStringLiteral("screen-sweep"));
    return screen;
}

} // namespace kelvo::SweepScreen
