// The queue's held changes: read for their review and taken over by a
// manager on this computer.
#include "data_local/sync/held_sync_task_adoption.h"

#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"
#include "data_local/sync/sync_queue_store.h"

#include "core_domain/json_map.h"
#include "core_domain/sync/sync_task.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace velmorant {

namespace {

// The held tasks of a scope bound to ?1-?4 (a NULL branch or device passes
// a given one): marked for review by an integer 1, as hydrateSyncTask reads
// the flag, and not adopted. Its columns are those of the queue's state
// counts index, so the held rows are found without reading a payload.
constexpr const char* kHeldTasksOfScopeSql =
    "(?1 IS NULL OR tenant_id = ?1)"
    " AND (?2 IS NULL OR store_id = ?2)"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL)"
    " AND (?4 IS NULL OR device_id = ?4 OR device_id IS NULL)"
    " AND requires_manager_review = 1 AND review_adopted_at IS NULL";

// The columns of a head: the entity type and id stand before the payload in
// the row, so a large payload is walked only for the types that ask for it.
// `types` is the parameter of the JSON list of the entity types whose
// payload is read.
std::string headColumnsSql(const char* types) {
  return std::string(
             "rowid, id, entity_type, entity_id,"
             " CASE WHEN entity_type IN ('receipt_event', 'stock_movement')"
             " AND json_valid(payload_json) THEN json_extract(payload_json, '$.saleId') END,"
             " CASE WHEN entity_type IN (SELECT value FROM json_each(") +
         types + ")) THEN payload_json END, operation, COALESCE(idempotency_key, id)";
}

HeldSyncTaskHead readHead(SQLite::Statement& query) {
  HeldSyncTaskHead head;
  head.rowId = query.getColumn(0).getInt64();
  head.id = QString::fromStdString(query.getColumn(1).getString());
  head.entityType = QString::fromStdString(query.getColumn(2).getString());
  head.entityId = QString::fromStdString(query.getColumn(3).getString());
  if (query.getColumn(4).getType() == SQLite::TEXT) {
    head.saleId = QString::fromStdString(query.getColumn(4).getString());
  }
  if (query.getColumn(5).getType() == SQLite::TEXT)
    head.payloadJson = query.getColumn(5).getString();
  head.operation = QString::fromStdString(query.getColumn(6).getString());
  head.sentKey = QString::fromStdString(query.getColumn(7).getString());
  return head;
}

// The columns a review compares, by table; each statement fixed.
const char* heldChangeRecordSql(HeldChangeRecordTable table) {
  switch (table) {
    case HeldChangeRecordTable::goldBuying:
      return "SELECT id, legacy_receipt_ref_no, party_display_name, legacy_party_code,"
             " buying_amount, transaction_at FROM gold_buying_transactions WHERE id = ?1";
    case HeldChangeRecordTable::goldSelling:
      return "SELECT id, party_display_name, legacy_supplier_code, selling_amount,"
             " transaction_at FROM gold_selling_transactions WHERE id = ?1";
    case HeldChangeRecordTable::goldAccountMovement:
      return "SELECT id, movement_type, party_display_name, legacy_party_code,"
             " legacy_reference_no, movement_amount, movement_at FROM gold_account_movements"
             " WHERE id = ?1";
    case HeldChangeRecordTable::goldExpense:
      return "SELECT id, category_name, description, amount, expense_date FROM gold_expenses"
             " WHERE id = ?1";
    case HeldChangeRecordTable::goldCapital:
      return "SELECT id, movement_type, payment_amount, initial_capital, current_capital,"
             " movement_date FROM gold_capital_state WHERE id = ?1";
    case HeldChangeRecordTable::sale:
      return "SELECT id, total_amount, created_at FROM sales WHERE id = ?1";
  }
  throw std::logic_error("Unknown held change record table.");
}

std::string jsonTextList(const QStringList& texts) {
  JsonMap list = JsonMap::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list.dump();
}

QStringList idList(const std::vector<QString>& ids) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(ids.size()));
  for (const QString& id : ids) list.append(id);
  return list;
}

}  // namespace

std::vector<SyncTask> SqliteLocalStore::getHeldSyncTasks(const SyncScopeFilter& scope) {
  std::vector<SyncTask> held = getAllSyncTasks(scope);
  std::erase_if(held, [](const SyncTask& task) {
    return !task.requiresManagerReview() || task.reviewAdoptedAt().has_value();
  });
  return held;
}

