/*
 * Runs InventoryService against a real SQLite file in a temporary directory, through the same
 * store and repository it works with. Each test saves shop or terminal profiles first, because the
 * service takes its scope from them, then writes products or stock movements and compares the ids
 * that come back. The tests cover where the scope comes from, which records it lets through and in
 * what order, and how seeding behaves when it succeeds, fails half way or runs inside another
 * transaction.
 */
#include "inventory/inventory_service.h"

#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace velmorant {
namespace {

using testing::forEachCase;
using Ids = std::vector<QString>;

UtcDateTime at(int day, int hour = 0) { return UtcDateTime::fromUtcFields(2026, 3, day, hour); }

// A scope with all four ids set. Tests change one id at a time through `with`, so a record that
// drops out does so because of that id alone.
const StoreScopeFilter kShop{.tenantId = QString("T1"),
                             .storeId = QString("S1"),
                             .branchId = QString("B1"),
                             .deviceId = QString("D1")};

// The name is the id, so sorting by name can be read off the ids, and the SKU is derived from it:
// "tea" gets "SKU-TEA". An empty barcode is stored as absent, not as empty text.
Product product(const QString& id, const StoreScopeFilter& scope, const QString& barcode = {}) {
  return Product{.id = id,
                 .sku = QStringLiteral("SKU-") + id.toUpper(),
                 .name = id,
                 .categoryId = QStringLiteral("general"),
                 .tenantId = scope.tenantId,
                 .storeId = scope.storeId,
                 .branchId = scope.branchId,
                 .deviceId = scope.deviceId,
                 .unitPrice = 4.5,
                 .stockOnHand = 3,
                 .barcode = barcode.isEmpty() ? std::nullopt : std::optional(barcode),
                 .customUnitTypeName = QStringLiteral("unit"),
                 .updatedAt = at(1)};
}

// Works on its own copy, so kShop stays as it is and calls can be nested to change two ids.
// Passing nullopt clears the id. A field name outside these four changes nothing.
StoreScopeFilter with(StoreScopeFilter scope, const char* field, std::optional<QString> value) {
  const std::string name = field;
  if (name == "tenant") scope.tenantId = value;
  if (name == "store") scope.storeId = value;
  if (name == "branch") scope.branchId = value;
  if (name == "device") scope.deviceId = value;
  return scope;
}

// Keeps the order of the records, so comparing the result checks the sorting as well as the
// selection.
template <typename Record>
Ids idsOf(const std::vector<Record>& records) {
  Ids ids;
  for (const Record& record : records) ids.push_back(record.id);
  return ids;
}

class InventoryServiceTest : public ::testing::Test {
 protected:
  // The scope must have a store id, since it becomes the profile's own id and `value()` throws
  // without one.
  void saveShop(const StoreScopeFilter& scope) {
    repository.saveStoreProfile(StoreProfile{.id = scope.storeId.value(),
                                             .tenantId = scope.tenantId,
                                             .branchId = scope.branchId,
                                             .deviceId = scope.deviceId,
                                             .name = "Corner Shop",
                                             .currencyCode = "GHS",
                                             .countryCode = "GH",
                                             .timeZone = "Africa/Accra"});
  }
  // With no branch given, the scope is expected to fall back to the shop's branch.
  void saveTerminal(const QString& deviceId, const std::optional<QString>& branchId) {
    repository.saveTerminalProfile(TerminalProfile{.deviceId = deviceId,
                                                   .deviceLabel = "Till 1",
                                                   .provisionedAt = at(1),
                                                   .branchId = branchId});
  }

