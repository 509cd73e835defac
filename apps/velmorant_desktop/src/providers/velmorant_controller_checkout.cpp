// Checkout, refunds, receipts and printing.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

// Construction step 4: the receipt printer built from the configuration.
// No printer is built yet.
void VelmorantController::buildReceiptPrinter() {}

// Part of every runtime scope rebuild: the checkout service over the
// repository and the new coordinator. None is built yet.
void VelmorantController::rebuildCheckoutService() {}

// Construction step 21: the printer preference saved in the receipts folder.
// The printer named by the settings (loadSystemSettings) stands until then.
void VelmorantController::restoreReceiptPrinterPreference() {}

}  // namespace velmorant
