/*
 * Completes a gold write before it is stored: each prepare method turns a record, a time, a key, a
 * payload hash and a permission decision into an envelope with the completed record, the audit
 * intent, the boundary sync task and their JSON texts. The steps build on each other: the intent
 * supplies the business date, the side-effect map goes into the record, the texts are written from
 * both, and the task's payload is put together from those texts. The envelope's own map and text
 * are made later on request, by templates that fill the null places of a skeleton for each kind.
 */
#include "data_local/gold/gold_write_boundaries.h"

#include "data_local/gold/gold_write_json.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "gold_domain/audit/gold_audit_intent_rules.h"
#include "gold_domain/cash/gold_cash_entry_connection_rules.h"
#include "gold_domain/corrections/gold_business_date_text.h"
#include "gold_domain/inventory/gold_inventory_balance_rules.h"
#include "gold_domain/inventory/gold_inventory_lot_rules.h"
#include "gold_domain/permissions/gold_permission_decision.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace velmorant {

namespace {

// What the boundary of one write family is called and writes.
struct BoundaryFamily {
  // Written as "microchunk" in the side-effect map, the task payload and the envelope map alike.
  const char* workItem;
  // Goes into the side-effect map and the envelope map; the task payload has no entry of its own
  // for it.
  const char* policy;
  // Also the "sync_entity_type" of the side-effect map. For capital it stays
  // gold_capital_movements even where the envelope map names gold_capital_state as its table.
  const char* table;       // entity type of the boundary task
  const char* idKey;       // the record id's key in the envelope map
  // Appended to both the record id and the idempotency key: for a buy, record "r1" with key "k1"
  // gives the task id "r1:v4b01-sync" and the task key "k1:v4b01-sync".
  const char* taskSuffix;  // of the boundary task's id and key
  // Not always the key used by the envelope map: a buy sits under "transaction" in the payload and
  // under "buying_transaction" in the envelope.
  const char* recordKey;   // the record's key in the boundary task's payload
  const char* runtimeScope;
};

// The scope texts are output, not notes. Each goes into the side-effect map and the envelope map,
// and through the first into the task payload and the persisted draft, so rewording one changes
// what is stored and sent.
constexpr const char* kBuyingScope =
    "local-first buying write boundary only; no formula change, no precision change, no "
    "golden-output change, no new table, no destructive migration, no UI, no printer, no live "
    "cloud sync execution, no installer, no deployment, no production release";
constexpr const char* kSellingScope =
    "local-first selling write boundary only; no formula change, no precision change, no "
    "golden-output change, no new table, no destructive migration, no UI, no printer, no live "
    "cloud sync execution, no installer, no deployment, no production release";
constexpr const char* kPaymentDebitScope =
    "local-first payment/debit write boundary only; no formula change, no precision change, no "
    "golden-output change, no new table, no destructive migration, no UI, no printer, no live "
    "cloud sync execution, no installer, no deployment, no production release";
constexpr const char* kExpenseCapitalScope =
    "local-first expense/capital write boundary only; no formula change, no precision change, no "
    "golden-output change, no new table, no destructive migration, no UI, no printer, no live "
    "cloud sync execution, no installer, no deployment, no production release";
constexpr const char* kExpenseCapitalPolicy =
    "ATOMIC_EXPENSE_CAPITAL_WRITE_WITH_V3H_AUDIT_SYNC_SIDE_EFFECT_PLAN";

// Initialised by position, and all members are const char*, so two texts in the wrong order would
// still compile. Keep the order of BoundaryFamily.
constexpr BoundaryFamily kBuying{
    "V4B-01",
    "ATOMIC_BUYING_WRITE_WITH_V3_LEDGER_STOCK_AUDIT_SYNC_SIDE_EFFECT_PLAN",
    "gold_buying_transactions",
    "transaction_id",
    ":v4b01-sync",
    "transaction",
    kBuyingScope};
constexpr BoundaryFamily kSelling{
    "V4B-02",
    "ATOMIC_SELLING_WRITE_WITH_V3_LEDGER_STOCK_AUDIT_SYNC_SIDE_EFFECT_PLAN",
    "gold_selling_transactions",
    "transaction_id",
    ":v4b02-sync",
    "transaction",
    kSellingScope};
constexpr BoundaryFamily kPaymentDebit{
    "V4B-03",
    "ATOMIC_PAYMENT_DEBIT_WRITE_WITH_V3_LEDGER_AUDIT_SYNC_SIDE_EFFECT_PLAN",
    "gold_account_movements",
    "account_movement_id",
    ":v4b03-sync",
    "account_movement",
    kPaymentDebitScope};
// Expenses and capital share the work item, policy and scope and differ in table, id key, suffix
// and record key. The different suffixes keep their task ids apart even if an expense and a
// capital record had the same id.
constexpr BoundaryFamily kExpense{
    "V4B-04",  kExpenseCapitalPolicy, "gold_expenses", "expense_id", ":v4b04-expense-sync",
    "expense", kExpenseCapitalScope};
constexpr BoundaryFamily kCapital{"V4B-04",
                                  kExpenseCapitalPolicy,
                                  "gold_capital_movements",
                                  "capital_movement_id",
                                  ":v4b04-capital-sync",
                                  "capital_movement",
                                  kExpenseCapitalScope};

JsonMap textList(std::initializer_list<const char*> labels) {
  JsonMap list = JsonMap::array();
  for (const char* label : labels) list.push_back(label);
  return list;
}

// Returns a null value when there is no envelope, when it is not a map or when the key is missing,
// so a caller cannot tell these from a stored null. The reference otherwise points into
// `sideEffects` and is valid only while that stays unchanged.
const JsonMap& sideEffectEntry(const DeferredJsonMap& sideEffects, const char* key) {
  static const JsonMap none;
  if (!sideEffects || !sideEffects->is_object()) return none;
  const auto found = sideEffects->find(key);
  return found == sideEffects->end() ? none : *found;
}

// The record with its write completed; `dateError` when the business date is
// not of the form YYYY-MM-DD.
template <typename Draft>
GoldTransactionLocalRecord<Draft> completed(const GoldTransactionLocalRecord<Draft>& record,
                                            const QString& auditIntentId,
                                            const QString& businessDate,
                                            const QString& idempotencyKey,
                                            const JsonMap& sideEffects, const char* dateError) {
  // Checked before anything is copied, so a date of another form, such as "1/5/2024", throws
  // StateError and no partly completed record comes about.
  if (!isGoldBusinessDateText(trimText(businessDate))) {
    throw StateError(QString::fromLatin1(dateError));
  }
  GoldTransactionLocalRecord<Draft> copy = record;
  copy.auditIntentId = auditIntentId;
  copy.businessDate = businessDate;
  copy.idempotencyKey = idempotencyKey;
  // Replaces any envelope the record already had. From here on the envelope is present, which
  // switches the persisted map to its completed microphase and scope.
  copy.sideEffectEnvelope = sideEffects;
  return copy;
}

// Buys and sales share this message; the other two name their own work item.
constexpr const char* kTradeDateError = "Velmorant V4 business_date must be YYYY-MM-DD.";
constexpr const char* kPaymentDebitDateError = "Velmorant V4B-03 businessDate must be YYYY-MM-DD.";
constexpr const char* kExpenseCapitalDateError =
    "Velmorant V4B-04 businessDate must be YYYY-MM-DD.";

// The first keys of every side-effect map.
JsonMap sideEffectHead(const BoundaryFamily& family) {
  JsonMap map = JsonMap::object();
  map["microchunk"] = family.workItem;
  map["policy"] = family.policy;
  return map;
}

void addSideEffectTail(JsonMap& map, const BoundaryFamily& family, const GoldAuditIntent& intent) {
  map["audit_intent_id"] = json::text(intent.auditIntentId());
  // The same table name that boundaryTask gives the task as its entity type and writes as
  // "entity_type" in the payload.
  map["sync_entity_type"] = family.table;
  map["runtime_scope"] = family.runtimeScope;
}

// The boundary sync task of a completed record, whose record and intent
// texts are written already.
template <typename Draft>
SyncTask boundaryTask(const BoundaryFamily& family, const GoldTransactionLocalRecord<Draft>& record,
                      GoldWriteTexts& texts, const QString& idempotencyKey, UtcDateTime stampTime) {
  JsonMap payload = JsonMap::object();
  payload["microchunk"] = family.workItem;
  payload["entity_type"] = family.table;
  payload["entity_id"] = json::text(record.id);
  // The three nulls hold the places of texts that are written already. Their keys must match the
  // entries passed below.
  payload[family.recordKey] = nullptr;
  payload["side_effects"] = nullptr;
  payload["audit_intent"] = nullptr;
  // The empty arguments to get supply no writer to fall back on, so the record, side-effect and
  // intent texts must be set by now. That is why writeTexts has to run before this function.
  texts.boundaryPayload.set(goldWriteJsonTextWithEntries(
      std::move(payload), {{family.recordKey, &texts.record.get({})},
                           {"side_effects", &texts.sideEffects.get({})},
                           {"audit_intent", &texts.auditIntent.get({})}}));
  // The payload is kept in `texts` as well as in the task, because writeText later quotes it from
  // there when it writes the envelope.
  const std::string& text = texts.boundaryPayload.get({});
  const QString suffix = QString::fromLatin1(family.taskSuffix);
  // Both times are kept: createdAtLocal is when the record was made, createdAt is the stamp of
  // this write, so they can differ for a record made earlier. The task starts pending with no
  // retries and without a sequence number.
  return SyncTask(SyncTask::Fields{
      .id = record.id + suffix,
      .entityType = QString::fromLatin1(family.table),
      .entityId = record.id,
      .operation = SyncOperation::create,
      .payloadJson = QString::fromStdString(text),
      .tenantId = record.tenantId,
      .storeId = record.storeId,
      .branchId = record.branchId,
      .deviceId = record.deviceId,
      .localRecordId = record.id,
      .localTenantId = record.tenantId,
      .localStoreId = record.storeId,
      .localBranchId = record.branchId,
      .localDeviceId = record.deviceId,
      .createdByDeviceId = record.deviceId,
      .createdAtLocal = record.createdAt,
      .conflictStatus = SyncConflictStatus::none,
      // The boundary task is pushed on its own: a key of its own keeps the
      // backend's receipt of one task from answering for the other.
      .idempotencyKey = idempotencyKey + suffix,
      .sequenceNumber = std::nullopt,
      .retryCount = 0,
      .state = SyncState::pending,
      .createdAt = stampTime,
  });
}

// The texts of a completed write, written once for its boundary task, its
// envelope, its contract task, its row and its audit event: the side-effect
// map, the record's contract map and persisted domain draft (each written
// with an empty map for the side effects, whose text then takes its place),
// and the audit intent's map.
template <typename Draft>
GoldWriteTexts writeTexts(GoldTransactionLocalRecord<Draft>& record,
                          const GoldAuditIntent& intent) {
  using Record = GoldTransactionLocalRecord<Draft>;
  // Needs a record that `completed` has filled, since the envelope is dereferenced without a test.
  // The record is taken by non-const reference only for the swap below and has its side effects
  // back on return.
  GoldWriteTexts texts;
  texts.sideEffects.set(goldWriteJsonText(*record.sideEffectEnvelope));
  // One written text serves both record texts below and later the task payload, so the side-effect
  // map, which nests several contract maps, is written out once instead of once for each use.
  const std::vector<GoldWriteJsonEntry> effects = {
      {Record::sideEffectEnvelopeKey(), &texts.sideEffects.get({})}};
  // Both map builders copy the envelope, so an empty map takes its place while they run and the
  // real one is moved back afterwards. The envelope has to stay present rather than be reset:
  // without it toPersistedDomainDraftMap would choose the labels of an uncompleted record, such as
  // "5C" for a buy.
  JsonMap saved = std::exchange(*record.sideEffectEnvelope, JsonMap::object());
  texts.record.set(goldWriteJsonTextWithEntries(record.toContractMap(), effects));
  texts.persistedDraft.set(
      goldWriteJsonTextWithEntries(record.toPersistedDomainDraftMap(), effects));
  *record.sideEffectEnvelope = std::move(saved);
  texts.auditIntent.set(goldWriteJsonText(intent.toContractMap()));
  return texts;
}

// The envelope map up to the surfaces: work item, policy, table, id, scope,
// business date, idempotency key and audit intent id (and, for payments,
// debits and capital, the movement type).
template <typename Draft>
JsonMap envelopeHead(const BoundaryFamily& family, const char* table,
                     const GoldTransactionLocalRecord<Draft>& record,
                     const GoldAuditIntent& intent) {
  JsonMap map = JsonMap::object();
  map["microchunk"] = family.workItem;
  map["policy"] = family.policy;
  // Passed separately from the family because a capital write chooses between two tables.
  map["transaction_table"] = table;
  map[family.idKey] = json::text(record.id);
  map["tenant_id"] = json::text(record.tenantId);
  map["store_id"] = json::text(record.storeId);
  map["branch_id"] = json::text(record.branchId);
  map["device_id"] = json::text(record.deviceId);
  // The date and the key are read from the record, where both are optional, so only a completed
  // record gives them a value here; otherwise they are null.
  map["business_date"] = json::text(record.businessDate);
  map["idempotency_key"] = json::text(record.idempotencyKey);
  map["audit_intent_id"] = json::text(intent.auditIntentId());
  return map;
}

// The envelope map's last entries; the audit intent and the boundary task
// are left null for the caller to fill (completeMap, writeText below).
void addEnvelopeTail(JsonMap& map, const BoundaryFamily& family, bool stockSideEffect) {
  map["audit_intent"] = nullptr;
  map["sync_task"] = nullptr;
  map["has_ledger_side_effect"] = true;
  // True for buys and sales, false for payments, debits, expenses and capital, which prepare no
  // lot or stock movement.
  map["has_stock_side_effect"] = stockSideEffect;
  map["has_audit_side_effect"] = true;
  map["has_sync_side_effect"] = true;
  map["runtime_scope"] = family.runtimeScope;
  map["production_release_authorized"] = false;
}

template <typename Draft>
void copySideEffects(JsonMap& map, const GoldTransactionLocalRecord<Draft>& record,
                     std::initializer_list<const char*> keys) {
  // Each key is written even if the side effects lack it, then with null, so the envelope map's
  // keys do not depend on what the record holds. A key misspelt here would therefore show up as a
  // null, not as an error.
  for (const char* key : keys) map[key] = sideEffectEntry(record.sideEffectEnvelope, key);
}

JsonMap expenseCapitalSurfaces(const char* first) {
  // One list serves both expense and capital envelopes, so it names surfaces of both kinds and is
  // not a record of what a single write touched. Apart from `first`, a change here reaches both.
  return textList({first, "legacy_expenditure_candidate", "expense_cash_out_candidate",
                   "gold_capital_state", "gold_capital_movements_when_vb6_writes_capitaldetails",
                   "legacy_capital_candidate", "legacy_capitaldetails_candidate_when_applicable",
                   "audit_intent", "sync_outbox_task"});
}

}  // namespace

