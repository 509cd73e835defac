/*
 * Runs the catalogue and customer tables of a local SQLite store against a real database file and
 * checks what is written, filtered, ordered, cached and rejected. Small builder functions turn an
 * id and a scope into a record, the tests write it through the store or the repository laid over
 * it, and read it back through either one. Where the stored form matters, plain SQL on the store's
 * own connection looks at the columns or damages them first. A scope names tenant, store, branch
 * and device in that order, and most expectations turn on how a row with a missing part meets a
 * filter.
 */
#include "data_local/retail/catalog_tables.h"
#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/errors.h"
#include "core_domain/sales/customer.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "retail_table_test_support.h"
#include "store_test_support.h"
#include "support/fixed_clock.h"
#include "support/record_ids.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::idsOf;
using testing::queryInt;
using testing::queryRows;
using testing::queryText;
using Ids = std::vector<QString>;

// Scope values are passed by position as tenant, store, branch, device, so {T1, S1, B1, D1} fills
// the four fields in that order and swapping two would still compile.
const QString T1 = QStringLiteral("T1");
const QString T2 = QStringLiteral("T2");
const QString S1 = QStringLiteral("S1");
const QString S2 = QStringLiteral("S2");
const QString B1 = QStringLiteral("B1");
const QString B2 = QStringLiteral("B2");
const QString D1 = QStringLiteral("D1");

// Gives a UTC time in March 2026, so at(5, 9) is stored as 2026-03-05T09:00:00.000Z. Fixed days
// keep the expected texts and orderings independent of the real clock.
UtcDateTime at(int day, int hour = 0) { return UtcDateTime::fromUtcFields(2026, 3, day, hour); }

// Takes a copy and sorts it, for checks where the set of ids matters and the order of the table's
// own list does not.
Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The id doubles as the name, which makes name order predictable from ids, and the SKU is derived
// from it: "p1" gets "sku-p1". The update time is set because the store fills in the current time
// when it is missing. The barcode stays unset.
Product product(const QString& id, const StoreScopeFilter& scope = {}) {
  return Product{.id = id,
                 .sku = QStringLiteral("sku-") + id,
                 .name = id,
                 .categoryId = QStringLiteral("general"),
                 .tenantId = scope.tenantId,
                 .storeId = scope.storeId,
                 .branchId = scope.branchId,
                 .deviceId = scope.deviceId,
                 .unitPrice = 2.5,
                 .customUnitTypeName = QStringLiteral("unit"),
                 .updatedAt = at(1)};
}

// An empty name falls back to the id, so tests that care only about ids or scopes can leave it
// out.
Category category(const QString& id, const StoreScopeFilter& scope = {}, QString name = {}) {
  return Category{.id = id,
                  .name = name.isEmpty() ? id : name,
                  .tenantId = scope.tenantId,
                  .storeId = scope.storeId,
                  .branchId = scope.branchId,
                  .deviceId = scope.deviceId};
}

// Follows the same rule as category(): without a name the id is used, and the four scope fields
// are copied as given, missing ones included.
UnitType unitType(const QString& id, const StoreScopeFilter& scope = {}, QString name = {}) {
  return UnitType{.id = id,
                  .name = name.isEmpty() ? id : name,
                  .tenantId = scope.tenantId,
                  .storeId = scope.storeId,
                  .branchId = scope.branchId,
                  .deviceId = scope.deviceId};
}

// The quantities before and after are left unset. They are not stored, so a movement built here
// can be compared whole with what is read back.
StockMovement movement(const QString& id, const StoreScopeFilter& scope = {},
                       UtcDateTime occurredAt = at(1)) {
  return StockMovement{.id = id,
                       .productId = QStringLiteral("p1"),
                       .tenantId = scope.tenantId,
                       .storeId = scope.storeId,
                       .branchId = scope.branchId,
                       .deviceId = scope.deviceId,
                       .quantityDelta = -2,
                       .type = StockMovementType::sale,
                       .occurredAt = occurredAt};
}

// A scope without a store falls back to S1, so a customer built here has a store even when the
// other three scope fields are missing.
Customer customer(const QString& id, const StoreScopeFilter& scope = {}, QString name = {}) {
  return Customer{.id = id,
                  .tenantId = scope.tenantId,
                  .storeId = scope.storeId.value_or(S1),
                  .branchId = scope.branchId,
                  .deviceId = scope.deviceId,
                  .name = name.isEmpty() ? id : name,
                  .createdAt = at(1),
                  .updatedAt = at(1)};
}

// GoogleTest builds a new fixture for each test, so a test starts with its own database file. The
// member order matters: the store needs the directory's path and the repository needs the store,
// and destruction in reverse closes the store before the directory object goes.
class CatalogTablesTest : public ::testing::Test {
 protected:
  // Hands out the connection the store itself uses, so plain SQL sees the same state as the store,
  // open transactions included.
  SQLite::Database& db() { return store.connection(); }

  testing::TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  PosRepository repository{store};
};

// One table under the scope-filter test: how a row of a given scope is
// written and how the ids that a filter keeps are read back.
struct ScopedTable {
  // Shown in the failure trace, since the same cases run against several tables.
  const char* name;
  // Chooses the expected list. When true, a row with no branch passes any branch filter; when
  // false, the branch must be equal to the one asked for.
  bool branchlessRowsMatchEveryBranch;
  std::function<void(SqliteLocalStore&, const QString&, const StoreScopeFilter&)> write;
  std::function<Ids(PosRepository&, const StoreScopeFilter&)> read;
};

