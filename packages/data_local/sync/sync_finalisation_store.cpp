/*
 * Moves a queued sync task into one of two archives, synced or resolved, and then deletes its
 * queue row. Both paths first compare the live row with what the caller holds, write the archive
 * row and read it back, and check after the delete that the queue row is gone. A synced task that
 * this computer sent also needs an acknowledgement stored beforehand, and a sale task stamps its
 * sale. Each failed check throws, so the steps must run inside one transaction, either opened here
 * or already open in the caller. The rest reads the archives back as records for the repository.
 */
#include "data_local/sync/sync_finalisation_store.h"

#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/statement_cache.h"
#include "data_local/sync/sync_queue_store.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "core_domain/text_utils.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace velmorant {

namespace {

// One column of an archive row. The name is a borrowed pointer, so it has to outlive the list; the
// lists built here pass string literals. Keeping name and value together lets the same list supply
// the column names of the SQL and the values bound to it.
struct NamedValue {
  const char* name;
  SqlValue value;
};
using NamedValues = std::vector<NamedValue>;

// An archive row's columns, key first: the key, the task's columns from
// task_id to retry_count, the archive's own columns, then the review
// adoption the task carried.
template <typename Record>
NamedValues archiveValues(NamedValue key, const Record& r, std::initializer_list<NamedValue> own) {
  // These names are the columns that hydrateSyncedRecord and hydrateResolvedRecord read back. A
  // column added here must exist in both archive tables, since both kinds of record pass through
  // this list, and needs its counterpart in both hydrators or it is written and never read.
  NamedValues values{
      std::move(key),
      {"task_id", textValue(r.taskId)},
      {"entity_type", textValue(r.entityType)},
      {"entity_id", textValue(r.entityId)},
      {"operation", textValue(syncOperationName(r.operation))},
      {"payload_json", textValue(r.payloadJson)},
      {"tenant_id", textValue(r.tenantId)},
      {"store_id", textValue(r.storeId)},
      {"branch_id", textValue(r.branchId)},
      {"device_id", textValue(r.deviceId)},
      {"idempotency_key", textValue(r.idempotencyKey)},
      {"sequence_number", integerValue(r.sequenceNumber)},
      {"retry_count", integerValue(r.retryCount)},
  };
  // The list is the key, 12 task columns, the archive's own columns and 3 adoption columns. A
  // synced row has 3 of its own, which gives 1 + 12 + 3 + 3 = 19; a resolved row has 8, which
  // gives 24.
  values.insert(values.end(), own);
  values.insert(values.end(), {
                                  {"review_adopted_at", timeValue(r.reviewAdoptedAt)},
                                  {"review_adopted_by_user_id", textValue(r.reviewAdoptedByUserId)},
                                  {"review_adopted_by_role", textValue(r.reviewAdoptedByRole)},
                              });
  return values;
}

// The 19 columns of a synced archive row, key first.
NamedValues syncedArchiveValues(const SyncedSyncTaskRecord& r) {
  return archiveValues({"sync_receipt_id", textValue(r.syncReceiptId)}, r,
                       {
                           {"created_at", timeValue(r.createdAt)},
                           {"synced_at", timeValue(r.syncedAt)},
                           {"response_body", textValue(r.responseBody)},
                       });
}

// The 24 columns of a resolved archive row, key first.
NamedValues resolvedArchiveValues(const ResolvedSyncTaskRecord& r) {
  return archiveValues({"resolution_id", textValue(r.resolutionId)}, r,
                       {
                           {"state", textValue(syncStateName(r.state))},
                           {"created_at", timeValue(r.createdAt)},
                           {"next_attempt_at", timeValue(r.nextAttemptAt)},
                           {"last_error", textValue(r.lastError)},
                           {"resolved_at", timeValue(r.resolvedAt)},
                           {"resolution_reason", textValue(r.resolutionReason)},
                           {"resolved_by_user_id", textValue(r.resolvedByUserId)},
                           {"resolved_by_role", textValue(r.resolvedByRole)},
                       });
}

// Returns a reference into the given list, so the list must outlive its use. An unknown name is a
// mistake in the code's own column names rather than in the data, hence a logic_error and not the
// StateError used for rows that differ.
const SqlValue& valueNamed(const NamedValues& values, std::string_view name) {
  for (const NamedValue& value : values) {
    if (std::string_view(value.name) == name) return value.value;
  }
  throw std::logic_error("unknown sync column " + std::string(name));
}

// A queue row's values by column name; `task_id` names the task's `id`.
const SqlValue& taskValueNamed(const std::array<SqlValue, 33>& values, std::string_view name) {
  const std::string_view column = name == "task_id" ? std::string_view("id") : name;
  // A value is found by its position: values[i] belongs to kSyncTaskColumns[i]. The order of that
  // array and the order in which syncTaskColumnValues fills its result must therefore stay the
  // same, or a name would fetch another column's value.
  for (std::size_t i = 0; i < kSyncTaskColumns.size(); ++i) {
    if (column == kSyncTaskColumns[i]) return values[i];
  }
  throw std::logic_error("unknown sync task column " + std::string(name));
}

// The SQL text of a value for messages: "null" for NULL.
QString valueText(const SqlValue& value) {
  if (isSqlNull(value)) return QStringLiteral("null");
  return QString::fromStdString(sqlValueText(value));
}

// The length is passed along because a string_view need not end in a zero byte.
QString nameText(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString joinedNames(const QStringList& names) { return names.join(QStringLiteral(", ")); }

// Writes an archive row (an existing row of the same key stays) and fails
// unless a row with the key is then stored and holds the record's value in
// every column after the key. `label` ("Synced", "Resolved") and `receiptId`
// name the archive row in the messages.
void writeArchiveRow(SqliteLocalStore& store, const char* table, const NamedValues& values,
                     const QString& label, const QString& receiptId, const QString& taskId) {
  // The names come from the same list as the values, in the same order. The insert binds by
  // position and the read back compares by position, so both rely on this, and on the key standing
  // first for front() to name it.
  std::vector<const char*> columns;
  for (const NamedValue& value : values) columns.push_back(value.name);
  const char* keyColumn = columns.front();
  const StatementUse insert(store.connection(), &store.statementCache(),
                            insertOrKeepSql(table, columns, keyColumn));
  RecordRowBinder binder(*insert);
  for (const NamedValue& value : values) binder.value(value.value);
  insert->exec();

  // Keeping an existing row makes the insert succeed even when the key is already taken by other
  // content. Only this read back tells the two cases apart: archiving the same record again
  // passes, while a different record under the same key is refused before the queue row is
  // deleted.
  const StatementUse use(store.connection(), &store.statementCache(),
                         "SELECT " + columnListSql(columns) + " FROM " + table + " WHERE " +
                             keyColumn + " = ?1 LIMIT 1");
  SQLite::Statement& readBack = *use;
  RecordRowBinder(readBack).value(values.front().value);
  const QString archiveRow = label + QStringLiteral(" archive receipt ") + receiptId;
  if (!readBack.executeStep()) {
    throw StateError(archiveRow + QStringLiteral(" was not persisted; pending sync task ") +
                     taskId + QStringLiteral(" was retained."));
  }
  QStringList mismatched;
  // Starts at 1 because the row was selected by its key, so column 0 needs no comparison. All
  // differing columns are gathered before the throw, so that one message names every one of them.
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (readSqlValue(readBack.getColumn(static_cast<int>(i))) != values[i].value) {
      mismatched << nameText(values[i].name);
    }
  }
  if (!mismatched.isEmpty()) {
    throw StateError(archiveRow + QStringLiteral(" does not match pending task ") + taskId +
                     QStringLiteral("; mismatched fields: ") + joinedNames(mismatched) +
                     QStringLiteral(". Pending row was retained."));
  }
}

std::optional<SyncTask> readLiveTask(SqliteLocalStore& store, const QString& taskId) {
  // Built on the first call and kept, since the select list does not depend on the task. The row
  // is read through hydrateSyncTask, so the checks below compare a task with a task rather than
  // raw columns.
  static const std::string sql =
      "SELECT " + syncTaskSelectList() + " FROM sync_tasks WHERE id = ?1 LIMIT 1";
  const StatementUse query(store.connection(), &store.statementCache(), sql);
  RecordRowBinder(*query).text(taskId);
  return syncTaskRows(*query).readFirst(hydrateSyncTask);
}

// The compared fields of the live row in the resolved finalisation.
constexpr std::array<std::string_view, 19> kResolvedLiveFields{"task_id",
                                                               "entity_type",
                                                               "entity_id",
                                                               "operation",
                                                               "payload_json",
                                                               "tenant_id",
                                                               "store_id",
                                                               "branch_id",
                                                               "device_id",
                                                               "idempotency_key",
                                                               "sequence_number",
                                                               "retry_count",
                                                               "state",
                                                               "created_at",
                                                               "next_attempt_at",
                                                               "last_error",
                                                               "review_adopted_at",
                                                               "review_adopted_by_user_id",
                                                               "review_adopted_by_role"};

// The live row of a task about to be finalised; `finalization` ("synced",
// "resolved") names the step in the message.
SyncTask requireLiveTask(SqliteLocalStore& store, const QString& taskId, const char* finalization) {
  std::optional<SyncTask> live = readLiveTask(store, taskId);
  if (!live) {
    throw StateError(QStringLiteral("Live pending sync task ") + taskId +
                     QStringLiteral(" was not found for %1 finalization; pending delete was "
                                    "blocked.")
                         .arg(QLatin1String(finalization)));
  }
  return *std::move(live);
}

void requireUnchangedLiveTask(const QString& taskId, const char* finalization,
                              const QStringList& mismatched) {
  // An empty list is the normal case and lets the finalisation go on. Otherwise the throw comes
  // before anything is archived or deleted, because both callers run this check as their first
  // step on the database.
  if (mismatched.isEmpty()) return;
  throw StateError(QStringLiteral("Live pending sync task ") + taskId +
                   QStringLiteral(" changed before %1 finalization; mismatched fields: ")
                       .arg(QLatin1String(finalization)) +
                   joinedNames(mismatched) + QStringLiteral(". Pending row was retained."));
}

// Step 4 of the successful finalisation: the live row, read as a task,
// equals the given task in every one of its 33 columns.
void checkLiveRowForSyncedFinalization(SqliteLocalStore& store, const SyncTask& task) {
  // Both sides go through syncTaskColumnValues, so they are compared in the form in which a task
  // is stored. If, say, the payload or the retry count was changed in the queue after the caller
  // read the task, the column shows up here and the newer row is not deleted on behalf of the
  // older one.
  const auto given = syncTaskColumnValues(task);
  const auto stored = syncTaskColumnValues(requireLiveTask(store, task.id(), "synced"));
  QStringList mismatched;
  for (std::size_t i = 0; i < kSyncTaskColumns.size(); ++i) {
    if (given[i] != stored[i]) mismatched << QString::fromLatin1(kSyncTaskColumns[i]);
  }
  requireUnchangedLiveTask(task.id(), "synced", mismatched);
}

void checkLiveRowForResolvedFinalization(SqliteLocalStore& store,
                                         const ResolvedSyncTaskRecord& record) {
  // The caller brings an archive record and not a task, so only what the record carries can be
  // compared. Of its 24 columns, the resolution id, time and reason and the resolving user and
  // role have no counterpart in the queue row; the other 19 are kResolvedLiveFields.
  const NamedValues given = resolvedArchiveValues(record);
  const auto stored = syncTaskColumnValues(requireLiveTask(store, record.taskId, "resolved"));
  QStringList mismatched;
  for (const std::string_view name : kResolvedLiveFields) {
    // The record calls the task's id task_id while the queue row calls it id; taskValueNamed
    // bridges the two, so one list of names serves both sides.
    if (valueNamed(given, name) != taskValueNamed(stored, name)) mismatched << nameText(name);
  }
  requireUnchangedLiveTask(record.taskId, "resolved", mismatched);
}

void checkSuccessfulFinalizationState(const SyncTask& task) {
  // Looks at the given task without reading the row again. That is enough only because
  // checkLiveRowForSyncedFinalization has just found the two equal in every column, so this check
  // has to stay after it.
  const bool acceptedState =
      task.state() == SyncState::pending || task.state() == SyncState::syncing;
  if (!acceptedState || task.requiresManagerReview() ||
      task.conflictStatus() != SyncConflictStatus::none) {
    throw StateError(QStringLiteral("Pending sync task ") + task.id() +
                     QStringLiteral(" cannot be finalized as synced from state ") +
                     syncStateName(task.state()) +
                     QStringLiteral("; successful finalization only accepts pending/syncing "
                                    "non-review rows."));
  }
}

// The sale row of `saleId` within each given scope value.
void bindSaleScope(SQLite::Statement& statement, const QString& saleId,
                   const SyncScopeFilter& scope) {
  // Binding starts at ?2 because markSaleSynced uses ?1 for the time. The sale id takes ?2 and the
  // four scope values ?3 to ?6, in the order in which kSaleScopeCondition names them.
  RecordRowBinder(statement, 2).text(saleId).scope(scope);
}

// A scope value of NULL restricts nothing. A given value must be equal, so a sale whose own branch
// or device is NULL does not match a given one, unlike the archive filter further down, which lets
// a NULL branch pass.
constexpr const char* kSaleScopeCondition =
    " WHERE id = ?2"
    " AND (?3 IS NULL OR tenant_id = ?3)"
    " AND (?4 IS NULL OR store_id = ?4)"
    " AND (?5 IS NULL OR branch_id = ?5)"
    " AND (?6 IS NULL OR device_id = ?6)";

void checkSaleSynced(SqliteLocalStore& store, const QString& saleId, UtcDateTime syncedAt,
                     const SyncScopeFilter& scope) {
  // An UPDATE that matches no row is not an error in SQLite, so markSaleSynced alone would not
  // notice a missing sale or one outside the scope. Reading with the same condition turns that
  // into a failure.
  const StatementUse use(
      store.connection(), &store.statementCache(),
      std::string("SELECT id, synced_at FROM sales") + kSaleScopeCondition + " LIMIT 1");
  SQLite::Statement& query = *use;
  bindSaleScope(query, saleId, scope);
  if (!query.executeStep()) {
    throw StateError(QStringLiteral("Sale ") + saleId +
                     QStringLiteral(" was not found after markSaleSynced; pending sync "
                                    "finalization was rolled back."));
  }
  const QString expected = syncedAt.toIsoString();
  // The stored value is compared as text with the ISO form of the time. The same instant written
  // in another format would count as different, so the binder's time format and toIsoString have
  // to agree.
  const SqlValue stored = readSqlValue(query.getColumn(1));
  if (stored != textValue(expected)) {
    throw StateError(QStringLiteral("Sale ") + saleId +
                     QStringLiteral(" synced_at was not accepted after markSaleSynced; expected ") +
                     expected + QStringLiteral(" but found ") + valueText(stored) +
                     QStringLiteral(". Pending sync finalization was rolled back."));
  }
}

void checkTaskDeleted(SqliteLocalStore& store, const QString& taskId, const QString& label) {
  const StatementUse use(store.connection(), &store.statementCache(),
                         "SELECT 1 FROM sync_tasks WHERE id = ?1 LIMIT 1");
  SQLite::Statement& query = *use;
  RecordRowBinder(query).text(taskId);
  if (query.executeStep()) {
    throw StateError(QStringLiteral("Pending sync task ") + taskId +
                     QStringLiteral(" remained after ") + label +
                     QStringLiteral(" delete; finalization was rolled back."));
  }
}

// Archive filters: tenant, store and device must equal a given value; a NULL
// branch passes a given branch.
constexpr const char* kArchiveScopeCondition = kScopeFilterNullBranchPassesSql;

SyncOperation exactOperation(const RecordRowReader& row) {
  return row.exactEnum("operation", syncOperationFromExactName, "an operation");
}

std::optional<SyncState> syncStateFromExactName(const QString& name) {
  // Compares with the names that syncStateName gives, the same ones resolvedArchiveValues writes,
  // so each state in kSyncStates can be read back. The match is exact, with no trimming or change
  // of case, and an unknown name yields nothing.
  for (const SyncState state : kSyncStates) {
    if (syncStateName(state) == name) return state;
  }
  return std::nullopt;
}

SyncedSyncTaskRecord hydrateSyncedRecord(const RecordRowReader& row) {
  // Columns are fetched by name, so the SELECT * of the archive queries does not depend on the
  // order of the table's columns. The fields themselves must follow the order in which the struct
  // declares them, as C++ demands of designated initialisers.
  return SyncedSyncTaskRecord{
      .syncReceiptId = row.requiredText("sync_receipt_id"),
      .taskId = row.requiredText("task_id"),
      .entityType = row.requiredText("entity_type"),
      .entityId = row.requiredText("entity_id"),
      .operation = exactOperation(row),
      .payloadJson = row.requiredText("payload_json"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .idempotencyKey = row.optionalText("idempotency_key"),
      .sequenceNumber = row.optionalInteger("sequence_number"),
      .retryCount = row.requiredInteger("retry_count"),
      .createdAt = row.requiredTime("created_at"),
      .syncedAt = row.requiredTime("synced_at"),
      .responseBody = row.optionalText("response_body"),
      .reviewAdoptedAt = row.optionalTime("review_adopted_at"),
      .reviewAdoptedByUserId = row.optionalText("review_adopted_by_user_id"),
      .reviewAdoptedByRole = row.optionalText("review_adopted_by_role"),
  };
}

ResolvedSyncTaskRecord hydrateResolvedRecord(const RecordRowReader& row) {
  return ResolvedSyncTaskRecord{
      .resolutionId = row.requiredText("resolution_id"),
      .taskId = row.requiredText("task_id"),
      .entityType = row.requiredText("entity_type"),
      .entityId = row.requiredText("entity_id"),
      .operation = exactOperation(row),
      .payloadJson = row.requiredText("payload_json"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .idempotencyKey = row.optionalText("idempotency_key"),
      .sequenceNumber = row.optionalInteger("sequence_number"),
      .retryCount = row.requiredInteger("retry_count"),
      .state = row.exactEnum("state", syncStateFromExactName, "a sync state"),
      .createdAt = row.requiredTime("created_at"),
      .nextAttemptAt = row.optionalTime("next_attempt_at"),
      .lastError = row.optionalText("last_error"),
      .resolvedAt = row.requiredTime("resolved_at"),
      .resolutionReason = row.requiredText("resolution_reason"),
      .resolvedByUserId = row.optionalText("resolved_by_user_id"),
      .resolvedByRole = row.optionalText("resolved_by_role"),
      .reviewAdoptedAt = row.optionalTime("review_adopted_at"),
      .reviewAdoptedByUserId = row.optionalText("review_adopted_by_user_id"),
      .reviewAdoptedByRole = row.optionalText("review_adopted_by_role"),
  };
}

}  // namespace

QString syncPayloadSha256(const QString& payloadJson) {
  // The digest covers the payload's exact UTF-8 bytes and comes out as 64 lower-case hex digits.
  // The JSON is not normalised: the same data with other spacing or key order has another digest
  // and no longer matches an acknowledgement stored before.
  return QString::fromLatin1(
      QCryptographicHash::hash(payloadJson.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString syncAcknowledgementId(const QString& taskId, const QString& trimmedReceiptId,
                              const QString& payloadSha256) {
  // Hashes the joined text taskId|receiptId|digest, so the same three parts give the same id each
  // time. The receipt id must come in trimmed, because a stray space would lead to a different id.
  return syncPayloadSha256(taskId + QLatin1Char('|') + trimmedReceiptId + QLatin1Char('|') +
                           payloadSha256);
}

void SqliteLocalStore::recordSyncAcknowledgement(const SyncTask& task,
                                                 const QString& remoteReceiptId,
                                                 UtcDateTime remoteSyncedAt,
                                                 const std::optional<QString>& responseBody,
                                                 int transportStatus) {
  const QString prefix = QStringLiteral("Sync acknowledgement for task ") + task.id();
  // The receipt id is stored trimmed, and the lookup and the finalisation trim theirs too, so " r1
  // " and "r1" mean the same receipt. One that consists of spaces alone counts as missing.
  const QString receiptId = trimText(remoteReceiptId);
  if (receiptId.isEmpty()) {
    throw StateError(prefix + QStringLiteral(" requires a non-empty remote receipt id."));
  }
  if (isBlank(task.idempotencyKey())) {
    throw StateError(prefix + QStringLiteral(" requires an idempotency key."));
  }
  // Accepts 200 to 299: a 204 passes, a 304 is refused. hasMatchingSyncAcknowledgement repeats the
  // same bounds in its SQL, so the two have to change together.
  if (transportStatus < 200 || transportStatus >= 300) {
    throw StateError(prefix + QStringLiteral(" requires a successful transport status."));
  }
  const QString payloadDigest = syncPayloadSha256(task.payloadJson());
  const UtcDateTime now = Clock::now();
  // There is one row for each pair of task and receipt. A repeated acknowledgement overwrites the
  // time, status, digest, body and creation time, while acknowledgement_id is not in the update
  // list and stays as first inserted.
  SQLite::Statement insert(
      connection(),
      "INSERT INTO sync_acknowledgements (acknowledgement_id, task_id, remote_receipt_id, "
      "remote_synced_at, transport_status, payload_sha256, response_body, created_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"
      " ON CONFLICT(task_id, remote_receipt_id) DO UPDATE SET"
      " remote_synced_at = excluded.remote_synced_at,"
      " transport_status = excluded.transport_status,"
      " payload_sha256 = excluded.payload_sha256,"
      " response_body = excluded.response_body,"
      " created_at = excluded.created_at");
  RecordRowBinder(insert)
      .text(syncAcknowledgementId(task.id(), receiptId, payloadDigest))
      .text(task.id())
      .text(receiptId)
      .time(remoteSyncedAt)
      .integer(transportStatus)
      .text(payloadDigest)
      .text(responseBody)
      .time(now);
  insert.exec();
}

bool SqliteLocalStore::hasMatchingSyncAcknowledgement(const SyncTask& task,
                                                      const QString& remoteReceiptId,
                                                      UtcDateTime remoteSyncedAt) {
  // The digest is taken from the task as it is now, so an acknowledgement stored for an earlier
  // payload does not count for a changed one. The time must also equal the recorded one, so
  // callers have to pass the same remote time to both calls.
  SQLite::Statement query(connection(),
                          "SELECT 1 FROM sync_acknowledgements"
                          " WHERE task_id = ?1 AND remote_receipt_id = ?2"
                          " AND remote_synced_at = ?3 AND payload_sha256 = ?4"
                          " AND transport_status >= 200 AND transport_status < 300 LIMIT 1");
  RecordRowBinder(query)
      .text(task.id())
      .text(trimText(remoteReceiptId))
      .time(remoteSyncedAt)
      .text(syncPayloadSha256(task.payloadJson()));
  return query.executeStep();
}

void SqliteLocalStore::finalizeSuccessfulSyncTask(const SyncTask& task,
                                                  const QString& syncReceiptId,
                                                  UtcDateTime syncedAt,
                                                  const std::optional<QString>& responseBody) {
  runInOwnImmediateTransaction([&] {
    finalizeSyncedSyncTaskWithoutOpeningTransaction(task, syncReceiptId, syncedAt, responseBody,
                                                    true);
  });
}

void SqliteLocalStore::finalizeSuccessfulSyncTaskInCurrentTransaction(
    const SyncTask& task, const QString& syncReceiptId, UtcDateTime syncedAt,
    const std::optional<QString>& responseBody) {
  requireOpenTransactionForSyncedFinalization(task);
  finalizeSyncedSyncTaskWithoutOpeningTransaction(task, syncReceiptId, syncedAt, responseBody,
                                                  true);
}

void SqliteLocalStore::finalizeSyncTaskTheCloudHoldsInCurrentTransaction(
    const SyncTask& task, const QString& evidenceId, UtcDateTime syncedAt,
    const QString& responseBody) {
  // The evidence id takes the place of a receipt id and becomes the key of the archive row.
  // Passing false skips only the search for an acknowledgement; the comparison with the live row,
  // the state check and the checks on archive, sale and delete all still apply.
  requireOpenTransactionForSyncedFinalization(task);
  finalizeSyncedSyncTaskWithoutOpeningTransaction(task, evidenceId, syncedAt, responseBody, false);
}

void SqliteLocalStore::requireOpenTransactionForSyncedFinalization(const SyncTask& task) {
  connection();  // refuses after dispose
  // The steps that follow write to several tables and depend on a rollback to undo the earlier
  // ones when a later one throws. Outside a transaction, a failure could leave the archive row
  // written and the queue row still there.
  if (m_transactionDepth < 1) {
    throw StateError(QStringLiteral("Pending sync task ") + task.id() +
                     QStringLiteral(" requires an active transaction before in-transaction "
                                    "finalization."));
  }
}

void SqliteLocalStore::finalizeSyncedSyncTaskWithoutOpeningTransaction(
    const SyncTask& task, const QString& syncReceiptId, UtcDateTime syncedAt,
    const std::optional<QString>& responseBody, bool acknowledged) {
  const QString receiptId = trimText(syncReceiptId);
  if (receiptId.isEmpty()) {
    throw StateError(QStringLiteral("Pending sync task ") + task.id() +
                     QStringLiteral(" cannot be finalized as synced with a blank sync receipt id; "
                                    "archive/delete was blocked."));
  }
  const SyncedSyncTaskRecord record{
      .syncReceiptId = receiptId,
      .taskId = task.id(),
      .entityType = task.entityType(),
      .entityId = task.entityId(),
      .operation = task.operation(),
      .payloadJson = task.payloadJson(),
      .tenantId = task.tenantId(),
      .storeId = task.storeId(),
      .branchId = task.branchId(),
      .deviceId = task.deviceId(),
      .idempotencyKey = task.idempotencyKey(),
      .sequenceNumber = task.sequenceNumber(),
      .retryCount = task.retryCount(),
      .createdAt = task.createdAt(),
      .syncedAt = syncedAt,
      .responseBody = responseBody,
      .reviewAdoptedAt = task.reviewAdoptedAt(),
      .reviewAdoptedByUserId = task.reviewAdoptedByUserId(),
      .reviewAdoptedByRole = task.reviewAdoptedByRole(),
  };
  // The order matters from here on. The checks come first and change nothing, then the archive row
  // is written and verified, then the sale is stamped, and only at the end does the queue row go,
  // so the task is not removed before its archived copy has been confirmed.
  checkLiveRowForSyncedFinalization(*this, task);
  checkSuccessfulFinalizationState(task);
  if (acknowledged && !hasMatchingSyncAcknowledgement(task, receiptId, syncedAt)) {
    throw StateError(QStringLiteral("Pending sync task ") + task.id() +
                     QStringLiteral(" cannot be finalized as synced before a matching persisted "
                                    "remote acknowledgement exists."));
  }
  archiveSyncedSyncTask(record);
  // For a sale task the entity id is the sale's own id. The scope comes from the task, so a sale
  // of another tenant, store, branch or device is not stamped; a scope field the task lacks
  // restricts nothing.
  if (task.entityType() == QStringLiteral("sale")) {
    const SyncScopeFilter saleScope{.tenantId = task.tenantId(),
                                    .storeId = task.storeId(),
                                    .branchId = task.branchId(),
                                    .deviceId = task.deviceId()};
    markSaleSynced(task.entityId(), syncedAt, saleScope);
    checkSaleSynced(*this, task.entityId(), syncedAt, saleScope);
  }
  runWithGuardedDelete([&] { removeTask(task.id()); });
  checkTaskDeleted(*this, task.id(), QStringLiteral("synced finalization"));
}

void SqliteLocalStore::finalizeResolvedSyncTask(const ResolvedSyncTaskRecord& record) {
  runInOwnImmediateTransaction([&] {
    finalizeResolvedSyncTaskWithoutOpeningTransaction(QStringLiteral("resolved finalization"),
                                                      record);
  });
}

void SqliteLocalStore::finalizeResolvedSyncTaskInCurrentTransaction(
    const ResolvedSyncTaskRecord& record) {
  connection();  // refuses after dispose
  if (m_transactionDepth < 1) {
    throw StateError(QStringLiteral("Resolved sync task ") + record.taskId +
                     QStringLiteral(" requires an active transaction before in-transaction "
                                    "finalization."));
  }
  finalizeResolvedSyncTaskWithoutOpeningTransaction(
      QStringLiteral("mutable supersession finalization"), record);
}

void SqliteLocalStore::finalizeResolvedSyncTaskWithoutOpeningTransaction(
    const QString& label, const ResolvedSyncTaskRecord& record) {
  // Needs neither an acknowledgement nor a particular state, since a resolved task is closed
  // without counting as sent. The record keeps the state the row had, and the comparison makes
  // sure that it is still the live one.
  checkLiveRowForResolvedFinalization(*this, record);
  archiveResolvedSyncTask(record);
  runWithGuardedDelete([&] { removeTask(record.taskId); });
  checkTaskDeleted(*this, record.taskId, label);
}

void SqliteLocalStore::archiveSyncedSyncTask(const SyncedSyncTaskRecord& record) {
  writeArchiveRow(*this, "synced_sync_tasks", syncedArchiveValues(record), QStringLiteral("Synced"),
                  record.syncReceiptId, record.taskId);
}

void SqliteLocalStore::archiveResolvedSyncTask(const ResolvedSyncTaskRecord& record) {
  writeArchiveRow(*this, "resolved_sync_tasks", resolvedArchiveValues(record),
                  QStringLiteral("Resolved"), record.resolutionId, record.taskId);
}

void SqliteLocalStore::markSaleSynced(const QString& saleId, UtcDateTime syncedAt,
                                      const SyncScopeFilter& scope) {
  // Says nothing when no row matches. The finalisation follows it with checkSaleSynced for that
  // reason, and any other caller that needs the stamp to be there has to check for itself.
  SQLite::Statement update(connection(),
                           std::string("UPDATE sales SET synced_at = ?1") + kSaleScopeCondition);
  RecordRowBinder(update).time(syncedAt);
  bindSaleScope(update, saleId, scope);
  update.exec();
}

std::vector<SyncedSyncTaskRecord> SqliteLocalStore::getSyncedSyncTasks(
    const SyncScopeFilter& scope) {
  // Newest first, with the receipt id as a tie-break, so rows synced at the same time keep a
  // stable order from one call to the next. The resolved archive below is ordered the same way by
  // its own time and key.
  SQLite::Statement query(connection(), std::string("SELECT * FROM synced_sync_tasks WHERE ") +
                                            kArchiveScopeCondition +
                                            " ORDER BY synced_at DESC, sync_receipt_id DESC");
  RecordRowBinder(query).scope(scope);
  return syncTaskRows(query, "synced_sync_tasks").readAll(hydrateSyncedRecord);
}

std::vector<ResolvedSyncTaskRecord> SqliteLocalStore::getResolvedSyncTasks(
    const SyncScopeFilter& scope) {
  SQLite::Statement query(connection(), std::string("SELECT * FROM resolved_sync_tasks WHERE ") +
                                            kArchiveScopeCondition +
                                            " ORDER BY resolved_at DESC, resolution_id DESC");
  RecordRowBinder(query).scope(scope);
  return syncTaskRows(query, "resolved_sync_tasks").readAll(hydrateResolvedRecord);
}

std::vector<SyncedSyncTaskRecord> PosRepository::listSyncedSyncTasks(
    const SyncScopeFilter& scope) const {
  return m_store->getSyncedSyncTasks(scope);
}

std::vector<ResolvedSyncTaskRecord> PosRepository::listResolvedSyncTasks(
    const SyncScopeFilter& scope) const {
  return m_store->getResolvedSyncTasks(scope);
}

}  // namespace velmorant