// ---- Record completion ----

GoldBuyingTransactionLocalRecord withV4B01SideEffects(
    const GoldBuyingTransactionLocalRecord& record, const QString& auditIntentId,
    const QString& businessDate, const QString& idempotencyKey, const JsonMap& sideEffects) {
  // The wrapper only adds the family's date message. The draft type in the record selects the
  // template, so the five wrappers follow one set of rules.
  return completed(record, auditIntentId, businessDate, idempotencyKey, sideEffects,
                   kTradeDateError);
}

GoldSellingTransactionLocalRecord withV4B02SideEffects(
    const GoldSellingTransactionLocalRecord& record, const QString& auditIntentId,
    const QString& businessDate, const QString& idempotencyKey, const JsonMap& sideEffects) {
  return completed(record, auditIntentId, businessDate, idempotencyKey, sideEffects,
                   kTradeDateError);
}

GoldAccountMovementLocalRecord withV4B03SideEffects(const GoldAccountMovementLocalRecord& record,
                                                    const QString& auditIntentId,
                                                    const QString& businessDate,
                                                    const QString& idempotencyKey,
                                                    const JsonMap& sideEffects) {
  return completed(record, auditIntentId, businessDate, idempotencyKey, sideEffects,
                   kPaymentDebitDateError);
}