// Writes the same rows to several tables and runs the same filters over them, so the tables can
// differ in one point alone: how they treat a row without a branch.
TEST_F(CatalogTablesTest, ScopeFiltersKeepTheRowsEachTableLetThrough) {
  const std::vector<ScopedTable> tables = {
      {"products", true,
       [](SqliteLocalStore& s, const QString& id, const StoreScopeFilter& scope) {
         s.upsertProduct(product(id, scope));
       },
       [](PosRepository& r, const StoreScopeFilter& f) { return idsOf(r.listProducts(f)); }},
      {"scoped_categories", true,
       [](SqliteLocalStore& s, const QString& id, const StoreScopeFilter& scope) {
         s.upsertCategory(category(id, scope));
       },
       [](PosRepository& r, const StoreScopeFilter& f) { return idsOf(r.listCategories(f)); }},
      {"scoped_unit_types", true,
       [](SqliteLocalStore& s, const QString& id, const StoreScopeFilter& scope) {
         s.upsertUnitType(unitType(id, scope));
       },
       [](PosRepository& r, const StoreScopeFilter& f) { return idsOf(r.listUnitTypes(f)); }},
      {"stock_movements", false,
       [](SqliteLocalStore& s, const QString& id, const StoreScopeFilter& scope) {
         s.recordStockMovement(movement(id, scope));
       },
       [](PosRepository& r, const StoreScopeFilter& f) { return idsOf(r.listStockMovements(f)); }},
      {"customers", false,
       [](SqliteLocalStore& s, const QString& id, const StoreScopeFilter& scope) {
         s.upsertCustomer(customer(id, scope));
       },
       [](PosRepository& r, const StoreScopeFilter& f) { return idsOf(r.listCustomers(f)); }},
  };
  // Each row differs from "b1" in one scope field, so a filter that ignores or misreads a field
  // shows up as one named id too many or too few. Ids can repeat between tables because each kind
  // of record has its own.
  const std::vector<std::pair<QString, StoreScopeFilter>> rows = {
      {"b1", {T1, S1, B1, D1}},
      {"b2", {T1, S1, B2, D1}},
      {"nob", {T1, S1, std::nullopt, D1}},
      {"nodev", {T1, S1, B1, std::nullopt}},
      {"empty", {T1, S1, QString(""), D1}},
      {"s2", {T1, S2, B1, D1}},
      {"t2", {T2, S1, B1, D1}},
  };
  // Holds both possible answers for one filter. The table's flag decides which is compared, and
  // both lists must be in id order because the result is sorted first.
  struct Case {
    StoreScopeFilter filter;
    Ids branchlessMatchEveryBranch;
    Ids exact;
  };
  const Ids all = {"b1", "b2", "empty", "nob", "nodev", "s2", "t2"};
  // A field left out of the filter sets no condition. With {T1, S1, B1, D1}, "b2", "s2" and "t2"
  // fail on branch, store and tenant, and "nodev" fails because a missing device does not match
  // D1. "nob" is kept where branchless rows match every branch and dropped elsewhere. With branch
  // B9, which no row has, "nob" is the sole match in the first kind of table and nothing matches
  // in the second.
  const std::vector<Case> cases = {
      {{}, all, all},
      {{T1, S1, B1, D1}, {"b1", "nob"}, {"b1"}},
      {{T1, S1, B1, std::nullopt}, {"b1", "nob", "nodev"}, {"b1", "nodev"}},
      {{T1, S1, B2, D1}, {"b2", "nob"}, {"b2"}},
      {{T1, S1, QString(""), D1}, {"empty", "nob"}, {"empty"}},
      {{T1, S1, std::nullopt, std::nullopt},
       {"b1", "b2", "empty", "nob", "nodev"},
       {"b1", "b2", "empty", "nob", "nodev"}},
      {{std::nullopt, std::nullopt, std::nullopt, D1},
       {"b1", "b2", "empty", "nob", "s2", "t2"},
       {"b1", "b2", "empty", "nob", "s2", "t2"}},
      {{T1, S2, B1, D1}, {"s2"}, {"s2"}},
      {{.tenantId = T2}, {"t2"}, {"t2"}},
      {{.branchId = QStringLiteral("B9")}, {"nob"}, {}},
      {{.deviceId = QString("")}, {}, {}},
  };
  for (const ScopedTable& table : tables) {
    SCOPED_TRACE(table.name);
    // The rows go in once per table, before its cases run; the cases only read, so they do not
    // affect one another.
    for (const auto& [id, scope] : rows) table.write(store, id, scope);
    forEachCase<Case>(cases, [&](const Case& c) {
      EXPECT_EQ(sorted(table.read(repository, c.filter)),
                table.branchlessRowsMatchEveryBranch ? c.branchlessMatchEveryBranch : c.exact);
    });
  }
}

