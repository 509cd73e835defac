/*
 * Renders one prepared gold sale as the ordered JSON rows that leave the domain. The rows come in
 * pairs, one with contract field names and one with the earlier tables' column names, for the
 * transaction, the supplier ledger and the profit entry. Each method builds a new map from the
 * stored input, calculation and balance, so no price or balance is worked out again here. The
 * flags of the selling type decide which values turn null and whether the ledger maps exist. The
 * audit map calls the six row methods and reports how many entries each gave.
 */
#include "gold_domain/selling/gold_selling_transaction_draft.h"

#include "core_domain/json_entry_count.h"
#include "core_domain/json_map.h"

#include <cstdint>

namespace velmorant {

// Stores the four values as given and checks nothing: the caller must pass a calculation and a
// balance that belong to this input, and a text that matches the balance.
GoldSellingTransactionDraft::GoldSellingTransactionDraft(GoldSellingInput input,
                                                         GoldCalculationResult calculation,
                                                         double supplierBalanceAfter,
                                                         QString supplierBalanceAfterText)
    : m_input(std::move(input)),
      m_calculation(std::move(calculation)),
      m_supplierBalanceAfter(supplierBalanceAfter),
      m_supplierBalanceAfterText(std::move(supplierBalanceAfterText)) {}

// Follows the same type flag as the transfer value, so mBalance and mTransfer are either both
// filled or both null. A supplierGold sale gives none here, although supplierBalanceAfter() still
// holds its balance.
std::optional<double> GoldSellingTransactionDraft::legacyTransactionBalanceValue() const {
  if (!m_input.typeFields().persistsTransferAndBalanceOnTransaction) return std::nullopt;
  return m_supplierBalanceAfter;
}

std::optional<double> GoldSellingTransactionDraft::legacyTransactionTransferValue() const {
  if (!m_input.typeFields().persistsTransferAndBalanceOnTransaction) return std::nullopt;
  return m_input.transferOrPaymentAmount();
}

// Keys appear in the order they are assigned, because the map keeps insertion order. Moving a line
// therefore changes the encoded text.
JsonMap GoldSellingTransactionDraft::toTransactionContractMap() const {
  const GoldSellingInput& in = m_input;
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_selling_transactions";
  map["legacyTable"] = json::text(in.typeFields().legacyTransactionTable);
  map["phase3Mapping"] = "3E";
  map["legacy_supplier_code"] = json::text(in.legacySupplierCode());
  map["party_display_name"] = json::text(in.partyDisplayName());
  map["gross_weight_grams"] = in.grossWeightGrams();
  map["water_deduction"] = in.waterDeduction();
  map["weight_lbs"] = m_calculation.weightPounds();
  map["pure_carat_value"] = m_calculation.pureCaratValue();
  map["sell_rate"] = in.sellRate();
  map["effective_gold_value"] = m_calculation.effectiveGoldValue();
  map["selling_amount"] = m_calculation.amount();
  map["transfer_or_payment_amount"] = in.transferOrPaymentAmount();
  map["transaction_at"] = json::text(in.transactionAtText());
  // Written for both selling types, unlike mBalance in the legacy row, which is null for
  // supplierGold.
  map["supplier_balance_after"] = m_supplierBalanceAfter;
  map["karat"] = m_calculation.karat();
  // Tells a reader why the legacy row may hold nulls where this row has figures. For
  // ordinarySupplierGold both rows carry the transfer and the balance; for supplierGold only this
  // one does.
  map["legacy_transfer_balance_write_status"] =
      in.typeFields().persistsTransferAndBalanceOnTransaction
          ? "PERSISTED_BY_ORDINARY_SUPPLIER_CALCBAL"
          : "NOT_WRITTEN_BY_FRMSUPPLIERSGOLD_COMMENTED_LINES";
  return map;
}

std::optional<JsonMap> GoldSellingTransactionDraft::toSupplierLedgerContractMap() const {
  const GoldSellingInput& in = m_input;
  // None means that this type has no ledger row at all, which differs from a row full of nulls.
  // Callers must test the optional before reading it; ordinarySupplierGold ends here.
  if (!in.typeFields().writesSupplierLedger) return std::nullopt;
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_supplier_ledger_entries";
  map["legacyTable"] = "MasterFileSupplier";
  map["phase3Mapping"] = "3E";
  map["legacy_supplier_code"] = json::text(in.legacySupplierCode());
  map["supplier_display_name"] = json::text(in.partyDisplayName());
  map["ledger_amount"] = m_calculation.amount();
  map["ledger_transfer_amount"] = in.transferOrPaymentAmount();
  map["ledger_entry_at"] = json::text(in.transactionAtText());
  map["balance_after"] = m_supplierBalanceAfter;
  map["legacy_source_code"] = in.legacySourceCode();
  map["payment_mode"] = json::text(in.paymentMode());
  // Cheque number, recipient and description are optional in the input, and an absent one keeps
  // its key with a null value, so the row has 14 entries either way.
  map["cheque_no"] = json::text(in.chequeNo());
  map["recipient"] = json::text(in.recipient());
  map["description"] = json::text(in.description());
  return map;
}

JsonMap GoldSellingTransactionDraft::toSellingProfitContractMap() const {
  const std::optional<double> bought = m_input.amountBoughtForProfit();
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_profit_entries";
  map["legacyTable"] = "CalcProfit";
  map["phase3Mapping"] = "3E";
  map["amount_bought"] = json::number(bought);
  // Tests whether an amount is present, not its size: a purchase cost of 0 counts as supplied,
  // while an absent one gives a null amount_bought and the other status.
  map["amount_bought_status"] = bought ? "SUPPLIED_BY_MATCHED_BUYING_CONTEXT"
                                       : "CARRIED_FROM_4D_BUYING_DOMAIN_SERVICE_WHEN_MATCHED";
  map["amount_sold"] = m_calculation.amount();
  map["profit_entry_at"] = json::text(m_input.transactionAtText());
  map["legacy_profit_source_code"] = m_input.legacyProfitSourceCode();
  return map;
}

JsonMap GoldSellingTransactionDraft::toLegacyTransactionMap() const {
  const GoldSellingInput& in = m_input;
  // The earlier table named the supplier's columns as customer columns.
  JsonMap map = JsonMap::object();
  map["CustomerCode"] = json::text(in.legacySupplierCode());
  map["CustomerName"] = json::text(in.partyDisplayName());
  map["WGrms"] = in.grossWeightGrams();
  map["WaterD"] = in.waterDeduction();
  map["Wlbs"] = m_calculation.weightPounds();
  map["Pcarat"] = m_calculation.pureCaratValue();
  map["mRate"] = in.sellRate();
  map["mEffective"] = m_calculation.effectiveGoldValue();
  map["mAmount"] = m_calculation.amount();
  // These two go through the type-dependent getters rather than the raw fields. A supplierGold
  // sale with a transfer of 500 writes null here, and the 500 appears as mTransfer in its ledger
  // row.
  map["mTransfer"] = json::number(legacyTransactionTransferValue());
  map["mDate"] = json::text(in.transactionAtText());
  map["mBalance"] = json::number(legacyTransactionBalanceValue());
  map["Karat"] = m_calculation.karat();
  return map;
}

std::optional<JsonMap> GoldSellingTransactionDraft::toLegacySupplierLedgerMap() const {
  const GoldSellingInput& in = m_input;
  // Uses the same flag as the contract ledger map, so the two ledger maps are present or absent
  // together.
  if (!in.typeFields().writesSupplierLedger) return std::nullopt;
  JsonMap map = JsonMap::object();
  map["CustomerCode"] = json::text(in.legacySupplierCode());
  map["CustomerName"] = json::text(in.partyDisplayName());
  map["mAmount"] = m_calculation.amount();
  // Transfer and balance are plain numbers here, since a type that reaches this point keeps them
  // in the ledger.
  map["mTransfer"] = in.transferOrPaymentAmount();
  map["mDate"] = json::text(in.transactionAtText());
  map["mBalance"] = m_supplierBalanceAfter;
  map["SRC"] = in.legacySourceCode();
  map["ModeOfPayment"] = json::text(in.paymentMode());
  map["ChequeNo"] = json::text(in.chequeNo());
  map["Recipient"] = json::text(in.recipient());
  map["Descript"] = json::text(in.description());
  return map;
}

JsonMap GoldSellingTransactionDraft::toLegacyProfitMap() const {
  JsonMap map = JsonMap::object();
  map["mAmtBought"] = json::number(m_input.amountBoughtForProfit());
  map["mAmtSold"] = m_calculation.amount();
  map["mDate"] = json::text(m_input.transactionAtText());
  map["SRC"] = m_input.legacyProfitSourceCode();
  return map;
}

JsonMap GoldSellingTransactionDraft::toAuditMap() const {
  JsonMap map = JsonMap::object();
  map["sourceEvidence"] =
      "Phase 3E selling field map; Phase 3E calculation-balance matrix; 4B GoldCalculationKernel; "
      "VB6 frmSuppliersGold.SaveMe lines 727-783; VB6 frmOrdinarySupp.CalcBal lines 771-776";
  // Counts the entries of one map, not table rows, whatever the key says. An ordinarySupplierGold
  // sale reports 17, 13, 0, 0, 8 and 4. Adding a field to a row method therefore changes the audit
  // output too.
  map["transactionContractRows"] = json::entryCount(toTransactionContractMap());
  map["legacyTransactionRows"] = json::entryCount(toLegacyTransactionMap());
  map["supplierLedgerContractRows"] = json::entryCount(toSupplierLedgerContractMap());
  map["legacySupplierLedgerRows"] = json::entryCount(toLegacySupplierLedgerMap());
  map["profitContractRows"] = json::entryCount(toSellingProfitContractMap());
  map["legacyProfitRows"] = json::entryCount(toLegacyProfitMap());
  map["calculation"] = m_calculation.toMap();
  return map;
}

}  // namespace velmorant
