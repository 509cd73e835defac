/*
 * Builds gold sync tasks from a small sample of ids, key and stamp, with the same output for the
 * same input. The sample's family selects a row of contract codes; goldSyncEnvelope combines that
 * row, the sample and fixed domain maps into a JSON payload, and goldContractTask dumps it into a
 * SyncTask. Transaction families nest a record, an audit intent and a side-effect envelope that
 * holds a second, boundary task, while master families carry one flat record. The same ids and key
 * appear at several depths, so they are derived from the one sample rather than passed separately.
 */
#pragma once

// Gold contract sync tasks as the gold write path queues them: the task and
// its payload envelope, keys in wire order, with domain maps shaped like the
// stored records' contract maps. Header-only so that the sync benchmarks can
// build the same tasks without a store. The ids, keys, contract codes and
// top-level entries agree with the write path's own builders
// (gold_write_task_normalisation_test.cpp checks them against each other);
// only the domain maps inside are made up.

#include "core_domain/json_map.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace velmorant::testing {

// The numeric values index the code table in goldFamilyCodes, so the order here and the order of
// the rows must change together. A new family also needs a case in goldSyncEnvelope and a decision
// in isGoldMasterFamily.
enum class GoldWriteFamily {
  buying,
  selling,
  paymentDebit,
  expense,
  capitalInitialisation,
  capitalMovement,
  customerMaster,
  supplierMaster,
  expenseCategoryMaster,
};

// The rows are filled by position and each field is a plain C string, so two swapped values would
// still compile. The last two are null for master families; check for that before using them.
struct GoldFamilyCodes {
  const char* workItem;
  const char* policy;
  const char* entityType;
  const char* writeEvent;
  const char* writeFamily;
  const char* conflictClass;
  const char* localTable;
  const char* domainArea;
  const char* taskIdSuffix;
  const char* scopeText;
  const char* boundaryTaskSuffix;  // transaction writes only
  const char* boundaryEntityType;  // transaction writes only
};