GoldExpenseLocalRecord withV4B04SideEffects(const GoldExpenseLocalRecord& record,
                                            const QString& auditIntentId,
                                            const QString& businessDate,
                                            const QString& idempotencyKey,
                                            const JsonMap& sideEffects) {
  return completed(record, auditIntentId, businessDate, idempotencyKey, sideEffects,
                   kExpenseCapitalDateError);
}

GoldCapitalMovementLocalRecord withV4B04SideEffects(const GoldCapitalMovementLocalRecord& record,
                                                    const QString& auditIntentId,
                                                    const QString& businessDate,
                                                    const QString& idempotencyKey,
                                                    const JsonMap& sideEffects) {
  // This overload and the expense one share a name and are told apart by the record type alone;
  // both use the same date message.
  return completed(record, auditIntentId, businessDate, idempotencyKey, sideEffects,
                   kExpenseCapitalDateError);
}

// ---- Boundaries ----

GoldBuyingWriteSideEffectEnvelope GoldBuyingWriteBoundary::prepare(
    const GoldBuyingTransactionLocalRecord& record, UtcDateTime stampTime,
    const QString& idempotencyKey, const QString& payloadHashText,
    const GoldPermissionDecision& decision) {
  // Must come first: the business date is read from the intent's source, and the intent's id goes
  // into both the side-effect map and the completed record.
  GoldAuditIntent intent =
      GoldAuditIntentRules::emitForBuyingDraft(record.draft, payloadHashText, decision, record.id);
  // The intent's date replaces any businessDate the record carried. It is a copy, so it stays
  // valid when the intent is moved into the result.
  const QString businessDate = intent.source().businessDateText;
  // The ids passed for the lot and the movement are derived from the record id, so preparing the
  // same record again passes the same ones: "r1" gives "r1:buy-lot" and
  // "r1:inventory-buy-increase".
  GoldInventoryBuyLot buyLot =
      GoldInventoryLotRules::createBuyLotFromBuyingDraft(record.draft, record.id + ":buy-lot");
  GoldInventoryBalanceMovement buyMovement =
      GoldInventoryBalanceRules::createBuyMovementFromBuyingDraft(
          record.draft, record.id + ":inventory-buy-increase");
  GoldCashEntryConnection cash = GoldCashEntryConnectionRules::fromBuyingDraft(record.draft);

  JsonMap effects = sideEffectHead(kBuying);
  effects["customer_ledger_contract"] = record.draft.toCustomerLedgerContractMap();
  // Goes in as JSON text rather than a number, so the digits stay as the draft formatted them,
  // without floating-point rounding.
  effects["customer_balance_after"] = json::text(record.draft.customerBalanceAfterText());
  effects["inventory_buy_lot"] = buyLot.toContractMap();
  effects["inventory_buy_movement"] = buyMovement.toContractMap();
  effects["cash_connection"] = cash.toContractMap();
  addSideEffectTail(effects, kBuying, intent);

  // `record` itself is left as it was; `done` is the completed copy on which the texts, the task
  // and the envelope are based. It can throw StateError, in which case no envelope is made.
  GoldBuyingTransactionLocalRecord done =
      withV4B01SideEffects(record, intent.auditIntentId(), businessDate, idempotencyKey, effects);
  // The order matters: boundaryTask reads the record, side-effect and intent texts set here and
  // adds the payload text to the same object.
  GoldWriteTexts texts = writeTexts(done, intent);
  SyncTask task = boundaryTask(kBuying, done, texts, idempotencyKey, stampTime);
  // The parts are moved only now, after the texts and the task have been made from them. The
  // envelope's own text is not set yet; contractMapText writes it when asked.
  return GoldBuyingWriteSideEffectEnvelope{.record = std::move(done),
                                           .auditIntent = std::move(intent),
                                           .buyLot = std::move(buyLot),
                                           .buyMovement = std::move(buyMovement),
                                           .cashConnection = std::move(cash),
                                           .syncTask = std::move(task),
                                           .texts = std::move(texts)};
}

