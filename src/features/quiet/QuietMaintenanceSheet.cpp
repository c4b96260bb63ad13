#include "features/quiet/QuietMaintenanceSheet.h"

namespace kelvo::QuietMaintenanceSheet {

QDialog *review(AppState &, QWidget *)
{
    return nullptr;
}

} // namespace kelvo::QuietMaintenanceSheet
