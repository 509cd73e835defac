/*
 * Moves a sync task out of the live `sync_tasks` queue into one of two archives, synced or
 * resolved, and reads those archives back. A successful push is first stored as an
 * acknowledgement; the synced finalisation then needs that row, the same receipt and the same
 * time. Both finalisations run in a fixed order inside a transaction: compare the live row with
 * what the caller holds, write the archive row and read it back, delete the queue row, confirm the
 * deletion. Each failed check throws, so the surrounding transaction can undo the earlier steps.
 */
#include "data_local/sync_finalisation_store.h"

#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/sync_queue_store.h"
#include "data_local/sync_row_reading.h"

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
#include <string_view>
#include <vector>

namespace velmorant {

namespace {

using sync_rows::integerValue;
using sync_rows::textValue;
using sync_rows::timeValue;

// One column name with the value to store in it. The position in a NamedValues list matters as
// well: it sets the column order, the placeholder number and, for the first entry, the key of the
// row.
struct NamedValue {
  // A view that owns no text. The lists here fill it with string literals, which live as long as
  // the program; a name built at run time would be left dangling.
  std::string_view name;
  SqlValue value;
};
using NamedValues = std::vector<NamedValue>;

// The 19 columns of a synced archive row, key first.
NamedValues syncedArchiveValues(const SyncedSyncTaskRecord& r) {
  // The key has to stay in front, because writeAndCompareArchiveRow uses the first entry as its
  // conflict and lookup column and leaves it out of the comparison. A column added here is written
  // and compared without further changes to the SQL, as long as the table has it.
  return {
      {"sync_receipt_id", textValue(r.syncReceiptId)},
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
      {"created_at", timeValue(r.createdAt)},
      {"synced_at", timeValue(r.syncedAt)},
      {"response_body", textValue(r.responseBody)},
      {"review_adopted_at", timeValue(r.reviewAdoptedAt)},
      {"review_adopted_by_user_id", textValue(r.reviewAdoptedByUserId)},
      {"review_adopted_by_role", textValue(r.reviewAdoptedByRole)},
  };
}

// The 24 columns of a resolved archive row, key first.
NamedValues resolvedArchiveValues(const ResolvedSyncTaskRecord& r) {
  // The list serves two purposes: it is the row to archive, and
  // checkLiveRowForResolvedFinalization looks up its fields by name in it. Renaming or dropping an
  // entry that kResolvedLiveFields also names makes that check throw a logic_error.
  return {
      {"resolution_id", textValue(r.resolutionId)},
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
      {"state", textValue(syncStateName(r.state))},
      {"created_at", timeValue(r.createdAt)},
      {"next_attempt_at", timeValue(r.nextAttemptAt)},
      {"last_error", textValue(r.lastError)},
      {"resolved_at", timeValue(r.resolvedAt)},
      {"resolution_reason", textValue(r.resolutionReason)},
      {"resolved_by_user_id", textValue(r.resolvedByUserId)},
      {"resolved_by_role", textValue(r.resolvedByRole)},
      {"review_adopted_at", timeValue(r.reviewAdoptedAt)},
      {"review_adopted_by_user_id", textValue(r.reviewAdoptedByUserId)},
      {"review_adopted_by_role", textValue(r.reviewAdoptedByRole)},
  };
}

// Returns a reference into `values`, so the list must outlive the result. An unknown name is a
// mistake in the column lists rather than bad data, hence a logic_error and not a StateError.
const SqlValue& valueNamed(const NamedValues& values, std::string_view name) {
  for (const NamedValue& value : values) {
    if (value.name == name) return value.value;
  }
  throw std::logic_error("unknown sync column " + std::string(name));
}

// A queue row's values by column name; `task_id` names the task's `id`.
const SqlValue& taskValueNamed(const std::array<SqlValue, 33>& values, std::string_view name) {
  // The archives call the task's key `task_id` while the queue calls it `id`. Mapping the name
  // here lets one list of field names address both sides of the comparison.
  const std::string_view column = name == "task_id" ? std::string_view("id") : name;
  // The position found in kSyncTaskColumns is used directly as the index into `values`, so the
  // array must be in the order of that column list, as syncTaskColumnValues delivers it.
  for (std::size_t i = 0; i < kSyncTaskColumns.size(); ++i) {
    if (column == kSyncTaskColumns[i]) return values[i];
  }
  throw std::logic_error("unknown sync task column " + std::string(name));
}

// The size is passed along because a string_view need not end in a null character.
QString nameText(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString joinedNames(const QStringList& names) { return names.join(QStringLiteral(", ")); }

// The names go into the SQL text unquoted, so they must be plain column names. The two archive
// lists above, its sources, use literals.
std::string columnList(const NamedValues& values) {
  std::string text;
  for (const NamedValue& value : values) {
    if (!text.empty()) text += ", ";
    text += value.name;
  }
  return text;
}

// Builds numbered parameters starting at 1: a count of 3 gives "?1, ?2, ?3", and 0 gives an empty
// text.
std::string placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) text += ", ";
    text += "?" + std::to_string(i);
  }
  return text;
}

