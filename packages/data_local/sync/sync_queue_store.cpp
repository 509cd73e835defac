/*
 * Keeps the queue of sync tasks in the SQLite table sync_tasks and answers what is waiting, what
 * may be tried now and which number comes next. One column list drives the SQL both ways: a task
 * is flattened into values in that order for writing, and its columns are looked up by name for
 * reading, so both conversions and the list must change together. Writes go through cached
 * statements that bind the whole row. Deleting a row needs a guarded delete scope to be open on
 * the store. The repository methods at the end pass their calls to the store.
 */
#include "data_local/sync/sync_queue_store.h"

#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/statement_cache.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/sync/sync_task.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <limits>

namespace velmorant {

namespace {

// The result refers to one of the two arguments, not to a copy. A temporary passed as fallback
// therefore has to be used up within the same full expression, as syncTaskColumnValues does with
// the creation time.
template <typename T>
const std::optional<T>& firstPresent(const std::optional<T>& value,
                                     const std::optional<T>& fallback) {
  return value ? value : fallback;
}

// The queued tasks of a scope bound to ?1-?4 (a NULL branch or device
// passes a given one).
constexpr const char* kQueuedTaskScopeSql =
    "(?1 IS NULL OR tenant_id = ?1)"
    " AND (?2 IS NULL OR store_id = ?2)"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL)"
    " AND (?4 IS NULL OR device_id = ?4 OR device_id IS NULL)";

std::vector<SyncTask> readTasks(SQLite::Statement& query) {
  return syncTaskRows(query).readAll(hydrateSyncTask);
}

// Position matters here: the nth name belongs to the nth value of syncTaskColumnValues, and the id
// has to stay first because the update statement finds its row by ?1.
const std::vector<const char*>& syncTaskColumnNames() {
  static const std::vector<const char*> names(kSyncTaskColumns.begin(), kSyncTaskColumns.end());
  return names;
}

const std::string& insertSql() {
  static const std::string sql = insertOrKeepSql("sync_tasks", syncTaskColumnNames(), "id");
  return sql;
}

// Built once, on first use, from the shared column list, so a new column enters the update without
// a change here.
const std::string& updateSql() {
  static const std::string sql = [] {
    std::string assignments;
    // Starts at 1 because column 0 is the id, which belongs in the WHERE clause. Placeholders
    // count from 1, so column i takes ?(i + 1): column 1 takes ?2 and the last one, column 32,
    // takes ?33. The same value array thus fits both the insert and the update.
    for (std::size_t i = 1; i < kSyncTaskColumns.size(); ++i) {
      if (i > 1) assignments += ", ";
      assignments += std::string(kSyncTaskColumns[i]) + " = ?" + std::to_string(i + 1);
    }
    return "UPDATE sync_tasks SET " + assignments + " WHERE id = ?1";
  }();
  return sql;
}

// Serves the insert and the update alike, since both expect the values in column order.
void writeTask(SQLite::Statement& statement, const SyncTask& task) {
  // The payload (kilobytes of JSON) is bound where it is, not copied again.
  const std::array<SqlValue, 33> values = syncTaskColumnValues(task);
  RecordRowBinder binder(statement);
  for (const SqlValue& value : values) binder.valueInPlace(value);
  statement.exec();
  // The cached statement outlives this call, while the array it was bound to does not. Clearing
  // the bindings keeps it from holding pointers to text that is gone.
  statement.clearBindings();
}

// The highest sequence number of one table, 0 when it holds none: one seek
// at the end of the table's sequence-number index (sync_tasks and both
// archives have one), whatever the number of rows.
std::int64_t highestSequenceNumber(SqliteLocalStore& store, const char* table) {
  // A table name cannot be a bound parameter, so it is joined into the SQL; pass only fixed names
  // from the code. Each table gets a cached statement text of its own.
  SQLite::Statement& query = store.cachedStatement(
      std::string("SELECT MAX(sequence_number) AS sequence_number FROM ") + table);
  RecordRowReader row(query, table);
  // An aggregate without GROUP BY yields one row even for an empty table, with NULL as its value,
  // so the result of the step needs no check.
  row.step();
  const std::optional<std::int64_t> highest = row.optionalInteger("sequence_number");
  // The number is copied out before the reset, which ends the read so that the cached statement
  // does not stay open on its row.
  query.reset();
  return highest.value_or(0);
}

}  // namespace

