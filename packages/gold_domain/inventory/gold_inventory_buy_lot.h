#pragma once

#include "gold_domain/inventory/gold_inventory_enums.h"
#include "gold_domain/value_objects/gold_safe_decimal.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace velmorant {

// The gold that one buy brings into stock: what came in, from whom, at what
// purity and price. Made by GoldInventoryLotRules from a prepared buy.
struct GoldInventoryBuyLot {
  QString lotId;  // given by the write path, kept as given
  GoldInventoryLotOrigin origin = GoldInventoryLotOrigin::customerGold;
  QString legacyTransactionTable;
  QString sourceForm;
  QString legacyPartyCode;
  QString partyDisplayName;
  QString acquiredAt;
  GoldSafeDecimal grossWeightGrams;  // scale 4; particles are not gold in stock
  double pureCaratValue = 0;
  double effectiveGoldValue = 0;
  double amount = 0;
  QString legacyReceiptRefNo;

  // 14 entries led by "contract_id"; a new lot is fully available, so
  // "available_gross_weight_grams" repeats the gross weight's text. The
  // result is a JsonMap (core_domain/json_map.h).
  nlohmann::ordered_json toContractMap() const;

  friend bool operator==(const GoldInventoryBuyLot&, const GoldInventoryBuyLot&) = default;
};

}  // namespace velmorant