// SQLite numbers parameters from 1 and the vector from 0, so entry 0 goes to ?1. This matches the
// numbering of placeholders().
void bindAll(SQLite::Statement& statement, const NamedValues& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    bindSqlValue(statement, static_cast<int>(i + 1), values[i].value);
  }
}

// Writes an archive row (an existing row of the same key stays) and returns
// the names of the columns, after the key, whose stored value differs from
// the record's; absent when no row with the key was stored.
std::optional<QStringList> writeAndCompareArchiveRow(SQLite::Database& db, const char* table,
                                                     const NamedValues& values) {
  // The same column text is used for the insert and for the read back, so result column i belongs
  // to values[i] in both statements.
  const std::string columns = columnList(values);
  const std::string keyColumn(values.front().name);
  // DO NOTHING covers a conflict on the key column alone; another violated constraint still makes
  // exec() throw. A repeated key is therefore no error at this point, and the comparison below
  // decides whether the row already stored is acceptable.
  SQLite::Statement insert(db, std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" +
                                   placeholders(values.size()) + ") ON CONFLICT(" + keyColumn +
                                   ") DO NOTHING");
  bindAll(insert, values);
  insert.exec();

  // The row is read back instead of relying on the insert, since an insert skipped by a conflict
  // succeeds silently. The read shows what the table really holds, be it the new row or an older
  // one.
  SQLite::Statement readBack(
      db, "SELECT " + columns + " FROM " + table + " WHERE " + keyColumn + " = ?1 LIMIT 1");
  bindSqlValue(readBack, 1, values.front().value);
  if (!readBack.executeStep()) return std::nullopt;
  QStringList mismatched;
  // Starts at 1 because column 0 is the key, which the WHERE clause has already matched.
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (readSqlValue(readBack.getColumn(static_cast<int>(i))) != values[i].value) {
      mismatched << nameText(values[i].name);
    }
  }
  return mismatched;
}