// A lookup by id must not reach past the scope: a row that the list would hide is reported as not
// found, even though its id exists.
TEST_F(CatalogTablesTest, SingleRowReadsFilterLikeTheirLists) {
  store.upsertProduct(product("shared", {T1, S1, std::nullopt, D1}));
  store.upsertProduct(product("other", {T1, S1, B2, D1}));
  const StoreScopeFilter branch1{T1, S1, B1, D1};
  EXPECT_TRUE(repository.getProductById("shared", branch1));
  EXPECT_FALSE(repository.getProductById("other", branch1));
  // "other" belongs to B2, but this filter names no branch, so the row is found again.
  EXPECT_TRUE(repository.getProductById("other", {T1, S1}));
  EXPECT_FALSE(repository.getProductById("shared", {.tenantId = T2}));
  // product() sets no barcode, so this hit shows that the barcode lookup also accepts a matching
  // SKU, under the same branch rule as the lists.
  EXPECT_TRUE(repository.findProductByBarcode("sku-shared", branch1));
  EXPECT_FALSE(repository.findProductByBarcode("sku-other", branch1));

  store.upsertCustomer(customer("c1", {T1, S1, std::nullopt, D1}));
  EXPECT_FALSE(repository.getCustomerById("c1", branch1));  // customers: branch matched exactly
  // Leaving the branch out of the filter removes the condition, which is how a branchless customer
  // can be reached.
  EXPECT_TRUE(repository.getCustomerById("c1", {T1, S1, std::nullopt, D1}));
  EXPECT_FALSE(repository.getCustomerById("missing"));
}

TEST_F(CatalogTablesTest, ListOrderings) {
  for (const auto& [name, favourite] : std::vector<std::pair<QString, bool>>{
           {"apple", false}, {"Zebra", false}, {"mango", true}, {"Banana", true}}) {
    Product p = product(name);
    p.isFavorite = favourite;
    store.upsertProduct(p);
  }
  // Favourites first; each group by name in binary order (upper case first).
  EXPECT_EQ(idsOf(repository.listProducts()), (Ids{"Banana", "mango", "Zebra", "apple"}));

  // The names are written in neither the expected order nor its reverse, so the order found must
  // come from the query.
  for (const QString& name :
       {QStringLiteral("Zebra"), QStringLiteral("apple"), QStringLiteral("Mango")}) {
    store.upsertCategory(category(name));
    store.upsertUnitType(unitType(name));
    store.upsertCustomer(customer(name));
  }
  // Unlike products, these three lists ignore ASCII letter case. Binary order would give Mango,
  // Zebra, apple.
  const Ids noCase = {"apple", "Mango", "Zebra"};
  EXPECT_EQ(idsOf(repository.listCategories()), noCase);
  EXPECT_EQ(idsOf(repository.listUnitTypes()), noCase);
  EXPECT_EQ(idsOf(repository.listCustomers()), noCase);

  // Movements come back newest first. Writing the middle one last keeps insertion order from
  // giving the right answer by chance.
  store.recordStockMovement(movement("m-old", {}, at(1)));
  store.recordStockMovement(movement("m-new", {}, at(3)));
  store.recordStockMovement(movement("m-mid", {}, at(2)));
  EXPECT_EQ(idsOf(repository.listStockMovements()), (Ids{"m-new", "m-mid", "m-old"}));
}

// Stored SKUs are compared after trimming blanks and upper-casing with Unicode rules, beyond what
// SQLite's built-in trim and upper do. The keys passed in are already trimmed and in upper case.
TEST_F(CatalogTablesTest, SkuLookupIgnoresBlanksAndLetterCaseBeyondAscii) {
  const StoreScopeFilter scope{T1, S1, B1, D1};
  // Rows are branchless unless told otherwise, so they pass the B1 filter below by the rule that
  // products without a branch match every branch.
  const auto withSku = [&](const char* id, const QString& sku, bool favourite = false,
                           const StoreScopeFilter& own = {T1, S1, std::nullopt, D1}) {
    Product p = product(QString::fromLatin1(id), own);
    p.sku = sku;
    p.isFavorite = favourite;
    store.upsertProduct(p);
  };
  withSku("spaced", QStringLiteral(" ab-1 "));
  withSku("favourite", QStringLiteral("AB-1"), true);
  withSku("tabbed", QStringLiteral("\tab-1\u00a0"));  // blanks SQLite does not trim
  // Guards against prefix matching: "AB-1" must not find this row, and "AB" must find none.
  withSku("longer", QStringLiteral("AB-12"));
  withSku("elsewhere", QStringLiteral("AB-1"), false, {T1, S2, std::nullopt, D1});
  withSku("accented", QStringLiteral("caf\u00e9"));
  withSku("long_s", QStringLiteral("\u017Fku"));  // upper-cases to SKU

  struct Case {
    QString key;
    Ids ids;
  };
  // Results keep the list order, favourites first and then by name. For "AB-1" that gives
  // "favourite", then "spaced" and "tabbed"; "elsewhere" has the same SKU but belongs to S2.
  forEachCase<Case>({{"AB-1", {"favourite", "spaced", "tabbed"}},
                     {"AB-12", {"longer"}},
                     {QStringLiteral("CAF\u00c9"), {"accented"}},
                     {"SKU", {"long_s"}},
                     {"AB", {}}},
                    [&](const Case& c) {
                      EXPECT_EQ(idsOf(repository.listProductsWithSkuKey(c.key, scope)), c.ids);
                    });
  EXPECT_EQ(idsOf(repository.listProductsWithSkuKey("AB-1", {.storeId = S2})), Ids{"elsewhere"});
}

