/*
 * Reads and writes the products, categories, unit types, stock movements and customers of a shop
 * in SQLite. A scoped statement is put together from a head, one of two shared scope conditions
 * and a tail; bindScopeFilter fills ?1 to ?4, so a method's own value goes in ?5. Reads pass each
 * row through a reader function that builds the record, and writes are upserts that replace the
 * stored row with the same key. Nothing here opens a transaction, so a caller whose writes belong
 * together, such as a movement and its product's new stock, has to hold one around them.
 */
#include "data_local/catalog_tables.h"

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/clock.h"
#include "core_domain/sales/customer.h"
#include "core_domain/text_utils.h"
#include "data_local/retail_row_binding.h"
#include "data_local/startup_migration.h"
#include "data_local/strict_row_reader.h"

#include <QByteArray>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace velmorant {

namespace {

// Filters on ?1 tenant, ?2 store, ?3 branch, ?4 device (see bindScopeFilter).
// A row without a branch belongs to every branch of its store.
constexpr const char* kScopeBranchOrNull =
    "(?1 IS NULL OR tenant_id = ?1) AND (?2 IS NULL OR store_id = ?2)"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL) AND (?4 IS NULL OR device_id = ?4)";
// Every filter matched exactly.
constexpr const char* kScopeExact =
    "(?1 IS NULL OR tenant_id = ?1) AND (?2 IS NULL OR store_id = ?2)"
    " AND (?3 IS NULL OR branch_id = ?3) AND (?4 IS NULL OR device_id = ?4)";

// Nothing is put between the pieces, so a head ends with a space and a tail starts with one. The
// scope is a chain of ANDs, so a head or tail that adds an OR must wrap it in its own parentheses.
std::string sql(const char* head, const char* scope, const char* tail = "") {
  return std::string(head) + scope + tail;
}

// An absent part is passed as a default SqlValue and not as an empty text, which keeps the two
// distinct for legacyScopedKey.
SqlValue scopePart(const std::optional<QString>& value) {
  return value ? SqlValue(value->toStdString()) : SqlValue();
}

// The result is stored in the scoped_key column and computed afresh for every upsert and delete.
// Changing the order or form of the parts would leave the stored rows unmatched: an upsert would
// add a second row and a delete would find none.
std::string scopedKeyOf(const std::optional<QString>& tenantId,
                        const std::optional<QString>& storeId,
                        const std::optional<QString>& branchId,
                        const std::optional<QString>& deviceId, const QString& id) {
  return legacyScopedKey(scopePart(tenantId), scopePart(storeId), scopePart(branchId),
                         scopePart(deviceId), SqlValue(id.toStdString()));
}