GoldSellingWriteSideEffectEnvelope GoldSellingWriteBoundary::prepare(
    const GoldSellingTransactionLocalRecord& record, UtcDateTime stampTime,
    const QString& idempotencyKey, const QString& payloadHashText,
    const GoldPermissionDecision& decision) {
  GoldAuditIntent intent =
      GoldAuditIntentRules::emitForSellingDraft(record.draft, payloadHashText, decision, record.id);
  const QString businessDate = intent.source().businessDateText;
  // The request is given the bare record id, while the movement below gets a derived one: "s1"
  // gives "s1:inventory-sell-decrease".
  GoldInventorySellDepletionRequest depletion =
      GoldInventoryLotRules::createSellDepletionRequestFromSellingDraft(record.draft, record.id);
  GoldInventoryBalanceMovement sellMovement =
      GoldInventoryBalanceRules::createSellMovementFromSellingDraft(
          record.draft, record.id + ":inventory-sell-decrease");
  GoldCashEntryConnection cash = GoldCashEntryConnectionRules::fromSellingDraft(record.draft);

  JsonMap effects = sideEffectHead(kSelling);
  // Optional for a sale. The key is written either way, with null when there is no supplier ledger
  // entry, and copySideEffects hands that null on to the envelope map.
  effects["supplier_ledger_contract"] = orNull(record.draft.toSupplierLedgerContractMap());
  effects["supplier_balance_after"] = json::text(record.draft.supplierBalanceAfterText());
  effects["inventory_sell_depletion_request"] = depletion.toContractMap();
  effects["inventory_sell_movement"] = sellMovement.toContractMap();
  effects["cash_connection"] = cash.toContractMap();
  addSideEffectTail(effects, kSelling, intent);

  GoldSellingTransactionLocalRecord done =
      withV4B02SideEffects(record, intent.auditIntentId(), businessDate, idempotencyKey, effects);
  GoldWriteTexts texts = writeTexts(done, intent);
  SyncTask task = boundaryTask(kSelling, done, texts, idempotencyKey, stampTime);
  return GoldSellingWriteSideEffectEnvelope{.record = std::move(done),
                                            .auditIntent = std::move(intent),
                                            .sellDepletionRequest = std::move(depletion),
                                            .sellMovement = std::move(sellMovement),
                                            .cashConnection = std::move(cash),
                                            .syncTask = std::move(task),
                                            .texts = std::move(texts)};
}

