// The catalogue and customer operations of the store and of its facade, both
// forwarding to CatalogTables on the store's connection.

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/sales/customer.h"
#include "data_local/pos_repository.h"
#include "data_local/retail/catalog_tables.h"
#include "data_local/retail/product_row.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/statement_cache.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <string>

namespace velmorant {

// Answers from the list kept by the last read when neither the scope nor the store's change stamp
// differs from then; otherwise reads the table again. The caller gets its own copy either way, so
// changing the result does not touch the kept list.
std::vector<Product> SqliteLocalStore::getAllProducts(const StoreScopeFilter& scope) {
  // The stamp is taken before the read. If a change falls between the two, the list is filed under
  // the older stamp and is simply read again next time; a stamp taken afterwards could mark an
  // outdated list as current.
  const std::optional<ChangeStamp> before = changeStamp();
  if (before && m_keptProducts && m_keptProducts->stamp == *before &&
      m_keptProducts->scope == scope) {
    return *m_keptProducts->products;
  }
  // Dropping the old list first means that a read that throws, or a missing stamp, leaves nothing
  // kept, and that the old and new lists are not both held in memory.
  m_keptProducts.reset();
  std::vector<Product> products = CatalogTables(connection(), &statementCache()).getAllProducts(scope);
  // Without a stamp there is nothing to compare a later call against, so the list is not kept.
  if (before) {
    m_keptProducts =
        KeptProducts{scope, *before, std::make_shared<const std::vector<Product>>(products)};
  }
  return products;
}

// Single lookups go to the table and do not consult the list kept by getAllProducts.
std::optional<Product> SqliteLocalStore::getProductById(const QString& id,
                                                        const StoreScopeFilter& scope) {
  return CatalogTables(connection(), &statementCache()).getProductById(id, scope);
}

std::optional<Product> SqliteLocalStore::findProductByBarcode(const QString& code,
                                                              const StoreScopeFilter& scope) {
  return CatalogTables(connection(), &statementCache()).findProductByBarcode(code, scope);
}

std::vector<Product> SqliteLocalStore::getProductsWithSkuKey(const QString& skuKey,
                                                             const StoreScopeFilter& scope) {
  return CatalogTables(connection(), &statementCache()).getProductsWithSkuKey(skuKey, scope);
}

bool SqliteLocalStore::hasProducts() { return CatalogTables(connection()).hasProducts(); }

// The kept product list is not cleared here: the next getAllProducts relies on the change stamp to
// notice the write.
void SqliteLocalStore::upsertProduct(const Product& product) {
  CatalogTables(connection(), &statementCache()).upsertProduct(product);
}

// The caller owns the writer, which works on this store's connection. As with upsertProduct,
// nothing here clears the kept product list.
std::unique_ptr<ProductRowWriter> SqliteLocalStore::productRowWriter() {
  return std::make_unique<ProductRowWriter>(connection());
}

std::vector<Category> SqliteLocalStore::getAllCategories(const StoreScopeFilter& scope) {
  return CatalogTables(connection(), &statementCache()).getAllCategories(scope);
}

void SqliteLocalStore::upsertCategory(const Category& category) {
  CatalogTables(connection(), &statementCache()).upsertCategory(category);
}

// The scope is passed separately from the category. PosRepository has no forwarding method for
// this or for deleteUnitType, so callers of the facade reach them through store().
void SqliteLocalStore::deleteCategory(const Category& category, const StoreScopeFilter& scope) {
  CatalogTables(connection(), &statementCache()).deleteCategory(category, scope);
}

std::vector<UnitType> SqliteLocalStore::getAllUnitTypes(const StoreScopeFilter& scope) {
  return CatalogTables(connection(), &statementCache()).getAllUnitTypes(scope);
}

void SqliteLocalStore::upsertUnitType(const UnitType& unitType) {
  CatalogTables(connection(), &statementCache()).upsertUnitType(unitType);
}

void SqliteLocalStore::deleteUnitType(const UnitType& unitType, const StoreScopeFilter& scope) {
  CatalogTables(connection(), &statementCache()).deleteUnitType(unitType, scope);
}

namespace {

// The query of scopeListIncludes for `table`, whose ids are in `idColumn`.
std::string scopeListQuery(const char* table, const char* idColumn) {
  // The FROM and WHERE text is used twice, so that both EXISTS tests look at the same rows of the
  // scope. The second adds the id as parameter 5, which has to be bound right after the scope's
  // values.
  const std::string from =
      std::string(" FROM ") + table + " WHERE " + kScopeFilterNullBranchPassesSql;
  return "SELECT EXISTS(SELECT 1" + from + "), EXISTS(SELECT 1" + from + " AND " + idColumn +
         " = ?5)";
}

// Whether the table of `sql` (scopeListQuery) keeps any rows of the scope,
// and whether one of them has `id`; absent for none at all.
std::optional<bool> scopeListIncludes(SqliteLocalStore& store, const std::string& sql,
                                      const QString& id, const StoreScopeFilter& scope) {
  // The three outcomes, as the two columns give them: 0 and 0 when the scope has no rows, which
  // returns nothing; 1 and 0 when it has rows but not this id, which returns false; 1 and 1 when
  // the id is among them, which returns true.
  const StatementUse query(store.connection(), &store.statementCache(), sql);
  RecordRowBinder(*query).scope(scope).text(id);
  // A SELECT of two EXISTS tests without a FROM of its own yields exactly one row, even over an
  // empty table, so the result of the step needs no check.
  query->executeStep();
  if (query->getColumn(0).getInt() == 0) return std::nullopt;
  return query->getColumn(1).getInt() != 0;
}

}  // namespace

std::optional<bool> SqliteLocalStore::scopeCategoriesInclude(const QString& categoryId,
                                                             const StoreScopeFilter& scope) {
  // Built on the first call and reused afterwards. Only fixed table and column names go into the
  // text; the id and the scope are bound as parameters.
  static const std::string sql = scopeListQuery("scoped_categories", "category_id");
  return scopeListIncludes(*this, sql, categoryId, scope);
}

std::optional<bool> SqliteLocalStore::scopeUnitTypesInclude(const QString& unitTypeId,
                                                            const StoreScopeFilter& scope) {
  static const std::string sql = scopeListQuery("scoped_unit_types", "unit_type_id");
  return scopeListIncludes(*this, sql, unitTypeId, scope);
}

std::vector<StockMovement> SqliteLocalStore::getStockMovements(const StoreScopeFilter& scope) {
  return CatalogTables(connection(), &statementCache()).getStockMovements(scope);
}

void SqliteLocalStore::recordStockMovement(const StockMovement& movement) {
  CatalogTables(connection(), &statementCache()).recordStockMovement(movement);
}

// The customer operations build CatalogTables on the connection alone, without handing it the
// statement cache that the product, category and unit type reads use.
std::vector<Customer> SqliteLocalStore::getAllCustomers(const StoreScopeFilter& scope) {
  return CatalogTables(connection()).getAllCustomers(scope);
}

std::optional<Customer> SqliteLocalStore::getCustomerById(const QString& id,
                                                          const StoreScopeFilter& scope) {
  return CatalogTables(connection()).getCustomerById(id, scope);
}

std::vector<Customer> SqliteLocalStore::findCustomersByQuery(const QString& query,
                                                             const StoreScopeFilter& scope) {
  return CatalogTables(connection()).findCustomersByQuery(query, scope);
}

void SqliteLocalStore::upsertCustomer(const Customer& customer) {
  CatalogTables(connection()).upsertCustomer(customer);
}

// The facade's const covers only its pointer: this call can still replace the product list that
// the store keeps.
std::vector<Product> PosRepository::listProducts(const StoreScopeFilter& scope) const {
  return m_store->getAllProducts(scope);
}

std::optional<Product> PosRepository::getProductById(const QString& id,
                                                     const StoreScopeFilter& scope) const {
  return m_store->getProductById(id, scope);
}

// The code goes on exactly as given; any trimming or normalising has to happen before or below
// this call.
std::optional<Product> PosRepository::findProductByBarcode(const QString& code,
                                                           const StoreScopeFilter& scope) const {
  return m_store->findProductByBarcode(code, scope);
}

std::vector<Product> PosRepository::listProductsWithSkuKey(const QString& skuKey,
                                                           const StoreScopeFilter& scope) const {
  return m_store->getProductsWithSkuKey(skuKey, scope);
}

void PosRepository::upsertProduct(const Product& product) const { m_store->upsertProduct(product); }
std::unique_ptr<ProductRowWriter> PosRepository::productRowWriter() const {
  return m_store->productRowWriter();
}

std::vector<Category> PosRepository::listCategories(const StoreScopeFilter& scope) const {
  return m_store->getAllCategories(scope);
}

void PosRepository::saveCategory(const Category& category) const {
  m_store->upsertCategory(category);
}

std::vector<UnitType> PosRepository::listUnitTypes(const StoreScopeFilter& scope) const {
  return m_store->getAllUnitTypes(scope);
}

void PosRepository::saveUnitType(const UnitType& unitType) const {
  m_store->upsertUnitType(unitType);
}

// The result has three states, and a caller must keep them apart: testing the optional itself asks
// whether the scope has any categories stored, while its value tells whether this one is among
// them.
std::optional<bool> PosRepository::scopeCategoriesInclude(const QString& categoryId,
                                                          const StoreScopeFilter& scope) const {
  return m_store->scopeCategoriesInclude(categoryId, scope);
}

std::optional<bool> PosRepository::scopeUnitTypesInclude(const QString& unitTypeId,
                                                         const StoreScopeFilter& scope) const {
  return m_store->scopeUnitTypesInclude(unitTypeId, scope);
}

std::vector<StockMovement> PosRepository::listStockMovements(const StoreScopeFilter& scope) const {
  return m_store->getStockMovements(scope);
}

// Passes on only the movement. A caller that must save it together with the product or sale it
// belongs to has commitSaleMutationBatch, which takes them in one call.
void PosRepository::recordStockMovement(const StockMovement& movement) const {
  m_store->recordStockMovement(movement);
}

std::vector<Customer> PosRepository::listCustomers(const StoreScopeFilter& scope) const {
  return m_store->getAllCustomers(scope);
}

std::optional<Customer> PosRepository::getCustomerById(const QString& id,
                                                       const StoreScopeFilter& scope) const {
  return m_store->getCustomerById(id, scope);
}

std::vector<Customer> PosRepository::findCustomersByQuery(const QString& query,
                                                          const StoreScopeFilter& scope) const {
  return m_store->findCustomersByQuery(query, scope);
}

void PosRepository::upsertCustomer(const Customer& customer) const {
  m_store->upsertCustomer(customer);
}

}  // namespace velmorant
