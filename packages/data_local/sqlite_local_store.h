#pragma once

#include "data_local/store_scope_filter.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmorant {

// Retail records stored by the catalogue, customer and sales tables.
struct Category;
struct Customer;
struct Product;
struct Sale;
struct StockMovement;
struct UnitType;

// The shop's one local database: one SQLite file and one connection, used
// synchronously from the UI thread for the life of the application
// controller. Construction prepares the path (parent folder, adoption of the
// earlier product's database), opens the connection, applies the pragmas,
// takes the pre-migration safety copy and migrates the schema to the current
// version; it returns only with the schema current, otherwise it throws and
// no store exists.
//
// After dispose() every operation fails with a StateError.
class SqliteLocalStore {
 public:
  explicit SqliteLocalStore(const QString& databasePath);
  ~SqliteLocalStore();
  SqliteLocalStore(const SqliteLocalStore&) = delete;
  SqliteLocalStore& operator=(const SqliteLocalStore&) = delete;

  // The path handed to the constructor, unchanged.
  const QString& databasePath() const { return m_databasePath; }
  bool isDisposed() const { return m_disposed; }

  // Immediate transactions opened through runInImmediateTransaction that have
  // not ended yet.
  std::int64_t transactionDepth() const { return m_transactionDepth; }
  // Greater than 0 while a sync finalisation may remove queued sync tasks.
  std::int64_t guardedDeleteDepth() const { return m_guardedDeleteDepth; }

  // The open connection, for the store's operations. StateError after dispose().
  SQLite::Database& connection();

  // "PRAGMA wal_checkpoint(TRUNCATE);"; errors propagate.
  void checkpoint();
  // Closes the connection; a second call does nothing.
  void dispose();

  // Runs `action` in "BEGIN IMMEDIATE;" ... "COMMIT;", counted in the
  // transaction depth. Transactions do not nest: a call from inside an action
  // fails at its BEGIN with the database's error. When the action or the
  // commit fails, everything is rolled back, the depth returns to its earlier
  // value and the action's error propagates (with the rollback's failure
  // added to its text when the rollback fails too).
  void runInImmediateTransaction(const std::function<void()>& action);

  // The transaction that a single operation (a mutation batch, a sync
  // finalisation) always opens for itself: same rules, but the depth is left
  // unchanged, so it fails at its BEGIN when any transaction is open.
  void runInOwnImmediateTransaction(const std::function<void()>& action);

  // With a depth of 1 or more, runs `action` inside the caller's transaction;
  // otherwise inside a transaction of its own (as runInOwnImmediateTransaction).
  void runInImmediateTransactionOrJoin(const std::function<void()>& action);

  // Runs `action` with the guarded-delete depth raised by one.
  void runWithGuardedDelete(const std::function<void()>& action);

  // Catalogue and customers (see CatalogTables for the rules of each read
  // and write). None opens a transaction: inside an open one it joins it.
  std::vector<Product> getAllProducts(const StoreScopeFilter& scope = {});
  std::optional<Product> getProductById(const QString& id, const StoreScopeFilter& scope = {});
  std::optional<Product> findProductByBarcode(const QString& code,
                                              const StoreScopeFilter& scope = {});
  bool hasProducts();
  void upsertProduct(const Product& product);
  std::vector<Category> getAllCategories(const StoreScopeFilter& scope = {});
  void upsertCategory(const Category& category);
  void deleteCategory(const Category& category, const StoreScopeFilter& scope);
  std::vector<UnitType> getAllUnitTypes(const StoreScopeFilter& scope = {});
  void upsertUnitType(const UnitType& unitType);
  void deleteUnitType(const UnitType& unitType, const StoreScopeFilter& scope);
  std::vector<StockMovement> getStockMovements(const StoreScopeFilter& scope = {});
  void recordStockMovement(const StockMovement& movement);
  std::vector<Customer> getAllCustomers(const StoreScopeFilter& scope = {});
  std::optional<Customer> getCustomerById(const QString& id, const StoreScopeFilter& scope = {});
  std::vector<Customer> findCustomersByQuery(const QString& query,
                                             const StoreScopeFilter& scope = {});
  void upsertCustomer(const Customer& customer);

  // Sales (see SalesTables). getSaleById does not filter the branch.
  std::vector<Sale> getAllSales(const StoreScopeFilter& scope = {});
  std::optional<Sale> getSaleById(const QString& id, const StoreScopeFilter& scope = {});
  // Writes the sale with its lines, payments and tax lines: inside the open
  // immediate transaction (depth 1 or more), otherwise in a transaction of
  // its own that rolls back whole on any failure.
  void saveSale(const Sale& sale);

 private:
  struct PreparedPath {
    QString path;
  };
  explicit SqliteLocalStore(PreparedPath preparedPath);
  void initialize();

  QString m_databasePath;
  std::unique_ptr<SQLite::Database> m_connection;
  bool m_disposed = false;
  std::int64_t m_transactionDepth = 0;
  std::int64_t m_guardedDeleteDepth = 0;
};

}  // namespace velmorant
