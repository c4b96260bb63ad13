/*
 * Builds a view model from the app state's metrics and render gate and hands it to a new PulseView
 * under `parent`.
 */
#include "features/pulse/PulseScreen.h"

#include "features/pulse/PulseView.h"
#include "features/pulse/PulseViewModel.h"
#include "state/AppState.h"

namespace kelvo::PulseScreen {

QWidget *build(AppState &state, QWidget *parent)
{
    auto *screen =
        new PulseView(PulseViewModel::create(state.metrics(), state.renderGate()), state, parent);
    screen->setObjectName(QStringLiteral("screen-pulse"));
    return screen;
}

} // namespace kelvo::PulseScreen