// Returns a reference into a static table, so callers may keep it for the life of the program. The
// family must be one of the declared enumerators, as it is used directly as an index.
inline const GoldFamilyCodes& goldFamilyCodes(GoldWriteFamily family) {
  // Shared by the expense row and both capital rows; an edit changes three families at once.
  static const char* const kTransactionPolicyExpense =
      "ENQUEUE_PENDING_EXPENSE_CAPITAL_SYNC_TASK_AFTER_LOCAL_WRITE";
  // Shared by the three master rows.
  static const char* const kMasterPolicy =
      "ENQUEUE_PENDING_MASTER_SYNC_TASK_AFTER_MODERN_UI_LOCAL_MASTER_WRITE";
  static const char* const kExpenseScope =
      "expense/capital pending sync enqueue only; no backend materialization, no live sync run, "
      "no schema change, no UI, no printer, no installer, no release claim";
  static const char* const kMasterScope =
      "customer/supplier/expense-category master pending sync enqueue only; no backend "
      "materialization, no live sync run, no schema change, no printer, no export writer, no "
      "ledger posting";
  // One row per family in enum order. The two capital rows share their task id suffix, so an
  // initialisation and a movement with the same record id would get the same task id. They differ
  // in conflict class, and the initialisation row pairs the table gold_capital_state with the
  // boundary type gold_capital_movements.
  static const GoldFamilyCodes kCodes[] = {
      {"V6B-01", "ENQUEUE_PENDING_BUYING_SYNC_TASK_AFTER_LOCAL_BUYING_WRITE",
       "gold_buying_transaction", "gold_buying_transaction_committed", "transaction",
       "financial_ledger", "gold_buying_transactions", "transaction", ":v6b01-buying-sync",
       "buying transaction pending sync enqueue only; no backend materialization, no live sync "
       "run, no schema change, no UI, no printer, no installer, no release claim",
       ":v4b01-sync", "gold_buying_transactions"},
      {"V6B-02", "ENQUEUE_PENDING_SELLING_SYNC_TASK_AFTER_LOCAL_SELLING_WRITE",
       "gold_selling_transaction", "gold_selling_transaction_committed", "transaction",
       "financial_ledger", "gold_selling_transactions", "transaction", ":v6b02-selling-sync",
       "selling transaction pending sync enqueue only; no backend materialization, no live sync "
       "run, no schema change, no UI, no printer, no installer, no release claim",
       ":v4b02-sync", "gold_selling_transactions"},
      {"V6B-03", "ENQUEUE_PENDING_PAYMENT_DEBIT_SYNC_TASK_AFTER_LOCAL_ACCOUNT_MOVEMENT_WRITE",
       "gold_account_movement", "gold_account_movement_committed", "payment_debit",
       "financial_ledger", "gold_account_movements", "payment_debit", ":v6b03-payment-debit-sync",
       "payment/debit account movement pending sync enqueue only; no backend materialization, "
       "no live sync run, no schema change, no UI, no printer, no installer, no release claim",
       ":v4b03-sync", "gold_account_movements"},
      {"V6B-04", kTransactionPolicyExpense, "gold_expense", "gold_expense_committed",
       "expense_capital", "financial_ledger", "gold_expenses", "expense_capital",
       ":v6b04-expense-sync", kExpenseScope, ":v4b04-expense-sync", "gold_expenses"},
      {"V6B-04", kTransactionPolicyExpense, "gold_capital_state", "gold_capital_state_written",
       "expense_capital", "capital_snapshot", "gold_capital_state", "expense_capital",
       ":v6b04-capital-sync", kExpenseScope, ":v4b04-capital-sync", "gold_capital_movements"},
      {"V6B-04", kTransactionPolicyExpense, "gold_capital_movement",
       "gold_capital_movement_committed", "expense_capital", "financial_ledger",
       "gold_capital_movements", "expense_capital", ":v6b04-capital-sync", kExpenseScope,
       ":v4b04-capital-sync", "gold_capital_movements"},
      {"V14AF", kMasterPolicy, "gold_customer", "gold_customer_master_written", "party_master",
       "reference_master", "gold_customers", "party_master", ":v14af-customer-master-sync",
       kMasterScope, nullptr, nullptr},
      {"V14AF", kMasterPolicy, "gold_supplier", "gold_supplier_master_written", "party_master",
       "reference_master", "gold_suppliers", "party_master", ":v14af-supplier-master-sync",
       kMasterScope, nullptr, nullptr},
      {"V14AF", kMasterPolicy, "gold_expense_category", "gold_expense_category_written",
       "expense_capital", "reference_master", "gold_expense_categories", "expense_category_master",
       ":v14af-expense-category-master-sync", kMasterScope, nullptr, nullptr},
  };
  // For example, supplierMaster has the value 7 and gets the eighth row, gold_supplier.
  return kCodes[static_cast<int>(family)];
}

// This split decides three things elsewhere: whether the key and task id carry a stamp, whether
// the operation is update or create, and whether a boundary task exists.
inline bool isGoldMasterFamily(GoldWriteFamily family) {
  return family == GoldWriteFamily::customerMaster || family == GoldWriteFamily::supplierMaster ||
         family == GoldWriteFamily::expenseCategoryMaster;
}

// One gold write whose contract task is built.
struct GoldWriteSample {
  // The defaults describe a buying write as a whole. Changing just the family leaves the buying
  // record id and key in place, so set those too when the text matters.
  GoldWriteFamily family = GoldWriteFamily::buying;
  QString recordId =
      QStringLiteral("gold_buying_tenant_1_store_1_branch_1_device_1_1773482400000000");
  // These four local ids equal the ones in kContext; tests that normalise a default sample with
  // that context rely on the match.
  QString tenantId = QStringLiteral("tenant-1");
  QString storeId = QStringLiteral("store-1");
  QString branchId = QStringLiteral("branch-1");
  QString deviceId = QStringLiteral("device-1");
  QString idempotencyKey = QStringLiteral("gold-buying-key-0001");
  std::int64_t sequenceNumber = 7;
  // Supplies the created, updated and occurred times, and the stamp in master keys. The business
  // date in the domain maps is fixed text and doesn't follow a change made here.
  UtcDateTime stampedAt = UtcDateTime::fromUtcFields(2026, 3, 14, 9, 30, 15, 250);
};

