#pragma once

#include "core_domain/audit/audit_event.h"
#include "data_local/identity/shop_identity_tables.h"
#include "data_local/staff/staff_tables.h"
#include "data_local/store/store_scope_filter.h"
#include "data_local/sync/sequence_number_runs.h"
#include "data_local/sync/sync_queue_state_counts.h"
#include "data_local/sync/sync_scope_filter.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmorant {

class SqliteLocalStore;
class UtcDateTime;
class GoldPartyDao;
class GoldTransactionDao;
class GoldAccountMovementDao;
class GoldExpenseCapitalDao;
class GoldReceiptReportDao;
class VelmorantLocalWriteService;
struct SupportBundleIntakeRecord;

// Sync queue records
class SyncTask;
struct LocalCloudIdentityMapping;
struct ResolvedSyncTaskRecord;
struct SyncedSyncTaskRecord;

// Retail records of the catalogue, customer and sales operations.
struct Category;
struct Customer;
struct Product;
class ProductRowWriter;
struct Sale;
struct StockMovement;
struct UnitType;
// What a scoped mutation batch writes (data_local/scoped_mutation_batch_options.h).
struct ScopedMutationBatchOptions;

// The facade through which the controller and the services reach the store.
// It holds no state of its own: every operation forwards to the store
// operation of the same meaning and returns its result unchanged. The store
// is shared with (and owned by) the controller.
class PosRepository {
 public:
  explicit PosRepository(SqliteLocalStore& store) : m_store(&store) {}

  SqliteLocalStore& store() const { return *m_store; }

  void runInImmediateTransaction(const std::function<void()>& action) const;

  // Sync queue and archives (sync_queue_store.cpp, sync_finalisation_store.cpp)
  std::vector<SyncTask> listSyncTasks(const SyncScopeFilter& scope = {}) const;
  SyncQueueStateCounts countSyncTaskStates(const SyncScopeFilter& scope = {}) const;
  std::int64_t backfillCloudSyncMetadata(const LocalCloudIdentityMapping& mapping) const;
  std::vector<SyncedSyncTaskRecord> listSyncedSyncTasks(const SyncScopeFilter& scope = {}) const;
  std::vector<ResolvedSyncTaskRecord> listResolvedSyncTasks(
      const SyncScopeFilter& scope = {}) const;
  // Archived sync sequence numbers: getArchivedSyncSequenceNumbers.
  std::vector<std::int64_t> listArchivedSyncSequenceNumbers(std::int64_t from,
                                                            std::int64_t to) const;
  // The same as runs: getArchivedSyncSequenceRuns.
  std::vector<SequenceNumberRun> listArchivedSyncSequenceRuns(std::int64_t from,
                                                              std::int64_t to) const;

  // Support bundles
  std::vector<SupportBundleIntakeRecord> listSupportBundleIntakeRecords(
      const std::optional<QString>& tenantId = std::nullopt,
      const std::optional<QString>& storeId = std::nullopt,
      const std::optional<QString>& deviceId = std::nullopt) const;
  void purgeSupportBundleIntakeRecordsOutsideScope(const std::optional<QString>& tenantId,
                                                   const std::optional<QString>& storeId,
                                                   const std::optional<QString>& deviceId) const;
  // Catalogue and customers: forwarded with the same arguments to the store
  // operation of the same name, except listProducts (getAllProducts),
  // listCategories (getAllCategories), saveCategory (upsertCategory),
  // listUnitTypes (getAllUnitTypes), saveUnitType (upsertUnitType),
  // listStockMovements (getStockMovements) and listCustomers (getAllCustomers).
  std::vector<Product> listProducts(const StoreScopeFilter& scope = {}) const;
  std::optional<Product> getProductById(const QString& id,
                                        const StoreScopeFilter& scope = {}) const;
  std::optional<Product> findProductByBarcode(const QString& code,
                                              const StoreScopeFilter& scope = {}) const;
  void upsertProduct(const Product& product) const;
  // A writer of many product rows in one go (data_local/retail/product_row.h).
  std::unique_ptr<ProductRowWriter> productRowWriter() const;
  std::vector<Category> listCategories(const StoreScopeFilter& scope = {}) const;
  void saveCategory(const Category& category) const;
  std::vector<UnitType> listUnitTypes(const StoreScopeFilter& scope = {}) const;
  // Presence of an id among the scope's stored categories and unit types
  // (SqliteLocalStore::scopeCategoriesInclude, scopeUnitTypesInclude).
  std::optional<bool> scopeCategoriesInclude(const QString& categoryId,
                                             const StoreScopeFilter& scope) const;
  std::optional<bool> scopeUnitTypesInclude(const QString& unitTypeId,
                                            const StoreScopeFilter& scope) const;
  void saveUnitType(const UnitType& unitType) const;
  std::vector<StockMovement> listStockMovements(const StoreScopeFilter& scope = {}) const;
  void recordStockMovement(const StockMovement& movement) const;
  std::vector<Customer> listCustomers(const StoreScopeFilter& scope = {}) const;
  std::optional<Customer> getCustomerById(const QString& id,
                                          const StoreScopeFilter& scope = {}) const;
  std::vector<Customer> findCustomersByQuery(const QString& query,
                                             const StoreScopeFilter& scope = {}) const;
  void upsertCustomer(const Customer& customer) const;
  // Catalogue lookups of the product save: forwarded to the store operation
  // of the same name, listProductsWithSkuKey to getProductsWithSkuKey.
  std::vector<Product> listProductsWithSkuKey(const QString& skuKey,
                                              const StoreScopeFilter& scope = {}) const;

