/*
 * Turns a stored gold record into its two JSON forms, the contract map and the nested persisted
 * domain draft. The shared template code writes the entries common to the five kinds of draft and
 * hands over to a DraftKind specialisation, picked at compile time, for the envelope key, the
 * label texts and the draft's own maps. Whether the side-effect envelope is present decides which
 * pair of labels the persisted map carries. The instantiations at the end supply the bodies that
 * the header declares extern.
 */
#include "data_local/gold/gold_transaction_local_record.h"

#include "data_local/gold/gold_write_json.h"
#include "gold_domain/payments/gold_payment_debit_application_plan.h"

namespace velmorant {

namespace {

// What sets the five kinds apart: the envelope key, the persisted map's
// microphase and scope texts (with the envelope / before one is added), the
// draft's own entries of the contract map and the domain maps persisted
// after "input".
template <typename Draft>
struct DraftKind;

// The primary template has no definition, so building these maps for a draft type without a
// specialisation fails to compile instead of falling back to some default.
template <>
struct DraftKind<GoldBuyingTransactionDraft> {
  static constexpr const char* envelopeKey = "v4b01SideEffectEnvelope";
  static constexpr const char* microphase = "V4B-01";
  static constexpr const char* microphaseBefore = "5C";
  static constexpr const char* scope =
      "V4B01_ATOMIC_BUYING_WRITE_WITH_LEDGER_STOCK_AUDIT_SYNC_SIDE_EFFECT_PLAN";
  static constexpr const char* scopeBefore =
      "ADDITIVE_BUYING_TRANSACTION_ONLY_LEDGER_PROFIT_RECEIPT_SYNC_UI_DEFERRED";
  static void appendContract(JsonMap& map, const GoldBuyingTransactionDraft& draft) {
    map.update(draft.toTransactionContractMap());
  }
  static void appendPersisted(JsonMap& map, const GoldBuyingTransactionDraft& draft) {
    // The same map that appendContract merges flat. Here it gets a key of its own, so its entries
    // cannot clash with those of the legacy, ledger and audit maps beside it.
    map["transaction"] = draft.toTransactionContractMap();
    map["legacyTransaction"] = draft.toLegacyTransactionMap();
    map["deferredCustomerLedger"] = draft.toCustomerLedgerContractMap();
    map["deferredProfit"] = draft.toBuyingProfitContractMap();
    map["audit"] = draft.toAuditMap();
  }
};

template <>
struct DraftKind<GoldSellingTransactionDraft> {
  static constexpr const char* envelopeKey = "v4b02SideEffectEnvelope";
  static constexpr const char* microphase = "V4B-02";
  static constexpr const char* microphaseBefore = "5C";
  static constexpr const char* scope =
      "V4B02_ATOMIC_SELLING_WRITE_WITH_LEDGER_STOCK_AUDIT_SYNC_SIDE_EFFECT_PLAN";
  static constexpr const char* scopeBefore =
      "ADDITIVE_SELLING_TRANSACTION_ONLY_LEDGER_PROFIT_RECEIPT_SYNC_UI_DEFERRED";
  static void appendContract(JsonMap& map, const GoldSellingTransactionDraft& draft) {
    map.update(draft.toTransactionContractMap());
  }
  static void appendPersisted(JsonMap& map, const GoldSellingTransactionDraft& draft) {
    map["transaction"] = draft.toTransactionContractMap();
    map["legacyTransaction"] = draft.toLegacyTransactionMap();
    // The supplier ledger map is optional, unlike the customer one of a buy. Without it the key is
    // still written, holding null.
    map["deferredSupplierLedger"] = orNull(draft.toSupplierLedgerContractMap());
    map["deferredProfit"] = draft.toSellingProfitContractMap();
    map["audit"] = draft.toAuditMap();
  }
};

template <>
struct DraftKind<GoldAccountMovementDraft> {
  static constexpr const char* envelopeKey = "v4b03SideEffectEnvelope";
  static constexpr const char* microphase = "V4B-03";
  static constexpr const char* microphaseBefore = "5D";
  static constexpr const char* scope =
      "V4B03_ATOMIC_PAYMENT_DEBIT_WRITE_WITH_LEDGER_AUDIT_SYNC_SIDE_EFFECT_PLAN";
  static constexpr const char* scopeBefore =
      "ADDITIVE_PAYMENT_DEBIT_MOVEMENT_ONLY_RECEIPT_REPORT_SYNC_UI_BACKEND_DEFERRED";
  static void appendContract(JsonMap& map, const GoldAccountMovementDraft& draft) {
    map.update(draft.toMovementContractMap());
  }
  static void appendPersisted(JsonMap& map, const GoldAccountMovementDraft& draft) {
    map["movement"] = draft.toMovementContractMap();
    map["applicationPlan"] = draft.toApplicationPlan().toContractMap();
    map["legacyGlobalLedger"] = draft.toLegacyGlobalLedgerMap();
    // Both party ledger maps are optional and go in as null when absent, while the global ledger
    // and the master balance are written for every movement.
    map["partyLedgerContract"] = orNull(draft.toPartyLedgerContractMap());
    map["legacyPartyLedger"] = orNull(draft.toLegacyPartyLedgerMap());
    map["masterBalance"] = draft.toMasterBalanceContractMap();
    map["audit"] = draft.toAuditMap();
  }
};

template <>
struct DraftKind<GoldExpenseDraft> {
  static constexpr const char* envelopeKey = "v4b04SideEffectEnvelope";
  static constexpr const char* microphase = "V4B-04";
  static constexpr const char* microphaseBefore = "5E";
  static constexpr const char* scope =
      "V4B04_ATOMIC_EXPENSE_WRITE_WITH_AUDIT_SYNC_SIDE_EFFECT_PLAN";
  static constexpr const char* scopeBefore =
      "ADDITIVE_EXPENSE_ONLY_CAPITAL_REPORT_RECEIPT_SYNC_UI_BACKEND_DEFERRED";
  static void appendContract(JsonMap& map, const GoldExpenseDraft& draft) {
    map.update(draft.toExpenseContractMap());
  }
  static void appendPersisted(JsonMap& map, const GoldExpenseDraft& draft) {
    map["expense"] = draft.toExpenseContractMap();
    map["legacyExpenditure"] = draft.toLegacyExpenditureMap();
    map["audit"] = draft.toAuditMap();
  }
};

template <>
struct DraftKind<GoldCapitalMovementDraft> {
  // Expenses use the same envelope key and both of the same microphases, so among the labels only
  // the scope texts tell a persisted capital map from an expense one.
  static constexpr const char* envelopeKey = "v4b04SideEffectEnvelope";
  static constexpr const char* microphase = "V4B-04";
  static constexpr const char* microphaseBefore = "5E";
  static constexpr const char* scope =
      "V4B04_ATOMIC_CAPITAL_WRITE_WITH_AUDIT_SYNC_SIDE_EFFECT_PLAN";
  static constexpr const char* scopeBefore =
      "ADDITIVE_CAPITAL_STATE_AND_CAPITALDETAILS_ONLY_REPORT_SYNC_UI_BACKEND_DEFERRED";
  // The state and the movement maps stay nested: both use the same column
  // names.
  static void appendContract(JsonMap& map, const GoldCapitalMovementDraft& draft) {
    map["capitalState"] = draft.toCapitalStateContractMap();
    map["capitalMovement"] = orNull(draft.toCapitalMovementContractMap());
  }
  static void appendPersisted(JsonMap& map, const GoldCapitalMovementDraft& draft) {
    map["capitalState"] = draft.toCapitalStateContractMap();
    map["capitalMovement"] = orNull(draft.toCapitalMovementContractMap());
    map["legacyCapital"] = draft.toLegacyCapitalMap();
    map["legacyCapitalDetails"] = orNull(draft.toLegacyCapitalDetailsMap());
    map["audit"] = draft.toAuditMap();
  }
};

}  // namespace

template <typename Draft>
const char* GoldTransactionLocalRecord<Draft>::sideEffectEnvelopeKey() {
  // writeTexts in gold_write_boundaries.cpp puts the envelope's text in under this key, so it has
  // to be the key that both map builders below write.
  return DraftKind<Draft>::envelopeKey;
}

template <typename Draft>
JsonMap GoldTransactionLocalRecord<Draft>::toContractMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["legacySourceRowHash"] = json::text(legacySourceRowHash);
  map["idempotencyKey"] = json::text(idempotencyKey);
  map["auditIntentId"] = json::text(auditIntentId);
  map["correctionId"] = json::text(correctionId);
  map["originalRecordId"] = json::text(originalRecordId);
  map["reversalId"] = json::text(reversalId);
  map["isReversed"] = isReversed;
  map["businessDate"] = json::text(businessDate);
  map[DraftKind<Draft>::envelopeKey] = orNull(sideEffectEnvelope);
  map["createdAt"] = json::time(createdAt);
  map["updatedAt"] = json::time(updatedAt);
  // Runs after the record's own entries: update overwrites, so a draft entry with the same name as
  // one above would win. A new entry above must therefore not share a name with an entry of the
  // draft's row map.
  DraftKind<Draft>::appendContract(map, draft);
  return map;
}

