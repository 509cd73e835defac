#pragma once

#include "data_local/store_scope_filter.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmorant {

class SqliteLocalStore;

// Retail records of the catalogue, customer and sales operations.
struct Category;
struct Customer;
struct Product;
struct Sale;
struct StockMovement;
struct UnitType;

// The facade through which the controller and the services reach the store.
// It holds no state of its own: every operation forwards to the store
// operation of the same meaning and returns its result unchanged. The store
// is shared with (and owned by) the controller.
class PosRepository {
 public:
  explicit PosRepository(SqliteLocalStore& store) : m_store(&store) {}

  SqliteLocalStore& store() const { return *m_store; }

  void runInImmediateTransaction(const std::function<void()>& action) const;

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
  std::vector<Category> listCategories(const StoreScopeFilter& scope = {}) const;
  void saveCategory(const Category& category) const;
  std::vector<UnitType> listUnitTypes(const StoreScopeFilter& scope = {}) const;
  void saveUnitType(const UnitType& unitType) const;
  std::vector<StockMovement> listStockMovements(const StoreScopeFilter& scope = {}) const;
  void recordStockMovement(const StockMovement& movement) const;
  std::vector<Customer> listCustomers(const StoreScopeFilter& scope = {}) const;
  std::optional<Customer> getCustomerById(const QString& id,
                                          const StoreScopeFilter& scope = {}) const;
  std::vector<Customer> findCustomersByQuery(const QString& query,
                                             const StoreScopeFilter& scope = {}) const;
  void upsertCustomer(const Customer& customer) const;

  // Sales: forwarded likewise, listSales to getAllSales.
  std::vector<Sale> listSales(const StoreScopeFilter& scope = {}) const;
  std::optional<Sale> getSaleById(const QString& id, const StoreScopeFilter& scope = {}) const;
  void saveSale(const Sale& sale) const;

 private:
  SqliteLocalStore* m_store;
};

}  // namespace velmorant