// Compares whole products after a first write and an overwrite, so a column left out of either the
// insert or the update part makes the records differ.
TEST_F(CatalogTablesTest, ProductUpsertWritesEveryColumnAndKeepsTheUnitText) {
  const Product first{
      .id = "p1",
      .sku = "SKU-1",
      .name = "Gold chain",
      .categoryId = "jewellery",
      .tenantId = T1,
      .storeId = S1,
      .branchId = B1,
      .deviceId = D1,
      .unitPrice = 199.99,
      .stockOnHand = 7,
      .barcode = "600123",
      .imageUrl = "file:///chain.png",
      .costPrice = 120.5,
      .reorderLevel = 2,
      .isAvailable = false,
      .unitType = ProductUnitType::unit,
      .customUnitTypeName = "box",
      .isFavorite = true,
      .posColor = "#ffcc00",
      .isStockTracked = false,
      .expiryDate = at(20, 12),
      .updatedAt = UtcDateTime::fromUtcFields(2026, 3, 2, 10, 11, 12, 345, 678),
  };
  repository.upsertProduct(first);
  EXPECT_EQ(repository.getProductById("p1"), first);
  // The column holds a single text. For the plain unit type the custom name "box" takes its place,
  // and the type is worked out again when reading.
  EXPECT_EQ(queryText(db(), "SELECT unit_type FROM products"), "box");
  // Microseconds survive the round trip: 345 milliseconds and 678 microseconds become the fraction
  // .345678. A time on the full second is written with three digits instead.
  EXPECT_EQ(queryText(db(), "SELECT updated_at FROM products"), "2026-03-02T10:11:12.345678Z");

  // Every other column replaced; optional ones cleared.
  const Product second{
      .id = "p1",
      .sku = "SKU-2",
      .name = "Ring",
      .categoryId = "rings",
      .tenantId = T2,
      .storeId = S2,
      .unitPrice = 5,
      .stockOnHand = -1,
      .costPrice = 1,
      .reorderLevel = 0,
      .isAvailable = true,
      .unitType = ProductUnitType::kg,
      .customUnitTypeName = "kg",
      .isFavorite = false,
      .isStockTracked = true,
      .updatedAt = at(3),
  };
  // Tenant and store change while the id stays "p1", and one row must remain: a product is keyed
  // by its id alone, not by its scope.
  repository.upsertProduct(second);
  // Branch, device, barcode, image, colour and expiry are unset in the second product, so values
  // left over from the first would fail this comparison. Its custom unit name is "kg" because a
  // read returns the stored text there.
  EXPECT_EQ(repository.listProducts(), std::vector<Product>{second});

  // The stored text is what unitTypeName() gives; reading parses it leniently
  // and keeps the text as the own unit name.
  struct Case {
    ProductUnitType unitType;
    std::optional<QString> customName;
    QString stored;
    ProductUnitType readType;
  };
  // " Liter " is stored with its blanks, yet reads as the liter type because parsing ignores
  // blanks and case. "box" names no known type and reads as the plain unit. A missing custom name,
  // as with kg, comes back filled with the stored text.
  forEachCase<Case>({{ProductUnitType::kg, std::nullopt, "kg", ProductUnitType::kg},
                     {ProductUnitType::unit, "box", "box", ProductUnitType::unit},
                     {ProductUnitType::unit, " Liter ", " Liter ", ProductUnitType::liter},
                     {ProductUnitType::service, std::nullopt, "service", ProductUnitType::service}},
                    [&](const Case& c) {
                      Product p = product("p1");
                      p.unitType = c.unitType;
                      p.customUnitTypeName = c.customName;
                      store.upsertProduct(p);
                      // The query has no WHERE clause and relies on "p1" being the table's only
                      // row, which the count after the cases confirms.
                      EXPECT_EQ(queryText(db(), "SELECT unit_type FROM products"),
                                c.stored.toStdString());
                      const Product read = *store.getProductById("p1");
                      EXPECT_EQ(read.unitType, c.readType);
                      EXPECT_EQ(read.customUnitTypeName, c.stored);
                    });
  EXPECT_EQ(queryInt(db(), "SELECT COUNT(*) FROM products"), 1);
}

// With no update time given, the store writes the clock's current time. The fixed clock must exist
// before the write for the expected text to be known.
TEST_F(CatalogTablesTest, ProductWithoutUpdateTimeIsStoredWithTheCurrentTime) {
  testing::FixedClock clock(QStringLiteral("2026-03-04T05:06:07.123456Z"));
  Product p = product("p1");
  p.updatedAt.reset();
  store.upsertProduct(p);
  EXPECT_EQ(queryText(db(), "SELECT updated_at FROM products"), "2026-03-04T05:06:07.123456Z");
  EXPECT_EQ(store.getProductById("p1")->updatedAt, clock.now());
}

