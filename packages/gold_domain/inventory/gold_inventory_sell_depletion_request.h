#pragma once

#include "gold_domain/inventory/gold_inventory_enums.h"
#include "gold_domain/value_objects/gold_safe_decimal.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace velmorant {

// How many grams one sale must take out of the buy lots. Made by
// GoldInventoryLotRules from a prepared sale; nothing is depleted here.
struct GoldInventorySellDepletionRequest {
  QString sellTransactionId;  // given by the write path, kept as given
  GoldInventoryDepletionOrigin origin = GoldInventoryDepletionOrigin::supplierGold;
  QString legacyTransactionTable;
  QString sourceForm;
  QString legacySupplierCode;
  QString partyDisplayName;
  QString soldAt;
  GoldSafeDecimal requestedGrossWeightGrams;  // scale 4
  double sellingAmount = 0;

  // 10 entries led by "contract_id". The result is a JsonMap
  // (core_domain/json_map.h).
  nlohmann::ordered_json toContractMap() const;

  friend bool operator==(const GoldInventorySellDepletionRequest&,
                         const GoldInventorySellDepletionRequest&) = default;
};

}  // namespace velmorant