// The contract task's key: the write's own, or for a master save the
// record's key followed by ":" and the save's microsecond stamp (every save
// is a change of its own).
inline QString goldContractTaskKey(const GoldWriteSample& sample) {
  // Two saves of one customer a microsecond apart get keys that differ in the last digit, so the
  // second isn't taken for a resend of the first. A transaction write keeps one key however often
  // it is built.
  if (!isGoldMasterFamily(sample.family)) return sample.idempotencyKey;
  return sample.idempotencyKey + u':' + QString::number(sample.stampedAt.microsecondsSinceEpoch());
}

// The contract task's id: the record id and the builder's suffix, for a
// master save followed by ":" and the stamp.
inline QString goldContractTaskId(const GoldWriteSample& sample) {
  // A buying write's id is the record id plus :v6b01-buying-sync. A supplier save ends in
  // :v14af-supplier-master-sync, a colon and the stamp, the same stamp as in its key, so id and
  // key change together from save to save.
  const QString id = sample.recordId + QLatin1String(goldFamilyCodes(sample.family).taskIdSuffix);
  if (!isGoldMasterFamily(sample.family)) return id;
  return id + u':' + QString::number(sample.stampedAt.microsecondsSinceEpoch());
}

namespace gold_envelope_detail {

// Qt strings are UTF-16 inside; toStdString gives the UTF-8 that the JSON maps hold.
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The draft's transaction contract map: amounts as texts with fixed scales.
inline JsonMap draftTransactionMap(const GoldWriteSample& sample) {
  // The figures are constants that fit together and don't depend on the sample: 25.430 gross less
  // 1.420 water is the 24.010 in effectMap, 21.60 karat out of 24 is a purity of 0.900000, and
  // 120.00 plus 31061.43 less 31000.00 is the balance of 181.43. Text keeps trailing zeros that a
  // JSON number would lose.
  JsonMap map = JsonMap::object();
  map["transaction_type"] = "customer_buying";
  map["legacy_source_form"] = "frmGoldBuying";
  map["legacy_source_procedure"] = "SaveBuying";
  map["party_code"] = "C-0042";
  map["party_display_name"] = "Ama Mensah";
  map["business_date"] = "2026-03-14";
  map["gross_weight_grams"] = "25.430";
  map["water_weight_grams"] = "1.420";
  map["water_deduction_reading"] = "22.65";
  map["karat"] = "21.60";
  map["purity_ratio"] = "0.900000";
  map["rate_per_pound"] = "9500.00";
  map["effective_rate_per_gram"] = "1221.4286";
  map["amount"] = "31061.43";
  map["transfer_or_payment"] = "31000.00";
  map["balance_before"] = "120.00";
  map["balance_after"] = "181.43";
  map["payment_mode"] = "cash";
  map["reference_text"] = "";
  map["precision_scale"] = 2;
  map["weight_scale"] = 3;
  map["created_by_user_id"] = "user-owner-1";
  map["calculation_trace"] =
      JsonMap::array({"gross_minus_water", "karat_from_reading", "purity_from_karat",
                      "effective_rate", "amount", "balance"});
  (void)sample;
  return map;
}

inline JsonMap auditIntentMap(const GoldWriteSample& sample, const GoldFamilyCodes& codes) {
  JsonMap map = JsonMap::object();
  // The same prefix and record id are written in recordContractMap and sideEffectMap as their
  // reference to this intent, so a change of format has to be made in all three.
  map["id"] = "V3G02:" + utf8(sample.recordId);
  map["action"] = "transactionCommitted";
  map["target_kind"] = codes.entityType;
  map["target_record_id"] = utf8(sample.recordId);
  map["contract_table"] = codes.localTable;
  map["legacy_table"] = "Transactions";
  map["source_form"] = "frmGoldBuying";
  map["source_procedure"] = "SaveBuying";
  map["actor_user_id"] = "user-owner-1";
  map["actor_role"] = "owner";
  map["permission_operation"] = "buyGold";
  map["business_date"] = "2026-03-14";
  // A constant, not a digest of the payload built here, so it stays the same when the sample
  // changes.
  map["payload_hash"] = "5f2b9c1e0d7a4b3c8e6f1a2d9c0b7e4f3a6d8c1b2e5f7a9c0d3e6b8f1a4c7d2e";
  map["expected_side_effect_surfaces"] = JsonMap::array({"ledger", "stock", "cash", "sync"});
  map["tenant_id"] = utf8(sample.tenantId);
  map["store_id"] = utf8(sample.storeId);
  map["branch_id"] = utf8(sample.branchId);
  map["device_id"] = utf8(sample.deviceId);
  return map;
}

// The kind goes into the id, which keeps several effects of one record apart, such as
// customer_ledger and inventory_buy_lot. It is wrapped in std::string because two C strings can't
// be joined with a plus sign.
inline JsonMap effectMap(const char* kind, const GoldWriteSample& sample) {
  JsonMap map = JsonMap::object();
  map["id"] = std::string(kind) + ":" + utf8(sample.recordId);
  map["kind"] = kind;
  map["source_transaction_id"] = utf8(sample.recordId);
  map["business_date"] = "2026-03-14";
  map["party_code"] = "C-0042";
  map["weight_grams"] = "24.010";
  map["purity_ratio"] = "0.900000";
  map["amount"] = "31061.43";
  map["direction"] = "increase";
  map["rule_id"] = "V3D-01";
  return map;
}

// Called separately for the record, the boundary task and the side-effect envelope. The result
// depends just on the sample and codes, so the copies agree.
inline JsonMap sideEffectMap(const GoldWriteSample& sample, const GoldFamilyCodes& codes) {
  JsonMap map = JsonMap::object();
  map["microchunk"] = "V4B-01";
  map["policy"] = "ATOMIC_BUYING_WRITE_WITH_V3_LEDGER_STOCK_AUDIT_SYNC_SIDE_EFFECT_PLAN";
  map["customer_ledger_contract"] = effectMap("customer_ledger", sample);
  // Must stay equal to balance_after in the draft map.
  map["customer_balance_after"] = "181.43";
  map["inventory_buy_lot"] = effectMap("inventory_buy_lot", sample);
  map["inventory_buy_movement"] = effectMap("inventory_buy_movement", sample);
  map["cash_connection"] = effectMap("cash_out_connection", sample);
  map["audit_intent_id"] = "V3G02:" + utf8(sample.recordId);
  // goldSyncEnvelope builds the transaction record before it branches on the family, so this also
  // runs for master rows, whose boundary type is null. The fallback to the local table keeps a
  // null pointer from being turned into a string.
  map["sync_entity_type"] = codes.boundaryEntityType ? codes.boundaryEntityType : codes.localTable;
  map["runtime_scope"] =
      "local-first buying write boundary only; no formula change, no precision change, no "
      "golden-output change, no new table, no destructive migration, no UI, no printer, no live "
      "cloud sync execution, no installer, no deployment, no production release";
  return map;
}

// The record is self-contained: it embeds its side effects and then takes in the draft's entries
// at the same level.
inline JsonMap recordContractMap(const GoldWriteSample& sample, const GoldFamilyCodes& codes) {
  JsonMap map = JsonMap::object();
  map["id"] = utf8(sample.recordId);
  map["tenantId"] = utf8(sample.tenantId);
  map["storeId"] = utf8(sample.storeId);
  map["branchId"] = utf8(sample.branchId);
  map["deviceId"] = utf8(sample.deviceId);
  // Absent links are written as explicit nulls, so the keys are present in the payload; leaving
  // them out would change its bytes.
  map["legacySourceRowHash"] = nullptr;
  map["idempotencyKey"] = utf8(sample.idempotencyKey);
  map["auditIntentId"] = "V3G02:" + utf8(sample.recordId);
  map["correctionId"] = nullptr;
  map["originalRecordId"] = nullptr;
  map["reversalId"] = nullptr;
  map["isReversed"] = false;
  map["businessDate"] = "2026-03-14";
  map["v4b01SideEffectEnvelope"] = sideEffectMap(sample, codes);
  map["createdAt"] = utf8(sample.stampedAt.toIsoString());
  map["updatedAt"] = utf8(sample.stampedAt.toIsoString());
  // The draft is held in a named variable because items() refers to the map it is called on, and a
  // temporary in the loop header could be gone before the first step. Its entries would replace
  // equal keys set above; at present no key occurs in both.
  const JsonMap draft = draftTransactionMap(sample);
  for (const auto& item : draft.items()) map[item.key()] = item.value();
  return map;
}

// Needs a transaction family, since the suffix and boundary type are null for master rows.
// goldSyncEnvelope keeps to this by reaching it through envelopeContractMap in the transaction
// cases alone.
inline SyncTask boundaryTask(const GoldWriteSample& sample, const GoldFamilyCodes& codes,
                             const JsonMap& record) {
  JsonMap payload = JsonMap::object();
  payload["microchunk"] = "V4B-01";
  payload["entity_type"] = codes.boundaryEntityType;
  payload["entity_id"] = utf8(sample.recordId);
  payload["transaction"] = record;
  payload["side_effects"] = sideEffectMap(sample, codes);
  payload["audit_intent"] = auditIntentMap(sample, codes);
  // For a buying write both the id and the key end in :v4b01-sync. The contract task uses the bare
  // sample key, so the backend can tell the two pushes apart. No cloud ids are set on this task.
  return SyncTask(
      {.id = sample.recordId + QLatin1String(codes.boundaryTaskSuffix),
       .entityType = QString::fromLatin1(codes.boundaryEntityType),
       .entityId = sample.recordId,
       .payloadJson = QString::fromStdString(payload.dump()),
       .tenantId = sample.tenantId,
       .storeId = sample.storeId,
       .branchId = sample.branchId,
       .deviceId = sample.deviceId,
       // The boundary task is pushed on its own, under a key of its own.
       .idempotencyKey = sample.idempotencyKey + QLatin1String(codes.boundaryTaskSuffix),
       .createdAt = sample.stampedAt});
}

inline JsonMap envelopeContractMap(const GoldWriteSample& sample, const GoldFamilyCodes& codes,
                                   const JsonMap& record) {
  // Built once and then read from, so the entries lifted to the top level equal those inside the
  // side effects. The map is const, and reading a missing key from it isn't allowed, so each name
  // looked up below has to be one that sideEffectMap sets.
  const JsonMap effects = sideEffectMap(sample, codes);
  JsonMap map = JsonMap::object();
  map["microchunk"] = "V4B-01";
  map["policy"] = effects["policy"];
  map["transaction_table"] = codes.boundaryEntityType;
  map["transaction_id"] = utf8(sample.recordId);
  map["tenant_id"] = utf8(sample.tenantId);
  map["store_id"] = utf8(sample.storeId);
  map["branch_id"] = utf8(sample.branchId);
  map["device_id"] = utf8(sample.deviceId);
  map["business_date"] = "2026-03-14";
  map["idempotency_key"] = utf8(sample.idempotencyKey);
  map["audit_intent_id"] = effects["audit_intent_id"];
  // A list of names, not of keys in this map: it says cash_out_connection, the effect's kind,
  // where the entry itself is called cash_connection.
  map["side_effect_surfaces"] =
      JsonMap::array({codes.boundaryEntityType, "customer_ledger_contract",
                      "customer_balance_after", "inventory_buy_lot", "inventory_buy_movement",
                      "cash_out_connection", "audit_intent", "sync_outbox_task"});
  // The key keeps this name for selling, payment, expense and capital writes as well.
  map["buying_transaction"] = record;
  for (const char* key : {"customer_ledger_contract", "customer_balance_after", "inventory_buy_lot",
                          "inventory_buy_movement", "cash_connection"}) {
    map[key] = effects[key];
  }
  map["audit_intent"] = auditIntentMap(sample, codes);
  // The boundary task holds its payload as dumped JSON text, so the record inside it is a separate
  // copy and not a reference to the one above.
  map["sync_task"] = boundaryTask(sample, codes, record).toMap();
  map["has_ledger_side_effect"] = true;
  map["has_stock_side_effect"] = true;
  map["has_audit_side_effect"] = true;
  map["has_sync_side_effect"] = true;
  map["runtime_scope"] = effects["runtime_scope"];
  map["production_release_authorized"] = false;
  return map;
}

// A flat record without audit intent or side effects. The code and name match the party in the
// draft map.
inline JsonMap masterContractMap(const GoldWriteSample& sample) {
  JsonMap map = JsonMap::object();
  map["id"] = utf8(sample.recordId);
  map["tenantId"] = utf8(sample.tenantId);
  map["storeId"] = utf8(sample.storeId);
  map["branchId"] = utf8(sample.branchId);
  map["deviceId"] = utf8(sample.deviceId);
  map["legacySourceRowHash"] = nullptr;
  // This is the record's plain key; the stamped key of the save stands in the envelope around it.
  map["idempotencyKey"] = utf8(sample.idempotencyKey);
  map["createdAt"] = utf8(sample.stampedAt.toIsoString());
  map["updatedAt"] = utf8(sample.stampedAt.toIsoString());
  map["code"] = "C-0042";
  map["display_name"] = "Ama Mensah";
  map["phone"] = "+233 20 000 0042";
  map["opening_balance"] = "0.00";
  map["is_terminated"] = false;
  return map;
}

}  // namespace gold_envelope_detail

