#pragma once

class QWidget;

namespace kelvo {

class AppState;

namespace DiskScreen {

// The Disk map screen around a fresh DiskViewModel; built for every visit of the disk tab.
QWidget *build(AppState &state, QWidget *parent = nullptr);

} // namespace DiskScreen
} // namespace kelvo