const std::string& syncTaskSelectList() {
  static const std::string list = columnListSql(syncTaskColumnNames());
  return list;
}

RecordRowReader syncTaskRows(SQLite::Statement& query, const char* table) {
  return RecordRowReader(query, table, RecordRowReader::MissingColumn::sqliteError);
}

// Missing local ids are filled in while writing, so the stored row carries them even if the task
// does not. A task with only device id D1 is written with D1 as its device, local device and
// creating device. Cloud ids get no such fallback and stay NULL until they are known. The order of
// the entries must follow kSyncTaskColumns, as they are bound by position.
std::array<SqlValue, 33> syncTaskColumnValues(const SyncTask& task) {
  const SyncTask::Fields& f = task.fields();
  return {
      textValue(f.id),
      textValue(f.entityType),
      textValue(f.entityId),
      textValue(syncOperationName(f.operation)),
      textValue(f.payloadJson),
      textValue(f.tenantId),
      textValue(f.storeId),
      textValue(f.branchId),
      textValue(f.deviceId),
      textValue(f.localRecordId),
      textValue(f.cloudRecordId),
      textValue(firstPresent(f.localTenantId, f.tenantId)),
      textValue(f.cloudTenantId),
      textValue(firstPresent(f.localStoreId, f.storeId)),
      textValue(f.cloudStoreId),
      textValue(firstPresent(f.localBranchId, f.branchId)),
      textValue(f.cloudBranchId),
      textValue(firstPresent(f.localDeviceId, f.deviceId)),
      textValue(f.cloudDeviceId),
      textValue(firstPresent(f.createdByDeviceId, firstPresent(f.localDeviceId, f.deviceId))),
      timeValue(firstPresent(f.createdAtLocal, std::optional<UtcDateTime>(f.createdAt))),
      textValue(syncConflictStatusName(f.conflictStatus)),
      textValue(f.idempotencyKey),
      integerValue(f.sequenceNumber),
      integerValue(f.retryCount),
      integerValue(f.requiresManagerReview ? 1 : 0),
      timeValue(f.reviewAdoptedAt),
      textValue(f.reviewAdoptedByUserId),
      textValue(f.reviewAdoptedByRole),
      textValue(syncStateName(f.state)),
      timeValue(f.createdAt),
      timeValue(f.nextAttemptAt),
      textValue(f.lastError),
  };
}

