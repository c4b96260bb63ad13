#pragma once

namespace kelvo::test {

// True when the tests run on their own Xvfb display with trayer as the system tray.
bool trayDisplay();

} // namespace kelvo::test