GoldPaymentDebitWriteSideEffectEnvelope GoldPaymentDebitWriteBoundary::prepare(
    const GoldAccountMovementLocalRecord& record, UtcDateTime stampTime,
    const QString& idempotencyKey, const QString& payloadHashText,
    const GoldPermissionDecision& decision) {
  GoldAuditIntent intent = GoldAuditIntentRules::emitForAccountMovementDraft(
      record.draft, payloadHashText, decision, record.id);
  const QString businessDate = intent.source().businessDateText;
  // No lot or stock movement is built here, in line with the false stock flag that this family's
  // envelope carries.
  GoldCashEntryConnection cash =
      GoldCashEntryConnectionRules::fromAccountMovementDraft(record.draft);
  // Used twice: as a map in the side effects, which are stored with the record, and as an object
  // in the envelope, from which skeletonOf makes its map again.
  GoldPaymentDebitApplicationPlan plan = record.draft.toApplicationPlan();

  JsonMap effects = sideEffectHead(kPaymentDebit);
  effects["payment_debit_application_plan"] = plan.toContractMap();
  effects["global_masterfile_candidate"] = record.draft.toLegacyGlobalLedgerMap();
  // Null when the movement has no party ledger row. The global ledger row above and the balance
  // below are not optional.
  effects["party_ledger_candidate"] = orNull(record.draft.toLegacyPartyLedgerMap());
  effects["party_master_balance_after"] = record.draft.toMasterBalanceContractMap();
  effects["cash_connection"] = cash.toContractMap();
  addSideEffectTail(effects, kPaymentDebit, intent);

  GoldAccountMovementLocalRecord done =
      withV4B03SideEffects(record, intent.auditIntentId(), businessDate, idempotencyKey, effects);
  GoldWriteTexts texts = writeTexts(done, intent);
  SyncTask task = boundaryTask(kPaymentDebit, done, texts, idempotencyKey, stampTime);
  return GoldPaymentDebitWriteSideEffectEnvelope{.record = std::move(done),
                                                 .auditIntent = std::move(intent),
                                                 .applicationPlan = std::move(plan),
                                                 .cashConnection = std::move(cash),
                                                 .syncTask = std::move(task),
                                                 .texts = std::move(texts)};
}

