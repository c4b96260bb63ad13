#pragma once

class QDialog;
class QWidget;

namespace kelvo {

class AppState;

namespace QuietMaintenanceSheet {

// The maintenance review the Optimize screen opens while the engine is there: a new sheet
// with its own maintenance view model on every call.
QDialog *review(AppState &state, QWidget *parent);

} // namespace QuietMaintenanceSheet
} // namespace kelvo