// Loads the queue row by its id alone, without a scope filter. A missing row gives nullopt, which
// each finalisation check turns into its own error message.
std::optional<SyncTask> readLiveTask(SQLite::Database& db, const QString& taskId) {
  SQLite::Statement query(
      db, "SELECT " + syncTaskSelectList() + " FROM sync_tasks WHERE id = ?1 LIMIT 1");
  bindSqlValue(query, 1, textValue(taskId));
  if (!query.executeStep()) return std::nullopt;
  return hydrateSyncTask(query);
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

// Step 4 of the successful finalisation: the live row, read as a task,
// equals the given task in every one of its 33 columns.
void checkLiveRowForSyncedFinalization(SQLite::Database& db, const SyncTask& task) {
  // The row is read again inside the transaction because the caller's copy may be stale, for
  // example when the payload was edited or the retry count raised while the push was under way.
  const std::optional<SyncTask> live = readLiveTask(db, task.id());
  if (!live) {
    throw StateError(QStringLiteral("Live pending sync task ") + task.id() +
                     QStringLiteral(" was not found for synced finalization; pending delete was "
                                    "blocked."));
  }
  // Both sides pass through the same conversion, so the fallbacks it applies to local ids and the
  // creating device affect them alike. A difference then stems from the task's data and not from
  // how a default was filled in.
  const auto given = syncTaskColumnValues(task);
  const auto stored = syncTaskColumnValues(*live);
  QStringList mismatched;
  // Collects the names of all differing columns before failing, so that one error shows the whole
  // extent of the change. The message carries names without values.
  for (std::size_t i = 0; i < kSyncTaskColumns.size(); ++i) {
    if (given[i] != stored[i]) mismatched << QString::fromLatin1(kSyncTaskColumns[i]);
  }
  if (!mismatched.isEmpty()) {
    throw StateError(QStringLiteral("Live pending sync task ") + task.id() +
                     QStringLiteral(" changed before synced finalization; mismatched fields: ") +
                     joinedNames(mismatched) + QStringLiteral(". Pending row was retained."));
  }
}

// Compares the 19 fields that the record shares with the queue. The other 14 queue columns, such
// as the local and cloud ids, the conflict status and the manager review flag, have no counterpart
// in the record, so a change in them does not block the resolution.
void checkLiveRowForResolvedFinalization(SQLite::Database& db,
                                         const ResolvedSyncTaskRecord& record) {
  const std::optional<SyncTask> live = readLiveTask(db, record.taskId);
  if (!live) {
    throw StateError(QStringLiteral("Live pending sync task ") + record.taskId +
                     QStringLiteral(" was not found for resolved finalization; pending delete was "
                                    "blocked."));
  }
  // The record is turned into its archive values first, so the live row is checked against exactly
  // what will be archived. Its five fields about the resolution itself, such as `resolved_at`, are
  // not in kResolvedLiveFields and stay out of the comparison.
  const NamedValues given = resolvedArchiveValues(record);
  const auto stored = syncTaskColumnValues(*live);
  QStringList mismatched;
  for (const std::string_view name : kResolvedLiveFields) {
    if (valueNamed(given, name) != taskValueNamed(stored, name)) mismatched << nameText(name);
  }
  if (!mismatched.isEmpty()) {
    throw StateError(QStringLiteral("Live pending sync task ") + record.taskId +
                     QStringLiteral(" changed before resolved finalization; mismatched fields: ") +
                     joinedNames(mismatched) + QStringLiteral(". Pending row was retained."));
  }
}

// Tests the caller's task and not the database row. This is sound because
// checkLiveRowForSyncedFinalization has run just before and found state, review flag and conflict
// status equal to the stored ones. A pending task that requires manager review is refused, as is a
// syncing one with a conflict.
void checkSuccessfulFinalizationState(const SyncTask& task) {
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
  // Numbering starts at 2 because ?1 belongs to the new `synced_at` in markSaleSynced. The query
  // in checkSaleSynced shares the condition and simply has no ?1.
  bindSqlValue(statement, 2, textValue(saleId));
  bindSqlValue(statement, 3, textValue(scope.tenantId));
  bindSqlValue(statement, 4, textValue(scope.storeId));
  bindSqlValue(statement, 5, textValue(scope.branchId));
  bindSqlValue(statement, 6, textValue(scope.deviceId));
}

// A NULL parameter switches its filter off. With a given value the comparison is strict: a sale
// without a branch does not match a given branch, unlike in the archive condition further down.
constexpr const char* kSaleScopeCondition =
    " WHERE id = ?2"
    " AND (?3 IS NULL OR tenant_id = ?3)"
    " AND (?4 IS NULL OR store_id = ?4)"
    " AND (?5 IS NULL OR branch_id = ?5)"
    " AND (?6 IS NULL OR device_id = ?6)";

// An UPDATE that matches no row is no error in SQLite, so this query is what reveals a sale that
// is missing or lies outside the scope. It must use the same condition and scope as the update, or
// it could look at a different row.
void checkSaleSynced(SQLite::Database& db, const QString& saleId, UtcDateTime syncedAt,
                     const SyncScopeFilter& scope) {
  SQLite::Statement query(
      db, std::string("SELECT id, synced_at FROM sales") + kSaleScopeCondition + " LIMIT 1");
  bindSaleScope(query, saleId, scope);
  if (!query.executeStep()) {
    throw StateError(QStringLiteral("Sale ") + saleId +
                     QStringLiteral(" was not found after markSaleSynced; pending sync "
                                    "finalization was rolled back."));
  }
  const QString expected = syncedAt.toIsoString();
  const SqlValue stored = readSqlValue(query.getColumn(1));
  // Compares the stored text with toIsoString() character by character. The same instant written
  // in another format would count as a mismatch.
  if (stored != textValue(expected)) {
    throw StateError(QStringLiteral("Sale ") + saleId +
                     QStringLiteral(" synced_at was not accepted after markSaleSynced; expected ") +
                     expected + QStringLiteral(" but found ") + sync_rows::valueText(stored) +
                     QStringLiteral(". Pending sync finalization was rolled back."));
  }
}

// Confirms the result of the delete by looking for the row. `label` appears only in the error
// message and tells which finalisation was running.
void checkTaskDeleted(SQLite::Database& db, const QString& taskId, const QString& label) {
  SQLite::Statement query(db, "SELECT 1 FROM sync_tasks WHERE id = ?1 LIMIT 1");
  bindSqlValue(query, 1, textValue(taskId));
  if (query.executeStep()) {
    throw StateError(QStringLiteral("Pending sync task ") + taskId +
                     QStringLiteral(" remained after ") + label +
                     QStringLiteral(" delete; finalization was rolled back."));
  }
}

// Binds ?1 to ?4 in the order kArchiveScopeCondition expects. The sale condition has the same four
// filters at ?3 to ?6, so the two binders cannot be swapped.
void bindArchiveScope(SQLite::Statement& statement, const SyncScopeFilter& scope) {
  bindSqlValue(statement, 1, textValue(scope.tenantId));
  bindSqlValue(statement, 2, textValue(scope.storeId));
  bindSqlValue(statement, 3, textValue(scope.branchId));
  bindSqlValue(statement, 4, textValue(scope.deviceId));
}

// Archive filters: tenant, store and device must equal a given value; a NULL
// branch passes a given branch.
constexpr const char* kArchiveScopeCondition =
    " WHERE (?1 IS NULL OR tenant_id = ?1)"
    " AND (?2 IS NULL OR store_id = ?2)"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL)"
    " AND (?4 IS NULL OR device_id = ?4)";

