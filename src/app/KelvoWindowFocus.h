#pragma once

class QWidget;

namespace kelvo::KelvoWindowFocus {

// Regular activation policy (a Dock icon even with "hideDockIcon" on), activation, then the
// first window that can become the main window comes forward. Creates no window.
void showMainWindow();

// A plain top-level window: not a popup, tool window, panel that never takes focus, or dialog.
bool canBecomeMain(const QWidget *window);

// Hands the window step to the platform's activation facility, so services below the
// interface (the location permission flow) can bring the main window forward too.
void install();

} // namespace kelvo::KelvoWindowFocus