// The gold sync payload envelope of the write: work item, policy and scope
// text, the record's scope, the contract keys, then the domain maps.
inline JsonMap goldSyncEnvelope(const GoldWriteSample& sample) {
  using namespace gold_envelope_detail;
  const GoldFamilyCodes& codes = goldFamilyCodes(sample.family);
  const bool master = isGoldMasterFamily(sample.family);
  JsonMap envelope = JsonMap::object();
  // Keys are set in wire order, so a new entry belongs at its place in the sequence and not simply
  // at the end.
  envelope["microchunk"] = codes.workItem;
  envelope["sourceMicrophase"] = master ? "14AF" : "6B";
  envelope["policy"] = codes.policy;
  envelope["scope"] = codes.scopeText;
  envelope["id"] = utf8(sample.recordId);
  envelope["tenantId"] = utf8(sample.tenantId);
  envelope["storeId"] = utf8(sample.storeId);
  envelope["branchId"] = utf8(sample.branchId);
  envelope["deviceId"] = utf8(sample.deviceId);
  envelope["velmorantSyncContractVersion"] = 1;
  envelope["velmorantSyncNamespace"] = "velmorant";
  envelope["velmorantSyncEntityType"] = codes.entityType;
  // The write event goes out under two key names, which have to carry the same value.
  envelope["velmorantSyncWriteEventType"] = codes.writeEvent;
  envelope["velmorantWriteEventType"] = codes.writeEvent;
  envelope["velmorantWriteFamily"] = codes.writeFamily;
  envelope["velmorantConflictClass"] = codes.conflictClass;
  envelope["velmorantMergePolicy"] = "manager_review";
  envelope["velmorantLocalTable"] = codes.localTable;
  envelope["velmorantDomainArea"] = codes.domainArea;
  // Comes from the same helper as the task's idempotency key, so payload and task can't disagree,
  // also for a master save with its stamp.
  envelope["velmorantIdempotencyKey"] = utf8(goldContractTaskKey(sample));
  envelope["velmorantIdempotencyKeyVersion"] = 1;
  envelope["velmorantRecordVersion"] = 1;
  envelope["velmorantMutationVersion"] = 1;
  // Must agree with the SyncOperation that goldContractTask picks by the same master test.
  envelope["operation"] = master ? "update" : "create";
  envelope["state"] = "pending";
  envelope["sequenceNumber"] = sample.sequenceNumber;
  envelope["occurredAtLocal"] = utf8(sample.stampedAt.toIsoString());

  const JsonMap record = recordContractMap(sample, codes);
  // There is no default case, so a compiler that warns about unhandled enumerators will point here
  // when a family is added; without a case its envelope would lack a domain map.
  switch (sample.family) {
    case GoldWriteFamily::buying:
    case GoldWriteFamily::selling:
      envelope["transaction"] = record;
      envelope["auditIntent"] = auditIntentMap(sample, codes);
      envelope["sideEffectEnvelope"] = envelopeContractMap(sample, codes, record);
      break;
    // Payment writes add the application plan and the cash connection beside the record, as
    // effects with kinds of their own.
    case GoldWriteFamily::paymentDebit:
      envelope["accountMovement"] = record;
      envelope["applicationPlan"] = effectMap("payment_debit_application_plan", sample);
      envelope["cashConnection"] = effectMap("cash_or_balance_only_connection", sample);
      envelope["auditIntent"] = auditIntentMap(sample, codes);
      envelope["sideEffectEnvelope"] = envelopeContractMap(sample, codes, record);
      break;
    case GoldWriteFamily::expense:
      envelope["expense"] = record;
      envelope["auditIntent"] = auditIntentMap(sample, codes);
      envelope["sideEffectEnvelope"] = envelopeContractMap(sample, codes, record);
      break;
    // Both capital families have the same shape, a state effect next to the movement; just their
    // codes differ.
    case GoldWriteFamily::capitalInitialisation:
    case GoldWriteFamily::capitalMovement:
      envelope["capitalState"] = effectMap("capital_state", sample);
      envelope["capitalMovement"] = record;
      envelope["auditIntent"] = auditIntentMap(sample, codes);
      envelope["sideEffectEnvelope"] = envelopeContractMap(sample, codes, record);
      break;
    // Master cases add one map each and leave out the audit intent and side-effect envelope, which
    // would need the boundary codes they lack.
    case GoldWriteFamily::customerMaster:
      envelope["customerMaster"] = masterContractMap(sample);
      break;
    case GoldWriteFamily::supplierMaster:
      envelope["supplierMaster"] = masterContractMap(sample);
      break;
    case GoldWriteFamily::expenseCategoryMaster:
      envelope["expenseCategoryMaster"] = masterContractMap(sample);
      break;
  }
  // The guard is required: the boundary strings are null for master rows, and adding a null C
  // string to a std::string is undefined.
  if (!master) {
    // The same text as the id made in boundaryTask, for instance the record id followed by
    // :v4b01-sync, so the nested task can be found from the top level.
    envelope["legacyV4BTaskId"] = utf8(sample.recordId) + codes.boundaryTaskSuffix;
    envelope["legacyV4BEntityType"] = codes.boundaryEntityType;
  }
  envelope["backendMaterialized"] = false;
  envelope["productionReleaseAuthorized"] = false;
  // Set for master envelopes only, and last, after the flags that both kinds share.
  if (master) envelope["liveSyncStarted"] = false;
  return envelope;
}

