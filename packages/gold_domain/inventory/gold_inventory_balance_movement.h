#pragma once

#include "gold_domain/inventory/gold_inventory_enums.h"
#include "gold_domain/value_objects/gold_safe_decimal.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace velmorant {

// One change of the stock balance in grams, karat-weighted grams and pure
// grams. Made by GoldInventoryBalanceRules from a prepared buy or sale.
struct GoldInventoryBalanceMovement {
  QString movementId;  // given by the write path, kept as given
  GoldInventoryBalanceMovementKind kind = GoldInventoryBalanceMovementKind::buyIncrease;
  QString legacyTransactionTable;
  QString sourceForm;
  QString legacyPartyCode;  // the customer's or the supplier's code
  QString partyDisplayName;
  QString transactionAt;
  GoldSafeDecimal grossWeightGrams;        // scale 4
  GoldSafeDecimal karat;                   // scale 4, normalised
  GoldSafeDecimal pureCaratValue;          // scale 4, normalised
  GoldSafeDecimal karatWeightedGramUnits;  // scale 8: grams × karat
  GoldSafeDecimal pureWeightGrams;         // scale 4: grams × purity ÷ 23

  // 13 entries led by "contract_id"; the decimals as fixed texts. The result
  // is a JsonMap (core_domain/json_map.h).
  nlohmann::ordered_json toContractMap() const;

  friend bool operator==(const GoldInventoryBalanceMovement&,
                         const GoldInventoryBalanceMovement&) = default;
};

}  // namespace velmorant
