// Starting the controller on a real shop database: the identity it settles
// on, what it seeds, and that a second start adds nothing.

#include "controller_test_fixture.h"

#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/errors.h"
#include "core_domain/security/pin_digest.h"
#include "providers/barcode_input_stream.h"
#include "providers/sample_shop_data.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ControllerStart : public ControllerTest {};

// An absent id counts as not generated, because the optional is tested before it is read. Just the
// prefix is compared, so the rest of the id is left open: for the kind "tenant" it must begin with
// "local_tenant_offline_first_".
bool isGenerated(const std::optional<QString>& id, const char* kind) {
  return id && id->startsWith(QStringLiteral("local_%1_offline_first_").arg(QLatin1String(kind)));
}

// Sorting makes a comparison independent of the order in which the repository returns its rows.
// Duplicates are kept, so an id listed twice does not equal a list that names it once.
QStringList sortedIdsOf(const auto& records) {
  QStringList ids;
  for (const auto& record : records) ids.append(record.id);
  ids.sort();
  return ids;
}

// Several checks compare what the controller holds in memory with what its repository returns, so
// a value that was set but never saved fails here too.
TEST_F(ControllerStart, AFreshFolderGetsGeneratedIdsTheSampleShopAndTheBasicCatalogue) {
  const auto controller = start();
  PosRepository& repository = Access::repository(*controller);

  // No folder name was passed to start, and the fixture then puts the database under "shop" in the
  // test's own directory.
  EXPECT_EQ(controller->databasePath(), dir.filePath(QStringLiteral("shop/velmorant.db")));
  const TerminalProfile& terminal = controller->terminalProfile();
  EXPECT_TRUE(isGenerated(terminal.tenantId, "tenant"));
  EXPECT_TRUE(isGenerated(terminal.storeId, "store"));
  EXPECT_TRUE(isGenerated(terminal.branchId, "branch"));
  EXPECT_TRUE(isGenerated(terminal.deviceId, "device"));
  EXPECT_EQ(terminal.deviceLabel, QStringLiteral("Velmorant Terminal"));
  EXPECT_EQ(terminal.cloudProvisioningStatus, CloudProvisioningStatus::localOnly);
  EXPECT_EQ(repository.getTerminalProfile(), terminal);

  // The sample shop under the generated ids is the stored profile, though
  // sample data is off.
  const StoreProfile& store = controller->storeProfile();
  EXPECT_EQ(store.name, QStringLiteral("Dudev Odirev Odidu"));
  EXPECT_EQ(store.id, *terminal.storeId);
  EXPECT_EQ(store.tenantId, terminal.tenantId);
  EXPECT_EQ(store.branchId, terminal.branchId);
  EXPECT_EQ(store.deviceId, terminal.deviceId);
  EXPECT_EQ(store.currencyCode, QStringLiteral("GHS"));
  EXPECT_EQ(repository.getStoreProfile(), store);
  // The sync scope must be built from the same four ids as the two profiles. If it had ids of its
  // own, queued work would belong to another shop than the one shown.
  EXPECT_EQ(controller->syncContext(),
            (SyncContext{*terminal.tenantId, store.id, *terminal.branchId, terminal.deviceId}));

  const std::vector<Category> categories = repository.listCategories();
  // A fatal check, because the next lines index the first element.
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0].id, QStringLiteral("general"));
  EXPECT_EQ(categories[0].name, QStringLiteral("General"));
  EXPECT_EQ(categories[0].storeId, store.id);
  std::vector<UnitType> unitTypes = repository.listUnitTypes();
  EXPECT_EQ(sortedIdsOf(unitTypes), (QStringList{"kg", "liter", "meter", "service", "unit"}));
  for (const UnitType& unitType : unitTypes) {
    // The right side is false for "service" alone: "kg" must be tracked by default, "service" must
    // not.
    EXPECT_EQ(unitType.isStockTrackedByDefault, unitType.id != QStringLiteral("service"));
    EXPECT_EQ(unitType.deviceId, terminal.deviceId);
  }
  EXPECT_TRUE(repository.listUsers().empty());
  EXPECT_TRUE(repository.listProducts().empty());
  EXPECT_EQ(repository.getSystemSettings(), controller->systemSettings());
  EXPECT_EQ(controller->systemSettings().storeId, store.id);

  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
  EXPECT_FALSE(controller->busy());
  EXPECT_FALSE(controller->currentUser());
  EXPECT_FALSE(controller->activeSession());
  EXPECT_TRUE(controller->cart().isEmpty());
  EXPECT_EQ(controller->sellFlowCue(), CashierSellFlowCue::ready());
  EXPECT_TRUE(controller->stockAlertsEnabled());
  EXPECT_EQ(controller->expiryWarningDays(), 30);

  // Nothing was sent and nothing is scheduled.
  QCoreApplication::processEvents();
  EXPECT_TRUE(backend.requests().empty());
  // findChildren searches the whole object tree by default, so a timer owned by a nested child
  // object would be found as well.
  EXPECT_TRUE(controller->findChildren<QTimer*>().isEmpty());
  EXPECT_TRUE(controller->barcodeInput().findChildren<QTimer*>().isEmpty());
  // The settings were stored during the start, but storing these defaults must not leave a task in
  // the sync queue.
  EXPECT_TRUE(liveTasks(*controller, QStringLiteral("system_settings")).empty());
}

