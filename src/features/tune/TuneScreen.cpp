/*
 * Hands a new TuneView its own model; the parent owns the view, or the caller when parent is null.
 */
#include "features/tune/TuneScreen.h"

#include "features/tune/TuneView.h"
#include "features/tune/TuneViewModel.h"

namespace kelvo::TuneScreen {

QWidget *build(AppState &state, QWidget *parent)
{
    auto *screen = new TuneView(TuneViewModel::create(), state, parent);
    screen->setObjectName(QStringLiteral("screen-tune"));
    return screen;
}

} // namespace kelvo::TuneScreen