// Checks how the key of scoped records is put together, and that writing an existing key replaces
// the row.
TEST_F(CatalogTablesTest, ScopedRecordUpsertsAndStockMovementsWriteEveryColumn) {
  // Categories and unit types: one row per scoped key.
  Category c = category("general", {T1, S1, B1, D1}, "General");
  store.upsertCategory(c);
  // The key joins tenant, store, branch, device and id with "::", so the same id can exist once
  // per scope.
  EXPECT_EQ(queryText(db(), "SELECT scoped_key FROM scoped_categories"), "T1::S1::B1::D1::general");
  c.name = "Everything else";
  store.upsertCategory(c);
  // Same id but no branch, hence another key and a second row rather than an overwrite. The
  // missing branch leaves its place in the key empty, giving four colons in a row.
  Category otherScope = category("general", {T1, S1, std::nullopt, D1}, "Branchless");
  repository.saveCategory(otherScope);
  // The list goes by name: "Branchless" comes before "Everything else", although it was written
  // later.
  EXPECT_EQ(repository.listCategories(), (std::vector<Category>{otherScope, c}));
  EXPECT_EQ(queryText(db(), "SELECT scoped_key FROM scoped_categories WHERE branch_id IS NULL"),
            "T1::S1::::D1::general");

  // Blanks in the id and the device go into the key untrimmed. Trimming them would make " pack "
  // and "pack" the same record.
  UnitType u = unitType(" pack ", {std::nullopt, S1, B1, QString(" ")}, "Pack");
  u.isStockTrackedByDefault = false;
  repository.saveUnitType(u);
  EXPECT_EQ(queryText(db(), "SELECT scoped_key FROM scoped_unit_types"), "::S1::B1:: :: pack ");
  EXPECT_EQ(repository.listUnitTypes(), std::vector<UnitType>{u});
  // The flag is written once as false and once as true under the same key, so neither value can
  // pass merely by being the default.
  u.isStockTrackedByDefault = true;
  u.name = "Pack of 6";
  repository.saveUnitType(u);
  EXPECT_EQ(repository.listUnitTypes(), std::vector<UnitType>{u});

  // A movement's quantities before and after are not stored.
  StockMovement m{.id = "m1",
                  .productId = "p1",
                  .tenantId = T1,
                  .storeId = S1,
                  .branchId = B1,
                  .deviceId = D1,
                  .quantityDelta = -3,
                  .quantityBefore = 10,
                  .quantityAfter = 7,
                  .type = StockMovementType::openingStock,
                  .occurredAt = at(5, 9),
                  .saleId = "sale-1",
                  .reference = "Refund",
                  .operatorId = "u1",
                  .conflictStatus = SyncConflictStatus::needsReview};
  repository.recordStockMovement(m);
  StockMovement expected = m;
  expected.quantityBefore.reset();
  expected.quantityAfter.reset();
  EXPECT_EQ(repository.listStockMovements(), std::vector<StockMovement>{expected});
  // Enums are stored by name and times as UTC text, so renaming an enum's text would change how
  // existing rows are read.
  EXPECT_EQ(
      queryRows(db(), "SELECT type, conflict_status, occurred_at FROM stock_movements"),
      (std::vector<testing::TextRow>{{"openingStock", "needsReview", "2026-03-05T09:00:00.000Z"}}));

  // Recording a movement under an existing id replaces the whole row: scope, sale, reference,
  // operator and conflict status from the first write must be gone.
  StockMovement changed = movement("m1");
  repository.recordStockMovement(changed);
  EXPECT_EQ(repository.listStockMovements(), std::vector<StockMovement>{changed});
}

// Every other column is replaced on a second write, but the creation time stays that of the first.
TEST_F(CatalogTablesTest, CustomerWrittenAgainKeepsItsFirstCreationTime) {
  const Customer first{.id = "c1",
                       .tenantId = T1,
                       .storeId = S1,
                       .branchId = B1,
                       .deviceId = D1,
                       .name = "Amanda",
                       .phone = "0244",
                       .email = "amanda@example.com",
                       .address = "Market St",
                       .notes = "Prefers cash",
                       .createdAt = at(1),
                       .updatedAt = at(1)};
  repository.upsertCustomer(first);
  EXPECT_EQ(repository.getCustomerById("c1"), first);

  const Customer second{.id = "c1",
                        .tenantId = T2,
                        .storeId = S2,
                        .name = "Amanda B.",
                        .createdAt = at(9),
                        .updatedAt = at(9)};
  repository.upsertCustomer(second);
  Customer expected = second;
  // The second write carries day 9 for both times. Day 1 must remain as the creation time while
  // the update time moves to day 9; phone, email, address and notes are cleared.
  expected.createdAt = first.createdAt;
  EXPECT_EQ(repository.listCustomers(), std::vector<Customer>{expected});
}