// Both conditions have to hold. "production" with the switch at "1" and "demo" without the switch
// both end with just the "general" category, while "staging" with "yes" seeds the same four users,
// five categories and five products as the demo environment.
TEST_F(ControllerStart, SampleDataNeedsTheSwitchAndAModeOtherThanProduction) {
  struct Case {
    ControllerEnvironment variables;
    QStringList users;
    QStringList categories;
    std::size_t products;
  };
  const QStringList demoUsers{"adm_001", "cash_001", "mgr_001", "own_001"};
  const QStringList demoCategories{"drinks", "frozen", "general", "groceries", "household"};
  const QStringList general{"general"};
  // Numbers the folders shop1, shop2 and so on, so that nothing seeded by one case is found by the
  // next.
  int folder = 0;
  forEachCase<Case>(
      {
          {demoWithSampleData(), demoUsers, demoCategories, 5},
          {{{"VELMORANT_ENV", "staging"}, {"VELMORANT_ENABLE_SAMPLE_DATA", "yes"}},
           demoUsers,
           demoCategories,
           5},
          {{{"VELMORANT_ENV", "production"}, {"VELMORANT_ENABLE_SAMPLE_DATA", "1"}},
           {},
           general,
           0},
          {{{"VELMORANT_ENV", "demo"}}, {}, general, 0},
      },
      [&](const Case& c) {
        const auto controller = start(c.variables, QStringLiteral("shop%1").arg(++folder));
        PosRepository& repository = Access::repository(*controller);
        EXPECT_EQ(sortedIdsOf(repository.listUsers()), c.users);
        EXPECT_EQ(sortedIdsOf(repository.listCategories()), c.categories);
        EXPECT_EQ(repository.listProducts().size(), c.products);
      });
}

TEST_F(ControllerStart, SampleUsersSignInWithTheirDemoPinsOnly) {
  const auto controller = start(demoWithSampleData());
  const SyncContext& scope = controller->syncContext();
  const std::vector<UserAccount> users = controller->staffUsers();
  // Equal sizes, together with finding each sample id below, also rule out an additional user.
  ASSERT_EQ(users.size(), sampleUsers().size());
  for (const SampleUser& sample : sampleUsers()) {
    SCOPED_TRACE(sample.username.toStdString());
    const auto user = std::find_if(users.begin(), users.end(),
                                   [&](const UserAccount& u) { return u.id == sample.id; });
    // Fatal, since the iterator is dereferenced in the checks that follow.
    ASSERT_NE(user, users.end());
    EXPECT_EQ(user->role, sample.role);
    EXPECT_EQ(user->tenantId, scope.tenantId);
    EXPECT_EQ(user->storeId, scope.storeId);
    EXPECT_EQ(user->deviceId, scope.deviceId);
    // The scope does have a branch, yet the sample accounts carry none: they are tied to tenant,
    // store and device.
    EXPECT_FALSE(user->branchId);
    EXPECT_FALSE(user->permissions);
    // The account must not hold the PIN itself; the digest below is all that sign-in has to
    // compare with.
    EXPECT_FALSE(user->pin);
    ASSERT_TRUE(user->pinHash);
    EXPECT_TRUE(PinDigest::isArgon2Digest(*user->pinHash));
    // Tries each demo PIN against this user's digest and expects a match for the user's own PIN
    // alone. With four sample users that makes sixteen checks, twelve of which must fail, so two
    // users sharing a PIN would be noticed too.
    for (const SampleUser& other : sampleUsers()) {
      EXPECT_EQ(PinDigest::verify(other.demoPin, *user->pinHash).matches, other.id == sample.id);
    }
  }
}

