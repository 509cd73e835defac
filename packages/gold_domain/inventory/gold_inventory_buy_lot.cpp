/*
 * Renders a buy lot as a map of contract entries. The gross weight is formatted once and written
 * under two keys, so the total and the available weight of a new lot cannot differ.
 */
#include "gold_domain/inventory/gold_inventory_buy_lot.h"

#include "core_domain/json_map.h"

namespace velmorant {

JsonMap GoldInventoryBuyLot::toContractMap() const {
  const QString grams = grossWeightGrams.toFixedString();
  JsonMap map = JsonMap::object();
  map["contract_id"] = "V3D-01_BUY_LOT_SELL_DEPLETION_CONTRACT";
  map["lot_id"] = json::text(lotId);
  map["origin"] = json::text(goldInventoryLotOriginName(origin));
  map["legacy_transaction_table"] = json::text(legacyTransactionTable);
  map["source_form"] = json::text(sourceForm);
  map["legacy_party_code"] = json::text(legacyPartyCode);
  map["party_display_name"] = json::text(partyDisplayName);
  map["acquired_at"] = json::text(acquiredAt);
  map["gross_weight_grams"] = json::text(grams);
  map["available_gross_weight_grams"] = json::text(grams);
  // Purity, value and amount are doubles in the lot and go out as JSON numbers, unlike the
  // weights, which go out as decimal texts.
  map["pure_carat_value"] = pureCaratValue;
  map["effective_gold_value"] = effectiveGoldValue;
  map["amount"] = amount;
  map["legacy_receipt_ref_no"] = json::text(legacyReceiptRefNo);
  return map;
}

}  // namespace velmorant
