#include "features/tune/TuneScreen.h"

#include "design/UnavailableScreen.h"

namespace kelvo::TuneScreen {

QWidget *build(AppState &, QWidget *parent)
{
    auto *screen = new UnavailableScreen(QStringLiteral("Tune"), {}, parent);
    screen->setObjectName(QStringLiteral("screen-tune"));
    return screen;
}

} // namespace kelvo::TuneScreen