TEST_F(ControllerStart, SampleProductsLieInTheShopScopeWithTheirExpiryDates) {
  const auto controller = start(demoWithSampleData());
  std::vector<Product> products = Access::repository(*controller).listProducts();
  // Ordering by id lines up index i with the barcode and the expiry date expected for it.
  std::sort(products.begin(), products.end(),
            [](const Product& a, const Product& b) { return a.id < b.id; });
  ASSERT_EQ(products.size(), 5u);
  // The expected dates are offsets from the fixture's clock. They can be compared for equality
  // because nothing advances that clock between the start and this line.
  const UtcDateTime now = clock.now();
  const std::vector<std::optional<UtcDateTime>> expiries{
      now.addDays(45), now.addDays(18), now.addDays(120), std::nullopt, now.addDays(7)};
  for (std::size_t i = 0; i < products.size(); ++i) {
    SCOPED_TRACE(products[i].id.toStdString());
    // The barcodes count from one while the index counts from zero: index 0 gives "1001001" and
    // index 4 gives "1001005".
    EXPECT_EQ(products[i].barcode, QStringLiteral("100100%1").arg(i + 1));
    // The fourth product has no expiry date at all, which is why the expected values are
    // optionals.
    EXPECT_EQ(products[i].expiryDate, expiries[i]);
    EXPECT_EQ(products[i].tenantId, controller->storeProfile().tenantId);
    EXPECT_EQ(products[i].storeId, controller->storeProfile().id);
    EXPECT_EQ(products[i].branchId, controller->terminalProfile().branchId);
    EXPECT_EQ(products[i].deviceId, controller->terminalProfile().deviceId);
    EXPECT_TRUE(products[i].isStockTracked);
  }
  EXPECT_EQ(products[4].categoryId, QStringLiteral("frozen"));
  EXPECT_EQ(products[4].unitPrice, 4);
}

TEST_F(ControllerStart, ASecondStartAddsNoRowsAndKeepsTheIdentity) {
  // Runs once without variables, where the ids are generated, and once with sample data, where
  // users and products could be doubled as well.
  forEachCase<ControllerEnvironment>(
      {{}, demoWithSampleData()}, [&, folder = 0](const ControllerEnvironment& variables) mutable {
        const QString name = QStringLiteral("again%1").arg(++folder);
        auto first = start(variables, name);
        const auto rows = rowCounts(*first);
        const SyncContext scope = first->syncContext();
        const StoreProfile store = first->storeProfile();
        // The first controller is destroyed before the second opens the same folder, so the second
        // can rely on nothing but what was stored.
        first.reset();

        // With an hour between the starts, anything made anew from the current time would differ
        // from what the first start stored.
        clock.advanceSeconds(3600);
        const auto second = start(variables, name);
        EXPECT_EQ(rowCounts(*second), rows);
        EXPECT_EQ(second->syncContext(), scope);
        EXPECT_EQ(second->storeProfile(), store);
      });
}