// Turns the current row into a task. Columns read as required must hold a value, while the
// optional ones may be NULL. The names of state and conflict status are handed over even when
// NULL, so their parsers decide what that means; the operation is matched by exact name instead.
SyncTask hydrateSyncTask(const RecordRowReader& row) {
  const auto text = [&](const char* name) { return row.optionalText(name); };
  const auto time = [&](const char* name) { return row.optionalTime(name); };

  // Only an integer 1 marks a task for review; NULL or anything else does not.
  const SqlValue review = row.value("requires_manager_review");
  // The pointer is null when the column holds something other than an integer, so it must be
  // tested before it is read.
  const auto* reviewFlag = std::get_if<std::int64_t>(&review);

  // The constructor gives NULL local ids, creating device and local
  // creation time their read defaults (entity id, plain ids, device id,
  // creation time).
  return SyncTask(SyncTask::Fields{
      .id = row.requiredText("id"),
      .entityType = row.requiredText("entity_type"),
      .entityId = row.requiredText("entity_id"),
      .operation = row.exactEnum("operation", syncOperationFromExactName, "an operation"),
      .payloadJson = row.requiredText("payload_json"),
      .tenantId = text("tenant_id"),
      .storeId = text("store_id"),
      .branchId = text("branch_id"),
      .deviceId = text("device_id"),
      .localRecordId = text("local_record_id"),
      .cloudRecordId = text("cloud_record_id"),
      .localTenantId = text("local_tenant_id"),
      .cloudTenantId = text("cloud_tenant_id"),
      .localStoreId = text("local_store_id"),
      .cloudStoreId = text("cloud_store_id"),
      .localBranchId = text("local_branch_id"),
      .cloudBranchId = text("cloud_branch_id"),
      .localDeviceId = text("local_device_id"),
      .cloudDeviceId = text("cloud_device_id"),
      .createdByDeviceId = text("created_by_device_id"),
      .createdAtLocal = time("created_at_local"),
      .conflictStatus = syncConflictStatusFromName(text("conflict_status")),
      .idempotencyKey = text("idempotency_key"),
      .sequenceNumber = row.optionalInteger("sequence_number"),
      .retryCount = row.requiredInteger("retry_count"),
      .state = syncStateFromName(text("state")),
      .createdAt = row.requiredTime("created_at"),
      .lastError = text("last_error"),
      .nextAttemptAt = time("next_attempt_at"),
      .requiresManagerReview = reviewFlag != nullptr && *reviewFlag == 1,
      .reviewAdoptedAt = time("review_adopted_at"),
      .reviewAdoptedByUserId = text("review_adopted_by_user_id"),
      .reviewAdoptedByRole = text("review_adopted_by_role"),
  });
}

void SqliteLocalStore::enqueue(const SyncTask& task) {
  writeTask(cachedStatement(insertSql()), task);
}

// Every column except the id is overwritten, so pass a complete task, such as a changed copy of
// one just read. An id that is not in the table changes no row, and this is not reported.
void SqliteLocalStore::updateTask(const SyncTask& task) {
  writeTask(cachedStatement(updateSql()), task);
}

// Returns tasks in every state, including those marked for review. With device D1 given, rows of
// D1 and rows without a device match, but rows of D2 do not. Tenant and store are stricter: once
// given, a row with NULL there is left out. SQLite sorts NULL first, so tasks without a sequence
// number lead the list, and creation time settles ties.
std::vector<SyncTask> SqliteLocalStore::getAllSyncTasks(const SyncScopeFilter& scope) {
  SQLite::Statement query(connection(),
                          "SELECT " + syncTaskSelectList() + " FROM sync_tasks WHERE " +
                              kQueuedTaskScopeSql +
                              " ORDER BY sequence_number ASC, created_at ASC");
  RecordRowBinder(query).scope(scope);
  return readTasks(query);
}

// The counts overlap, so they must not be added up to a total. A failed task marked for review and
// not yet adopted raises failed, reviewRequired and awaitingAdoption by one each, while an
// unmarked synced or conflict task raises none.
SyncQueueStateCounts SqliteLocalStore::countSyncTaskStates(const SyncScopeFilter& scope) {
  // Only the three columns counted, each read as a whole task reads it; a
  // queued payload can be large, and a shop offline for days queues many.
  SQLite::Statement query(connection(),
                          std::string("SELECT state, requires_manager_review, review_adopted_at"
                                      " FROM sync_tasks WHERE ") +
                              kQueuedTaskScopeSql);
  RecordRowBinder(query).scope(scope);
  RecordRowReader row = syncTaskRows(query);
  SyncQueueStateCounts counts;
  while (row.step()) {
    const SyncState state = syncStateFromName(row.optionalText("state"));
    if (state == SyncState::pending || state == SyncState::syncing) ++counts.queued;
    if (state == SyncState::failed) ++counts.failed;
    // Only an integer 1 marks a task for review, as in hydrateSyncTask.
    const SqlValue review = row.value("requires_manager_review");
    const auto* reviewFlag = std::get_if<std::int64_t>(&review);
    if (reviewFlag != nullptr && *reviewFlag == 1) {
      ++counts.reviewRequired;
      if (!row.optionalTime("review_adopted_at")) ++counts.awaitingAdoption;
    }
  }
  return counts;
}

