// Reads of the sync work of a scope that stay quick on a shop with a long
// synced history: the queue repair runs before every push on the UI thread,
// so it looks single records up instead of listing the archives.

#include "core_domain/sales/sale.h"
#include "data_local/pos_repository.h"
#include "data_local/retail/sales_tables.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/statement_cache.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace velmorant {

std::vector<Sale> SqliteLocalStore::getUnsyncedSales(const StoreScopeFilter& scope) {
  return SalesTables(connection(), &statementCache()).getUnsyncedSales(scope);
}

std::optional<UtcDateTime> SqliteLocalStore::getLatestSaleSyncedAt(const StoreScopeFilter& scope) {
  return SalesTables(connection(), &statementCache()).latestSyncedAt(scope);
}

std::vector<QString> SqliteLocalStore::getArchivedSyncEntityTypes(const QString& entityId,
                                                                  const SyncScopeFilter& scope) {
  // The archives' scope rule: a row without a branch passes a given branch,
  // a row without a device does not pass a given device.
  const std::string archiveScope = kScopeFilterNullBranchPassesSql;
  const StatementUse query(connection(), &statementCache(),
                           "SELECT entity_type FROM synced_sync_tasks WHERE entity_id = ?5 AND " +
                               archiveScope +
                               " UNION ALL SELECT entity_type FROM resolved_sync_tasks"
                               " WHERE entity_id = ?5 AND " +
                               archiveScope);
  RecordRowBinder(*query).scope(scope).text(entityId);
  RecordRowReader rows(*query, "synced_sync_tasks");
  std::vector<QString> entityTypes;
  while (rows.step()) entityTypes.push_back(rows.requiredText("entity_type"));
  return entityTypes;
}

std::int64_t SqliteLocalStore::countSyncedSyncTasks(const SyncScopeFilter& scope) {
  // For a terminal's whole scope the rows with its branch and those without
  // one are counted as two ranges of the archive's scope index, read from
  // the index alone.
  const bool wholeScope = scope.tenantId && scope.storeId && scope.branchId && scope.deviceId;
  const std::string sql =
      wholeScope
          ? "SELECT (SELECT COUNT(*) FROM synced_sync_tasks WHERE tenant_id = ?1 AND store_id = ?2"
            " AND branch_id = ?3 AND device_id = ?4) + (SELECT COUNT(*) FROM synced_sync_tasks"
            " WHERE tenant_id = ?1 AND store_id = ?2 AND branch_id IS NULL AND device_id = ?4)"
          : std::string("SELECT COUNT(*) FROM synced_sync_tasks WHERE ") +
                kScopeFilterNullBranchPassesSql;
  const StatementUse query(connection(), &statementCache(), sql);
  RecordRowBinder(*query).scope(scope);
  query->executeStep();
  const std::int64_t count = query->getColumn(0).getInt64();
  query->reset();
  return count;
}

std::vector<Sale> PosRepository::listUnsyncedSales(const StoreScopeFilter& scope) const {
  return m_store->getUnsyncedSales(scope);
}

std::optional<UtcDateTime> PosRepository::getLatestSaleSyncedAt(
    const StoreScopeFilter& scope) const {
  return m_store->getLatestSaleSyncedAt(scope);
}

std::vector<QString> PosRepository::getArchivedSyncEntityTypes(const QString& entityId,
                                                               const SyncScopeFilter& scope) const {
  return m_store->getArchivedSyncEntityTypes(entityId, scope);
}

std::int64_t PosRepository::countSyncedSyncTasks(const SyncScopeFilter& scope) const {
  return m_store->countSyncedSyncTasks(scope);
}

}  // namespace velmorant