GoldExpenseWriteSideEffectEnvelope GoldExpenseCapitalWriteBoundary::prepareExpense(
    const GoldExpenseLocalRecord& record, UtcDateTime stampTime, const QString& idempotencyKey,
    const QString& payloadHashText, const GoldPermissionDecision& decision) {
  GoldAuditIntent intent =
      GoldAuditIntentRules::emitForExpenseDraft(record.draft, payloadHashText, decision, record.id);
  const QString businessDate = intent.source().businessDateText;

  JsonMap effects = sideEffectHead(kExpense);
  effects["legacy_expenditure_candidate"] = record.draft.toLegacyExpenditureMap();
  // No cash connection object is built for an expense; its whole contract map serves as the
  // cash-out entry.
  effects["expense_cash_out_candidate"] = record.draft.toExpenseContractMap();
  addSideEffectTail(effects, kExpense, intent);

  GoldExpenseLocalRecord done =
      withV4B04SideEffects(record, intent.auditIntentId(), businessDate, idempotencyKey, effects);
  GoldWriteTexts texts = writeTexts(done, intent);
  SyncTask task = boundaryTask(kExpense, done, texts, idempotencyKey, stampTime);
  return GoldExpenseWriteSideEffectEnvelope{.record = std::move(done),
                                            .auditIntent = std::move(intent),
                                            .syncTask = std::move(task),
                                            .texts = std::move(texts)};
}

GoldCapitalWriteSideEffectEnvelope GoldExpenseCapitalWriteBoundary::prepareCapitalMovement(
    const GoldCapitalMovementLocalRecord& record, UtcDateTime stampTime,
    const QString& idempotencyKey, const QString& payloadHashText,
    const GoldPermissionDecision& decision) {
  GoldAuditIntent intent = GoldAuditIntentRules::emitForCapitalMovementDraft(
      record.draft, payloadHashText, decision, record.id);
  const QString businessDate = intent.source().businessDateText;

  JsonMap effects = sideEffectHead(kCapital);
  effects["capital_state"] = record.draft.toCapitalStateContractMap();
  // The state and the legacy capital row are present for each capital record, whereas this map and
  // the legacy details below are optional and go in as null.
  effects["capital_movement"] = orNull(record.draft.toCapitalMovementContractMap());
  effects["legacy_capital_candidate"] = record.draft.toLegacyCapitalMap();
  effects["legacy_capitaldetails_candidate"] = orNull(record.draft.toLegacyCapitalDetailsMap());
  addSideEffectTail(effects, kCapital, intent);

  GoldCapitalMovementLocalRecord done =
      withV4B04SideEffects(record, intent.auditIntentId(), businessDate, idempotencyKey, effects);
  GoldWriteTexts texts = writeTexts(done, intent);
  SyncTask task = boundaryTask(kCapital, done, texts, idempotencyKey, stampTime);
  return GoldCapitalWriteSideEffectEnvelope{.record = std::move(done),
                                            .auditIntent = std::move(intent),
                                            .syncTask = std::move(task),
                                            .texts = std::move(texts)};
}

// ---- Envelope maps ----

