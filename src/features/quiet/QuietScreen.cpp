#include "features/quiet/QuietScreen.h"

#include "design/UnavailableScreen.h"

namespace kelvo::QuietScreen {

QWidget *build(AppState &, QWidget *parent)
{
    auto *screen = new UnavailableScreen(QStringLiteral("Optimize"), {}, parent);
    screen->setObjectName(QStringLiteral("screen-optimize"));
    return screen;
}

} // namespace kelvo::QuietScreen
