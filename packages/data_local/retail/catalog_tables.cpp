/*
 * Reads and writes the retail catalogue and customer tables through SQLite. A read joins its SQL
 * to one of two scope conditions, binds the scope filter first and the searched value after it,
 * then turns rows into domain values through a reader function. A write binds values in the column
 * order of its upsert statement, so the column lists and the binding code must change together.
 * Products take one more step: they become a ProductRow of UTF-8 text, which the single upsert and
 * the bulk writer bind by the same function. No operation here opens a transaction.
 */
#include "data_local/retail/catalog_tables.h"

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/clock.h"
#include "core_domain/sales/customer.h"
#include "core_domain/text_utils.h"
#include "data_local/retail/product_row.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/startup_migration.h"
#include "data_local/store/statement_cache.h"

#include <QByteArray>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace velmorant {

namespace {

// Products, categories and unit types without a branch belong to every
// branch of their store; stock movements and customers match every filter
// exactly.
constexpr const char* kScopeBranchOrNull = kScopeFilterNullBranchPassesSql;
constexpr const char* kScopeExact = kScopeFilterSql;

// Joins the pieces as they are, so the blanks around the scope condition must be part of head and
// tail. Only fixed SQL text goes through here; searched values are bound as parameters. Some
// callers put ?5 ahead of the scope condition, which works only because that condition names its
// own parameters by number.
std::string sql(const char* head, const char* scope, const char* tail = "") {
  return std::string(head) + scope + tail;
}

// Builds the row key shared by categories and unit types. With tenant "t1", store "s1", no branch,
// no device and id "c1" the key is "t1::s1::::::c1". The four scope arguments have the same type,
// so a swapped pair still compiles and silently gives another key, which would miss the rows
// already stored.
std::string scopedKeyOf(const std::optional<QString>& tenantId,
                        const std::optional<QString>& storeId,
                        const std::optional<QString>& branchId,
                        const std::optional<QString>& deviceId, const QString& id) {
  return legacyScopedKey(textValue(tenantId), textValue(storeId), textValue(branchId),
                         textValue(deviceId), textValue(id));
}

// Reads columns by name, so their order in SELECT * does not matter. The order of the initializers
// does: designated initializers must follow the order in which Product declares its fields.
Product readProduct(const RecordRowReader& row) {
  // Read once and used twice: the unit type is worked out from this text, and the text itself is
  // kept in customUnitTypeName.
  const std::optional<QString> unitTypeText = row.optionalText("unit_type");
  return Product{
      .id = row.requiredText("id"),
      .sku = row.requiredText("sku"),
      .name = row.requiredText("name"),
      .categoryId = row.requiredText("category_id"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .unitPrice = row.requiredNumber("unit_price"),
      .stockOnHand = row.requiredInteger("stock_on_hand"),
      .barcode = row.optionalText("barcode"),
      .imageUrl = row.optionalText("image_url"),
      .costPrice = row.requiredNumber("cost_price"),
      .reorderLevel = row.requiredInteger("reorder_level"),
      .isAvailable = row.flag("is_available", true),
      .unitType = productUnitTypeFromName(unitTypeText),
      .customUnitTypeName = unitTypeText,
      .isFavorite = row.flag("is_favorite", false),
      .posColor = row.optionalText("pos_color"),
      .isStockTracked = row.flag("is_stock_tracked", true),
      .expiryDate = row.optionalTime("expiry_date"),
      .updatedAt = row.optionalTime("updated_at"),
  };
}

// The id comes from category_id, the category's own id. The table's key, scoped_key, is not read
// back, because categoryScopedKey can compute it again from the fields filled here.
Category readCatalogCategory(const RecordRowReader& row) {
  return Category{
      .id = row.requiredText("category_id"),
      .name = row.requiredText("name"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
  };
}

// Follows the same pattern as the category reader: the id is unit_type_id, and the scoped key is
// left to unitTypeScopedKey.
UnitType readUnitType(const RecordRowReader& row) {
  return UnitType{
      .id = row.requiredText("unit_type_id"),
      .name = row.requiredText("name"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .isStockTrackedByDefault = row.flag("is_stock_tracked_by_default", true),
  };
}

// The type and the conflict status are stored as names. recordStockMovement writes them with the
// matching name functions, so a renamed value must still be understood here for rows already
// stored.
StockMovement readStockMovement(const RecordRowReader& row) {
  return StockMovement{
      .id = row.requiredText("id"),
      .productId = row.requiredText("product_id"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .quantityDelta = row.requiredInteger("quantity_delta"),
      .quantityBefore = std::nullopt,
      .quantityAfter = std::nullopt,
      .type = stockMovementTypeFromName(row.optionalText("type")),
      .occurredAt = row.requiredTime("occurred_at"),
      .saleId = row.optionalText("sale_id"),
      .reference = row.optionalText("reference"),
      .operatorId = row.optionalText("operator_id"),
      .conflictStatus = syncConflictStatusFromName(row.optionalText("conflict_status")),
  };
}

// store_id is read as required here, while the other readers in this file take it as optional.
Customer readCatalogCustomer(const RecordRowReader& row) {
  return Customer{
      .id = row.requiredText("id"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.requiredText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .name = row.requiredText("name"),
      .phone = row.optionalText("phone"),
      .email = row.optionalText("email"),
      .address = row.optionalText("address"),
      .notes = row.optionalText("notes"),
      .createdAt = row.requiredTime("created_at"),
      .updatedAt = row.requiredTime("updated_at"),
  };
}

// The upserts that rewrite every column of a row but its key.
const std::string& productUpsertSql() {
  // The position of a column in this list is the number of its parameter: id is 1, unit_price is
  // 11, updated_at is 21. bindProductRow counts up in the same order, so a column added or moved
  // here must be added or moved there too. The text is built on the first call and kept. The local
  // name hides the helper sql(), which therefore cannot be called inside this function.
  static const std::string sql = wholeRecordUpsertSql(
      "products", {"id",         "sku",         "name",          "category_id",      "tenant_id",
                   "store_id",   "branch_id",   "device_id",     "barcode",          "image_url",
                   "unit_price", "cost_price",  "stock_on_hand", "reorder_level",    "is_available",
                   "unit_type",  "is_favorite", "pos_color",     "is_stock_tracked", "expiry_date",
                   "updated_at"},
      "id");
  return sql;
}

// The conflict key is scoped_key and not category_id, so the same category id stored for two
// branches makes two rows. A category whose scope changes gets a new key, and the row under its
// old key stays until it is deleted.
const std::string& categoryUpsertSql() {
  static const std::string sql = wholeRecordUpsertSql(
      "scoped_categories",
      {"scoped_key", "category_id", "name", "tenant_id", "store_id", "branch_id", "device_id"},
      "scoped_key");
  return sql;
}

// Same key rule as for categories. The eight columns are bound in this order by upsertUnitType.
const std::string& unitTypeUpsertSql() {
  static const std::string sql =
      wholeRecordUpsertSql("scoped_unit_types",
                           {"scoped_key", "unit_type_id", "name", "tenant_id", "store_id",
                            "branch_id", "device_id", "is_stock_tracked_by_default"},
                           "scoped_key");
  return sql;
}

// Thirteen columns, bound in this order by recordStockMovement. The quantities before and after
// have no column.
const std::string& stockMovementUpsertSql() {
  static const std::string sql = wholeRecordUpsertSql(
      "stock_movements",
      {"id", "product_id", "tenant_id", "store_id", "branch_id", "device_id", "quantity_delta",
       "type", "occurred_at", "sale_id", "reference", "operator_id", "conflict_status"},
      "id");
  return sql;
}

// Unicode lower-casing for the customer search. SQLite's own lower() folds
// ASCII letters only, so a name such as 'Émile' would never contain the
// lower-cased query 'émile'; both sides are folded by this function instead.
constexpr const char* kUnicodeLowerFunction = "velmorant_lower";

// The body of the SQL function. It is registered for exactly one argument, so values[0] exists and
// the argument count needs no check.
void unicodeLower(sqlite3_context* context, int, sqlite3_value** values) {
  // NULL stays NULL, as with SQLite's own lower(). The customer search wraps phone and email in
  // COALESCE before calling this.
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // The text is fetched before its byte count because fetching it may convert the value to UTF-8,
  // and the count must be that of the converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const int bytes = sqlite3_value_bytes(values[0]);
  const QByteArray lowered = QString::fromUtf8(text, bytes).toLower().toUtf8();
  // SQLITE_TRANSIENT makes SQLite take its own copy at once, which is needed because the buffer of
  // lowered is gone when this function returns. The length is that of the lowered text, since
  // folding can change the number of bytes.
  sqlite3_result_text(context, lowered.constData(), static_cast<int>(lowered.size()),
                      SQLITE_TRANSIENT);
}

// Registers the function on the connection unless it already has it.
void ensureUnicodeLower(SQLite::Database& db) {
  // SQL functions belong to one connection, so a new connection needs its own registration even if
  // another one already has it.
  sqlite3* handle = db.getHandle();
  sqlite3_stmt* probe = nullptr;
  // Preparing a statement resolves its function names, so this fails when the function is unknown,
  // without running anything. The name is written out here and in findCustomersByQuery, and both
  // must match kUnicodeLowerFunction.
  const int probed = sqlite3_prepare_v2(handle, "SELECT velmorant_lower('')", -1, &probe, nullptr);
  // After a failed prepare the probe is still null, and finalizing a null statement does nothing,
  // so both outcomes take this path.
  sqlite3_finalize(probe);
  if (probed == SQLITE_OK) return;
  // Only the scalar callback is given, and the null pointers stand for no user data, no aggregate
  // steps and no cleanup. SQLITE_DETERMINISTIC promises the same result for the same input, which
  // lets SQLite avoid repeated calls with a constant argument.
  const int created = sqlite3_create_function_v2(handle, kUnicodeLowerFunction, 1,
                                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                 &unicodeLower, nullptr, nullptr, nullptr);
  if (created != SQLITE_OK) throw SQLite::Exception(handle, created);
}

}  // namespace

// Writing and deleting both use this key, so a category can be deleted only with the same four
// scope values it was stored with.
std::string categoryScopedKey(const Category& category) {
  return scopedKeyOf(category.tenantId, category.storeId, category.branchId, category.deviceId,
                     category.id);
}

std::string unitTypeScopedKey(const UnitType& unitType) {
  return scopedKeyOf(unitType.tenantId, unitType.storeId, unitType.branchId, unitType.deviceId,
                     unitType.id);
}

// Products.

std::vector<Product> CatalogTables::getAllProducts(const StoreScopeFilter& scope) const {
  // The statement use must outlive the reading of its rows. readAll gathers them into the vector
  // before the use ends on return.
  const StatementUse query(m_db, m_cache,
                           sql("SELECT * FROM products WHERE ", kScopeBranchOrNull,
                               " ORDER BY is_favorite DESC, name COLLATE BINARY ASC"));
  RecordRowBinder(*query).scope(scope);
  return sqliteColumnRows(*query, "products").readAll(readProduct);
}

std::optional<Product> CatalogTables::getProductById(const QString& id,
                                                     const StoreScopeFilter& scope) const {
  // The scope condition takes parameters 1 to 4, so the id is number 5 although it stands first in
  // the text. The binder follows the numbers: scope first, then id.
  static const std::string byId =
      sql("SELECT * FROM products WHERE id = ?5 AND ", kScopeBranchOrNull, " LIMIT 1");
  const StatementUse query(m_db, m_cache, byId);
  RecordRowBinder(*query).scope(scope).text(id);
  return sqliteColumnRows(*query, "products").readFirst(readProduct);
}

std::optional<Product> CatalogTables::findProductByBarcode(const QString& code,
                                                           const StoreScopeFilter& scope) const {
  // The parentheses are needed because AND binds tighter than OR: without them a matching barcode
  // would be accepted from any scope. Both uses of ?5 share one bound value.
  const StatementUse query(m_db, m_cache,
                           sql("SELECT * FROM products WHERE (barcode = ?5 OR sku = ?5) AND ",
                               kScopeBranchOrNull, " LIMIT 1"));
  RecordRowBinder(*query).scope(scope).text(code);
  return sqliteColumnRows(*query, "products").readFirst(readProduct);
}

std::vector<Product> CatalogTables::getProductsWithSkuKey(const QString& skuKey,
                                                          const StoreScopeFilter& scope) const {
  // Both parts name their index's expression exactly as the index does
  // (local_schema.cpp), so each is answered from it. The second leaves out
  // what the first finds, so the two are joined without a table of their own
  // to remove doubles.
  static const std::string withSkuKey =
      sql("SELECT * FROM products WHERE upper(trim(sku)) = ?5 AND ", kScopeBranchOrNull,
          " UNION ALL SELECT * FROM products WHERE sku GLOB '*[^ -~]*'"
          " AND upper(trim(sku)) IS NOT ?5 AND ") +
      kScopeBranchOrNull + " ORDER BY is_favorite DESC, name COLLATE BINARY ASC";
  // For the key "É1", a stored "é1" is missed by the first part, because SQLite's upper() leaves
  // "é" alone. The second part picks it up, since "é" lies outside the range from blank to "~".
  // The ORDER BY sorts the joined result of both parts.
  const StatementUse query(m_db, m_cache, withSkuKey);
  RecordRowBinder(*query).scope(scope).text(skuKey);
  std::vector<Product> products = sqliteColumnRows(*query, "products").readAll(readProduct);
  // This step decides the result. The second part returns the other SKUs of the scope with a
  // character outside printable ASCII, whatever the key is, so without this filter unrelated
  // products would be returned. Erasing keeps the order of the remaining products.
  std::erase_if(products,
                [&](const Product& product) { return trimText(product.sku).toUpper() != skuKey; });
  return products;
}

bool CatalogTables::hasProducts() const {
  SQLite::Statement query(m_db, "SELECT COUNT(*) FROM products");
  if (!query.executeStep()) return false;
  const SQLite::Column count = query.getColumn(0);
  return !count.isNull() && count.getInt64() > 0;
}

// Converts a product to the form in which it is stored. The row owns its strings, so
// bindProductRow can hand SQLite pointers into it.
ProductRow productRowOf(const Product& product) {
  // An absent value stays absent and is later bound as NULL, while a present but empty text stays
  // an empty text. The two are not the same to the scope conditions, which look for a NULL branch.
  const auto text = [](const std::optional<QString>& value) {
    return value ? std::optional<std::string>(value->toStdString()) : std::nullopt;
  };
  return ProductRow{
      .id = product.id.toStdString(),
      .sku = product.sku.toStdString(),
      .name = product.name.toStdString(),
      .categoryId = product.categoryId.toStdString(),
      .tenantId = text(product.tenantId),
      .storeId = text(product.storeId),
      .branchId = text(product.branchId),
      .deviceId = text(product.deviceId),
      .barcode = text(product.barcode),
      .imageUrl = text(product.imageUrl),
      .unitPrice = product.unitPrice,
      .costPrice = product.costPrice,
      .stockOnHand = product.stockOnHand,
      .reorderLevel = product.reorderLevel,
      .isAvailable = product.isAvailable,
      .unitTypeName = product.unitTypeName().toStdString(),
      .isFavorite = product.isFavorite,
      .posColor = text(product.posColor),
      .isStockTracked = product.isStockTracked,
      .expiryDate = product.expiryDate ? std::optional<std::string>(product.expiryDate->toIsoUtf8())
                                       : std::nullopt,
      .updatedAt = product.updatedAt.value_or(Clock::now()).toIsoUtf8(),
  };
}

// The temporary row lives until the end of this full expression, so the texts bound without
// copying stay valid through the write.
void CatalogTables::upsertProduct(const Product& product) const {
  upsertProductRow(productRowOf(product));
}

namespace {

// Binds a product row to the parameters of productUpsertSql, its texts where
// they are.
void bindProductRow(SQLite::Statement& statement, const ProductRow& row) {
  // Raised before each bind, so the first parameter is number 1. The calls below must stay in the
  // column order of productUpsertSql; a swapped pair of texts would be written to the wrong
  // columns without an error.
  int index = 0;
  // bindNoCopy gives SQLite a pointer to the caller's string. The row must therefore stay alive
  // and unchanged until the statement has run, and a temporary string must not be passed here.
  const auto text = [&](const std::string& value) { statement.bindNoCopy(++index, value); };
  const auto optionalText = [&](const std::optional<std::string>& value) {
    if (value) {
      text(*value);
    } else {
      // Binds NULL explicitly. Skipping the parameter would leave the previous value on a reused
      // statement: after a product with a barcode, one without would be stored with the earlier
      // barcode.
      statement.bind(++index);
    }
  };
  const auto integer = [&](std::int64_t value) { statement.bind(++index, value); };
  text(row.id);
  text(row.sku);
  text(row.name);
  text(row.categoryId);
  optionalText(row.tenantId);
  optionalText(row.storeId);
  optionalText(row.branchId);
  optionalText(row.deviceId);
  optionalText(row.barcode);
  optionalText(row.imageUrl);
  statement.bind(++index, row.unitPrice);
  statement.bind(++index, row.costPrice);
  integer(row.stockOnHand);
  integer(row.reorderLevel);
  integer(row.isAvailable ? 1 : 0);
  text(row.unitTypeName);
  integer(row.isFavorite ? 1 : 0);
  optionalText(row.posColor);
  integer(row.isStockTracked ? 1 : 0);
  optionalText(row.expiryDate);
  text(row.updatedAt);
}

}  // namespace

void CatalogTables::upsertProductRow(const ProductRow& row) const {
  const StatementUse upsert(m_db, m_cache, productUpsertSql());
  // The kept statement points at the row no longer, however the write ends.
  struct ClearBindings {
    SQLite::Statement& statement;
    // Declared after the statement use, this guard is destroyed first, while the statement is
    // still held. The exception is caught because one that leaves a destructor ends the program,
    // and a failed write may already be unwinding the stack.
    ~ClearBindings() {
      try {
        statement.clearBindings();
      } catch (const SQLite::Exception&) {
      }
    }
  } clearBindings{*upsert};
  bindProductRow(*upsert, row);
  upsert->exec();
}

// Prepares a statement of its own instead of taking one from a cache, and keeps it for as long as
// the writer lives, so many rows can be written with a single prepare. The connection must outlive
// the writer.
ProductRowWriter::ProductRowWriter(SQLite::Database& db)
    : m_upsert(std::make_unique<SQLite::Statement>(db, productUpsertSql())) {}

ProductRowWriter::~ProductRowWriter() = default;

void ProductRowWriter::upsert(const ProductRow& row) {
  // A row that failed was reported where it failed.
  m_upsert->tryReset();
  // Every parameter is bound again for each row.
  bindProductRow(*m_upsert, row);
  // The reset above has to come before binding, since SQLite refuses new bindings on a statement
  // that has run and was not reset. Afterwards the statement still points at this row's texts, but
  // the next call replaces those pointers before it runs, so the row need only last for this call.
  m_upsert->exec();
}

// Categories and unit types.

std::vector<Category> CatalogTables::getAllCategories(const StoreScopeFilter& scope) const {
  const StatementUse query(m_db, m_cache,
                           sql("SELECT * FROM scoped_categories WHERE ", kScopeBranchOrNull,
                               " ORDER BY name COLLATE NOCASE ASC"));
  RecordRowBinder(*query).scope(scope);
  return sqliteColumnRows(*query, "scoped_categories").readAll(readCatalogCategory);
}

// The scoped key is bound first because scoped_key leads the column list; the category's own id
// follows as a separate column.
void CatalogTables::upsertCategory(const Category& category) const {
  const StatementUse upsert(m_db, m_cache, categoryUpsertSql());
  RecordRowBinder(*upsert)
      .value(SqlValue(categoryScopedKey(category)))
      .text(category.id)
      .text(category.name)
      .text(category.tenantId)
      .text(category.storeId)
      .text(category.branchId)
      .text(category.deviceId);
  upsert->exec();
}

// Two conditions must hold: the key, which carries the category's own scope, and the filter passed
// in. A filter for another store leaves the row in place, and the call still ends normally. The
// scoped mutation batch passes the category's own scope.
void CatalogTables::deleteCategory(const Category& category, const StoreScopeFilter& scope) const {
  const StatementUse remove(
      m_db, m_cache,
      sql("DELETE FROM scoped_categories WHERE scoped_key = ?5 AND ", kScopeBranchOrNull));
  RecordRowBinder(*remove).scope(scope).value(SqlValue(categoryScopedKey(category)));
  remove->exec();
}

std::vector<UnitType> CatalogTables::getAllUnitTypes(const StoreScopeFilter& scope) const {
  const StatementUse query(m_db, m_cache,
                           sql("SELECT * FROM scoped_unit_types WHERE ", kScopeBranchOrNull,
                               " ORDER BY name COLLATE NOCASE ASC"));
  RecordRowBinder(*query).scope(scope);
  return sqliteColumnRows(*query, "scoped_unit_types").readAll(readUnitType);
}

// Binds in the order of unitTypeUpsertSql, with the scoped key first and the stock tracking flag
// last.
void CatalogTables::upsertUnitType(const UnitType& unitType) const {
  const StatementUse upsert(m_db, m_cache, unitTypeUpsertSql());
  RecordRowBinder(*upsert)
      .value(SqlValue(unitTypeScopedKey(unitType)))
      .text(unitType.id)
      .text(unitType.name)
      .text(unitType.tenantId)
      .text(unitType.storeId)
      .text(unitType.branchId)
      .text(unitType.deviceId)
      .flag(unitType.isStockTrackedByDefault);
  upsert->exec();
}

// Works as deleteCategory does, with the key computed from the unit type and the filter checked as
// well.
void CatalogTables::deleteUnitType(const UnitType& unitType, const StoreScopeFilter& scope) const {
  const StatementUse remove(
      m_db, m_cache,
      sql("DELETE FROM scoped_unit_types WHERE scoped_key = ?5 AND ", kScopeBranchOrNull));
  RecordRowBinder(*remove).scope(scope).value(SqlValue(unitTypeScopedKey(unitType)));
  remove->exec();
}

// Stock movements.

std::vector<StockMovement> CatalogTables::getStockMovements(const StoreScopeFilter& scope) const {
  // Uses the exact condition, so unlike a product, a movement stored without a branch is not
  // returned when a branch is given.
  const StatementUse query(
      m_db, m_cache,
      sql("SELECT * FROM stock_movements WHERE ", kScopeExact, " ORDER BY occurred_at DESC"));
  RecordRowBinder(*query).scope(scope);
  return sqliteColumnRows(*query, "stock_movements").readAll(readStockMovement);
}

// The movement's id alone is the conflict key, so recording the same id again replaces the row and
// does not add a second movement. The caller writes the changed stock itself, as the sale batch
// does by upserting products next to their movements.
void CatalogTables::recordStockMovement(const StockMovement& movement) const {
  const StatementUse upsert(m_db, m_cache, stockMovementUpsertSql());
  RecordRowBinder(*upsert)
      .text(movement.id)
      .text(movement.productId)
      .text(movement.tenantId)
      .text(movement.storeId)
      .text(movement.branchId)
      .text(movement.deviceId)
      .integer(movement.quantityDelta)
      .text(stockMovementTypeName(movement.type))
      .time(movement.occurredAt)
      .text(movement.saleId)
      .text(movement.reference)
      .text(movement.operatorId)
      .text(syncConflictStatusName(movement.conflictStatus));
  upsert->exec();
}

// Customers.

std::vector<Customer> CatalogTables::getAllCustomers(const StoreScopeFilter& scope) const {
  // The customer operations prepare their statements on each call and do not use the cache.
  SQLite::Statement query(m_db, sql("SELECT * FROM customers WHERE ", kScopeExact,
                                    " ORDER BY name COLLATE NOCASE ASC"));
  RecordRowBinder(query).scope(scope);
  return sqliteColumnRows(query, "customers").readAll(readCatalogCustomer);
}

std::optional<Customer> CatalogTables::getCustomerById(const QString& id,
                                                       const StoreScopeFilter& scope) const {
  // The id is checked together with the scope, so a customer of another store gives an empty
  // result even when the id exists.
  SQLite::Statement query(
      m_db, sql("SELECT * FROM customers WHERE id = ?5 AND ", kScopeExact, " LIMIT 1"));
  RecordRowBinder(query).scope(scope).text(id);
  return sqliteColumnRows(query, "customers").readFirst(readCatalogCustomer);
}

std::vector<Customer> CatalogTables::findCustomersByQuery(const QString& queryText,
                                                          const StoreScopeFilter& scope) const {
  // Must come before the statement below: SQLite looks up function names while preparing, so on a
  // connection without the function the prepare itself would fail.
  ensureUnicodeLower(m_db);
  SQLite::Statement query(m_db, sql("SELECT * FROM customers WHERE ", kScopeExact,
                                    " AND (velmorant_lower(name) LIKE ?5"
                                    " OR velmorant_lower(COALESCE(phone, '')) LIKE ?5"
                                    " OR velmorant_lower(COALESCE(email, '')) LIKE ?5)"
                                    " ORDER BY name COLLATE NOCASE ASC LIMIT 20"));
  // The query is folded with the same toLower that the SQL function applies to the columns, so
  // both sides agree. A query " ÉMI " becomes "%émi%" and finds "Émile". A missing phone or e-mail
  // is compared as empty text.
  RecordRowBinder(query).scope(scope).text(QStringLiteral("%") + trimText(queryText).toLower() +
                                           QStringLiteral("%"));
  return sqliteColumnRows(query, "customers").readAll(readCatalogCustomer);
}

void CatalogTables::upsertCustomer(const Customer& customer) const {
  // Every column but the key and created_at, which keeps its first value.
  SQLite::Statement upsert(m_db, R"sql(
INSERT INTO customers (id, tenant_id, store_id, branch_id, device_id, name, phone, email,
  address, notes, created_at, updated_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)
ON CONFLICT(id) DO UPDATE SET
  tenant_id = excluded.tenant_id, store_id = excluded.store_id,
  branch_id = excluded.branch_id, device_id = excluded.device_id, name = excluded.name,
  phone = excluded.phone, email = excluded.email, address = excluded.address,
  notes = excluded.notes, updated_at = excluded.updated_at
)sql");
  // Binds in the order of ?1 to ?12. createdAt is always bound as ?11 but takes effect only on
  // insert. The conflict is on id alone, so an existing customer also takes over the tenant,
  // store, branch and device given here.
  RecordRowBinder(upsert)
      .text(customer.id)
      .text(customer.tenantId)
      .text(customer.storeId)
      .text(customer.branchId)
      .text(customer.deviceId)
      .text(customer.name)
      .text(customer.phone)
      .text(customer.email)
      .text(customer.address)
      .text(customer.notes)
      .time(customer.createdAt)
      .time(customer.updatedAt);
  upsert.exec();
}

}  // namespace velmorant
