#include "features/apps/AppsScreen.h"

#include "design/UnavailableScreen.h"

namespace kelvo::AppsScreen {

QWidget *build(AppState &, QWidget *parent)
{
    auto *screen = new UnavailableScreen(QStringLiteral("Apps"), {}, parent);
    screen->setObjectName(QStringLiteral("screen-apps"));
    return screen;
}

} // namespace kelvo::AppsScreen
