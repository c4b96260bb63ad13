/*
 * Creates the review dialog together with its view model and returns it without showing it here.
 */
#include "features/quiet/QuietMaintenanceSheet.h"

#include "features/tune/MaintenanceReview.h"
#include "features/tune/TuneViewModel.h"

namespace kelvo::QuietMaintenanceSheet {

QDialog *review(AppState &, QWidget *parent)
{
    return new MaintenanceReview(TuneViewModel::create(), parent);
}

} // namespace kelvo::QuietMaintenanceSheet