TEST_F(CatalogTablesTest, CustomerSearchMatchesNamePhoneOrEmailWithinTheScope) {
  const StoreScopeFilter scope{T1, S1, B1, D1};
  // Takes the scope as its last argument, so a row stands in the searched branch unless a test
  // places it elsewhere.
  auto add = [&](const QString& id, const QString& name, std::optional<QString> phone = {},
                 std::optional<QString> email = {}, StoreScopeFilter where = {T1, S1, B1, D1}) {
    Customer c = customer(id, where, name);
    c.phone = phone;
    c.email = email;
    store.upsertCustomer(c);
  };
  // "ama" is found in a different column for each of three rows: the name of "amanda", the email
  // of "kofi" (KAMARA) and the phone of "esi". The last row has a matching name but stands in
  // branch B2.
  add("amanda", "Amanda");
  add("kofi", "Kofi", "0244", "KAMARA@example.com");
  add("esi", "esi", "+233 AMA 55");
  add("yaw", "Yaw", std::nullopt, "yaw@example.com");
  add("emile", QStringLiteral("Émile Zola"));
  add("percent", "100% Gold");
  add("elsewhere", "Amanda", std::nullopt, std::nullopt, {T1, S1, B2, D1});

  struct Case {
    QString query;
    Ids expected;  // in name order
  };
  // The query is trimmed and matched anywhere in the text without regard to case, accented letters
  // included. A query of blanks alone returns the whole scope. Wildcards are passed on, so "a_a"
  // finds what "ama" finds and "0%g" finds "100% Gold".
  forEachCase<Case>(
      {
          {"  AMA ", {"amanda", "esi", "kofi"}},
          {"0244", {"kofi"}},
          {"EXAMPLE.COM", {"kofi", "yaw"}},
          // NOCASE folds ASCII letters only: 'É' sorts after every ASCII letter.
          {"", {"percent", "amanda", "esi", "kofi", "yaw", "emile"}},
          {"   ", {"percent", "amanda", "esi", "kofi", "yaw", "emile"}},
          {"a_a", {"amanda", "esi", "kofi"}},  // "_" is a wildcard
          {"0%g", {"percent"}},                // and so is "%"
          {QStringLiteral("ÉMILE"), {"emile"}},
          {QStringLiteral("émile"), {"emile"}},
          {"nobody", {}},
          {" ama", {"amanda", "esi", "kofi"}},
      },
      [&](const Case& c) {
        EXPECT_EQ(idsOf(repository.findCustomersByQuery(c.query, scope)), c.expected);
      });
  // The same text under branch B2 finds only the row that the cases above had to leave out.
  EXPECT_EQ(idsOf(repository.findCustomersByQuery("ama", {.branchId = B2})), (Ids{"elsewhere"}));
}

TEST_F(CatalogTablesTest, CustomerSearchReturnsAtMostTwentyByName) {
  // Rows are written from 25 down to 1 with "Name" and "name" alternating. Binary order would put
  // the capitalised ones first, so the expected run 01 to 20 needs an order that ignores case.
  for (int i = 25; i >= 1; --i) {
    const QString name = (i % 2 == 0 ? QStringLiteral("name %1") : QStringLiteral("Name %1"))
                             .arg(i, 2, 10, QLatin1Char('0'));
    // Padding to two digits makes text order equal number order: 7 becomes "c07", which sorts
    // before "c10".
    store.upsertCustomer(customer(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), {}, name));
  }
  Ids expected;
  for (int i = 1; i <= 20; ++i)
    expected.push_back(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')));
  EXPECT_EQ(idsOf(repository.findCustomersByQuery("")), expected);
  // Thanks to the padding, "name 02" does not contain "name 2", so only 20 to 25 match. That is
  // below the limit of twenty, which applies after filtering.
  EXPECT_EQ(repository.findCustomersByQuery("NAME 2").size(), 6u);  // 20 to 25
  // The limit belongs to the search; the plain list returns all 25.
  EXPECT_EQ(repository.listCustomers().size(), 25u);
}

// A delete needs two things to agree: the record's own scope and id form the key, and the filters
// given beside it must let that row through.
TEST_F(CatalogTablesTest, DeletingAScopedRecordRemovesOnlyItsOwnKey) {
  const std::vector<StoreScopeFilter> scopes = {
      {T1, S1, B1, D1}, {T1, S1, std::nullopt, D1}, {T1, S1, B2, D1}, {T1, S2, B1, D1}};
  for (const StoreScopeFilter& scope : scopes) {
    store.upsertCategory(category("general", scope));
    store.upsertUnitType(unitType("box", scope));
  }
  auto categoryKeys = [&] {
    Ids keys;
    for (const auto& row : queryRows(db(), "SELECT scoped_key FROM scoped_categories ORDER BY 1"))
      keys.push_back(QString::fromStdString(*row[0]));
    return keys;
  };

  // With its own scope as the filters (as the scoped batch deletes).
  store.deleteCategory(category("general", scopes[0]), scopes[0]);
  // The branchless key comes first because ":" sorts before "B". The row of scopes[0] is gone and
  // the three others with the same id remain.
  EXPECT_EQ(categoryKeys(),
            (Ids{"T1::S1::::D1::general", "T1::S1::B2::D1::general", "T1::S2::B1::D1::general"}));
  // A branchless row also passes a given branch filter.
  store.deleteCategory(category("general", scopes[1]), {T1, S1, B1, D1});
  // Filters that the row does not pass, and keys that are not stored, change nothing.
  store.deleteCategory(category("general", scopes[2]), {T1, S1, B1, D1});
  // The key exists, but its tenant is T1, so the filter on T2 protects the row.
  store.deleteCategory(category("general", scopes[3]), {.tenantId = T2});
  // Here the filters fit and the key does not exist; the delete does nothing and raises no error.
  store.deleteCategory(category("missing", scopes[3]), scopes[3]);
  EXPECT_EQ(categoryKeys(), (Ids{"T1::S1::B2::D1::general", "T1::S2::B1::D1::general"}));

  store.deleteUnitType(unitType("box", scopes[2]), scopes[2]);
  // Three of the four rows remain, and the one in S2 is outside this filter. The ids are
  // identical, so the query below checks that it was the B2 row that went.
  EXPECT_EQ(sorted(idsOf(store.getAllUnitTypes({T1, S1}))), (Ids{"box", "box"}));
  EXPECT_EQ(queryInt(db(), "SELECT COUNT(*) FROM scoped_unit_types WHERE branch_id = 'B2'"), 0);
}