// Columns are fetched by name, so the reading does not depend on the column order of SELECT *. The
// choice between the required and optional readers states which fields a synced row must have: a
// receipt, task, entity, operation, payload, retry count and both times, while scope, sequence
// number, response and review fields may be absent.
SyncedSyncTaskRecord hydrateSyncedRecord(const SQLite::Statement& row) {
  using namespace sync_rows;
  constexpr std::string_view table = "synced_sync_tasks";
  const auto value = [&](const char* name) { return column(row, name); };
  const auto text = [&](const char* name) { return optionalText(table, name, value(name)); };
  const auto required = [&](const char* name) { return requiredText(table, name, value(name)); };
  return SyncedSyncTaskRecord{
      .syncReceiptId = required("sync_receipt_id"),
      .taskId = required("task_id"),
      .entityType = required("entity_type"),
      .entityId = required("entity_id"),
      .operation = exactOperation(table, "operation", value("operation")),
      .payloadJson = required("payload_json"),
      .tenantId = text("tenant_id"),
      .storeId = text("store_id"),
      .branchId = text("branch_id"),
      .deviceId = text("device_id"),
      .idempotencyKey = text("idempotency_key"),
      .sequenceNumber = optionalInteger(table, "sequence_number", value("sequence_number")),
      .retryCount = requiredInteger(table, "retry_count", value("retry_count")),
      .createdAt = requiredTime(table, "created_at", value("created_at")),
      .syncedAt = requiredTime(table, "synced_at", value("synced_at")),
      .responseBody = text("response_body"),
      .reviewAdoptedAt = optionalTime(table, "review_adopted_at", value("review_adopted_at")),
      .reviewAdoptedByUserId = text("review_adopted_by_user_id"),
      .reviewAdoptedByRole = text("review_adopted_by_role"),
  };
}