// Filters the scope's tasks and keeps their order. Nothing is written, so a task returned here
// keeps its state until the caller changes it.
std::vector<SyncTask> SqliteLocalStore::getRetryableTasks(const SyncScopeFilter& scope) {
  // One instant for the whole call, taken before reading.
  const UtcDateTime now = Clock::now();
  std::vector<SyncTask> retryable;
  for (SyncTask& task : getAllSyncTasks(scope)) {
    // This comes before the state check, so a marked task is held back even when it is pending,
    // and adoption alone does not release it.
    if (task.requiresManagerReview()) continue;
    bool keep = false;
    switch (task.state()) {
      case SyncState::pending:
      case SyncState::syncing:
        keep = true;
        break;
      case SyncState::failed:
        // A failed task without a next attempt time is due at once. At 10:00, one due at 10:00 is
        // kept and one due at 10:01 has to wait.
        keep = !task.nextAttemptAt() || *task.nextAttemptAt() <= now;
        break;
      case SyncState::synced:
      case SyncState::conflict:
        keep = false;
        break;
    }
    // Moving out of the list is fine, because it is a temporary that belongs to this loop alone.
    if (keep) retryable.push_back(std::move(task));
  }
  return retryable;
}

// State is not filtered, so any row still in the queue table counts as live. Tenant and store must
// match exactly. A given branch also has to match, so rows without a branch are left out, whereas
// rows without a device pass a given device.
std::vector<SyncTask> SqliteLocalStore::getLiveSyncTasksForEntity(const SyncEntityFilter& filter) {
  // Kept: every change of an editable record asks this first. The record's
  // few tasks are found by its id; the "+" keeps SQLite from walking the
  // whole scope's queue through the state counts' index instead.
  static const std::string sql = "SELECT " + syncTaskSelectList() +
                                 " FROM sync_tasks"
                                 " WHERE entity_type = ?1 AND entity_id = ?2"
                                 " AND +tenant_id = ?3 AND +store_id = ?4"
                                 " AND (?5 IS NULL OR branch_id = ?5)"
                                 " AND (?6 IS NULL OR device_id = ?6 OR device_id IS NULL)"
                                 " ORDER BY sequence_number ASC, created_at ASC";
  const StatementUse query(connection(), &statementCache(), sql);
  RecordRowBinder(*query)
      .text(filter.entityType)
      .text(filter.entityId)
      .text(filter.tenantId)
      .text(filter.storeId)
      .text(filter.branchId)
      .text(filter.deviceId);
  return readTasks(*query);
}

// The archives are included so that a number is not handed out again after its task has left the
// queue. With 7 in the queue, 12 in one archive and nothing in the other, the result is 13; with
// all three empty it is 1. The number is not reserved: calling again before a task is stored with
// it gives the same one.
std::int64_t SqliteLocalStore::nextSyncSequenceNumber() {
  const std::int64_t highest = std::max({highestSequenceNumber(*this, "sync_tasks"),
                                         highestSequenceNumber(*this, "synced_sync_tasks"),
                                         highestSequenceNumber(*this, "resolved_sync_tasks")});
  // Adding 1 to the largest 64-bit value would be signed overflow, which is undefined behaviour,
  // so this is refused first.
  if (highest == std::numeric_limits<std::int64_t>::max()) {
    throw RangeError(QStringLiteral("The sync sequence numbers are exhausted."));
  }
  return highest + 1;
}