// The check for existing products takes no scope, so it can be true while the list for a given
// shop is empty.
TEST_F(CatalogTablesTest, HasProductsCountsRowsOfEveryScope) {
  EXPECT_FALSE(store.hasProducts());
  store.upsertProduct(product("p1", {T2, S2, B2, D1}));
  EXPECT_TRUE(store.hasProducts());
  EXPECT_TRUE(store.getAllProducts({T1, S1}).empty());
}

TEST_F(CatalogTablesTest, MissingFlagsAndUnknownEnumTextsReadAsTheirDefaults) {
  // The rebuilt tables let the raw inserts below leave columns out, which puts NULL where the
  // store itself would write a value.
  testing::recreateLooseTable(db(), "products");
  testing::recreateLooseTable(db(), "scoped_unit_types");
  db().exec(
      "INSERT INTO products (id, sku, name, category_id, unit_price, cost_price, stock_on_hand,"
      " reorder_level) VALUES ('p1', 's', 'n', 'c', 3, 1.25, -2.9, 4.0)");
  const Product p = *store.getProductById("p1");
  // A missing flag does not simply read as false: available and stock-tracked default to true,
  // favourite to false.
  EXPECT_TRUE(p.isAvailable);
  EXPECT_FALSE(p.isFavorite);
  EXPECT_TRUE(p.isStockTracked);
  EXPECT_EQ(p.unitType, ProductUnitType::unit);
  // Stored unit text would come back as the custom name; with no text there is no name either, and
  // the type falls back to the plain unit.
  EXPECT_EQ(p.customUnitTypeName, std::nullopt);
  EXPECT_EQ(p.updatedAt, std::nullopt);
  EXPECT_EQ(p.unitPrice, 3.0);
  EXPECT_EQ(p.stockOnHand, -2);  // cut toward zero
  EXPECT_EQ(p.reorderLevel, 4);

  // Flags are true exactly when 1.
  db().exec("UPDATE products SET is_available = 2, is_favorite = 1.0, is_stock_tracked = 0");
  const Product flags = *store.getProductById("p1");
  // The value 2 is not treated as true, and the default of true applies to a missing value only.
  // For the favourite flag, 1.0 counts as 1.
  EXPECT_FALSE(flags.isAvailable);
  EXPECT_TRUE(flags.isFavorite);
  EXPECT_FALSE(flags.isStockTracked);

  db().exec(
      "INSERT INTO scoped_unit_types (scoped_key, unit_type_id, name) VALUES ('k', 'box', 'Box')");
  EXPECT_TRUE(store.getAllUnitTypes().front().isStockTrackedByDefault);

  db().exec(
      "INSERT INTO stock_movements (id, product_id, quantity_delta, type, occurred_at,"
      " conflict_status) VALUES ('m1', 'p1', 1, 'bogus', '2026-03-01T00:00:00.000Z', 'weird')");
  const StockMovement m = store.getStockMovements().front();
  // Unknown enum texts fall back to a default instead of failing the read, unlike malformed times
  // and numbers, which the next test expects to throw.
  EXPECT_EQ(m.type, StockMovementType::adjustment);
  EXPECT_EQ(m.conflictStatus, SyncConflictStatus::none);
}

// "p1" stays readable and "p2" is damaged. The read must throw rather than return a list that
// silently lacks a row.
TEST_F(CatalogTablesTest, AnUnreadableRowFailsTheWholeRead) {
  struct Case {
    std::string table;
    std::string corruption;
    bool formatError;  // else the database's own error (a missing column)
  };
  // Wrong types need the rebuilt table: in a TEXT column SQLite would turn 42 into '42', which
  // reads without error. 1e300 is a valid number but too large for an integer stock count.
  // Dropping a column breaks the query itself, so that case expects SQLite's own exception.
  forEachCase<Case>(
      {
          {"products", "UPDATE products SET name = NULL WHERE id = 'p2'", true},
          {"products", "UPDATE products SET unit_price = 'cheap' WHERE id = 'p2'", true},
          {"products", "UPDATE products SET sku = 42 WHERE id = 'p2'", true},
          {"products", "UPDATE products SET stock_on_hand = x'00' WHERE id = 'p2'", true},
          {"products", "UPDATE products SET is_available = 'yes' WHERE id = 'p2'", true},
          {"products", "UPDATE products SET updated_at = 'yesterday' WHERE id = 'p2'", true},
          {"products", "UPDATE products SET stock_on_hand = 1e300 WHERE id = 'p2'", true},
          {"products", "ALTER TABLE products DROP COLUMN pos_color", false},
          {"customers", "UPDATE customers SET created_at = NULL WHERE id = 'p2'", true},
          {"customers", "UPDATE customers SET email = 7 WHERE id = 'p2'", true},
          {"stock_movements", "UPDATE stock_movements SET occurred_at = 'soon' WHERE id = 'p2'",
           true},
          {"scoped_categories", "UPDATE scoped_categories SET name = NULL WHERE category_id = 'p2'",
           true},
      },
      [&](const Case& c) {
        // Each case gets its own directory and database, because the damage done by one would make
        // the reads of the next fail as well.
        testing::TempDataDir caseDir;
        SqliteLocalStore caseStore(caseDir.filePath(QStringLiteral("velmorant.db")));
        testing::recreateLooseTable(caseStore.connection(), c.table);
        // All four kinds of record are written whichever table the case names, so the same setup
        // serves every case. The table is rebuilt before this, while it is still empty.
        for (const QString& id : {QStringLiteral("p1"), QStringLiteral("p2")}) {
          caseStore.upsertProduct(product(id));
          caseStore.upsertCustomer(customer(id));
          caseStore.recordStockMovement(movement(id));
          caseStore.upsertCategory(category(id));
        }
        caseStore.connection().exec(c.corruption);
        // Reads just the table under test. A case with another table name would read nothing and
        // fail for lack of an exception.
        auto readAll = [&] {
          if (c.table == "products") caseStore.getAllProducts();
          if (c.table == "customers") caseStore.getAllCustomers();
          if (c.table == "stock_movements") caseStore.getStockMovements();
          if (c.table == "scoped_categories") caseStore.getAllCategories();
        };
        if (c.formatError) {
          EXPECT_THROW(readAll(), FormatError);
        } else {
          EXPECT_THROW(readAll(), SQLite::Exception);
        }
      });
}