// Works like hydrateSyncedRecord with the resolved table's own rules: the state, the time and the
// reason of the resolution are required, whereas the next attempt, the last error and the
// resolving user and role may be absent.
ResolvedSyncTaskRecord hydrateResolvedRecord(const SQLite::Statement& row) {
  using namespace sync_rows;
  constexpr std::string_view table = "resolved_sync_tasks";
  const auto value = [&](const char* name) { return column(row, name); };
  const auto text = [&](const char* name) { return optionalText(table, name, value(name)); };
  const auto required = [&](const char* name) { return requiredText(table, name, value(name)); };
  return ResolvedSyncTaskRecord{
      .resolutionId = required("resolution_id"),
      .taskId = required("task_id"),
      .entityType = required("entity_type"),
      .entityId = required("entity_id"),
      .operation = exactOperation(table, "operation", value("operation")),
      .payloadJson = required("payload_json"),
      .tenantId = text("tenant_id"),
      .storeId = text("store_id"),
      .branchId = text("branch_id"),
      .deviceId = text("device_id"),
      .idempotencyKey = text("idempotency_key"),
      .sequenceNumber = optionalInteger(table, "sequence_number", value("sequence_number")),
      .retryCount = requiredInteger(table, "retry_count", value("retry_count")),
      .state = exactState(table, "state", value("state")),
      .createdAt = requiredTime(table, "created_at", value("created_at")),
      .nextAttemptAt = optionalTime(table, "next_attempt_at", value("next_attempt_at")),
      .lastError = text("last_error"),
      .resolvedAt = requiredTime(table, "resolved_at", value("resolved_at")),
      .resolutionReason = required("resolution_reason"),
      .resolvedByUserId = text("resolved_by_user_id"),
      .resolvedByRole = text("resolved_by_role"),
      .reviewAdoptedAt = optionalTime(table, "review_adopted_at", value("review_adopted_at")),
      .reviewAdoptedByUserId = text("review_adopted_by_user_id"),
      .reviewAdoptedByRole = text("review_adopted_by_role"),
  };
}

}  // namespace