namespace {

// The envelope map with the record, the audit intent and the boundary task
// left null; `recordKey` is none where the map holds no record map.
JsonMap skeletonOf(const GoldBuyingWriteSideEffectEnvelope& e) {
  JsonMap map = envelopeHead(kBuying, kBuying.table, e.record, e.auditIntent);
  // The labels are descriptions and not all of them are keys of this map: "cash_out_connection"
  // refers to the entry written as "cash_connection".
  map["side_effect_surfaces"] =
      textList({"gold_buying_transactions", "customer_ledger_contract", "customer_balance_after",
                "inventory_buy_lot", "inventory_buy_movement", "cash_out_connection",
                "audit_intent", "sync_outbox_task"});
  // Must be the key that recordKeyOf returns for this envelope type, since completeMap and
  // writeText fill the record in under that name.
  map["buying_transaction"] = nullptr;
  // Taken from the completed record rather than rebuilt from buyLot and buyMovement, so the
  // envelope shows the very entries that are stored with the record.
  copySideEffects(map, e.record,
                  {"customer_ledger_contract", "customer_balance_after", "inventory_buy_lot",
                   "inventory_buy_movement", "cash_connection"});
  addEnvelopeTail(map, kBuying, true);
  return map;
}
constexpr const char* recordKeyOf(const GoldBuyingWriteSideEffectEnvelope&) {
  return "buying_transaction";
}

JsonMap skeletonOf(const GoldSellingWriteSideEffectEnvelope& e) {
  JsonMap map = envelopeHead(kSelling, kSelling.table, e.record, e.auditIntent);
  map["side_effect_surfaces"] = textList(
      {"gold_selling_transactions", "supplier_ledger_contract_when_vb6_writes_it",
       "supplier_balance_after", "inventory_sell_depletion_request", "inventory_sell_movement",
       "cash_in_connection", "audit_intent", "sync_outbox_task"});
  map["selling_transaction"] = nullptr;
  copySideEffects(
      map, e.record,
      {"supplier_ledger_contract", "supplier_balance_after", "inventory_sell_depletion_request",
       "inventory_sell_movement", "cash_connection"});
  addEnvelopeTail(map, kSelling, true);
  return map;
}
constexpr const char* recordKeyOf(const GoldSellingWriteSideEffectEnvelope&) {
  return "selling_transaction";
}

JsonMap skeletonOf(const GoldPaymentDebitWriteSideEffectEnvelope& e) {
  JsonMap map = envelopeHead(kPaymentDebit, kPaymentDebit.table, e.record, e.auditIntent);
  map["movement_type"] = json::text(goldAccountMovementTypeName(e.record.movementType()));
  map["side_effect_surfaces"] =
      textList({"gold_account_movements", "global_masterfile_candidate",
                "party_ledger_candidate_when_vb6_writes_it", "party_master_balance_after",
                "cash_or_balance_only_connection", "audit_intent", "sync_outbox_task"});
  map["account_movement"] = nullptr;
  // Comes from the plan object, while the entries copied below come from the record's side
  // effects.
  map["payment_debit_application_plan"] = e.applicationPlan.toContractMap();
  copySideEffects(map, e.record,
                  {"global_masterfile_candidate", "party_ledger_candidate",
                   "party_master_balance_after", "cash_connection"});
  addEnvelopeTail(map, kPaymentDebit, false);
  return map;
}
constexpr const char* recordKeyOf(const GoldPaymentDebitWriteSideEffectEnvelope&) {
  return "account_movement";
}

JsonMap skeletonOf(const GoldExpenseWriteSideEffectEnvelope& e) {
  JsonMap map = envelopeHead(kExpense, kExpense.table, e.record, e.auditIntent);
  map["side_effect_surfaces"] = expenseCapitalSurfaces("gold_expenses");
  map["expense"] = nullptr;
  // There is no cash_connection among the keys, because prepareExpense puts none into the side
  // effects; asking for it would only add a null.
  copySideEffects(map, e.record, {"legacy_expenditure_candidate", "expense_cash_out_candidate"});
  addEnvelopeTail(map, kExpense, false);
  return map;
}
constexpr const char* recordKeyOf(const GoldExpenseWriteSideEffectEnvelope&) { return "expense"; }

// The capital map carries the draft's state and movement maps, not the record's.
JsonMap skeletonOf(const GoldCapitalWriteSideEffectEnvelope& e) {
  // A type without capital details has no row in gold_capital_movements, only the state, so the
  // envelope names gold_capital_state for it.
  const bool writesDetails = e.record.draft.input().typeFields().writesCapitalDetails;
  JsonMap map =
      envelopeHead(kCapital, writesDetails ? "gold_capital_movements" : "gold_capital_state",
                   e.record, e.auditIntent);
  map["movement_type"] = json::text(goldCapitalMovementTypeName(e.record.movementType()));
  map["side_effect_surfaces"] = expenseCapitalSurfaces("gold_expenses");
  // "capital_movement" is the draft's movement map here, or null. In the task payload the same key
  // holds the record's whole contract map.
  copySideEffects(map, e.record,
                  {"capital_state", "capital_movement", "legacy_capital_candidate",
                   "legacy_capitaldetails_candidate"});
  addEnvelopeTail(map, kCapital, false);
  return map;
}
// Null makes completeMap and writeText leave out the record entry, which a capital envelope does
// not have.
constexpr const char* recordKeyOf(const GoldCapitalWriteSideEffectEnvelope&) { return nullptr; }

// Builds each nested map anew on every call. writeText describes the same content as text, so an
// entry filled here must be filled there too, or the map and the text drift apart.
template <typename Envelope>
JsonMap completeMap(const Envelope& e) {
  JsonMap map = skeletonOf(e);
  if (const char* key = recordKeyOf(e)) map[key] = e.record.toContractMap();
  map["audit_intent"] = e.auditIntent.toContractMap();
  map["sync_task"] = e.syncTask.toMap();
  return map;
}

template <typename Envelope>
std::string writeText(const Envelope& e) {
  // The boundary task's map, its payload (a long JSON text) quoted once.
  const std::string payload = goldWriteJsonQuoted(
      e.texts.boundaryPayload.get([&e] { return e.syncTask.payloadJson().toStdString(); }));
  // The task's map is made from a copy with an empty payload, so the long text is not escaped
  // again by the JSON writer; the quoted form then takes its place. The payload is a text inside
  // the JSON, not a nested map: {"a":1} appears as "{\"a\":1}".
  const std::string task = goldWriteJsonTextWithEntries(
      e.syncTask.copyWith({.payloadJson = QString()}).toMap(), {{"payloadJson", &payload}});
  // The entries hold pointers, so what they refer to must outlive the final call: `task` is a
  // local of this function and the other texts are kept by the envelope.
  std::vector<GoldWriteJsonEntry> entries = {{"audit_intent", &e.auditIntentContractMapText()},
                                             {"sync_task", &task}};
  if (const char* key = recordKeyOf(e)) entries.push_back({key, &e.recordContractMapText()});
  return goldWriteJsonTextWithEntries(skeletonOf(e), entries);
}

// Written at the first call and kept in the envelope, to which the returned reference belongs. A
// later change to the record, intent or task would not show in a text that is already written.
template <typename Envelope>
const std::string& envelopeText(const Envelope& e) {
  return e.texts.envelope.get([&e] { return writeText(e); });
}

// After prepare the text is already there and is returned as it is. The writer given here serves
// an envelope without one and goes through the full map, side effects included.
template <typename Envelope>
const std::string& recordText(const Envelope& e) {
  return e.texts.record.get([&e] { return goldWriteJsonText(e.record.toContractMap()); });
}

template <typename Envelope>
const std::string& persistedText(const Envelope& e) {
  return e.texts.persistedDraft.get(
      [&e] { return goldWriteJsonText(e.record.toPersistedDomainDraftMap()); });
}

template <typename Envelope>
const std::string& intentText(const Envelope& e) {
  return e.texts.auditIntent.get([&e] { return goldWriteJsonText(e.auditIntent.toContractMap()); });
}

}  // namespace

