/*
 * Joins a newly created view model and the app's state in one view, findable by its object name.
 */
#include "features/apps/AppsScreen.h"

#include "features/apps/AppsView.h"
#include "features/apps/AppsViewModel.h"

namespace kelvo::AppsScreen {

QWidget *build(AppState &state, QWidget *parent)
{
    auto *screen = new AppsView(AppsViewModel::create(), state, parent);
    screen->setObjectName(QStringLiteral("screen-apps"));
    return screen;
}

} // namespace kelvo::AppsScreen
