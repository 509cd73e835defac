/*
 * Renders a sale's request for gold as a map of contract entries. It carries the same contract id
 * as the buy lot map, so a reader must tell the two apart by their other keys, such as
 * "sell_transaction_id" and "lot_id".
 */
#include "gold_domain/inventory/gold_inventory_sell_depletion_request.h"

#include "core_domain/json_map.h"

namespace velmorant {

JsonMap GoldInventorySellDepletionRequest::toContractMap() const {
  JsonMap map = JsonMap::object();
  map["contract_id"] = "V3D-01_BUY_LOT_SELL_DEPLETION_CONTRACT";
  map["sell_transaction_id"] = json::text(sellTransactionId);
  map["origin"] = json::text(goldInventoryDepletionOriginName(origin));
  map["legacy_transaction_table"] = json::text(legacyTransactionTable);
  map["source_form"] = json::text(sourceForm);
  map["legacy_supplier_code"] = json::text(legacySupplierCode);
  map["party_display_name"] = json::text(partyDisplayName);
  map["sold_at"] = json::text(soldAt);
  // Written as text to keep the exact decimal, while the selling amount below is a plain JSON
  // number.
  map["requested_gross_weight_grams"] = json::text(requestedGrossWeightGrams.toFixedString());
  map["selling_amount"] = sellingAmount;
  return map;
}

}  // namespace velmorant
