/*
 * Turns one local gold write, or one save of a master record, into the pending sync task that
 * describes it. Each public builder picks a row of contract names and passes it to one of two
 * templates: buildTransactionTask for writes that arrive in a side-effect envelope,
 * buildMasterTask for bare master records. Both templates check the record's key, branch and
 * device, collect the ids in a TaskSubject, write the shared keys with envelopeHead, add their own
 * keys and finish in contractTask. The payload and the task's own fields are filled from the same
 * subject, time and sequence number, so they agree. The finished task is returned to the caller,
 * and no state is kept between calls.
 */
#include "data_local/gold/velmorant_pending_sync_task_builders.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_write_json.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

#include <utility>
#include <vector>

namespace velmorant {

namespace {

// The contract names and texts of one builder.
struct BuilderCodes {
  // Goes out as the payload's "microchunk" and also opens the text of both field errors.
  const char* workItem;
  const char* policy;
  const char* scopeText;
  // Written twice, as "velmorantSyncEntityType" in the payload and as the task's own entityType,
  // so both come from this one text.
  const char* entityType;
  const char* writeEvent;
  const char* writeFamily;
  const char* conflictClass;
  const char* localTable;
  const char* domainArea;
  // The transaction rows start this with ':' because it is appended directly to the record id. The
  // master rows leave the colon out because buildMasterTask puts one on each side. Mixing the two
  // forms would give ids with a doubled or missing colon.
  const char* taskSuffix;
  // The field checks' texts: "<workItem> rejects unnormalized <what> sync
  // enqueue scope/idempotency fields." and "<workItem> cannot enqueue
  // Velmorant <what> sync task because <field> is empty."
  const char* fieldWhat;
  const char* taskWhat;
};

// Shared by the expense row and both capital rows, so a change here alters the payload of all
// three.
constexpr const char* kExpenseCapitalTaskPolicy =
    "ENQUEUE_PENDING_EXPENSE_CAPITAL_SYNC_TASK_AFTER_LOCAL_WRITE";
constexpr const char* kExpenseCapitalTaskScope =
    "expense/capital pending sync enqueue only; no backend materialization, no live sync run, no "
    "schema change, no UI, no printer, no installer, no release claim";
// Shared by the customer, supplier and expense category rows.
constexpr const char* kMasterPolicy =
    "ENQUEUE_PENDING_MASTER_SYNC_TASK_AFTER_MODERN_UI_LOCAL_MASTER_WRITE";
constexpr const char* kMasterScope =
    "customer/supplier/expense-category master pending sync enqueue only; no backend "
    "materialization, no live sync run, no schema change, no printer, no export writer, no ledger "
    "posting";

// The rows are filled by position and every member is a const char*, so two swapped texts would
// still compile. Keep each row in the member order of BuilderCodes.
constexpr BuilderCodes kBuyingTask{
    "V6B-01",
    "ENQUEUE_PENDING_BUYING_SYNC_TASK_AFTER_LOCAL_BUYING_WRITE",
    "buying transaction pending sync enqueue only; no backend materialization, no live sync run, "
    "no schema change, no UI, no printer, no installer, no release claim",
    "gold_buying_transaction",
    "gold_buying_transaction_committed",
    "transaction",
    "financial_ledger",
    "gold_buying_transactions",
    "transaction",
    ":v6b01-buying-sync",
    "buying",
    "buying"};
constexpr BuilderCodes kSellingTask{
    "V6B-02",
    "ENQUEUE_PENDING_SELLING_SYNC_TASK_AFTER_LOCAL_SELLING_WRITE",
    "selling transaction pending sync enqueue only; no backend materialization, no live sync run, "
    "no schema change, no UI, no printer, no installer, no release claim",
    "gold_selling_transaction",
    "gold_selling_transaction_committed",
    "transaction",
    "financial_ledger",
    "gold_selling_transactions",
    "transaction",
    ":v6b02-selling-sync",
    "selling",
    "selling"};
constexpr BuilderCodes kPaymentDebitTask{
    "V6B-03",
    "ENQUEUE_PENDING_PAYMENT_DEBIT_SYNC_TASK_AFTER_LOCAL_ACCOUNT_MOVEMENT_WRITE",
    "payment/debit account movement pending sync enqueue only; no backend materialization, no "
    "live sync run, no schema change, no UI, no printer, no installer, no release claim",
    "gold_account_movement",
    "gold_account_movement_committed",
    "payment_debit",
    "financial_ledger",
    "gold_account_movements",
    "payment_debit",
    ":v6b03-payment-debit-sync",
    "payment/debit",
    "payment/debit"};
constexpr BuilderCodes kExpenseTask{"V6B-04",
                                    kExpenseCapitalTaskPolicy,
                                    kExpenseCapitalTaskScope,
                                    "gold_expense",
                                    "gold_expense_committed",
                                    "expense_capital",
                                    "financial_ledger",
                                    "gold_expenses",
                                    "expense_capital",
                                    ":v6b04-expense-sync",
                                    "expense/capital",
                                    "expense/capital"};
// Used when the capital write has a movement row of its own. Its task suffix equals that of
// kCapitalState, so the task id does not tell the two cases apart; the entity type does.
constexpr BuilderCodes kCapitalMovement{"V6B-04",
                                        kExpenseCapitalTaskPolicy,
                                        kExpenseCapitalTaskScope,
                                        "gold_capital_movement",
                                        "gold_capital_movement_committed",
                                        "expense_capital",
                                        "financial_ledger",
                                        "gold_capital_movements",
                                        "expense_capital",
                                        ":v6b04-capital-sync",
                                        "expense/capital",
                                        "expense/capital"};
// Differs from kCapitalMovement in entity type, write event, conflict class ("capital_snapshot"
// instead of "financial_ledger") and local table. The write family and the domain area stay the
// same.
constexpr BuilderCodes kCapitalState{"V6B-04",
                                     kExpenseCapitalTaskPolicy,
                                     kExpenseCapitalTaskScope,
                                     "gold_capital_state",
                                     "gold_capital_state_written",
                                     "expense_capital",
                                     "capital_snapshot",
                                     "gold_capital_state",
                                     "expense_capital",
                                     ":v6b04-capital-sync",
                                     "expense/capital",
                                     "expense/capital"};
constexpr BuilderCodes kCustomerMaster{"V14AF",
                                       kMasterPolicy,
                                       kMasterScope,
                                       "gold_customer",
                                       "gold_customer_master_written",
                                       "party_master",
                                       "reference_master",
                                       "gold_customers",
                                       "party_master",
                                       "v14af-customer-master-sync",
                                       "master",
                                       "master"};
constexpr BuilderCodes kSupplierMaster{"V14AF",
                                       kMasterPolicy,
                                       kMasterScope,
                                       "gold_supplier",
                                       "gold_supplier_master_written",
                                       "party_master",
                                       "reference_master",
                                       "gold_suppliers",
                                       "party_master",
                                       "v14af-supplier-master-sync",
                                       "master",
                                       "master"};
// Goes through the master path, yet its write family is "expense_capital", not the "party_master"
// of customers and suppliers. Its domain area differs from its family as well.
constexpr BuilderCodes kExpenseCategoryMaster{"V14AF",
                                              kMasterPolicy,
                                              kMasterScope,
                                              "gold_expense_category",
                                              "gold_expense_category_written",
                                              "expense_capital",
                                              "reference_master",
                                              "gold_expense_categories",
                                              "expense_category_master",
                                              "v14af-expense-category-master-sync",
                                              "master",
                                              "master"};

// The value itself when it is present, not blank and without surrounding blanks.
QString required(const std::optional<QString>& value, const char* field,
                 const BuilderCodes& codes) {
  // Has to come before the trim check, which dereferences the optional.
  if (isBlank(value)) {
    throw StateError(QString::fromLatin1(codes.workItem) + " cannot enqueue Velmorant " +
                     QString::fromLatin1(codes.taskWhat) + " sync task because " +
                     QString::fromLatin1(field) + " is empty.");
  }
  // The value is refused rather than trimmed: "B1 " throws, while "B1" passes. Trimming silently
  // would put a scope or key into the task that differs from the one on the record.
  if (trimText(*value) != *value) {
    throw ArgumentError(QString::fromLatin1(field),
                        QString::fromLatin1(codes.workItem) + " rejects unnormalized " +
                            QString::fromLatin1(codes.fieldWhat) +
                            " sync enqueue scope/idempotency fields.",
                        ErrorValue(*value));
  }
  return *value;
}

// What one contract task is about, once checked.
struct TaskSubject {
  // Fills the payload's "id" as well as the task's entityId and localRecordId.
  QString recordId{};
  QString tenantId{};
  QString storeId{};
  QString branchId{};
  QString deviceId{};
  // For a transaction this is the record's key unchanged; for a master it is that key with the
  // time stamp appended.
  QString idempotencyKey{};
  QString taskId{};
  // Reaches the task only. The payload's "operation" text is chosen in envelopeHead from its
  // `master` flag, so the operation set by a template and the flag it passes must be changed
  // together.
  SyncOperation operation = SyncOperation::create;
};

// Keys 1 to 27 of the envelope.
JsonMap envelopeHead(const BuilderCodes& codes, const TaskSubject& subject, bool master,
                     UtcDateTime time, std::int64_t sequenceNumber) {
  // The assignments follow the key order documented in the header; a key added here belongs at the
  // matching place in that list.
  JsonMap map = JsonMap::object();
  map["microchunk"] = codes.workItem;
  // The `master` flag decides just two values, this one and "operation" further down. Everything
  // else that varies comes from the codes, the subject, the time or the sequence number.
  map["sourceMicrophase"] = master ? "14AF" : "6B";
  map["policy"] = codes.policy;
  map["scope"] = codes.scopeText;
  map["id"] = json::text(subject.recordId);
  map["tenantId"] = json::text(subject.tenantId);
  map["storeId"] = json::text(subject.storeId);
  map["branchId"] = json::text(subject.branchId);
  map["deviceId"] = json::text(subject.deviceId);
  map["velmorantSyncContractVersion"] = 1;
  map["velmorantSyncNamespace"] = "velmorant";
  map["velmorantSyncEntityType"] = codes.entityType;
  // The same event name goes out under this key and the next one, so the two cannot differ.
  map["velmorantSyncWriteEventType"] = codes.writeEvent;
  map["velmorantWriteEventType"] = codes.writeEvent;
  map["velmorantWriteFamily"] = codes.writeFamily;
  map["velmorantConflictClass"] = codes.conflictClass;
  map["velmorantMergePolicy"] = "manager_review";
  map["velmorantLocalTable"] = codes.localTable;
  map["velmorantDomainArea"] = codes.domainArea;
  // Copies the key as it stands in the subject at this moment, so a template has to finish the
  // subject before it calls this function.
  map["velmorantIdempotencyKey"] = json::text(subject.idempotencyKey);
  map["velmorantIdempotencyKeyVersion"] = 1;
  map["velmorantRecordVersion"] = 1;
  map["velmorantMutationVersion"] = 1;
  map["operation"] = master ? "update" : "create";
  map["state"] = "pending";
  map["sequenceNumber"] = sequenceNumber;
  // The same instant becomes the task's createdAtLocal and createdAt in contractTask.
  map["occurredAtLocal"] = json::time(time);
  return map;
}

// Builds the task around a finished payload text. It checks nothing itself and relies on the
// templates having passed branch, device and key through required().
SyncTask contractTask(const BuilderCodes& codes, const TaskSubject& subject, QString payloadJson,
                      UtcDateTime time, std::int64_t sequenceNumber) {
  // Each scope id is stored twice, in the plain field and in its local counterpart, and the device
  // also as the creator; all of them come from the one subject. Designated initialisers must
  // follow the declaration order of SyncTask::Fields, so a new field cannot be put just anywhere
  // in the list.
  return SyncTask(SyncTask::Fields{
      .id = subject.taskId,
      .entityType = QString::fromLatin1(codes.entityType),
      .entityId = subject.recordId,
      .operation = subject.operation,
      .payloadJson = std::move(payloadJson),
      .tenantId = subject.tenantId,
      .storeId = subject.storeId,
      .branchId = subject.branchId,
      .deviceId = subject.deviceId,
      .localRecordId = subject.recordId,
      .localTenantId = subject.tenantId,
      .localStoreId = subject.storeId,
      .localBranchId = subject.branchId,
      .localDeviceId = subject.deviceId,
      .createdByDeviceId = subject.deviceId,
      .createdAtLocal = time,
      .conflictStatus = SyncConflictStatus::none,
      .idempotencyKey = subject.idempotencyKey,
      .sequenceNumber = sequenceNumber,
      .retryCount = 0,
      .state = SyncState::pending,
      .createdAt = time,
  });
}

using DomainMaps = std::vector<std::pair<const char*, JsonMap>>;

// A transaction write's task. Its domain maps are `before`, the record at
// `recordKey`, `after`, the audit intent and the side-effect envelope; the
// record, the intent and the envelope go in as the texts the envelope
// wrote once.
template <typename Envelope>
SyncTask buildTransactionTask(const BuilderCodes& codes, UtcDateTime time, const Envelope& envelope,
                              std::int64_t sequenceNumber, const DomainMaps& before,
                              const char* recordKey, const DomainMaps& after) {
  // An envelope type used here needs a `record`, a `syncTask` and the three contract map text
  // accessors called below.
  const auto& record = envelope.record;
  // The record id, tenant and store are taken over as they are; only the three optional fields
  // pass through required().
  TaskSubject subject{
      .recordId = record.id, .tenantId = record.tenantId, .storeId = record.storeId};
  // The key is checked first, then branch and device, so a record with several bad fields reports
  // the key. buildMasterTask checks the key last.
  subject.idempotencyKey = required(record.idempotencyKey, "idempotencyKey", codes);
  subject.branchId = required(record.branchId, "branchId", codes);
  subject.deviceId = required(record.deviceId, "deviceId", codes);
  // A buying record "r1" gets the task id "r1:v6b01-buying-sync". No time goes into it, so
  // building the task again for the same record gives the same id and the same idempotency key.
  subject.taskId = record.id + QString::fromLatin1(codes.taskSuffix);
  subject.operation = SyncOperation::create;

  JsonMap payload = envelopeHead(codes, subject, false, time, sequenceNumber);
  // These entries hold pointers to texts owned by the envelope, not copies. The accessors must
  // therefore return references that stay valid until the payload is serialised in the return
  // statement.
  std::vector<GoldWriteJsonEntry> written = {
      {recordKey, &envelope.recordContractMapText()},
      {"auditIntent", &envelope.auditIntentContractMapText()},
      {"sideEffectEnvelope", &envelope.contractMapText()}};
  for (const auto& [key, map] : before) payload[key] = map;
  // The null keeps the key's place between the `before` and `after` maps. The text listed under
  // the same name in `written` is supplied when the payload is serialised, which spares building
  // and encoding the record map a second time.
  payload[recordKey] = nullptr;
  for (const auto& [key, map] : after) payload[key] = map;
  // Placeholder like the record's; the key must be spelt exactly as in `written`. The same holds
  // for the next line.
  payload["auditIntent"] = nullptr;
  payload["sideEffectEnvelope"] = nullptr;
  // The envelope already carries a sync task of its own. Its id and entity type are recorded here,
  // while the task returned has its own id and the entity type from the codes.
  payload["legacyV4BTaskId"] = json::text(envelope.syncTask.id());
  payload["legacyV4BEntityType"] = json::text(envelope.syncTask.entityType());
  // This flag and the next are fixed at false for every transaction task and do not depend on the
  // write.
  payload["backendMaterialized"] = false;
  payload["productionReleaseAuthorized"] = false;
  // The payload is moved into the serialiser and must not be used after this point. `written` is
  // only needed up to here.
  return contractTask(
      codes, subject,
      QString::fromStdString(goldWriteJsonTextWithEntries(std::move(payload), written)), time,
      sequenceNumber);
}

// A master save's task, under a stamp of its own.
template <typename Record>
SyncTask buildMasterTask(const BuilderCodes& codes, const char* domainMapKey, UtcDateTime time,
                         const Record& record, std::int64_t sequenceNumber) {
  TaskSubject subject{
      .recordId = record.id, .tenantId = record.tenantId, .storeId = record.storeId};
  // Branch, device, then key: this order decides which field is named when more than one is bad.
  subject.branchId = required(record.branchId, "branchId", codes);
  subject.deviceId = required(record.deviceId, "deviceId", codes);
  // The record's own key is checked before the stamp is added; afterwards a blank key could no
  // longer be noticed, since the joined text would never be blank.
  const QString recordKey = required(record.idempotencyKey, "idempotencyKey", codes);
  // The stamp is the only part that separates two saves of the same record. Two calls with the
  // same record and the same time give the same id and key, so the caller has to pass a later time
  // for each save.
  const QString stamp = QString::number(time.microsecondsSinceEpoch());
  // With record id "c1", key "k1" and a time of 1700000000000000 microseconds, a customer gets the
  // key "k1:1700000000000000" and the task id "c1:v14af-customer-master-sync:1700000000000000".
  subject.idempotencyKey = recordKey + u':' + stamp;
  subject.taskId = record.id + u':' + QString::fromLatin1(codes.taskSuffix) + u':' + stamp;
  // A first save is an update too; the template has no separate case for a new master. This
  // matches the "update" that envelopeHead writes for masters.
  subject.operation = SyncOperation::update;

  // Called after the stamped key is in the subject, so that the payload and the task carry the
  // same key.
  JsonMap payload = envelopeHead(codes, subject, true, time, sequenceNumber);
  // A bare record brings no text written beforehand, so its map is built here and encoded with the
  // rest of the payload; no placeholders are needed.
  payload[domainMapKey] = record.toContractMap();
  payload["backendMaterialized"] = false;
  payload["productionReleaseAuthorized"] = false;
  payload["liveSyncStarted"] = false;
  return contractTask(codes, subject, json::encode(payload), time, sequenceNumber);
}

// The single test that separates the two capital cases. The capital builder and the three naming
// functions of VelmorantExpenseCapitalSyncEnqueueContract all ask it, so the names they report
// match the task that is built.
bool writesCapitalMovementRow(const GoldCapitalMovementLocalRecord& record) {
  return record.draft.input().typeFields().writesCapitalDetails;
}

}  // namespace

SyncTask VelmorantBuyingPendingSyncTaskBuilder::build(
    UtcDateTime time, const GoldBuyingWriteSideEffectEnvelope& envelope,
    std::int64_t sequenceNumber) {
  // No extra domain maps: after the head come "transaction", "auditIntent" and
  // "sideEffectEnvelope". Selling has the same shape and differs in its codes only.
  return buildTransactionTask(kBuyingTask, time, envelope, sequenceNumber, {}, "transaction", {});
}

SyncTask VelmorantSellingPendingSyncTaskBuilder::build(
    UtcDateTime time, const GoldSellingWriteSideEffectEnvelope& envelope,
    std::int64_t sequenceNumber) {
  return buildTransactionTask(kSellingTask, time, envelope, sequenceNumber, {}, "transaction", {});
}

SyncTask VelmorantPaymentDebitPendingSyncTaskBuilder::build(
    UtcDateTime time, const GoldPaymentDebitWriteSideEffectEnvelope& envelope,
    std::int64_t sequenceNumber) {
  // The application plan and the cash connection go in as `after` maps, which places them behind
  // "accountMovement" and ahead of "auditIntent".
  return buildTransactionTask(kPaymentDebitTask, time, envelope, sequenceNumber, {},
                              "accountMovement",
                              {{"applicationPlan", envelope.applicationPlan.toContractMap()},
                               {"cashConnection", envelope.cashConnection.toContractMap()}});
}

SyncTask VelmorantExpensePendingSyncTaskBuilder::build(
    UtcDateTime time, const GoldExpenseWriteSideEffectEnvelope& envelope,
    std::int64_t sequenceNumber) {
  return buildTransactionTask(kExpenseTask, time, envelope, sequenceNumber, {}, "expense", {});
}

SyncTask VelmorantCapitalPendingSyncTaskBuilder::build(
    UtcDateTime time, const GoldCapitalWriteSideEffectEnvelope& envelope,
    std::int64_t sequenceNumber) {
  // A reference to one of two namespace-level constants, so it remains valid for the whole build.
  // The choice affects the contract names, not the set of payload keys: "capitalState" and
  // "capitalMovement" are written in both cases.
  const BuilderCodes& codes =
      writesCapitalMovementRow(envelope.record) ? kCapitalMovement : kCapitalState;
  // "capitalState" is the draft's state map; "capitalMovement" the whole record.
  return buildTransactionTask(codes, time, envelope, sequenceNumber,
                              {{"capitalState", envelope.record.draft.toCapitalStateContractMap()}},
                              "capitalMovement", {});
}

// Gives the entity type that the capital builder would put on a task for this record, without
// building one. The record's key and scope are not checked here.
QString VelmorantExpenseCapitalSyncEnqueueContract::capitalEntityTypeFor(
    const GoldCapitalMovementLocalRecord& record) {
  return QString::fromLatin1(writesCapitalMovementRow(record) ? kCapitalMovement.entityType
                                                              : kCapitalState.entityType);
}

QString VelmorantExpenseCapitalSyncEnqueueContract::capitalLocalTableFor(
    const GoldCapitalMovementLocalRecord& record) {
  return QString::fromLatin1(writesCapitalMovementRow(record) ? kCapitalMovement.localTable
                                                              : kCapitalState.localTable);
}

QString VelmorantExpenseCapitalSyncEnqueueContract::capitalWriteEventTypeFor(
    const GoldCapitalMovementLocalRecord& record) {
  return QString::fromLatin1(writesCapitalMovementRow(record) ? kCapitalMovement.writeEvent
                                                              : kCapitalState.writeEvent);
}

SyncTask VelmorantMasterPendingSyncTaskBuilder::buildCustomer(UtcDateTime time,
                                                              const GoldCustomerLocalRecord& record,
                                                              std::int64_t sequenceNumber) {
  // The key "customerMaster" must suit the codes row beside it; nothing ties the two together, so
  // change them as a pair.
  return buildMasterTask(kCustomerMaster, "customerMaster", time, record, sequenceNumber);
}

SyncTask VelmorantMasterPendingSyncTaskBuilder::buildSupplier(UtcDateTime time,
                                                              const GoldSupplierLocalRecord& record,
                                                              std::int64_t sequenceNumber) {
  return buildMasterTask(kSupplierMaster, "supplierMaster", time, record, sequenceNumber);
}

SyncTask VelmorantMasterPendingSyncTaskBuilder::buildExpenseCategory(
    UtcDateTime time, const GoldExpenseCategoryLocalRecord& record, std::int64_t sequenceNumber) {
  // The record goes through the same stamping as customers and suppliers, so each save with a new
  // time yields a task of its own.
  return buildMasterTask(kExpenseCategoryMaster, "expenseCategoryMaster", time, record,
                         sequenceNumber);
}

}  // namespace velmorant
