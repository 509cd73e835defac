#pragma once

// Openers of the gold page's two trade dialogs ("Buy Gold" and "Sell Gold").
// Each makes its dialog and hosts it on the page (window-modal, opened
// without a loop of its own); the Buy Gold and Sell Gold tabs and the
// dashboard call them.

namespace velmorant {

class VelmorantNavigationPage;

void openGoldBuyingDialog(VelmorantNavigationPage& page);
void openGoldSellingDialog(VelmorantNavigationPage& page);

}  // namespace velmorant
