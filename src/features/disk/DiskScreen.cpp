/*
 * Builds the disk screen by giving a new view model to a DiskView, whose parent then owns it.
 */
#include "features/disk/DiskScreen.h"

#include "features/disk/DiskView.h"
#include "features/disk/DiskViewModel.h"

namespace kelvo::DiskScreen {

QWidget *build(AppState &state, QWidget *parent)
{
    auto *screen = new DiskView(DiskViewModel::create(), state, parent);
    screen->setObjectName(QStringLiteral("screen-disk"));
    return screen;
}

} // namespace kelvo::DiskScreen