// The five envelope types are handled by templates that rely on members of the same name: record,
// auditIntent, syncTask and texts. A new type needs overloads of skeletonOf and recordKeyOf and
// these five forwarding methods.
JsonMap GoldBuyingWriteSideEffectEnvelope::toContractMap() const { return completeMap(*this); }
const std::string& GoldBuyingWriteSideEffectEnvelope::contractMapText() const {
  return envelopeText(*this);
}
const std::string& GoldBuyingWriteSideEffectEnvelope::recordContractMapText() const {
  return recordText(*this);
}
// writeText calls this method too, so the intent inside the envelope's text and the one returned
// here are the same string.
const std::string& GoldBuyingWriteSideEffectEnvelope::auditIntentContractMapText() const {
  return intentText(*this);
}
// Written from the completed record, so after prepare it carries the "V4B-01" microphase and the
// side effects.
const std::string& GoldBuyingWriteSideEffectEnvelope::persistedDomainDraftText() const {
  return persistedText(*this);
}

JsonMap GoldSellingWriteSideEffectEnvelope::toContractMap() const { return completeMap(*this); }
const std::string& GoldSellingWriteSideEffectEnvelope::contractMapText() const {
  return envelopeText(*this);
}
const std::string& GoldSellingWriteSideEffectEnvelope::recordContractMapText() const {
  return recordText(*this);
}
const std::string& GoldSellingWriteSideEffectEnvelope::auditIntentContractMapText() const {
  return intentText(*this);
}
const std::string& GoldSellingWriteSideEffectEnvelope::persistedDomainDraftText() const {
  return persistedText(*this);
}

JsonMap GoldPaymentDebitWriteSideEffectEnvelope::toContractMap() const {
  return completeMap(*this);
}
const std::string& GoldPaymentDebitWriteSideEffectEnvelope::contractMapText() const {
  return envelopeText(*this);
}
const std::string& GoldPaymentDebitWriteSideEffectEnvelope::recordContractMapText() const {
  return recordText(*this);
}
const std::string& GoldPaymentDebitWriteSideEffectEnvelope::auditIntentContractMapText() const {
  return intentText(*this);
}
const std::string& GoldPaymentDebitWriteSideEffectEnvelope::persistedDomainDraftText() const {
  return persistedText(*this);
}

JsonMap GoldExpenseWriteSideEffectEnvelope::toContractMap() const { return completeMap(*this); }
const std::string& GoldExpenseWriteSideEffectEnvelope::contractMapText() const {
  return envelopeText(*this);
}
const std::string& GoldExpenseWriteSideEffectEnvelope::recordContractMapText() const {
  return recordText(*this);
}
const std::string& GoldExpenseWriteSideEffectEnvelope::auditIntentContractMapText() const {
  return intentText(*this);
}
const std::string& GoldExpenseWriteSideEffectEnvelope::persistedDomainDraftText() const {
  return persistedText(*this);
}

JsonMap GoldCapitalWriteSideEffectEnvelope::toContractMap() const { return completeMap(*this); }
const std::string& GoldCapitalWriteSideEffectEnvelope::contractMapText() const {
  return envelopeText(*this);
}
// The envelope's text does not contain this one, as capital has no record entry there. It is the
// text that the task payload holds under "capital_movement".
const std::string& GoldCapitalWriteSideEffectEnvelope::recordContractMapText() const {
  return recordText(*this);
}
const std::string& GoldCapitalWriteSideEffectEnvelope::auditIntentContractMapText() const {
  return intentText(*this);
}
// Holds the side effects under "v4b04SideEffectEnvelope", the key that expenses use as well, so
// the key alone does not tell which of the two kinds was stored.
const std::string& GoldCapitalWriteSideEffectEnvelope::persistedDomainDraftText() const {
  return persistedText(*this);
}

}  // namespace velmorant