std::vector<std::int64_t> SqliteLocalStore::heldSyncTaskRowIds(const SyncScopeFilter& scope) {
  SQLite::Statement query(
      connection(), std::string("SELECT rowid FROM sync_tasks WHERE ") + kHeldTasksOfScopeSql);
  RecordRowBinder(query).scope(scope);
  std::vector<std::int64_t> rowIds;
  while (query.executeStep()) rowIds.push_back(query.getColumn(0).getInt64());
  // Rows are added as the changes are queued: this is the order they were
  // made in, a write's side tasks beside it.
  std::sort(rowIds.begin(), rowIds.end());
  return rowIds;
}

std::vector<HeldSyncTaskHead> SqliteLocalStore::heldSyncTaskHeads(
    const std::vector<std::int64_t>& rowIds, const QStringList& payloadOf) {
  SQLite::Statement& query =
      cachedStatement("SELECT " + headColumnsSql("?1") + " FROM sync_tasks WHERE rowid = ?2");
  const std::string types = jsonTextList(payloadOf);
  std::vector<HeldSyncTaskHead> heads;
  heads.reserve(rowIds.size());
  query.bind(1, types);
  for (const std::int64_t rowId : rowIds) {
    query.bind(2, static_cast<std::int64_t>(rowId));
    // A row gone since its key was read is left out.
    if (query.executeStep()) heads.push_back(readHead(query));
    query.reset();
  }
  query.clearBindings();
  return heads;
}

std::vector<HeldSyncTaskHead> SqliteLocalStore::heldSyncTaskHeadsOfTypes(
    const SyncScopeFilter& scope, const QStringList& entityTypes) {
  // The held rows found by the state counts index, then only those of the
  // types asked for read, each with its payload.
  SQLite::Statement query(connection(), "SELECT " + headColumnsSql("?5") +
                                            " FROM sync_tasks WHERE rowid IN (SELECT rowid FROM "
                                            "sync_tasks WHERE " +
                                            kHeldTasksOfScopeSql +
                                            ") AND entity_type IN (SELECT value FROM json_each(?5))"
                                            " ORDER BY rowid");
  RecordRowBinder(query).scope(scope);
  query.bind(5, jsonTextList(entityTypes));
  std::vector<HeldSyncTaskHead> heads;
  while (query.executeStep()) heads.push_back(readHead(query));
  return heads;
}

std::optional<JsonMap> heldChangeRecord(SqliteLocalStore& store, HeldChangeRecordTable table,
                                        const QString& id) {
  SQLite::Statement& query = store.cachedStatement(heldChangeRecordSql(table));
  query.bind(1, id.toStdString());
  std::optional<JsonMap> record;
  if (query.executeStep()) {
    record = JsonMap::object();
    for (int column = 0; column < query.getColumnCount(); ++column) {
      const SQLite::Column value = query.getColumn(column);
      JsonMap& named = (*record)[value.getName()];
      // NULL, or bytes no record column holds, stay none.
      if (value.isInteger()) {
        named = value.getInt64();
      } else if (value.isFloat()) {
        named = value.getDouble();
      } else if (value.isText()) {
        named = value.getString();
      }
    }
  }
  query.reset();
  query.clearBindings();
  return record;
}

std::optional<SyncTask> SqliteLocalStore::getSyncTaskAtRow(std::int64_t rowId) {
  SQLite::Statement& query =
      cachedStatement("SELECT " + syncTaskSelectList() + " FROM sync_tasks WHERE rowid = ?1");
  query.bind(1, static_cast<std::int64_t>(rowId));
  std::optional<SyncTask> task = syncTaskRows(query).readFirst(hydrateSyncTask);
  query.reset();
  query.clearBindings();
  return task;
}