// The contract sync task of the write, carrying `envelope` (by default the
// write's own). Cloud ids are those given (absent before the shop is linked).
struct GoldCloudScope {
  // The four ids travel as a set: goldContractTask copies all of them or leaves the task's cloud
  // fields at their defaults.
  QString tenantId;
  QString storeId;
  QString branchId;
  QString deviceId;
};

// The local scope of the gold sync tests and the cloud ids it is linked to.
inline const SyncContext kContext{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                                  QStringLiteral("branch-1"), QStringLiteral("device-1")};
// Each id differs from its local counterpart, cloud-t against tenant-1, so a check shows which
// scope was sent. Being inline, the header can be included in several sources that share one
// object.
inline const GoldCloudScope kCloud{QStringLiteral("cloud-t"), QStringLiteral("cloud-s"),
                                   QStringLiteral("cloud-b"), QStringLiteral("cloud-d")};

// A given envelope replaces the payload and nothing else: id, entity, key and local scope still
// come from the sample. A caller that passes its own map must keep the ids and key in it in step
// with the sample.
inline SyncTask goldContractTask(const GoldWriteSample& sample,
                                 const std::optional<JsonMap>& envelope = std::nullopt,
                                 const std::optional<GoldCloudScope>& cloud = std::nullopt) {
  const GoldFamilyCodes& codes = goldFamilyCodes(sample.family);
  const JsonMap payload = envelope ? *envelope : goldSyncEnvelope(sample);
  // Designated initialisers must follow the order in which SyncTask::Fields declares its members,
  // so a new entry can't simply be added at the end.
  SyncTask::Fields fields{
      .id = goldContractTaskId(sample),
      .entityType = QString::fromLatin1(codes.entityType),
      .entityId = sample.recordId,
      .operation =
          isGoldMasterFamily(sample.family) ? SyncOperation::update : SyncOperation::create,
      .payloadJson = QString::fromStdString(payload.dump()),
      .tenantId = sample.tenantId,
      .storeId = sample.storeId,
      .branchId = sample.branchId,
      .deviceId = sample.deviceId,
      .createdByDeviceId = sample.deviceId,
      .createdAtLocal = sample.stampedAt,
      .idempotencyKey = goldContractTaskKey(sample),
      .sequenceNumber = sample.sequenceNumber,
      .createdAt = sample.stampedAt,
  };
  // The cloud ids are set on the task but not written into the payload, which is already dumped
  // with the local ids at this point.
  if (cloud) {
    fields.cloudTenantId = cloud->tenantId;
    fields.cloudStoreId = cloud->storeId;
    fields.cloudBranchId = cloud->branchId;
    fields.cloudDeviceId = cloud->deviceId;
  }
  return SyncTask(fields);
}

}  // namespace velmorant::testing
