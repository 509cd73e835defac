#pragma once

#include "data_local/gold/gold_local_records_fwd.h"

#include "core_domain/deferred_json_map.h"
#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "gold_domain/expenses/gold_expense_draft.h"
#include "gold_domain/payments/gold_account_movement_draft.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"

#include <QString>

#include <optional>

namespace velmorant {

// One stored gold transaction row in memory: a buy, a sale, a payment or
// debit, an expense or a capital movement. It wraps the prepared domain draft
// (rebuilt by its domain service whenever the row is read, never taken from
// the stored results) with the row's identity, scope, legacy origin and the
// metadata of the write that stored it. The five kinds share this layout and
// differ only in their draft:
//
//   GoldBuyingTransactionLocalRecord   gold_buying_transactions
//   GoldSellingTransactionLocalRecord  gold_selling_transactions
//   GoldAccountMovementLocalRecord     gold_account_movements
//   GoldExpenseLocalRecord             gold_expenses
//   GoldCapitalMovementLocalRecord     gold_capital_state, and gold_capital_movements
//                                      for the types that write capital details
//
// A plain value: build it with designated initialisers (id, scope, draft and
// both times are required; everything else may be left out), change a copy
// to edit it. Times are UtcDateTime, so they are UTC whatever zone they were
// made from. Nothing is checked here: the draft was checked when it was
// prepared and the table's constraints guard the row.
template <typename Draft>
struct GoldTransactionLocalRecord {
  QString id;
  QString tenantId;
  QString storeId;
  // A row without a branch or device is seen by every branch or device of
  // its store.
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
  Draft draft;
  // Hash of the earlier system's row the record was taken from.
  std::optional<QString> legacySourceRowHash{};
  // Stamped by the local write; unique per tenant and store within the table.
  std::optional<QString> idempotencyKey{};
  std::optional<QString> auditIntentId{};
  std::optional<QString> correctionId{};
  std::optional<QString> originalRecordId{};
  std::optional<QString> reversalId{};
  // Reversed records stay stored and are left out of the history and totals.
  bool isReversed = false;
  // "YYYY-MM-DD".
  std::optional<QString> businessDate{};
  // The contract map of the side-effect envelope of the write that stored
  // the record (absent before a write boundary completes it). Maps carry it
  // under sideEffectEnvelopeKey(); the store keeps it inside the persisted
  // domain draft JSON, and a read hands it over as that text, decoded at the
  // first look.
  DeferredJsonMap sideEffectEnvelope{};
  UtcDateTime createdAt;
  UtcDateTime updatedAt;

  // "v4b01SideEffectEnvelope" (buying), "v4b02SideEffectEnvelope" (selling),
  // "v4b03SideEffectEnvelope" (payments and debits) or
  // "v4b04SideEffectEnvelope" (expenses and capital).
  static const char* sideEffectEnvelopeKey();

  // The record's contract map, carried in its sync tasks and its envelope:
  // "id", "tenantId", "storeId", "branchId", "deviceId",
  // "legacySourceRowHash", "idempotencyKey", "auditIntentId", "correctionId",
  // "originalRecordId", "reversalId", "isReversed", "businessDate", the
  // envelope key, "createdAt", "updatedAt" (absent values null, times as
  // ISO-8601 text); then every entry of the draft's row contract map, or,
  // for capital, "capitalState" and "capitalMovement" nested.
  JsonMap toContractMap() const;

  // The full domain picture kept beside the row's columns: "microphase" and
  // "persistenceScope" (which depend on whether the envelope is present),
  // the envelope (or null), "input" (the input contract map, from which
  // reads rebuild the draft) and the draft's row, legacy and audit maps.
  JsonMap toPersistedDomainDraftMap() const;
  // The same as compact JSON text.
  QString toPersistedDomainDraftJson() const;

  // A copy stamped by a local write: the idempotency key and update time
  // replaced, every other field (the creation time and envelope included)
  // kept.
  GoldTransactionLocalRecord withV4C02WriteMetadata(const QString& newIdempotencyKey,
                                                    UtcDateTime newUpdatedAt) const {
    GoldTransactionLocalRecord copy = *this;
    copy.idempotencyKey = newIdempotencyKey;
    copy.updatedAt = newUpdatedAt;
    return copy;
  }

  // Payments, debits and capital movements: the movement type of the input.
  auto movementType() const requires requires(const Draft& d) { d.input().movementType(); }
  { return draft.input().movementType(); }

  // The legacy-row JSON texts (compact) of the draft's legacy maps, as the
  // store keeps them. Buys and sales: the transaction row.
  QString toLegacyTransactionJson() const requires requires(const Draft& d) {
    d.toLegacyTransactionMap();
  }
  { return json::encode(draft.toLegacyTransactionMap()); }
  // Payments and debits: the "MasterFile" row, and the party ledger row
  // (none when the movement type writes no party ledger).
  QString toLegacyGlobalLedgerJson() const requires requires(const Draft& d) {
    d.toLegacyGlobalLedgerMap();
  }
  { return json::encode(draft.toLegacyGlobalLedgerMap()); }
  std::optional<QString> toLegacyPartyLedgerJson() const requires requires(const Draft& d) {
    d.toLegacyPartyLedgerMap();
  }
  {
    const std::optional<JsonMap> map = draft.toLegacyPartyLedgerMap();
    return map ? std::optional<QString>(json::encode(*map)) : std::nullopt;
  }
  // Expenses: the "Expenditure" row.
  QString toLegacyExpenditureJson() const requires requires(const Draft& d) {
    d.toLegacyExpenditureMap();
  }
  { return json::encode(draft.toLegacyExpenditureMap()); }
  // Capital: the "Capital" row, and the "CapitalDetails" row (none for an
  // initialisation, which writes no capital details).
  QString toLegacyCapitalJson() const requires requires(const Draft& d) { d.toLegacyCapitalMap(); }
  { return json::encode(draft.toLegacyCapitalMap()); }
  std::optional<QString> toLegacyCapitalDetailsJson() const requires requires(const Draft& d) {
    d.toLegacyCapitalDetailsMap();
  }
  {
    const std::optional<JsonMap> map = draft.toLegacyCapitalDetailsMap();
    return map ? std::optional<QString>(json::encode(*map)) : std::nullopt;
  }

  friend bool operator==(const GoldTransactionLocalRecord&,
                         const GoldTransactionLocalRecord&) = default;
};

extern template struct GoldTransactionLocalRecord<GoldBuyingTransactionDraft>;
extern template struct GoldTransactionLocalRecord<GoldSellingTransactionDraft>;
extern template struct GoldTransactionLocalRecord<GoldAccountMovementDraft>;
extern template struct GoldTransactionLocalRecord<GoldExpenseDraft>;
extern template struct GoldTransactionLocalRecord<GoldCapitalMovementDraft>;

}  // namespace velmorant
