// Until the trade dialogs are in place the openers do nothing.

#include "features/velmorant/gold_trade_openers.h"

#include "features/velmorant/velmorant_navigation_page.h"

namespace velmorant {

void openGoldBuyingDialog(VelmorantNavigationPage&) {}
void openGoldSellingDialog(VelmorantNavigationPage&) {}

}  // namespace velmorant
