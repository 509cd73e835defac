#pragma once

#include "gold_domain/inventory/gold_inventory_buy_lot.h"
#include "gold_domain/inventory/gold_inventory_sell_depletion_request.h"

#include <QString>

namespace velmorant {

class GoldBuyingTransactionDraft;
class GoldSellingTransactionDraft;

// Turns a prepared buy into the lot it brings into stock and a prepared sale
// into the request for the grams it takes out. Weights are exact decimals at
// scale 4 taken from the legacy doubles' fixed text. Nothing is stored or
// depleted here; the write paths call these while they prepare a write.
class GoldInventoryLotRules {
 public:
  GoldInventoryLotRules() = delete;

  // The lot id must not be blank (StateError naming "lotId"); it is kept as
  // given. The lot's weight is the gross weight: particles count toward the
  // buy's price but are not gold in stock.
  static GoldInventoryBuyLot createBuyLotFromBuyingDraft(const GoldBuyingTransactionDraft& draft,
                                                         const QString& lotId);

  // The id must not be blank (StateError naming "sellTransactionId"); it is
  // kept as given.
  static GoldInventorySellDepletionRequest createSellDepletionRequestFromSellingDraft(
      const GoldSellingTransactionDraft& draft, const QString& sellTransactionId);
};

}  // namespace velmorant
