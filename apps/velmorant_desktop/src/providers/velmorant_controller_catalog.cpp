// Products, stock adjustments and alerts, categories and unit types, owner
// sales reports.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

// Construction step 21: the stock alert settings saved in the receipts
// folder. Until they are read, alerts stay on with 30 expiry days.
void VelmorantController::restoreStockAlertSettings() {}

// The stock alert clause of the sign-in text. Until the stock alerts are
// read here, a sign-in has none to report.
QString VelmorantController::stockLoginAlertSummary() const {
  return QStringLiteral("No stock alerts");
}

}  // namespace velmorant