  // Sales: forwarded likewise, listSales to getAllSales.
  std::vector<Sale> listSales(const StoreScopeFilter& scope = {}) const;
  std::optional<Sale> getSaleById(const QString& id, const StoreScopeFilter& scope = {}) const;
  // The sales of the scope created from `createdFrom` (inclusive) up to
  // `createdTo` (exclusive), an absent bound leaving its end open: what
  // listSales gives of them, in its order, read through the sales index on
  // scope and creation time (a day's sales, a report's period).
  std::vector<Sale> listSalesCreatedBetween(const StoreScopeFilter& scope,
                                            const std::optional<UtcDateTime>& createdFrom,
                                            const std::optional<UtcDateTime>& createdTo) const;
  void saveSale(const Sale& sale) const;
  // The sales of the scope booked into one cash session (getSalesOfSession):
  // what a shift's expected cash is counted from.
  std::vector<Sale> listSalesOfSession(const StoreScopeFilter& scope,
                                       const QString& sessionId) const;
  // Shop, terminal and identity
  std::optional<StoreProfile> getStoreProfile() const;
  void saveStoreProfile(const StoreProfile& profile) const;
  std::optional<TerminalProfile> getTerminalProfile() const;
  void saveTerminalProfile(const TerminalProfile& profile) const;
  std::optional<DeviceRegistrationRecord> getDeviceRegistration(
      const std::optional<QString>& localDeviceId = std::nullopt) const;
  void saveDeviceRegistration(const DeviceRegistrationRecord& record) const;
  std::optional<LocalCloudIdentityMapping> getLocalCloudIdentityMapping() const;
  // The scope of the stored profiles (SqliteLocalStore::getStoredProfileScope).
  StoreScopeFilter getStoredProfileScope() const;
  void saveLocalCloudIdentityMapping(const LocalCloudIdentityMapping& mapping) const;
  std::optional<SystemSettings> getSystemSettings(const SettingsScopeFilter& filter = {}) const;
  void saveSystemSettings(const SystemSettings& settings) const;
  void saveAuditEvent(const AuditEvent& event) const;
  std::vector<AuditEvent> listAuditEvents(const AuditEventFilter& filter = {}) const;

  // Replacing this terminal's shop identity: forwarded to the store.
  std::int64_t removeStoreProfilesOtherThan(const QString& storeId) const;
  std::int64_t removeDeviceRegistrationsOtherThan(const QString& localDeviceId) const;
  std::int64_t removeTerminalProfilesOtherThan(const QString& deviceId) const;

  // Staff and cash sessions
  std::vector<UserAccount> listUsers(const UserFilter& filter = {}) const;
  void saveUser(const UserAccount& user) const;
  // Any branch: the branch is never passed to the store.
  std::optional<SessionRecord> getCurrentSession(const CurrentSessionFilter& filter = {}) const;
  SessionRecord getOrCreateOpenSession(const OpenSessionScope& scope) const;
  void saveSession(const SessionRecord& session) const;
  std::vector<SessionRecord> listSessions(const SessionListFilter& filter = {}) const;
  std::vector<CashMovement> listCashMovements(const CashMovementFilter& filter = {}) const;
  void saveCashMovement(const CashMovement& movement) const;

  // Mutation batches: forwarded to the store's batches of the same names.
  void commitSaleMutationBatch(const std::vector<Product>& products, const std::vector<Sale>& sales,
                               const std::vector<StockMovement>& stockMovements,
                               const std::vector<SyncTask>& syncTasks,
                               const std::vector<AuditEvent>& auditEvents = {}) const;
  void commitScopedMutationBatch(const std::vector<SyncTask>& syncTasks) const;
  void commitScopedMutationBatch(const std::vector<SyncTask>& syncTasks,
                                 const ScopedMutationBatchOptions& options) const;
  void commitScopedMutationBatchOrJoin(const std::vector<SyncTask>& syncTasks,
                                       const ScopedMutationBatchOptions& options) const;

  // Sync work lookups: forwarded to the store operations of the same name,
  // listUnsyncedSales to getUnsyncedSales.
  std::vector<Sale> listUnsyncedSales(const StoreScopeFilter& scope = {}) const;
  std::optional<UtcDateTime> getLatestSaleSyncedAt(const StoreScopeFilter& scope = {}) const;
  std::vector<QString> getArchivedSyncEntityTypes(const QString& entityId,
                                                  const SyncScopeFilter& scope = {}) const;
  std::int64_t countSyncedSyncTasks(const SyncScopeFilter& scope = {}) const;

  // Gold ledger DAOs (gold/gold_daos.h): a new one over the store on every
  // call; none holds state of its own.
  GoldPartyDao goldPartyDao() const;
  GoldTransactionDao goldTransactionDao() const;
  GoldAccountMovementDao goldAccountMovementDao() const;
  GoldExpenseCapitalDao goldExpenseCapitalDao() const;
  GoldReceiptReportDao goldReceiptReportDao() const;

  // The gold local write service (gold/velmorant_local_write_service.h): a
  // new one on every call, over new party, transaction, account-movement and
  // expense/capital DAOs of the store.
  VelmorantLocalWriteService velmorantLocalWriteService() const;

 private:
  SqliteLocalStore* m_store;
};

}  // namespace velmorant
