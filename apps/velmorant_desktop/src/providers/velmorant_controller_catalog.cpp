// Products, stock adjustments and alerts, categories and unit types, owner
// sales reports.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

// Construction step 21: the stock alert settings saved in the receipts
// folder. Until they are read, alerts stay on with 30 expiry days.
void VelmorantController::restoreStockAlertSettings() {}

}  // namespace velmorant
