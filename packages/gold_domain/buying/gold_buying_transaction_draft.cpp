/*
 * Turns one priced buy into the rows that record it: a transaction, a customer ledger entry and a
 * profit entry, each in a contract form and a legacy form, plus an audit map. Each function builds
 * a fresh map from the same stored input, calculation and balance, so the buying amount is the
 * same number wherever it appears. The figures are copied, not worked out again, so they must be
 * right when the draft is built. Entries come out in the order they are assigned, which makes the
 * order of these statements part of the output.
 */
#include "gold_domain/buying/gold_buying_transaction_draft.h"

#include "core_domain/json_entry_count.h"
#include "core_domain/json_map.h"

#include <cstdint>

namespace velmorant {

// Stores the four parts without comparing them. The caller must pass a calculation made from this
// same input, and a balance number that matches its text.
GoldBuyingTransactionDraft::GoldBuyingTransactionDraft(GoldBuyingInput input,
                                                       GoldCalculationResult calculation,
                                                       double customerBalanceAfter,
                                                       QString customerBalanceAfterText)
    : m_input(std::move(input)),
      m_calculation(std::move(calculation)),
      m_customerBalanceAfter(customerBalanceAfter),
      m_customerBalanceAfterText(std::move(customerBalanceAfterText)) {}

// Mixes values typed on the form, taken from the input, with those the kernel worked out.
JsonMap GoldBuyingTransactionDraft::toTransactionContractMap() const {
  const GoldBuyingInput& in = m_input;
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_buying_transactions";
  // The one table name here that depends on the buying type, CustomerGold or OrdinaryCustomerGold;
  // the ledger and profit maps use fixed names.
  map["legacyTable"] = json::text(in.typeFields().legacyTransactionTable);
  map["phase3Mapping"] = "3D";
  map["legacy_party_code"] = json::text(in.legacyPartyCode());
  map["party_display_name"] = json::text(in.partyDisplayName());
  map["gross_weight_grams"] = in.grossWeightGrams();
  map["particle_count"] = in.particleCount();
  map["water_deduction"] = in.waterDeduction();
  // Not simply the gross weight converted: both buying flows add the particle count first, so 100
  // grams with 2 particles is priced as 102. The value is also read back from the shortened
  // display text.
  map["weight_lbs"] = m_calculation.weightPounds();
  map["pure_carat_value"] = m_calculation.pureCaratValue();
  map["buy_rate"] = in.buyRate();
  map["effective_gold_value"] = m_calculation.effectiveGoldValue();
  map["buying_amount"] = m_calculation.amount();
  map["transfer_or_payment_amount"] = in.transferOrPaymentAmount();
  map["transaction_at"] = json::text(in.transactionAtText());
  map["customer_balance_after"] = m_customerBalanceAfter;
  map["karat"] = m_calculation.karat();
  map["legacy_receipt_ref_no"] = json::text(in.legacyReceiptRefNo());
  return map;
}

// Both buying types post to the same ledger table, so the type leaves no mark in this map.
JsonMap GoldBuyingTransactionDraft::toCustomerLedgerContractMap() const {
  const GoldBuyingInput& in = m_input;
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_customer_ledger_entries";
  map["legacyTable"] = "MasterFileCustomer";
  map["phase3Mapping"] = "3D";
  map["legacy_customer_code"] = json::text(in.legacyPartyCode());
  map["customer_display_name"] = json::text(in.partyDisplayName());
  map["ledger_amount"] = m_calculation.amount();
  map["ledger_transfer_amount"] = in.transferOrPaymentAmount();
  map["ledger_entry_at"] = json::text(in.transactionAtText());
  map["balance_after"] = m_customerBalanceAfter;
  map["legacy_source_code"] = in.legacySourceCode();
  map["payment_mode"] = json::text(in.paymentMode());
  // The cheque number, recipient and description are optional. An absent one is written as null
  // with its key kept, so the map has 17 entries either way.
  map["cheque_no"] = json::text(in.chequeNo());
  map["recipient"] = json::text(in.recipient());
  map["description"] = json::text(in.description());
  map["legacy_receipt_ref_no"] = json::text(in.legacyReceiptRefNo());
  // The two snapshots are the figures given with the input, not results of this calculation.
  map["gold_grams_snapshot"] = in.goldGramsSnapshot();
  map["gold_volume_snapshot"] = in.goldVolumeSnapshot();
  return map;
}

JsonMap GoldBuyingTransactionDraft::toBuyingProfitContractMap() const {
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_profit_entries";
  map["legacyTable"] = "CalcProfit";
  map["phase3Mapping"] = "3D";
  map["amount_bought"] = m_calculation.amount();
  // A buy has no sold amount. Null keeps that apart from a sale worth 0, and the status entry
  // below tells the reader why it is empty.
  map["amount_sold"] = nullptr;
  map["amount_sold_status"] = "DEFERRED_TO_4E_SELLING_DOMAIN_SERVICE";
  map["profit_entry_at"] = json::text(m_input.transactionAtText());
  map["legacy_profit_source_code"] = m_input.legacyProfitSourceCode();
  return map;
}

// Holds the 15 values of the contract transaction map in the same order, without its three leading
// entries. The map does not name its table, so a caller must take that from the input's type
// fields.
JsonMap GoldBuyingTransactionDraft::toLegacyTransactionMap() const {
  const GoldBuyingInput& in = m_input;
  JsonMap map = JsonMap::object();
  map["CustomerCode"] = json::text(in.legacyPartyCode());
  map["CustomerName"] = json::text(in.partyDisplayName());
  map["WGrms"] = in.grossWeightGrams();
  map["mParticles"] = in.particleCount();
  map["WaterD"] = in.waterDeduction();
  map["Wlbs"] = m_calculation.weightPounds();
  map["Pcarat"] = m_calculation.pureCaratValue();
  map["mRate"] = in.buyRate();
  map["mEffective"] = m_calculation.effectiveGoldValue();
  map["mAmount"] = m_calculation.amount();
  map["mTransfer"] = in.transferOrPaymentAmount();
  map["mDate"] = json::text(in.transactionAtText());
  map["mBalance"] = m_customerBalanceAfter;
  map["Karat"] = m_calculation.karat();
  map["RefNo"] = json::text(in.legacyReceiptRefNo());
  return map;
}

// Pairs in the same way with the 14 values of the contract ledger map; a field added to one needs
// a decision about the other.
JsonMap GoldBuyingTransactionDraft::toLegacyCustomerLedgerMap() const {
  const GoldBuyingInput& in = m_input;
  JsonMap map = JsonMap::object();
  map["CustomerCode"] = json::text(in.legacyPartyCode());
  map["CustomerName"] = json::text(in.partyDisplayName());
  map["mAmount"] = m_calculation.amount();
  map["mTransfer"] = in.transferOrPaymentAmount();
  map["mDate"] = json::text(in.transactionAtText());
  map["mBalance"] = m_customerBalanceAfter;
  map["SRC"] = in.legacySourceCode();
  map["ModeOfPayment"] = json::text(in.paymentMode());
  map["ChequeNo"] = json::text(in.chequeNo());
  map["Recipient"] = json::text(in.recipient());
  map["Descript"] = json::text(in.description());
  map["RefNo"] = json::text(in.legacyReceiptRefNo());
  map["GGrams"] = in.goldGramsSnapshot();
  map["GVolume"] = in.goldVolumeSnapshot();
  return map;
}

// Unlike the contract profit map, this one names the customer and has no status entry for the
// missing sold amount.
JsonMap GoldBuyingTransactionDraft::toLegacyProfitMap() const {
  JsonMap map = JsonMap::object();
  map["CustomerCode"] = json::text(m_input.legacyPartyCode());
  map["CustomerName"] = json::text(m_input.partyDisplayName());
  map["mAmtBought"] = m_calculation.amount();
  map["mAmtSold"] = nullptr;
  map["mDate"] = json::text(m_input.transactionAtText());
  // SRC is filled from the profit source code here but from the ledger source code in the legacy
  // ledger map. The two can differ.
  map["SRC"] = m_input.legacyProfitSourceCode();
  return map;
}

// Builds all six maps again just to count them. The figures named Rows are numbers of entries in
// one map, not of stored records: 18, 15, 17, 14, 8 and 6 in the order written. Adding or removing
// a key in a map changes its figure here.
JsonMap GoldBuyingTransactionDraft::toAuditMap() const {
  JsonMap map = JsonMap::object();
  map["sourceEvidence"] =
      "Phase 3D buying field map; Phase 3D calculation-balance matrix; 4B GoldCalculationKernel";
  map["transactionContractRows"] = json::entryCount(toTransactionContractMap());
  map["legacyTransactionRows"] = json::entryCount(toLegacyTransactionMap());
  map["customerLedgerContractRows"] = json::entryCount(toCustomerLedgerContractMap());
  map["legacyCustomerLedgerRows"] = json::entryCount(toLegacyCustomerLedgerMap());
  map["profitContractRows"] = json::entryCount(toBuyingProfitContractMap());
  map["legacyProfitRows"] = json::entryCount(toLegacyProfitMap());
  map["calculation"] = m_calculation.toMap();
  return map;
}

}  // namespace velmorant
