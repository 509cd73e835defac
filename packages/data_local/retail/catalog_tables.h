#pragma once

#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmorant {

class StatementCache;

struct Category;
struct Customer;
struct Product;
struct ProductRow;
struct StockMovement;
struct UnitType;

// "<tenant>::<store>::<branch>::<device>::<id>": the key of a category's or a
// unit type's row in its scoped table; an absent scope id gives empty text
// and nothing is trimmed.
std::string categoryScopedKey(const Category& category);
std::string unitTypeScopedKey(const UnitType& unitType);

// The retail catalogue and customer tables: `products`, `scoped_categories`,
// `scoped_unit_types`, `stock_movements` and `customers`. Every operation runs
// its statements on the given connection and opens no transaction: inside an
// open transaction it becomes part of it, otherwise each statement commits by
// itself. Rows are read strictly (see RecordRowReader): one unreadable row
// fails the whole read.
//
// Scope filters (StoreScopeFilter): products, categories and unit types
// stored without a branch belong to every branch, so a given branch filter
// also keeps rows whose branch is NULL; every other filter, and the branch
// filter of stock movements and customers, keeps only equal values.
class CatalogTables {
 public:
  // With a cache, the catalogue operations (not those of customers) use the
  // connection's kept statements.
  explicit CatalogTables(SQLite::Database& db, StatementCache* cache = nullptr)
      : m_db(db), m_cache(cache) {}

  // Favourites first, then by name (binary order: 'Zebra' before 'apple').
  std::vector<Product> getAllProducts(const StoreScopeFilter& scope) const;
  std::optional<Product> getProductById(const QString& id, const StoreScopeFilter& scope) const;
  // The first product of the scope whose barcode or sku equals the code
  // exactly (no trimming, letter case counts).
  std::optional<Product> findProductByBarcode(const QString& code,
                                              const StoreScopeFilter& scope) const;
  // The products of the scope whose SKU, trimmed (trimText) and upper-cased
  // (QString::toUpper), equals `skuKey`, in getAllProducts order. SQLite
  // folds and trims only ASCII, so the index on its own fold of the SKU
  // finds the SKUs of printable ASCII, the partial index the few others, and
  // the exact rule is applied to what those two give.
  std::vector<Product> getProductsWithSkuKey(const QString& skuKey,
                                             const StoreScopeFilter& scope) const;
  // Whether `products` holds any row at all, of any scope.
  bool hasProducts() const;
  // Inserts the product or rewrites every column of its row. A product
  // without `updatedAt` is stored with the current time.
  void upsertProduct(const Product& product) const;
  // The same for a row given as it is stored (productRowOf).
  void upsertProductRow(const ProductRow& row) const;

  // By name, ASCII letters without case.
  std::vector<Category> getAllCategories(const StoreScopeFilter& scope) const;
  void upsertCategory(const Category& category) const;
  // Deletes the row of the category's scoped key when its tenant, store and
  // device equal the given filters and its branch equals the given branch or
  // is NULL. A key that is not stored is no error.
  void deleteCategory(const Category& category, const StoreScopeFilter& scope) const;

  std::vector<UnitType> getAllUnitTypes(const StoreScopeFilter& scope) const;
  void upsertUnitType(const UnitType& unitType) const;
  void deleteUnitType(const UnitType& unitType, const StoreScopeFilter& scope) const;

  // Newest first. A movement's quantities before and after are not stored.
  std::vector<StockMovement> getStockMovements(const StoreScopeFilter& scope) const;
  // Inserts the movement or rewrites its row; the product's stock on hand is
  // not touched.
  void recordStockMovement(const StockMovement& movement) const;

  // By name, ASCII letters without case.
  std::vector<Customer> getAllCustomers(const StoreScopeFilter& scope) const;
  std::optional<Customer> getCustomerById(const QString& id, const StoreScopeFilter& scope) const;
  // At most 20 customers of the scope, by name, whose lower-cased name, phone
  // or e-mail contains the trimmed, lower-cased query ("%" and "_" in the
  // query are wildcards; an empty query matches every customer).
  std::vector<Customer> findCustomersByQuery(const QString& query,
                                             const StoreScopeFilter& scope) const;
  // Inserts the customer or rewrites its row; `createdAt` keeps the value of
  // the first insert.
  void upsertCustomer(const Customer& customer) const;

 private:
  SQLite::Database& m_db;
  StatementCache* m_cache;
};

}  // namespace velmorant