Product readProduct(const SQLite::Statement& query) {
  const StrictRowReader row(query, "products");
  // One column feeds two fields. The text goes into customUnitTypeName as it stands, so a unit
  // that productUnitTypeFromName does not know still keeps its name in the record.
  const std::optional<QString> unitTypeText = row.optionalText("unit_type");
  return Product{
      .id = row.requireText("id"),
      .sku = row.requireText("sku"),
      .name = row.requireText("name"),
      .categoryId = row.requireText("category_id"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .unitPrice = row.requireDouble("unit_price"),
      .stockOnHand = row.requireInteger("stock_on_hand"),
      .barcode = row.optionalText("barcode"),
      .imageUrl = row.optionalText("image_url"),
      .costPrice = row.requireDouble("cost_price"),
      .reorderLevel = row.requireInteger("reorder_level"),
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

// The id comes from category_id. The row's scoped_key is not carried in the record, as
// categoryScopedKey makes it again from the fields read here.
Category readCategory(const SQLite::Statement& query) {
  const StrictRowReader row(query, "scoped_categories");
  return Category{
      .id = row.requireText("category_id"),
      .name = row.requireText("name"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
  };
}

UnitType readUnitType(const SQLite::Statement& query) {
  const StrictRowReader row(query, "scoped_unit_types");
  return UnitType{
      .id = row.requireText("unit_type_id"),
      .name = row.requireText("name"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .isStockTrackedByDefault = row.flag("is_stock_tracked_by_default", true),
  };
}

// The quantities before and after are left empty because the table is written with the change
// alone: a movement recorded with them set reads back without them.
StockMovement readStockMovement(const SQLite::Statement& query) {
  const StrictRowReader row(query, "stock_movements");
  return StockMovement{
      .id = row.requireText("id"),
      .productId = row.requireText("product_id"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .quantityDelta = row.requireInteger("quantity_delta"),
      .quantityBefore = std::nullopt,
      .quantityAfter = std::nullopt,
      .type = stockMovementTypeFromName(row.optionalText("type")),
      .occurredAt = row.requireTime("occurred_at"),
      .saleId = row.optionalText("sale_id"),
      .reference = row.optionalText("reference"),
      .operatorId = row.optionalText("operator_id"),
      .conflictStatus = syncConflictStatusFromName(row.optionalText("conflict_status")),
  };
}

// Unlike the other records here, a customer must have a store, and both of its times are required
// too; upsertCustomer binds all three as mandatory values.
Customer readCustomer(const SQLite::Statement& query) {
  const StrictRowReader row(query, "customers");
  return Customer{
      .id = row.requireText("id"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.requireText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .name = row.requireText("name"),
      .phone = row.optionalText("phone"),
      .email = row.optionalText("email"),
      .address = row.optionalText("address"),
      .notes = row.optionalText("notes"),
      .createdAt = row.requireTime("created_at"),
      .updatedAt = row.requireTime("updated_at"),
  };
}

// The query must have its parameters bound already. No rows give an empty vector, and a row whose
// reader throws ends the whole read with no partial result. The reader sees the statement at its
// current row, so it has to copy out what it needs before the next step.
template <typename Record, typename Read>
std::vector<Record> readAll(SQLite::Statement& query, Read read) {
  std::vector<Record> records;
  while (query.executeStep()) records.push_back(read(query));
  return records;
}

// Steps once and ignores later rows, so which row comes back is up to the query; no row gives
// none.
template <typename Record, typename Read>
std::optional<Record> readFirst(SQLite::Statement& query, Read read) {
  if (!query.executeStep()) return std::nullopt;
  return read(query);
}

// Unicode lower-casing for the customer search. SQLite's own lower() folds
// ASCII letters only, so a name such as 'Émile' would never contain the
// lower-cased query 'émile'; both sides are folded by this function instead.
constexpr const char* kUnicodeLowerFunction = "velmorant_lower";

void unicodeLower(sqlite3_context* context, int, sqlite3_value** values) {
  // NULL stays NULL, as with SQLite's own lower(); the search turns a missing phone or email into
  // an empty text before calling this.
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // The text is asked for before its length: sqlite3_value_text may convert the value to UTF-8,
  // and the byte count must be that of the converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const int bytes = sqlite3_value_bytes(values[0]);
  const QByteArray lowered = QString::fromUtf8(text, bytes).toLower().toUtf8();
  // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because the byte array dies
  // when this function returns. The length is that of the lowered text, since folding can change
  // it: the Kelvin sign takes three bytes and its lower case 'k' takes one.
  sqlite3_result_text(context, lowered.constData(), static_cast<int>(lowered.size()),
                      SQLITE_TRANSIENT);
}

// Registers the function on the connection unless it already has it.
void ensureUnicodeLower(SQLite::Database& db) {
  sqlite3* handle = db.getHandle();
  sqlite3_stmt* probe = nullptr;
  // SQLite resolves function names while preparing, so a successful prepare shows that the
  // function is there without running anything. The name is spelled out here and in the search's
  // SQL, and both must match kUnicodeLowerFunction. After a failed prepare the probe is null,
  // which sqlite3_finalize accepts.
  const int probed = sqlite3_prepare_v2(handle, "SELECT velmorant_lower('')", -1, &probe, nullptr);
  sqlite3_finalize(probe);
  if (probed == SQLITE_OK) return;
  // A registration belongs to one connection, which is why the search checks its own each time.
  // The function takes one argument and keeps no state, so there is neither user data nor a
  // destructor to pass.
  const int created = sqlite3_create_function_v2(handle, kUnicodeLowerFunction, 1,
                                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                 &unicodeLower, nullptr, nullptr, nullptr);
  if (created != SQLITE_OK) throw SQLite::Exception(handle, created);
}

}  // namespace

// The key depends on the scope fields as well as the id, so the same id can stand in several
// scopes. A category read under branch b1, changed to b2 and upserted is therefore stored under
// the key of b2, and the row of b1 stays until it is deleted with its own fields.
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
  // Favourites come first, then names by their bytes, so 'Zebra' stands before 'apple'. The
  // category, unit type and customer lists ignore ASCII case instead.
  SQLite::Statement query(m_db, sql("SELECT * FROM products WHERE ", kScopeBranchOrNull,
                                    " ORDER BY is_favorite DESC, name COLLATE BINARY ASC"));
  bindScopeFilter(query, scope);
  return readAll<Product>(query, readProduct);
}

std::optional<Product> CatalogTables::getProductById(const QString& id,
                                                     const StoreScopeFilter& scope) const {
  // The id alone picks at most one row, since the upsert's ON CONFLICT(id) needs it to be unique.
  // The scope then decides whether that row may be seen: a product of another store gives none,
  // just as an unknown id does.
  SQLite::Statement query(
      m_db, sql("SELECT * FROM products WHERE id = ?5 AND ", kScopeBranchOrNull, " LIMIT 1"));
  bindScopeFilter(query, scope);
  bindText(query, 5, id);
  return readFirst<Product>(query, readProduct);
}

std::optional<Product> CatalogTables::findProductByBarcode(const QString& code,
                                                           const StoreScopeFilter& scope) const {
  // One code is tried as barcode and as SKU. The parentheses matter because AND binds tighter than
  // OR: without them a barcode match would count whatever its store.
  SQLite::Statement query(m_db, sql("SELECT * FROM products WHERE (barcode = ?5 OR sku = ?5) AND ",
                                    kScopeBranchOrNull, " LIMIT 1"));
  bindScopeFilter(query, scope);
  bindText(query, 5, code);
  return readFirst<Product>(query, readProduct);
}

bool CatalogTables::hasProducts() const {
  // Takes no scope, so a product of any store or device in the file makes the answer true.
  SQLite::Statement query(m_db, "SELECT COUNT(*) FROM products");
  if (!query.executeStep()) return false;
  const SQLite::Column count = query.getColumn(0);
  return !count.isNull() && count.getInt64() > 0;
}

// Replaces the whole row: an optional field left empty in the record clears the stored value, and
// the scope columns follow the record too. The stock on hand is written as the absolute figure
// given, not added to the stored one, so a caller who changes one field should start from a
// freshly read product.
void CatalogTables::upsertProduct(const Product& product) const {
  SQLite::Statement upsert(m_db, R"sql(
INSERT INTO products (id, sku, name, category_id, tenant_id, store_id, branch_id, device_id,
  barcode, image_url, unit_price, cost_price, stock_on_hand, reorder_level, is_available,
  unit_type, is_favorite, pos_color, is_stock_tracked, expiry_date, updated_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,
  ?20, ?21)
ON CONFLICT(id) DO UPDATE SET
  sku = excluded.sku, name = excluded.name, category_id = excluded.category_id,
  tenant_id = excluded.tenant_id, store_id = excluded.store_id, branch_id = excluded.branch_id,
  device_id = excluded.device_id, barcode = excluded.barcode, image_url = excluded.image_url,
  unit_price = excluded.unit_price, cost_price = excluded.cost_price,
  stock_on_hand = excluded.stock_on_hand, reorder_level = excluded.reorder_level,
  is_available = excluded.is_available, unit_type = excluded.unit_type,
  is_favorite = excluded.is_favorite, pos_color = excluded.pos_color,
  is_stock_tracked = excluded.is_stock_tracked, expiry_date = excluded.expiry_date,
  updated_at = excluded.updated_at
)sql");
  // The parameter numbers follow the column list of the INSERT, and the update part takes its
  // values from that same row through excluded. A new column needs its place in the list, in
  // VALUES, in the update part and among these binds.
  bindText(upsert, 1, product.id);
  bindText(upsert, 2, product.sku);
  bindText(upsert, 3, product.name);
  bindText(upsert, 4, product.categoryId);
  bindOptionalText(upsert, 5, product.tenantId);
  bindOptionalText(upsert, 6, product.storeId);
  bindOptionalText(upsert, 7, product.branchId);
  bindOptionalText(upsert, 8, product.deviceId);
  bindOptionalText(upsert, 9, product.barcode);
  bindOptionalText(upsert, 10, product.imageUrl);
  upsert.bind(11, product.unitPrice);
  upsert.bind(12, product.costPrice);
  upsert.bind(13, product.stockOnHand);
  upsert.bind(14, product.reorderLevel);
  bindFlag(upsert, 15, product.isAvailable);
  // Stored as text, the column readProduct turns back into both the unit and its custom name.
  bindText(upsert, 16, product.unitTypeName());
  bindFlag(upsert, 17, product.isFavorite);
  bindOptionalText(upsert, 18, product.posColor);
  bindFlag(upsert, 19, product.isStockTracked);
  bindOptionalTime(upsert, 20, product.expiryDate);
  // A product without an update time is stamped with the present one. Only the row gets it; the
  // caller's record stays without.
  bindTime(upsert, 21, product.updatedAt.value_or(Clock::now()));
  upsert.exec();
}

// Categories and unit types.

std::vector<Category> CatalogTables::getAllCategories(const StoreScopeFilter& scope) const {
  SQLite::Statement query(m_db, sql("SELECT * FROM scoped_categories WHERE ", kScopeBranchOrNull,
                                    " ORDER BY name COLLATE NOCASE ASC"));
  bindScopeFilter(query, scope);
  return readAll<Category>(query, readCategory);
}

void CatalogTables::upsertCategory(const Category& category) const {
  SQLite::Statement upsert(m_db, R"sql(
INSERT INTO scoped_categories (scoped_key, category_id, name, tenant_id, store_id, branch_id,
  device_id)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
ON CONFLICT(scoped_key) DO UPDATE SET
  category_id = excluded.category_id, name = excluded.name, tenant_id = excluded.tenant_id,
  store_id = excluded.store_id, branch_id = excluded.branch_id, device_id = excluded.device_id
)sql");
  // The conflict is on this key and not on category_id, so saving the same id in the same scope
  // renames the category, while the same id in another scope adds a row.
  upsert.bind(1, categoryScopedKey(category));
  bindText(upsert, 2, category.id);
  bindText(upsert, 3, category.name);
  bindOptionalText(upsert, 4, category.tenantId);
  bindOptionalText(upsert, 5, category.storeId);
  bindOptionalText(upsert, 6, category.branchId);
  bindOptionalText(upsert, 7, category.deviceId);
  upsert.exec();
}

// A row goes only when its key matches the category's own fields and its columns pass the filter.
// For a category of branch b1 and a filter on b2 the key is found, but the scope condition fails
// and nothing is deleted. The caller is not told, as the number of rows removed is dropped.
void CatalogTables::deleteCategory(const Category& category, const StoreScopeFilter& scope) const {
  SQLite::Statement remove(m_db, sql("DELETE FROM scoped_categories WHERE scoped_key = ?5 AND ",
                                     kScopeBranchOrNull));
  bindScopeFilter(remove, scope);
  remove.bind(5, categoryScopedKey(category));
  remove.exec();
}

std::vector<UnitType> CatalogTables::getAllUnitTypes(const StoreScopeFilter& scope) const {
  SQLite::Statement query(m_db, sql("SELECT * FROM scoped_unit_types WHERE ", kScopeBranchOrNull,
                                    " ORDER BY name COLLATE NOCASE ASC"));
  bindScopeFilter(query, scope);
  return readAll<UnitType>(query, readUnitType);
}

// Works as upsertCategory does, with the default for stock tracking stored beside the name and
// replaced on each save.
void CatalogTables::upsertUnitType(const UnitType& unitType) const {
  SQLite::Statement upsert(m_db, R"sql(
INSERT INTO scoped_unit_types (scoped_key, unit_type_id, name, tenant_id, store_id, branch_id,
  device_id, is_stock_tracked_by_default)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
ON CONFLICT(scoped_key) DO UPDATE SET
  unit_type_id = excluded.unit_type_id, name = excluded.name, tenant_id = excluded.tenant_id,
  store_id = excluded.store_id, branch_id = excluded.branch_id, device_id = excluded.device_id,
  is_stock_tracked_by_default = excluded.is_stock_tracked_by_default
)sql");
  upsert.bind(1, unitTypeScopedKey(unitType));
  bindText(upsert, 2, unitType.id);
  bindText(upsert, 3, unitType.name);
  bindOptionalText(upsert, 4, unitType.tenantId);
  bindOptionalText(upsert, 5, unitType.storeId);
  bindOptionalText(upsert, 6, unitType.branchId);
  bindOptionalText(upsert, 7, unitType.deviceId);
  bindFlag(upsert, 8, unitType.isStockTrackedByDefault);
  upsert.exec();
}

// Needs both the key and the scope to match, as deleteCategory does. Products hold their unit as a
// text of their own, and this statement names no other table, so it does not change theirs.
void CatalogTables::deleteUnitType(const UnitType& unitType, const StoreScopeFilter& scope) const {
  SQLite::Statement remove(m_db, sql("DELETE FROM scoped_unit_types WHERE scoped_key = ?5 AND ",
                                     kScopeBranchOrNull));
  bindScopeFilter(remove, scope);
  remove.bind(5, unitTypeScopedKey(unitType));
  remove.exec();
}

// Stock movements.

std::vector<StockMovement> CatalogTables::getStockMovements(const StoreScopeFilter& scope) const {
  // The exact scope applies here: with a filter on branch b1, a movement without a branch is left
  // out, because comparing NULL with b1 is not true, whereas a product without a branch would be
  // listed. Newest come first, and movements with the same time have no set order between them.
  SQLite::Statement query(m_db, sql("SELECT * FROM stock_movements WHERE ", kScopeExact,
                                    " ORDER BY occurred_at DESC"));
  bindScopeFilter(query, scope);
  return readAll<StockMovement>(query, readStockMovement);
}

// Recording a movement with a known id replaces the earlier row, so the same movement recorded
// twice still counts once. The statement leaves the product's stock on hand alone; that figure
// changes through upsertProduct.
void CatalogTables::recordStockMovement(const StockMovement& movement) const {
  SQLite::Statement upsert(m_db, R"sql(
INSERT INTO stock_movements (id, product_id, tenant_id, store_id, branch_id, device_id,
  quantity_delta, type, occurred_at, sale_id, reference, operator_id, conflict_status)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)
ON CONFLICT(id) DO UPDATE SET
  product_id = excluded.product_id, tenant_id = excluded.tenant_id,
  store_id = excluded.store_id, branch_id = excluded.branch_id, device_id = excluded.device_id,
  quantity_delta = excluded.quantity_delta, type = excluded.type,
  occurred_at = excluded.occurred_at, sale_id = excluded.sale_id,
  reference = excluded.reference, operator_id = excluded.operator_id,
  conflict_status = excluded.conflict_status
)sql");
  bindText(upsert, 1, movement.id);
  bindText(upsert, 2, movement.productId);
  bindOptionalText(upsert, 3, movement.tenantId);
  bindOptionalText(upsert, 4, movement.storeId);
  bindOptionalText(upsert, 5, movement.branchId);
  bindOptionalText(upsert, 6, movement.deviceId);
  upsert.bind(7, movement.quantityDelta);
  // The type, like the conflict status below, is stored by name and read back by name, so renaming
  // a value would change how rows already stored are read.
  bindText(upsert, 8, stockMovementTypeName(movement.type));
  bindTime(upsert, 9, movement.occurredAt);
  bindOptionalText(upsert, 10, movement.saleId);
  bindOptionalText(upsert, 11, movement.reference);
  bindOptionalText(upsert, 12, movement.operatorId);
  bindText(upsert, 13, syncConflictStatusName(movement.conflictStatus));
  upsert.exec();
}

// Customers.

std::vector<Customer> CatalogTables::getAllCustomers(const StoreScopeFilter& scope) const {
  // A customer without a branch is missing from the list of a given branch; a filter that leaves
  // the branch open includes it.
  SQLite::Statement query(m_db, sql("SELECT * FROM customers WHERE ", kScopeExact,
                                    " ORDER BY name COLLATE NOCASE ASC"));
  bindScopeFilter(query, scope);
  return readAll<Customer>(query, readCustomer);
}

std::optional<Customer> CatalogTables::getCustomerById(const QString& id,
                                                       const StoreScopeFilter& scope) const {
  // Gives none both for an unknown id and for a customer outside the scope, so a caller cannot
  // take none as proof that the id is free.
  SQLite::Statement query(
      m_db, sql("SELECT * FROM customers WHERE id = ?5 AND ", kScopeExact, " LIMIT 1"));
  bindScopeFilter(query, scope);
  bindText(query, 5, id);
  return readFirst<Customer>(query, readCustomer);
}

std::vector<Customer> CatalogTables::findCustomersByQuery(const QString& queryText,
                                                          const StoreScopeFilter& scope) const {
  // Must come before the statement below is made, since preparing SQL that names an unregistered
  // function fails.
  ensureUnicodeLower(m_db);
  // The parentheses keep the three alternatives inside the scope; without them a match on phone or
  // email would bring in customers of other stores. The limit applies after the sort, so the
  // result is the first 20 matches by name.
  SQLite::Statement query(
      m_db, sql("SELECT * FROM customers WHERE ", kScopeExact,
                " AND (velmorant_lower(name) LIKE ?5"
                " OR velmorant_lower(COALESCE(phone, '')) LIKE ?5"
                " OR velmorant_lower(COALESCE(email, '')) LIKE ?5)"
                " ORDER BY name COLLATE NOCASE ASC LIMIT 20"));
  bindScopeFilter(query, scope);
  // The query is folded the way the columns are, by Qt, so that ' ÉMILE ' becomes '%émile%' and
  // finds 'Émile Roy'. The text may match anywhere in a field. A blank query becomes '%%', which
  // fits every customer of the scope and so gives the first 20.
  bindText(query, 5, QStringLiteral("%") + trimText(queryText).toLower() + QStringLiteral("%"));
  return readAll<Customer>(query, readCustomer);
}

// Replaces every column but created_at, which the update part leaves out: a customer first saved
// on Monday and saved again on Friday with another creation time keeps Monday's. Optional fields
// left empty clear what was stored.
void CatalogTables::upsertCustomer(const Customer& customer) const {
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
  bindText(upsert, 1, customer.id);
  bindOptionalText(upsert, 2, customer.tenantId);
  bindText(upsert, 3, customer.storeId);
  bindOptionalText(upsert, 4, customer.branchId);
  bindOptionalText(upsert, 5, customer.deviceId);
  bindText(upsert, 6, customer.name);
  bindOptionalText(upsert, 7, customer.phone);
  bindOptionalText(upsert, 8, customer.email);
  bindOptionalText(upsert, 9, customer.address);
  bindOptionalText(upsert, 10, customer.notes);
  bindTime(upsert, 11, customer.createdAt);
  // Taken from the record as it is, with no fallback to the present time as upsertProduct has, so
  // whoever edits a customer sets this before saving.
  bindTime(upsert, 12, customer.updatedAt);
  upsert.exec();
}

}  // namespace velmorant