// Writes the mapping's cloud ids into the queued tasks of its local device and returns how many
// were rewritten. An incomplete mapping changes nothing and gives 0.
std::int64_t SqliteLocalStore::backfillCloudSyncMetadata(const LocalCloudIdentityMapping& mapping) {
  if (!mapping.cloudTenantId || !mapping.cloudStoreId || !mapping.cloudBranchId ||
      !mapping.cloudDeviceId) {
    return 0;
  }
  // Each local id may match either the local column or the plain one. IS NOT treats NULL as an
  // ordinary value, so a task without cloud ids is selected, where <> would pass over it. Tasks
  // that already carry all four ids are skipped, so repeating the call with the same mapping
  // returns 0.
  SQLite::Statement query(connection(), "SELECT " + syncTaskSelectList() +
                                            " FROM sync_tasks"
                                            " WHERE (local_tenant_id = ?1 OR tenant_id = ?1)"
                                            " AND (local_store_id = ?2 OR store_id = ?2)"
                                            " AND (local_branch_id = ?3 OR branch_id = ?3)"
                                            " AND (local_device_id = ?4 OR device_id = ?4)"
                                            " AND (cloud_tenant_id IS NOT ?5"
                                            " OR cloud_store_id IS NOT ?6"
                                            " OR cloud_branch_id IS NOT ?7"
                                            " OR cloud_device_id IS NOT ?8)");
  RecordRowBinder(query)
      .text(mapping.localTenantId)
      .text(mapping.localStoreId)
      .text(mapping.localBranchId)
      .text(mapping.localDeviceId)
      .text(mapping.cloudTenantId)
      .text(mapping.cloudStoreId)
      .text(mapping.cloudBranchId)
      .text(mapping.cloudDeviceId);
  // Every row is read before the first rewrite.
  const std::vector<SyncTask> selected = readTasks(query);
  for (const SyncTask& task : selected) {
    // The outer optional says that the field is to be changed, the inner one holds its new value.
    // Fields not named here keep what the task had.
    updateTask(task.copyWith(SyncTaskChanges{
        .cloudTenantId = std::optional<std::optional<QString>>(mapping.cloudTenantId),
        .cloudStoreId = std::optional<std::optional<QString>>(mapping.cloudStoreId),
        .cloudBranchId = std::optional<std::optional<QString>>(mapping.cloudBranchId),
        .cloudDeviceId = std::optional<std::optional<QString>>(mapping.cloudDeviceId),
    }));
  }
  return static_cast<std::int64_t>(selected.size());
}

// Deletes a queued task, but only while a guarded scope is open, that is, while the depth counter
// is above zero. Otherwise it throws before touching the table. An unknown id deletes nothing and
// raises no error.
void SqliteLocalStore::removeTask(const QString& taskId) {
  SQLite::Database& db = connection();
  if (m_guardedDeleteDepth <= 0) {
    throw StateError(
        QStringLiteral("Pending sync task ") + taskId +
        QStringLiteral(" cannot be deleted outside a guarded finalization delete receipt scope."));
  }
  const StatementUse remove(db, &statementCache(), "DELETE FROM sync_tasks WHERE id = ?1");
  RecordRowBinder(*remove).text(taskId);
  remove->exec();
}

// Looks the task up by id alone, without regard to scope or state; the result is empty when the
// queue has no such row.
std::optional<SyncTask> SqliteLocalStore::getLiveSyncTask(const QString& taskId) {
  SQLite::Statement query(connection(),
                          "SELECT " + syncTaskSelectList() + " FROM sync_tasks WHERE id = ?1");
  RecordRowBinder(query).text(taskId);
  return syncTaskRows(query).readFirst(hydrateSyncTask);
}

std::vector<SyncTask> PosRepository::listSyncTasks(const SyncScopeFilter& scope) const {
  return m_store->getAllSyncTasks(scope);
}

SyncQueueStateCounts PosRepository::countSyncTaskStates(const SyncScopeFilter& scope) const {
  return m_store->countSyncTaskStates(scope);
}

// Passes on the store's count of rewritten tasks, where 0 can mean an incomplete mapping as well
// as nothing left to fill in.
std::int64_t PosRepository::backfillCloudSyncMetadata(
    const LocalCloudIdentityMapping& mapping) const {
  return m_store->backfillCloudSyncMetadata(mapping);
}

}  // namespace velmorant