TEST_F(ControllerStart, SampleUsersAreSeededPerTenantStoreAndDevice) {
  // All four ids are fixed in advance, so an account can be written inside or outside the coming
  // scope before the controller has ever run.
  const ControllerEnvironment fixedScope{
      {"VELMORANT_ENV", "demo"},           {"VELMORANT_ENABLE_SAMPLE_DATA", "1"},
      {"VELMORANT_TENANT_ID", "tenant_a"}, {"VELMORANT_STORE_ID", "store_a"},
      {"VELMORANT_BRANCH_ID", "branch_a"}, {"VELMORANT_DEVICE_ID", "device_a"}};
  struct Case {
    const char* name;
    UserAccount existing;
    // True where the existing account lies outside the scope and the sample users are therefore
    // still added.
    bool seeded;
  };
  const auto user = [](const char* tenant, const char* store, const char* branch,
                       const char* device) {
    return UserAccount{.id = QStringLiteral("kofi"),
                       .username = QStringLiteral("kofi"),
                       .displayName = QStringLiteral("Kofi"),
                       .tenantId = QString::fromLatin1(tenant),
                       .storeId = QString::fromLatin1(store),
                       .branchId = QString::fromLatin1(branch),
                       .deviceId = QString::fromLatin1(device)};
  };
  int folder = 0;
  forEachCase<Case>(
      {
          {"another tenant", user("tenant_b", "store_a", "branch_a", "device_a"), true},
          {"another store", user("tenant_a", "store_b", "branch_a", "device_a"), true},
          {"another device", user("tenant_a", "store_a", "branch_a", "device_b"), true},
          {"same scope, another branch", user("tenant_a", "store_a", "branch_b", "device_a"),
           false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("scope%1").arg(++folder);
        {
          // The store lives in a block of its own, so it is closed again before the controller
          // opens the same database file.
          SqliteLocalStore existing(dir.filePath(name + QStringLiteral("/velmorant.db")));
          existing.saveUser(c.existing);
        }
        const auto controller = start(fixedScope, name);
        // The staff list covers the current scope. After seeding it holds the four sample users
        // and not Kofi, who belongs elsewhere; without seeding it holds Kofi alone, even though
        // his branch differs.
        EXPECT_EQ(controller->staffUsers().size(), c.seeded ? 4u : 1u);
        // This list is not limited to the scope: four sample users plus Kofi make five, or Kofi
        // alone makes one.
        EXPECT_EQ(Access::repository(*controller).listUsers().size(), c.seeded ? 5u : 1u);
      });
}

TEST_F(ControllerStart, ConfiguredIdsAreKeptAndOnlyPlaceholdersReplaced) {
  struct Case {
    const char* name;
    ControllerEnvironment variables;
    // Expected ids: a text, or "*" for a generated one.
    const char* tenant;
    const char* store;
    const char* branch;
    const char* device;
    // Whether a store profile is in the database afterwards. In these cases that is so when at
    // least one id was generated, and not when all four were configured or left as placeholders.
    bool storeProfileStored;
  };
  // The expected text is wrapped before it is compared, since == on two char pointers would
  // compare addresses. An absent id matches neither a text nor "*".
  const auto matches = [](const std::optional<QString>& id, const char* expected,
                          const char* kind) {
    if (QLatin1String(expected) == QLatin1String("*")) return isGenerated(id, kind);
    return id == QString::fromLatin1(expected);
  };
  int folder = 0;
  forEachCase<Case>(
      {
          {"a real tenant id",
           {{"VELMORANT_TENANT_ID", "tenant_real_01"}},
           "tenant_real_01",
           "*",
           "*",
           "*",
           true},
          {"local development onboarding",
           {{"VELMORANT_ONBOARDING_MODE", "dev"}, {"VELMORANT_DEVICE_ID", "till_2"}},
           "*",
           "*",
           "*",
           "till_2",
           true},
          {"every id configured",
           {{"VELMORANT_TENANT_ID", "t1"},
            {"VELMORANT_STORE_ID", "s1"},
            {"VELMORANT_BRANCH_ID", "b1"},
            {"VELMORANT_DEVICE_ID", "d1"}},
           "t1",
           "s1",
           "b1",
           "d1",
           false},
          {"preprovisioned",
           {{"VELMORANT_ONBOARDING_MODE", "preprovisioned"}},
           "REPLACE_ME_TENANT_ID",
           "REPLACE_ME_STORE_ID",
           "REPLACE_ME_BRANCH_ID",
           "REPLACE_ME_DEVICE_ID",
           false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const auto controller = start(c.variables, QStringLiteral("ids%1").arg(++folder));
        const TerminalProfile& terminal = controller->terminalProfile();
        EXPECT_TRUE(matches(terminal.tenantId, c.tenant, "tenant"));
        EXPECT_TRUE(matches(terminal.storeId, c.store, "store"));
        EXPECT_TRUE(matches(terminal.branchId, c.branch, "branch"));
        EXPECT_TRUE(matches(terminal.deviceId, c.device, "device"));
        const SyncContext& scope = controller->syncContext();
        EXPECT_EQ(scope, (SyncContext{*terminal.tenantId, *terminal.storeId, *terminal.branchId,
                                      terminal.deviceId}));
        // The controller has a store profile with the right id in memory even in the cases where
        // none is stored.
        EXPECT_EQ(controller->storeProfile().id, scope.storeId);
        EXPECT_EQ(Access::repository(*controller).getStoreProfile().has_value(),
                  c.storeProfileStored);
      });
}

TEST_F(ControllerStart, AnUnusableDataFolderStopsTheStart) {
  // The error leaves start itself, so the caller never receives a controller.
  EXPECT_THROW(start({{"VELMORANT_DATA_DIR", "%NOT_A_FOLDER%/shop"}}), StateError);
}

}  // namespace
}  // namespace velmorant
