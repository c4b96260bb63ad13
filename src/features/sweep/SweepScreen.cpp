/*
 * Wraps a fresh model in a SweepView and replaces the object name the view gave itself with the
 * screen's.
 */
#include "features/sweep/SweepScreen.h"

#include "features/sweep/SweepView.h"
#include "features/sweep/SweepViewModel.h"

namespace kelvo::SweepScreen {

QWidget *build(AppState &state, QWidget *parent)
{
    auto *screen = new SweepView(SweepViewModel::create(), state, parent);
    screen->setObjectName(QStringLiteral("screen-sweep"));
    return screen;
}

} // namespace kelvo::SweepScreen
