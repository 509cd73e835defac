/*
 * Renders a stock balance movement as a map of contract entries. The five decimals are written as
 * fixed texts instead of JSON numbers, so their digits do not pass through a double, and the kind
 * is written by name.
 */
#include "gold_domain/inventory/gold_inventory_balance_movement.h"

#include "core_domain/json_map.h"

namespace velmorant {

JsonMap GoldInventoryBalanceMovement::toContractMap() const {
  JsonMap map = JsonMap::object();
  map["contract_id"] = "V3D-02_GRAMS_KARAT_PURE_WEIGHT_BALANCE_CONTRACT";
  map["movement_id"] = json::text(movementId);
  map["kind"] = json::text(goldInventoryBalanceMovementKindName(kind));
  map["legacy_transaction_table"] = json::text(legacyTransactionTable);
  map["source_form"] = json::text(sourceForm);
  map["legacy_party_code"] = json::text(legacyPartyCode);
  map["party_display_name"] = json::text(partyDisplayName);
  map["transaction_at"] = json::text(transactionAt);
  // Weights carry no direction of their own here; a reader needs the "kind" entry to tell an
  // increase from a decrease.
  map["gross_weight_grams"] = json::text(grossWeightGrams.toFixedString());
  map["karat"] = json::text(karat.toFixedString());
  map["pure_carat_value"] = json::text(pureCaratValue.toFixedString());
  map["karat_weighted_gram_units"] = json::text(karatWeightedGramUnits.toFixedString());
  map["pure_weight_grams"] = json::text(pureWeightGrams.toFixedString());
  return map;
}

}  // namespace velmorant
