#include "features/disk/DiskScreen.h"

#include "design/UnavailableScreen.h"

namespace kelvo::DiskScreen {

QWidget *build(AppState &, QWidget *parent)
{
    auto *screen = new UnavailableScreen(QStringLiteral("Disk"), {}, parent);
    screen->setObjectName(QStringLiteral("screen-disk"));
    return screen;
}

} // namespace kelvo::DiskScreen