// Writes made inside a transaction must become part of it. One that committed by itself would
// survive the rollback and show in the checks at the end.
TEST_F(CatalogTablesTest, WritesJoinAnOpenTransaction) {
  EXPECT_THROW(repository.runInImmediateTransaction([&] {
    repository.upsertCustomer(customer("c1"));
    repository.upsertProduct(product("p1"));
    repository.saveCategory(category("general"));
    repository.recordStockMovement(movement("m1"));
    // The transaction's own uncommitted write is already visible on the same connection.
    EXPECT_EQ(repository.listCustomers().size(), 1u);
    // Leaving by exception is what triggers the rollback, and the same exception has to reach the
    // caller.
    throw std::runtime_error("cancelled");
  }),
               std::runtime_error);
  EXPECT_TRUE(repository.listCustomers().empty());
  EXPECT_FALSE(store.hasProducts());
  EXPECT_TRUE(repository.listCategories().empty());
  EXPECT_TRUE(repository.listStockMovements().empty());
}

// The catalogue is kept between reads; every way the file can change since
// must show in the next read.
TEST_F(CatalogTablesTest, TheKeptCatalogueFollowsEveryChangeOfTheFile) {
  const StoreScopeFilter shop{T1, S1, B1, D1};
  store.upsertProduct(product("p1", shop));
  // Reads through the store and shows id and name together, so an outdated name is noticed as well
  // as a missing row. The order is by name, which is why a rename can move an entry.
  const auto names = [&](const StoreScopeFilter& scope = {}) {
    Ids seen;
    for (const Product& p : store.getAllProducts(scope)) seen.push_back(p.id + "=" + p.name);
    return seen;
  };
  // This first read fills the kept catalogue; without it the later checks would have nothing
  // outdated to catch.
  ASSERT_EQ(names(), (Ids{"p1=p1"}));

  // A write of this connection, through the store and through plain SQL.
  store.upsertProduct(product("p2", shop));
  EXPECT_EQ(names(), (Ids{"p1=p1", "p2=p2"}));
  // Plain SQL bypasses the store's write methods, so dropping the kept catalogue in upsertProduct
  // alone would not be enough.
  db().exec("UPDATE products SET name = 'renamed' WHERE id = 'p1'");
  EXPECT_EQ(names(), (Ids{"p2=p2", "p1=renamed"}));

  // A commit by another connection to the same file.
  {
    // Opens the same file with a busy timeout of 5000 milliseconds. The statement commits by
    // itself and the block closes the connection before the next read, so the change comes from
    // outside the store's connection.
    SQLite::Database other(dir.filePath(QStringLiteral("velmorant.db")).toStdString(),
                           SQLite::OPEN_READWRITE, 5000);
    other.exec("UPDATE products SET name = 'elsewhere' WHERE id = 'p2'");
  }
  EXPECT_EQ(names(), (Ids{"p2=elsewhere", "p1=renamed"}));

  // Inside a transaction the read sees its own writes; after the rollback
  // the catalogue read in it is not handed out again.
  EXPECT_THROW(store.runInImmediateTransaction([&] {
    store.upsertProduct(product("p3", shop));
    // Reading here matters: it gives the store a chance to keep a catalogue containing "p3", which
    // the rollback then makes wrong.
    EXPECT_EQ(names().size(), 3u);
    throw std::runtime_error("cancelled");
  }),
               std::runtime_error);
  EXPECT_EQ(names(), (Ids{"p2=elsewhere", "p1=renamed"}));

  // Another scope is read for itself.
  EXPECT_TRUE(names({T2, S1, B1, D1}).empty());
  // Asking for the shop right after a scope with no rows shows that the empty result is not reused
  // for a different filter.
  EXPECT_EQ(names(shop).size(), 2u);
}

}  // namespace
}  // namespace velmorant