std::vector<QString> SqliteLocalStore::adoptHeldSyncTasks(const SyncScopeFilter& scope,
                                                          const HeldSyncTaskAdoption& adoption,
                                                          const QStringList& keptHeldTaskIds) {
  // One statement for every task: a shop offline for months holds tens of
  // thousands, each with its payload, and only these columns change. What a
  // task read and written again would get from its reading defaults (its
  // local ids, its creating device and local creation time) is set from the
  // row as it was, so the adoption changes nothing else of it.
  SQLite::Statement update(
      connection(),
      std::string(
          "UPDATE sync_tasks SET"
          " local_record_id = COALESCE(local_record_id, entity_id),"
          " local_tenant_id = COALESCE(local_tenant_id, tenant_id),"
          " local_store_id = COALESCE(local_store_id, store_id),"
          " local_branch_id = COALESCE(local_branch_id, branch_id),"
          " created_by_device_id = COALESCE(created_by_device_id, local_device_id, device_id, ?5),"
          " created_at_local = COALESCE(created_at_local, created_at),"
          " device_id = ?5, local_device_id = ?5,"
          " cloud_device_id = CASE WHEN cloud_device_id IS NOT NULL"
          " AND (?6 IS NULL OR cloud_device_id <> ?6) THEN NULL ELSE cloud_device_id END,"
          " state = 'pending', next_attempt_at = NULL, requires_manager_review = 0,"
          " review_adopted_at = ?7, review_adopted_by_user_id = ?8, review_adopted_by_role = ?9"
          " WHERE ") +
          kHeldTasksOfScopeSql + " AND id NOT IN (SELECT value FROM json_each(?10))" +
          " RETURNING rowid, id");
  RecordRowBinder(update)
      .scope(scope)
      .text(adoption.deviceId)
      .text(adoption.cloudDeviceId)
      .time(adoption.adoptedAt)
      .text(adoption.userId)
      .text(adoption.role)
      .text(QString::fromStdString(jsonTextList(keptHeldTaskIds)));
  std::vector<std::pair<std::int64_t, QString>> adopted;
  while (update.executeStep()) {
    adopted.emplace_back(update.getColumn(0).getInt64(),
                         QString::fromStdString(update.getColumn(1).getString()));
  }
  // In the order they were queued.
  std::sort(adopted.begin(), adopted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QString> ids;
  ids.reserve(adopted.size());
  for (auto& [rowId, id] : adopted) ids.push_back(std::move(id));
  return ids;
}

std::vector<SyncTask> SqliteLocalStore::adoptHeldSyncTasks(const SyncScopeFilter& scope,
                                                           const HeldSyncTaskAdoption& adoption) {
  std::vector<SyncTask> adopted;
  for (const QString& id : adoptHeldSyncTasks(scope, adoption, QStringList())) {
    if (std::optional<SyncTask> task = getLiveSyncTask(id)) adopted.push_back(std::move(*task));
  }
  // In queue order, as the queue sends them.
  std::stable_sort(adopted.begin(), adopted.end(), [](const SyncTask& a, const SyncTask& b) {
    if (a.sequenceNumber() != b.sequenceNumber()) return a.sequenceNumber() < b.sequenceNumber();
    return a.createdAt() < b.createdAt();
  });
  return adopted;
}

std::int64_t SqliteLocalStore::countLiveSyncTasks(const std::vector<QString>& taskIds) {
  // Found by the key's own index, whatever the size of their payloads.
  SQLite::Statement query(connection(),
                          "SELECT COUNT(*) FROM sync_tasks WHERE id IN (SELECT value FROM "
                          "json_each(?1))");
  query.bind(1, jsonTextList(idList(taskIds)));
  query.executeStep();
  return query.getColumn(0).getInt64();
}

SqliteLocalStore::ResolvedSyncTaskCount SqliteLocalStore::countResolvedSyncTasks(
    const std::vector<QString>& taskIds) {
  // Found by the task ids' index of the resolved archive.
  SQLite::Statement query(connection(),
                          "SELECT COUNT(*), (SELECT resolution_reason FROM resolved_sync_tasks "
                          "WHERE task_id IN (SELECT value FROM json_each(?1)) ORDER BY "
                          "resolved_at, rowid LIMIT 1) FROM resolved_sync_tasks WHERE task_id IN "
                          "(SELECT value FROM json_each(?1))");
  query.bind(1, jsonTextList(idList(taskIds)));
  query.executeStep();
  ResolvedSyncTaskCount resolved{.count = query.getColumn(0).getInt64(), .firstReason = {}};
  if (!query.getColumn(1).isNull()) {
    resolved.firstReason = QString::fromStdString(query.getColumn(1).getString());
  }
  return resolved;
}

std::int64_t SqliteLocalStore::countSyncTasksAlreadyInCloud(const std::vector<QString>& taskIds) {
  // The event type is written out as the partial index over those events
  // names it (kAlreadyInCloudEventType), so that only they are read.
  static_assert(std::string_view(kAlreadyInCloudEventType) == "sync_queue.already_in_cloud");
  SQLite::Statement query(connection(),
                          "SELECT COUNT(*) FROM audit_events WHERE event_type = "
                          "'sync_queue.already_in_cloud' AND CASE WHEN json_valid(detail_json) "
                          "THEN json_extract(detail_json, '$.taskId') END IN (SELECT value FROM "
                          "json_each(?1))");
  query.bind(1, jsonTextList(idList(taskIds)));
  query.executeStep();
  return query.getColumn(0).getInt64();
}

}  // namespace velmorant