template <typename Draft>
JsonMap GoldTransactionLocalRecord<Draft>::toPersistedDomainDraftMap() const {
  // Presence decides, not content: an envelope holding an empty map still counts as completed. For
  // a buy the microphase is "V4B-01" with an envelope and "5C" without one.
  const bool completed = sideEffectEnvelope.has_value();
  JsonMap map = JsonMap::object();
  map["microphase"] = completed ? DraftKind<Draft>::microphase : DraftKind<Draft>::microphaseBefore;
  map["persistenceScope"] = completed ? DraftKind<Draft>::scope : DraftKind<Draft>::scopeBefore;
  map[DraftKind<Draft>::envelopeKey] = orNull(sideEffectEnvelope);
  map["input"] = draft.input().toInputContractMap();
  DraftKind<Draft>::appendPersisted(map, draft);
  return map;
}

template <typename Draft>
QString GoldTransactionLocalRecord<Draft>::toPersistedDomainDraftJson() const {
  // Nothing is cached, so each call builds and encodes the whole map again. The write envelopes
  // keep a text of this map in their texts instead.
  return json::encode(toPersistedDomainDraftMap());
}

// The header declares the same five instantiations extern, so other translation units emit no
// bodies and link against these. A further draft type needs a DraftKind specialisation, a line
// here and the matching extern line in the header; without the line here its out-of-line members
// are missing at link time.
template struct GoldTransactionLocalRecord<GoldBuyingTransactionDraft>;
template struct GoldTransactionLocalRecord<GoldSellingTransactionDraft>;
template struct GoldTransactionLocalRecord<GoldAccountMovementDraft>;
template struct GoldTransactionLocalRecord<GoldExpenseDraft>;
template struct GoldTransactionLocalRecord<GoldCapitalMovementDraft>;

}  // namespace velmorant
