// The two mutation batches of the store and of its facade: a business change
// written together with its outgoing sync tasks in one immediate transaction.
//
// Each batch opens its own transaction, which is not counted in the store's
// transaction depth (a scoped batch may instead be one step of the caller's
// transaction); the sales are therefore written through SalesTables
// directly (saveSale would open a second transaction at depth 0).

#include "core_domain/sales/sale.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/pos_repository.h"
#include "data_local/retail/sales_tables.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "data_local/sqlite_local_store.h"

namespace velmorant {

namespace {

// A category or unit type is deleted only within its own scope.
template <typename ScopedRecord>
StoreScopeFilter ownScopeOf(const ScopedRecord& record) {
  return StoreScopeFilter{.tenantId = record.tenantId,
                          .storeId = record.storeId,
                          .branchId = record.branchId,
                          .deviceId = record.deviceId};
}

// The rows of a scoped batch, inside the transaction that holds them.
void writeScopedBatch(SqliteLocalStore& store, const std::vector<SyncTask>& syncTasks,
                      const ScopedMutationBatchOptions& options) {
  if (options.storeProfile) store.upsertStoreProfile(*options.storeProfile);
  if (options.systemSettings) store.upsertSystemSettings(*options.systemSettings);
  for (const Category& category : options.categoriesToUpsert) store.upsertCategory(category);
  for (const Category& category : options.categoriesToDelete) {
    store.deleteCategory(category, ownScopeOf(category));
  }
  for (const UnitType& unitType : options.unitTypesToUpsert) store.upsertUnitType(unitType);
  for (const UnitType& unitType : options.unitTypesToDelete) {
    store.deleteUnitType(unitType, ownScopeOf(unitType));
  }
  for (const Product& product : options.productsToUpsert) store.upsertProduct(product);
  for (const SessionRecord& session : options.sessionsToUpsert) store.saveSession(session);
  for (const StockMovement& movement : options.stockMovements) store.recordStockMovement(movement);
  for (const ResolvedSyncTaskRecord& record : options.resolvedSyncTaskRecords) {
    store.finalizeResolvedSyncTaskWithoutOpeningTransaction(
        QStringLiteral("scoped batch resolved finalization"), record);
  }
  for (const AuditEvent& event : options.auditEvents) store.recordAuditEvent(event);
  for (const SyncTask& task : syncTasks) store.enqueue(task);
}

}  // namespace

void SqliteLocalStore::commitSaleMutationBatch(const std::vector<Product>& products,
                                               const std::vector<Sale>& sales,
                                               const std::vector<StockMovement>& stockMovements,
                                               const std::vector<SyncTask>& syncTasks,
                                               const std::vector<AuditEvent>& auditEvents) {
  runInOwnImmediateTransaction([&] {
    for (const Product& product : products) upsertProduct(product);
    for (const StockMovement& movement : stockMovements) recordStockMovement(movement);
    const SalesTables salesTables(connection(), &statementCache());
    for (const Sale& sale : sales) salesTables.saveSaleRows(sale);
    for (const AuditEvent& event : auditEvents) recordAuditEvent(event);
    for (const SyncTask& task : syncTasks) enqueue(task);
  });
}

void SqliteLocalStore::commitScopedMutationBatch(const std::vector<SyncTask>& syncTasks) {
  commitScopedMutationBatch(syncTasks, ScopedMutationBatchOptions{});
}

void SqliteLocalStore::commitScopedMutationBatch(const std::vector<SyncTask>& syncTasks,
                                                 const ScopedMutationBatchOptions& options) {
  runInOwnImmediateTransaction([&] { writeScopedBatch(*this, syncTasks, options); });
}

void SqliteLocalStore::commitScopedMutationBatchOrJoin(const std::vector<SyncTask>& syncTasks,
                                                       const ScopedMutationBatchOptions& options) {
  runInImmediateTransactionOrJoin([&] { writeScopedBatch(*this, syncTasks, options); });
}

void PosRepository::commitSaleMutationBatch(const std::vector<Product>& products,
                                            const std::vector<Sale>& sales,
                                            const std::vector<StockMovement>& stockMovements,
                                            const std::vector<SyncTask>& syncTasks,
                                            const std::vector<AuditEvent>& auditEvents) const {
  m_store->commitSaleMutationBatch(products, sales, stockMovements, syncTasks, auditEvents);
}

void PosRepository::commitScopedMutationBatch(const std::vector<SyncTask>& syncTasks) const {
  m_store->commitScopedMutationBatch(syncTasks);
}

void PosRepository::commitScopedMutationBatch(const std::vector<SyncTask>& syncTasks,
                                              const ScopedMutationBatchOptions& options) const {
  m_store->commitScopedMutationBatch(syncTasks, options);
}

void PosRepository::commitScopedMutationBatchOrJoin(
    const std::vector<SyncTask>& syncTasks, const ScopedMutationBatchOptions& options) const {
  m_store->commitScopedMutationBatchOrJoin(syncTasks, options);
}

}  // namespace velmorant
