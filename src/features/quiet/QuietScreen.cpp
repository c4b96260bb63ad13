/*
 * Puts a new view over the app's shared controller and names it so that it can be found.
 */
#include "features/quiet/QuietScreen.h"

#include "features/quiet/QuietController.h"
#include "features/quiet/QuietView.h"

namespace kelvo::QuietScreen {

QWidget *build(AppState &state, QWidget *parent)
{
    auto *screen = new QuietView(QuietController::shared(), state, parent);
    screen->setObjectName(QStringLiteral("screen-optimize"));
    return screen;
}

} // namespace kelvo::QuietScreen