  // The order of these members matters: the directory must exist before the store opens its file
  // there, and the repository and service each use the member above. Destruction runs the other
  // way, so the directory goes last.
  testing::TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  PosRepository repository{store};
  InventoryService inventory{repository};
};

// One service object is asked again after each save, so a scope remembered from an earlier call
// would fail here.
TEST_F(InventoryServiceTest, ScopeComesFromTheStoredProfilesOnEveryCall) {
  EXPECT_EQ(inventory.scope(), StoreScopeFilter{});  // nothing stored: nothing narrows

  saveShop(kShop);
  EXPECT_EQ(inventory.scope(), kShop);

  saveTerminal("D9", std::nullopt);  // the terminal's device; the shop's branch
  EXPECT_EQ(inventory.scope(), with(kShop, "device", QString("D9")));

  // A terminal with its own branch now outranks the shop's B1.
  saveTerminal("D9", QString("B7"));
  EXPECT_EQ(inventory.scope(), with(with(kShop, "device", QString("D9")), "branch", QString("B7")));

  saveShop(with(kShop, "tenant", std::nullopt));  // a shop not linked to a tenant
  EXPECT_EQ(inventory.scope().tenantId, std::nullopt);
}

// With more than one profile stored, the scope is that of the profiles the
// shop reads as its own: the cloud-linked shop before one with a lower id,
// the linked terminal before one provisioned earlier.
TEST_F(InventoryServiceTest, ScopeFollowsTheProfilesReadFirst) {
  saveShop(with(kShop, "store", QString("S0")));
  // Copying the stored shop keeps its other fields equal, so the two shops differ only in id,
  // tenant and cloud link. By id alone S0 would come first.
  StoreProfile linkedShop = *repository.getStoreProfile();
  linkedShop.id = "S1";
  linkedShop.tenantId = "T2";
  linkedShop.cloudTenantId = "cloud-T2";
  repository.saveStoreProfile(linkedShop);
  saveTerminal("D5", QString("B5"));
  repository.saveTerminalProfile(
      TerminalProfile{.deviceId = "D9",
                      .deviceLabel = "Till 2",
                      .provisionedAt = at(2),
                      .branchId = QString("B9"),
                      .cloudProvisioningStatus = CloudProvisioningStatus::linked});

  EXPECT_EQ(inventory.scope(), (StoreScopeFilter{.tenantId = QString("T2"),
                                                 .storeId = QString("S1"),
                                                 .branchId = QString("B9"),
                                                 .deviceId = QString("D9")}));
}

// No terminal is saved here, so the device that narrows the reads is the shop's D1.
TEST_F(InventoryServiceTest, ListsAndFindsOnlyTheProductsOfTheShopsScope) {
  saveShop(kShop);
  store.upsertProduct(product("tea", kShop, "5000001"));
  store.upsertProduct(product("apples", with(kShop, "branch", std::nullopt)));  // every branch
  store.upsertProduct(product("bread", with(kShop, "branch", QString("B2"))));
  store.upsertProduct(product("cocoa", with(kShop, "store", QString("S2")), "5000002"));
  // Same store and branch but another device, which is enough to leave it out.
  store.upsertProduct(product("dates", with(kShop, "device", QString("D2"))));
  Product favourite = product("zobo", kShop);
  favourite.isFavorite = true;
  store.upsertProduct(favourite);

  // The favourite leads although its name sorts last; the other two follow by name. Bread, cocoa
  // and dates fall to their branch, store and device.
  EXPECT_EQ(idsOf(inventory.listProducts()), (Ids{"zobo", "apples", "tea"}));

  struct Case {
    QString code;
    // The id of the expected product, or nullopt when the code must find nothing.
    std::optional<QString> found;
  };
  forEachCase<Case>(
      {
          {"5000001", "tea"},  // by barcode
          {"SKU-TEA", "tea"},  // by SKU, like a barcode
          {"SKU-APPLES", "apples"},
          {"sku-tea", std::nullopt},  // codes match exactly
          {" 5000001", std::nullopt},
          {"5000002", std::nullopt},    // another store's product
          {"SKU-BREAD", std::nullopt},  // another branch's product
          {"", std::nullopt},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.code.toStdString());
        const std::optional<Product> found = inventory.findByBarcode(c.code);
        // Comparing optional ids catches both a wrong product and a match where none is expected.
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.found);
      });
}

// The movements are recorded out of time order, so the order of insertion cannot pass for the
// order of time.
TEST_F(InventoryServiceTest, RecentMovementsAreTheScopesNewestFirst) {
  saveShop(kShop);
  const auto movement = [](const QString& id, const StoreScopeFilter& scope, UtcDateTime when) {
    return StockMovement{.id = id,
                         .productId = "tea",
                         .tenantId = scope.tenantId,
                         .storeId = scope.storeId,
                         .branchId = scope.branchId,
                         .deviceId = scope.deviceId,
                         .quantityDelta = -1,
                         .type = StockMovementType::sale,
                         .occurredAt = when};
  };
  repository.recordStockMovement(movement("m1", kShop, at(2)));
  repository.recordStockMovement(movement("m2", kShop, at(4)));
  repository.recordStockMovement(movement("m3", kShop, at(3)));
  // The latest of all, so it would head the list if the store id did not narrow the read.
  repository.recordStockMovement(movement("other", with(kShop, "store", QString("S2")), at(5)));

  EXPECT_EQ(idsOf(inventory.recentMovements()), (Ids{"m2", "m3", "m1"}));
}

TEST_F(InventoryServiceTest, SeedStoresProductsUnderTheShopsScope) {
  saveShop(kShop);
  saveTerminal("D9", std::nullopt);
  // One product carries a foreign tenant and the other no ids at all; both must end up with the
  // service's scope.
  inventory.seed({product("rice", with(kShop, "tenant", QString("OTHER"))),
                  product("salt", StoreScopeFilter{})});

  // Read without passing a scope, so a product stored under wrong ids would still be seen and fail
  // the checks below, not just go missing.
  const std::vector<Product> seeded = repository.listProducts();
  ASSERT_EQ(seeded.size(), 2u);
  for (const Product& p : seeded) {
    SCOPED_TRACE(p.id.toStdString());
    EXPECT_EQ(p.tenantId, kShop.tenantId);
    EXPECT_EQ(p.storeId, kShop.storeId);
    EXPECT_EQ(p.branchId, kShop.branchId);
    // The device is the terminal's D9, not the shop's D1.
    EXPECT_EQ(p.deviceId, QString("D9"));
  }
  EXPECT_EQ(idsOf(inventory.listProducts()), (Ids{"rice", "salt"}));
}

TEST_F(InventoryServiceTest, SeedThatFailsPartWayStoresNothing) {
  saveShop(kShop);
  // The trigger refuses one product by name. Seeding it second means "rice" has already been
  // inserted when the failure comes, so an empty table proves a rollback.
  store.connection().exec(
      "CREATE TRIGGER refuse_broken BEFORE INSERT ON products WHEN NEW.name = 'broken' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");

  EXPECT_ANY_THROW(inventory.seed({product("rice", kShop), product("broken", kShop)}));
  EXPECT_TRUE(repository.listProducts().empty());

  // Inside a caller's transaction the seed is part of it, and goes with it.
  EXPECT_THROW(repository.runInImmediateTransaction([&] {
    // This seed succeeds by itself; only the exception thrown after it makes the outer transaction
    // roll back.
    inventory.seed({product("rice", kShop)});
    throw std::runtime_error("later step failed");
  }),
               std::runtime_error);
  EXPECT_TRUE(repository.listProducts().empty());
  // No transaction may be left open after the two failures.
  EXPECT_EQ(store.transactionDepth(), 0);
}

}  // namespace
}  // namespace velmorant