// Hashes the UTF-8 bytes and returns 64 hexadecimal characters for the 32-byte digest. The JSON is
// not normalised, so even a changed space or key order gives another digest.
QString syncPayloadSha256(const QString& payloadJson) {
  return QString::fromLatin1(
      QCryptographicHash::hash(payloadJson.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Derives a repeatable id: task "t1" and receipt "r9" hash the text "t1|r9|" followed by the
// payload digest. The bars keep neighbouring parts apart, so "ab" with "c" differs from "a" with
// "bc". The receipt must already be trimmed, because the text is hashed as given.
QString syncAcknowledgementId(const QString& taskId, const QString& trimmedReceiptId,
                              const QString& payloadSha256) {
  return syncPayloadSha256(taskId + QLatin1Char('|') + trimmedReceiptId + QLatin1Char('|') +
                           payloadSha256);
}

// Stores the proof that the remote side accepted this task's payload. It has to be called before
// finalizeSuccessfulSyncTask, with the same receipt and time, since that method refuses to archive
// without a matching row.
void SqliteLocalStore::recordSyncAcknowledgement(const SyncTask& task,
                                                 const QString& remoteReceiptId,
                                                 UtcDateTime remoteSyncedAt,
                                                 const std::optional<QString>& responseBody,
                                                 int transportStatus) {
  const QString prefix = QStringLiteral("Sync acknowledgement for task ") + task.id();
  // hasMatchingSyncAcknowledgement trims as well, so a receipt with surrounding blanks still finds
  // its row.
  const QString receiptId = trimText(remoteReceiptId);
  if (receiptId.isEmpty()) {
    throw StateError(prefix + QStringLiteral(" requires a non-empty remote receipt id."));
  }
  if (isBlank(task.idempotencyKey())) {
    throw StateError(prefix + QStringLiteral(" requires an idempotency key."));
  }
  // Accepts 200 to 299: 299 passes, 199 and 300 are refused. The lookup in
  // hasMatchingSyncAcknowledgement repeats this range, so the two must be changed together.
  if (transportStatus < 200 || transportStatus >= 300) {
    throw StateError(prefix + QStringLiteral(" requires a successful transport status."));
  }
  // The digest ties the acknowledgement to the payload as it is now. If the task's payload changes
  // later, the lookup computes another digest and finds no match.
  const QString payloadDigest = syncPayloadSha256(task.payloadJson());
  const UtcDateTime now = Clock::now();
  // Recording the same task and receipt again overwrites the details with the latest ones instead
  // of failing or adding a second row. `acknowledgement_id` is not in the SET list, so the row
  // keeps the id of its first insert.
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
  bindSqlValue(insert, 1, textValue(syncAcknowledgementId(task.id(), receiptId, payloadDigest)));
  bindSqlValue(insert, 2, textValue(task.id()));
  bindSqlValue(insert, 3, textValue(receiptId));
  bindSqlValue(insert, 4, timeValue(remoteSyncedAt));
  bindSqlValue(insert, 5, integerValue(transportStatus));
  bindSqlValue(insert, 6, textValue(payloadDigest));
  bindSqlValue(insert, 7, textValue(responseBody));
  bindSqlValue(insert, 8, timeValue(now));
  insert.exec();
}

// Matches on task, trimmed receipt, remote time and a digest computed afresh from the task's
// payload. The time must be the very value that was recorded: a reading taken anew from the clock
// would not match.
bool SqliteLocalStore::hasMatchingSyncAcknowledgement(const SyncTask& task,
                                                      const QString& remoteReceiptId,
                                                      UtcDateTime remoteSyncedAt) {
  SQLite::Statement query(connection(),
                          "SELECT 1 FROM sync_acknowledgements"
                          " WHERE task_id = ?1 AND remote_receipt_id = ?2"
                          " AND remote_synced_at = ?3 AND payload_sha256 = ?4"
                          " AND transport_status >= 200 AND transport_status < 300 LIMIT 1");
  bindSqlValue(query, 1, textValue(task.id()));
  bindSqlValue(query, 2, textValue(trimText(remoteReceiptId)));
  bindSqlValue(query, 3, timeValue(remoteSyncedAt));
  bindSqlValue(query, 4, textValue(syncPayloadSha256(task.payloadJson())));
  return query.executeStep();
}

// Archives an acknowledged task and takes it off the queue. The receipt is checked before the
// transaction opens, so a blank one fails without touching the database.
void SqliteLocalStore::finalizeSuccessfulSyncTask(const SyncTask& task,
                                                  const QString& syncReceiptId,
                                                  UtcDateTime syncedAt,
                                                  const std::optional<QString>& responseBody) {
  const QString receiptId = trimText(syncReceiptId);
  if (receiptId.isEmpty()) {
    throw StateError(QStringLiteral("Pending sync task ") + task.id() +
                     QStringLiteral(" cannot be finalized as synced with a blank sync receipt id; "
                                    "archive/delete was blocked."));
  }
  // The archive record is filled from the caller's task before the live row has been read. It can
  // stand for the stored row because the first check in the transaction demands that both are
  // equal in every queue column.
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
  // Checks and writes share one transaction, so a failure in a late step, such as the sale check,
  // also takes back the archive row written before it.
  runInOwnImmediateTransaction([&] {
    SQLite::Database& db = connection();
    checkLiveRowForSyncedFinalization(db, task);
    checkSuccessfulFinalizationState(task);
    // Stands ahead of the first write: without a stored acknowledgement for this payload, receipt
    // and time, the task stays in the queue.
    if (!hasMatchingSyncAcknowledgement(task, receiptId, syncedAt)) {
      throw StateError(QStringLiteral("Pending sync task ") + task.id() +
                       QStringLiteral(" cannot be finalized as synced before a matching persisted "
                                      "remote acknowledgement exists."));
    }
    // The archive row is written and verified before the delete, so a mismatch throws while the
    // queue row is still there, as the error text promises.
    archiveSyncedSyncTask(record);
    // Sales carry their own `synced_at`, which is set along with the archiving so that the sale
    // and the queue agree. The comparison is exact and case-sensitive; tasks of other entity types
    // go straight on to the delete.
    if (task.entityType() == QStringLiteral("sale")) {
      const SyncScopeFilter saleScope{.tenantId = task.tenantId(),
                                      .storeId = task.storeId(),
                                      .branchId = task.branchId(),
                                      .deviceId = task.deviceId()};
      markSaleSynced(task.entityId(), syncedAt, saleScope);
      checkSaleSynced(db, task.entityId(), syncedAt, saleScope);
    }
    // The delete comes last, once archive and sale have passed their checks, and is followed by a
    // query that the row is really gone.
    runWithGuardedDelete([&] { removeTask(task.id()); });
    checkTaskDeleted(db, task.id(), QStringLiteral("synced finalization"));
  });
}

// For callers without an open transaction; finalizeResolvedSyncTaskInCurrentTransaction is the
// counterpart for those that have one.
void SqliteLocalStore::finalizeResolvedSyncTask(const ResolvedSyncTaskRecord& record) {
  runInOwnImmediateTransaction([&] {
    finalizeResolvedSyncTaskWithoutOpeningTransaction(QStringLiteral("resolved finalization"),
                                                      record);
  });
}

// Makes the resolution part of a larger change of the caller. The rollback is then the caller's as
// well: an error from here must reach the outer transaction, or the steps already done could be
// committed.
void SqliteLocalStore::finalizeResolvedSyncTaskInCurrentTransaction(
    const ResolvedSyncTaskRecord& record) {
  connection();  // refuses after dispose
  // Without an open transaction each statement would commit on its own, and a failed delete would
  // leave the task both archived and queued.
  if (m_transactionDepth < 1) {
    throw StateError(QStringLiteral("Resolved sync task ") + record.taskId +
                     QStringLiteral(" requires an active transaction before in-transaction "
                                    "finalization."));
  }
  finalizeResolvedSyncTaskWithoutOpeningTransaction(
      QStringLiteral("mutable supersession finalization"), record);
}

// The steps both resolved paths share. It needs neither an acknowledgement nor a particular state,
// as the synced path does, but the record's state must equal the live one: a record that says
// pending is refused if the row has since become syncing. Sales are not marked as synced here.
void SqliteLocalStore::finalizeResolvedSyncTaskWithoutOpeningTransaction(
    const QString& label, const ResolvedSyncTaskRecord& record) {
  SQLite::Database& db = connection();
  checkLiveRowForResolvedFinalization(db, record);
  archiveResolvedSyncTask(record);
  runWithGuardedDelete([&] { removeTask(record.taskId); });
  checkTaskDeleted(db, record.taskId, label);
}

// Archiving an identical record again passes, whereas reusing a receipt for other content fails.
// If receipt "r9" is stored for task "t1" and comes back with "t2", the insert is skipped, the
// stored row still says "t1", and the error names `task_id`.
void SqliteLocalStore::archiveSyncedSyncTask(const SyncedSyncTaskRecord& record) {
  const auto mismatched =
      writeAndCompareArchiveRow(connection(), "synced_sync_tasks", syncedArchiveValues(record));
  // An absent result means that no row with this key could be read; an empty list means that the
  // row is there and equal. The two cases must stay apart.
  if (!mismatched) {
    throw StateError(QStringLiteral("Synced archive receipt ") + record.syncReceiptId +
                     QStringLiteral(" was not persisted; pending sync task ") + record.taskId +
                     QStringLiteral(" was retained."));
  }
  if (!mismatched->isEmpty()) {
    throw StateError(QStringLiteral("Synced archive receipt ") + record.syncReceiptId +
                     QStringLiteral(" does not match pending task ") + record.taskId +
                     QStringLiteral("; mismatched fields: ") + joinedNames(*mismatched) +
                     QStringLiteral(". Pending row was retained."));
  }
}

// Follows the same rule with `resolution_id` as the key. `resolved_at` is compared too, so a
// repeat under the same id must carry the original time and not a new one.
void SqliteLocalStore::archiveResolvedSyncTask(const ResolvedSyncTaskRecord& record) {
  const auto mismatched =
      writeAndCompareArchiveRow(connection(), "resolved_sync_tasks", resolvedArchiveValues(record));
  if (!mismatched) {
    throw StateError(QStringLiteral("Resolved archive receipt ") + record.resolutionId +
                     QStringLiteral(" was not persisted; pending sync task ") + record.taskId +
                     QStringLiteral(" was retained."));
  }
  if (!mismatched->isEmpty()) {
    throw StateError(QStringLiteral("Resolved archive receipt ") + record.resolutionId +
                     QStringLiteral(" does not match pending task ") + record.taskId +
                     QStringLiteral("; mismatched fields: ") + joinedNames(*mismatched) +
                     QStringLiteral(". Pending row was retained."));
  }
}

// Overwrites an earlier `synced_at` and does not report whether a row matched. The finalisation
// therefore calls checkSaleSynced right afterwards; another caller would have to check for itself.
void SqliteLocalStore::markSaleSynced(const QString& saleId, UtcDateTime syncedAt,
                                      const SyncScopeFilter& scope) {
  SQLite::Statement update(connection(),
                           std::string("UPDATE sales SET synced_at = ?1") + kSaleScopeCondition);
  bindSqlValue(update, 1, timeValue(syncedAt));
  bindSaleScope(update, saleId, scope);
  update.exec();
}

// Returns the newest rows first, with the receipt id settling equal times so that the order is
// repeatable. For branch "b1" the result holds rows of "b1" and rows without a branch, but none of
// "b2". There is no limit, so the whole matching history is loaded into memory.
std::vector<SyncedSyncTaskRecord> SqliteLocalStore::getSyncedSyncTasks(
    const SyncScopeFilter& scope) {
  SQLite::Statement query(connection(), std::string("SELECT * FROM synced_sync_tasks") +
                                            kArchiveScopeCondition +
                                            " ORDER BY synced_at DESC, sync_receipt_id DESC");
  bindArchiveScope(query, scope);
  std::vector<SyncedSyncTaskRecord> records;
  while (query.executeStep()) records.push_back(hydrateSyncedRecord(query));
  return records;
}

// Uses the same scope rule and also loads each match, ordered by the time of resolution and then
// by the resolution id.
std::vector<ResolvedSyncTaskRecord> SqliteLocalStore::getResolvedSyncTasks(
    const SyncScopeFilter& scope) {
  SQLite::Statement query(connection(), std::string("SELECT * FROM resolved_sync_tasks") +
                                            kArchiveScopeCondition +
                                            " ORDER BY resolved_at DESC, resolution_id DESC");
  bindArchiveScope(query, scope);
  std::vector<ResolvedSyncTaskRecord> records;
  while (query.executeStep()) records.push_back(hydrateResolvedRecord(query));
  return records;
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
