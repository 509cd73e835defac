/*
 * Checks the identity service from a terminal's first start to its link with the cloud: creating
 * an identity, judging and repairing it, joining a shop from a setup pack, and issuing such a
 * pack. Each case seeds its own Terminal, calls the service once or twice, then compares the
 * returned result with what is stored. Mapping, registration, store profile and users have to
 * agree on their ids, so most tests look at several of them. Moving the fixed clock between
 * seeding and calling shows which times were kept and which were written anew. Refusals are
 * compared by their exact message.
 */
#include "sync_engine/offline_first_identity_service.h"

#include "sync_engine/tests/identity_test_terminal.h"

#include "core_domain/errors.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/security/secret_protector.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace velmorant {
namespace {

using testing::FixedClock;
using testing::forEachCase;
using testing::kDemoScope;
using testing::kDemoStoreName;
using testing::kNow;
using testing::kShopScope;
using testing::Scope;
using testing::Terminal;

// Builds the question the onboarding tests ask. The sample users listed here do not count towards
// completion, and a repair leaves them where they are. Fallback ids stay unset unless a test adds
// them.
LocalOnboardingCheck check(bool repair = false) {
  return LocalOnboardingCheck{.demoStoreName = kDemoStoreName,
                              .deviceLabel = "Adum Gold main device",
                              .repairIdentity = repair,
                              .ignoredUserIds = {"sample-cashier", "sample-manager"}};
}

// Turns a refusal into its message so that it can be compared as a value. Only StateError is
// caught; another exception escapes and fails the test.
QString stateErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const StateError& error) {
    return error.message();
  }
  // An action that succeeds gives an empty string, which matches none of the expected messages, so
  // a missing refusal shows up as a failed comparison.
  return {};
}

// An id is built as local, the given kind, the time and a random part, joined by underscores. The
// last two parts are written in base 36 and are read back as numbers here.
TEST(OfflineFirstIdentityIds, StampsNewIdsWithTheTimeAndASecureRandomPart) {
  Terminal terminal;
  const QString id = terminal.service.newLocalId("owner_admin");
  const auto match =
      QRegularExpression(QStringLiteral("^local_owner_admin_([0-9a-z]+)_([0-9a-z]+)$")).match(id);
  // Has to stop the test on failure, because the captured parts used below exist only after a
  // match.
  ASSERT_TRUE(match.hasMatch()) << id.toStdString();
  bool ok = false;
  EXPECT_EQ(match.captured(1).toLongLong(&ok, 36), kNow.microsecondsSinceEpoch());
  // The random part stays below 2147483647, which is 2^31 - 1.
  EXPECT_LT(match.captured(2).toLongLong(&ok, 36), 2147483647);
  // The clock stands still, so both ids carry the same time part and only the random part can make
  // them differ.
  EXPECT_NE(terminal.service.newLocalId("owner_admin"), id);

  struct Case {
    QString id;
    bool usable;
  };
  // Placeholders are recognised after trimming and whatever their case: " Store_Demo " is refused.
  // A demo id must match as a whole, so "STORE_DEMO_2" passes, while "replace_me" is refused even
  // in the middle of an id.
  forEachCase<Case>({{"local_tenant_abc_1", true},
                     {"t-live", true},
                     {"STORE_DEMO_2", true},
                     {"", false},
                     {"   ", false},
                     {"tenant_demo", false},
                     {" Store_Demo ", false},
                     {"BRANCH_DEMO", false},
                     {"device_demo", false},
                     {"shop-replace_me-1", false}},
                    [](const Case& c) {
                      EXPECT_EQ(OfflineFirstIdentityService::isUsableLocalId(c.id), c.usable);
                    });
}

// Starts from an empty database with a mix of given, padded and blank ids. Given ids are trimmed
// and kept, a blank one is replaced by a generated id, and all three stored rows must use the same
// set.
TEST(OfflineFirstIdentityService, CreatesTheFirstDevicesIdentityAndStoreProfile) {
  Terminal terminal;
  const OfflineFirstIdentityResult result =
      terminal.service.ensureFirstDeviceOfflineIdentity({.shopName = "Adum Gold",
                                                         .address = std::nullopt,
                                                         .phone = "0244000000",
                                                         .deviceLabel = "Adum Gold main device",
                                                         .tenantId = " t-live ",
                                                         .storeId = "s-live",
                                                         .branchId = "  ",
                                                         .deviceId = "d-live",
                                                         .ownerAdminId = "admin-akosua"});

  const LocalCloudIdentityMapping& mapping = result.mapping;
  EXPECT_EQ(mapping.id, "primary");
  EXPECT_EQ(mapping.localTenantId, "t-live");
  EXPECT_EQ(mapping.localStoreId, "s-live");
  // The request's branch was only spaces, so a generated id takes its place. Its exact value is
  // not fixed here, only its prefix.
  EXPECT_TRUE(mapping.localBranchId.startsWith("local_branch_"))
      << mapping.localBranchId.toStdString();
  EXPECT_EQ(mapping.localDeviceId, "d-live");
  EXPECT_EQ(mapping.localOwnerAdminId, "admin-akosua");
  EXPECT_EQ(mapping.mappingStatus, LocalCloudMappingStatus::localOnly);
  EXPECT_EQ(mapping.cloudTenantId, std::nullopt);
  EXPECT_EQ(mapping.createdAt, kNow);
  // The comparison covers the whole record. Fields not named here must hold their defaults, so a
  // cloud device id or link time set too early would fail it.
  EXPECT_EQ(
      result.registration,
      (DeviceRegistrationRecord{.localDeviceId = "d-live",
                                .deviceName = "Adum Gold main device",
                                .deviceRole = "main_cashier",
                                .setupMode = DeviceSetupMode::createNewShop,
                                .registrationState = DeviceRegistrationState::firstDeviceOffline,
                                .registeredAt = kNow,
                                .lastSeenAt = kNow}));
  // Reads the rows back from the database, since a correct return value alone would not show that
  // anything was saved.
  EXPECT_EQ(terminal.service.currentMapping(), mapping);
  EXPECT_EQ(terminal.service.currentDeviceRegistration(), result.registration);
  // The branch is taken from the mapping because it was generated; a profile with an id generated
  // separately would not match. Currency, country and time zone were not in the request and come
  // from the service.
  EXPECT_EQ(terminal.repository.getStoreProfile(), (StoreProfile{.id = "s-live",
                                                                 .tenantId = "t-live",
                                                                 .branchId = mapping.localBranchId,
                                                                 .deviceId = "d-live",
                                                                 .name = "Adum Gold",
                                                                 .currencyCode = "GHS",
                                                                 .countryCode = "GH",
                                                                 .timeZone = "Africa/Accra",
                                                                 .phone = "0244000000"}));
}

// Covers each state of the two identity rows in turn: both present, only the mapping, only the
// registration. What is stored wins over the request, and only the missing half is filled in.
TEST(OfflineFirstIdentityService, CompletesOnlyWhatIsMissingOfAnIdentity) {
  // Both rows stored, even with demo ids: nothing is written.
  {
    Terminal terminal;
    terminal.saveIdentity(kDemoScope);
    const auto before = terminal.service.currentMapping();
    terminal.clock.advanceSeconds(60);
    const auto result = terminal.service.ensureFirstDeviceOfflineIdentity(
        {.shopName = "Adum Gold", .deviceLabel = "Till", .tenantId = "t-live"});
    EXPECT_EQ(result.mapping, before);
    EXPECT_EQ(terminal.service.currentMapping(), before);
    // No store profile was seeded either. With both identity rows present the call returns before
    // creating one, even though the request names a shop.
    EXPECT_EQ(terminal.repository.getStoreProfile(), std::nullopt);
  }
  // A mapping without registration: the registration takes the mapping's
  // device, the mapping is saved anew; a stored profile stays as it is.
  {
    Terminal terminal;
    terminal.saveIdentity(kShopScope);
    // saveIdentity writes both rows, so the half that should be missing is deleted afterwards.
    terminal.store.connection().exec("DELETE FROM device_registrations");
    terminal.saveStore(kShopScope, "Adum Gold Ltd");
    terminal.clock.advanceSeconds(60);
    const auto result = terminal.service.ensureFirstDeviceOfflineIdentity(
        {.shopName = "Other", .deviceLabel = "Till", .deviceId = "d-other"});
    // The request asked for "d-other", but the stored mapping already names the device. Following
    // the request would leave mapping and registration pointing at different devices.
    EXPECT_EQ(result.registration.localDeviceId, "d-live");
    // The new registration is dated at the moment of completion, 60 seconds after kNow, not with
    // the date of the old mapping.
    EXPECT_EQ(result.registration.registeredAt, kNow.addSeconds(60));
    EXPECT_EQ(terminal.service.currentMapping()->updatedAt, kNow.addSeconds(60));
    EXPECT_EQ(terminal.service.currentMapping()->localTenantId, "t-live");
    EXPECT_EQ(terminal.repository.getStoreProfile()->name, "Adum Gold Ltd");
  }
  // A registration without mapping: the mapping takes the registration's device.
  {
    Terminal terminal;
    terminal.saveIdentity(kShopScope);
    terminal.store.connection().exec("DELETE FROM local_cloud_identity_mappings");
    const auto result = terminal.service.ensureFirstDeviceOfflineIdentity(
        {.shopName = "Adum Gold", .deviceLabel = "Till", .tenantId = "t2", .deviceId = "d-other"});
    // Device and tenant come from different places here: "d-live" from the stored registration,
    // over the requested "d-other", and "t2" from the request, as the mapping that held the tenant
    // is gone.
    EXPECT_EQ(result.mapping.localDeviceId, "d-live");
    EXPECT_EQ(result.mapping.localTenantId, "t2");
    // The stored name stays; the requested label "Till" does not replace it.
    EXPECT_EQ(result.registration.deviceName, "Front till");
  }
}

// Each case seeds one state and asks without repair. Completion needs a real shop name and an
// active user with a PIN who is not a sample user; that user must be an owner or admin, except on
// a joined device, where a cashier will do.
TEST(OfflineFirstIdentityService, TellsWhetherLocalOnboardingIsComplete) {
  struct Case {
    const char* name;
    std::function<void(Terminal&)> seed;
    bool complete;
  };
  // Seeds a valid shop and identity without users, so that the cases built on it can fail only
  // because of the user they add.
  const auto ownerShop = [](Terminal& t) {
    t.saveStore(kShopScope);
    t.saveIdentity(kShopScope);
  };
  forEachCase<Case>({{"no store profile",
                      [](Terminal& t) {
                        t.saveIdentity(kShopScope);
                        t.saveUser("owner-1", UserRole::owner, kShopScope);
                      },
                      false},
                     {"the sample shop's name",
                      [](Terminal& t) {
                        // The spaces around the name show that it is trimmed before it is compared
                        // with the sample shop's name. The owner is valid, so the name alone
                        // decides this case.
                        t.saveStore(kShopScope, "  Dudev Odirev Odidu ");
                        t.saveUser("owner-1", UserRole::owner, kShopScope);
                      },
                      false},
                     {"a blank name",
                      [](Terminal& t) {
                        t.saveStore(kShopScope, "   ");
                        t.saveUser("owner-1", UserRole::owner, kShopScope);
                      },
                      false},
                     {"only sample users",
                      [&](Terminal& t) {
                        ownerShop(t);
                        // The role is owner and the PIN is set, yet the id is on the ignored list
                        // of check(), which counts for more than the role.
                        t.saveUser("sample-manager", UserRole::owner, kShopScope);
                      },
                      false},
                     {"an owner without a PIN",
                      [&](Terminal& t) {
                        ownerShop(t);
                        // A hash of spaces is not the same as no hash in the database, but it must
                        // be treated the same: this owner could not sign in.
                        t.saveUser("owner-1", UserRole::owner, kShopScope, QStringLiteral("  "));
                      },
                      false},
                     {"an inactive owner",
                      [&](Terminal& t) {
                        ownerShop(t);
                        // The PIN is set here, so only the inactive flag can make the case fail.
                        t.saveUser("owner-1", UserRole::owner, kShopScope, QStringLiteral("$d"),
                                   false);
                      },
                      false},
                     {"a cashier alone on a first device",
                      [&](Terminal& t) {
                        ownerShop(t);
                        t.saveUser("cashier-1", UserRole::cashier, kShopScope);
                      },
                      false},
                     {"a cashier alone on a joined device",
                      [](Terminal& t) {
                        t.saveStore(kShopScope);
                        // The setup mode is the only difference from the case before, and it turns
                        // the answer to complete.
                        t.saveIdentity(kShopScope, DeviceSetupMode::joinExistingShop);
                        t.saveUser("cashier-1", UserRole::cashier, kShopScope);
                      },
                      true},
                     {"an admin of any scope, no identity yet",
                      [](Terminal& t) {
                        t.saveStore(kShopScope);
                        // The admin sits in the demo scope while the store is in the shop scope,
                        // and no mapping exists. Neither is held against completion when no repair
                        // is asked for.
                        t.saveUser("admin-1", UserRole::admin, kDemoScope);
                      },
                      true},
                     {"demo ids without the repair",
                      [](Terminal& t) {
                        // Placeholder ids are tolerated as long as the caller does not ask for a
                        // repair. The next test seeds similar ids and does ask.
                        t.saveStore(kDemoScope);
                        t.saveIdentity(kDemoScope);
                        t.saveUser("owner-1", UserRole::owner, kDemoScope);
                      },
                      true}},
                    [](const Case& c) {
                      // Adds the case name to a failure, as the same expectations run for each
                      // seed.
                      SCOPED_TRACE(c.name);
                      Terminal terminal;
                      c.seed(terminal);
                      const LocalOnboardingCompletion completion =
                          terminal.service.isLocalOnboardingComplete(check());
                      if (!c.complete) {
                        // Compared with the whole empty result, so an incomplete answer may not
                        // carry a mapping or PIN users along with it.
                        EXPECT_EQ(completion, LocalOnboardingCompletion::notComplete());
                        return;
                      }
                      EXPECT_TRUE(completion.isComplete);
                      EXPECT_FALSE(completion.identityRepaired);
                      // In the case without an identity both sides are empty, so this also shows
                      // that asking did not create one.
                      EXPECT_EQ(completion.mapping, terminal.service.currentMapping());
                      EXPECT_EQ(completion.pinUsers.size(), 1u);
                    });
}

// Follows a repair through all the tables that hold scope ids. For each id, a usable fallback from
// the caller is taken first, then the store profile's, and a new one is generated when neither
// will do.
TEST(OfflineFirstIdentityService, RepairsPlaceholderIdsAndMovesStaffAndStoreIntoThem) {
  Terminal terminal;
  // Only the branch is usable in this profile. It is what the repair must pick up, since no
  // fallback for the branch is given below.
  terminal.saveStore({"TENANT_DEMO", "STORE_DEMO", "b-live", "DEVICE_DEMO"});
  terminal.saveIdentity(kDemoScope, DeviceSetupMode::createNewShop, "owner-1");
  terminal.saveUser("owner-1", UserRole::owner, kDemoScope);
  // This cashier has usable ids, but not those of the repaired shop. The repair moves such a user
  // too, not only those with demo ids.
  terminal.saveUser("cashier-1", UserRole::cashier, kShopScope);
  terminal.saveUser("sample-cashier", UserRole::cashier, kDemoScope);
  // A copy, taken before the repair, so that the kept creation time can be compared afterwards.
  const auto before = *terminal.service.currentMapping();
  terminal.clock.advanceSeconds(90);

  LocalOnboardingCheck repair = check(true);
  repair.fallbackTenantId = "tenant_demo";  // unusable: the profile's is too, so a new one
  // The spaces show that fallbacks are trimmed before use: the stored id is "s-live".
  repair.fallbackStoreId = " s-live ";
  repair.fallbackDeviceId = "d-live";
  const LocalOnboardingCompletion completion = terminal.service.isLocalOnboardingComplete(repair);

  // Stops here on failure, because the optional values read below would be empty.
  ASSERT_TRUE(completion.isComplete);
  EXPECT_TRUE(completion.identityRepaired);
  const LocalCloudIdentityMapping mapping = *terminal.service.currentMapping();
  EXPECT_EQ(completion.mapping, mapping);
  EXPECT_TRUE(mapping.localTenantId.startsWith("local_tenant_"));
  EXPECT_EQ(mapping.localStoreId, "s-live");
  EXPECT_EQ(mapping.localBranchId, "b-live");  // from the store profile
  EXPECT_EQ(mapping.localDeviceId, "d-live");
  EXPECT_EQ(mapping.localOwnerAdminId, "owner-1");
  // The repair updates the existing mapping rather than starting a new one: the creation time
  // stays and only the update time moves, to 90 seconds after kNow.
  EXPECT_EQ(mapping.createdAt, before.createdAt);
  EXPECT_EQ(mapping.updatedAt, kNow.addSeconds(90));

  // One registration, under the repaired device id, otherwise as it was.
  EXPECT_EQ(terminal.count("device_registrations"), 1);
  const DeviceRegistrationRecord registration = *terminal.service.currentDeviceRegistration();
  EXPECT_EQ(completion.registration, registration);
  EXPECT_EQ(registration.localDeviceId, "d-live");
  EXPECT_EQ(registration.deviceName, "Front till");
  EXPECT_EQ(registration.registeredAt, kNow.addDays(-30));

  // One store profile, in the repaired scope, its details kept.
  EXPECT_EQ(terminal.count("stores"), 1);
  const StoreProfile store = *terminal.repository.getStoreProfile();
  EXPECT_EQ(store.id, "s-live");
  EXPECT_EQ(store.tenantId, mapping.localTenantId);
  EXPECT_EQ(store.deviceId, "d-live");
  EXPECT_EQ(store.email, "owner@adum-gold.test");

  // Staff moved: the old rows stay, inactive; the sample user is left alone.
  const Scope repaired{mapping.localTenantId, "s-live", "b-live", "d-live"};
  // One entry per stored user row, as id, tenant and active flag. A moved user appears twice, once
  // for the old scope and once for the new.
  std::vector<std::tuple<QString, QString, bool>> rows;
  for (const UserAccount& user : terminal.users()) {
    // The repaired tenant id is generated, so it is swapped for a fixed word that the expected
    // list can name. Each user seeded above has a tenant, which the dereference relies on.
    rows.emplace_back(user.id, *user.tenantId == repaired.tenant ? "repaired" : *user.tenantId,
                      user.isActive);
  }
  // Makes the comparison independent of the order in which users are listed. Capitals sort before
  // small letters, so "TENANT_DEMO" comes before "repaired".
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::tuple<QString, QString, bool>>{
                      {"cashier-1", "repaired", true},
                      {"cashier-1", "t-live", false},
                      {"owner-1", "TENANT_DEMO", false},
                      {"owner-1", "repaired", true},
                      {"sample-cashier", "TENANT_DEMO", true}}));
  QStringList pinUsers;
  for (const UserAccount& user : completion.pinUsers) pinUsers.append(user.id);
  // Only active rows with a PIN count, so each moved user is listed once despite having two rows,
  // and the sample cashier is missing.
  EXPECT_EQ(pinUsers, QStringList({"cashier-1", "owner-1"}));

  // Once repaired, the identity reads as complete without another repair.
  const auto again = terminal.service.isLocalOnboardingComplete(repair);
  EXPECT_TRUE(again.isComplete);
  EXPECT_FALSE(again.identityRepaired);
}

// Here the mapping is missing altogether and no owner exists. The surviving registration says that
// the device joined a shop, which lets a cashier complete the onboarding.
TEST(OfflineFirstIdentityService, RepairCreatesAMissingIdentityAroundAJoinedCashier) {
  Terminal terminal;
  terminal.saveStore(kShopScope);
  terminal.saveIdentity(kDemoScope, DeviceSetupMode::joinExistingShop, "REPLACE_ME");
  // Only the registration is left, with its demo device id and its join mode. The placeholder
  // owner id disappears with the mapping.
  terminal.store.connection().exec("DELETE FROM local_cloud_identity_mappings");
  terminal.saveUser("cashier-1", UserRole::cashier, kDemoScope);

  const auto completion = terminal.service.isLocalOnboardingComplete(check(true));
  // An assertion rather than an expectation, since the lines below dereference the mapping and the
  // registration.
  ASSERT_TRUE(completion.identityRepaired);
  // Without fallbacks, the store profile's ids; the cashier stands in as owner.
  EXPECT_EQ(completion.mapping->localTenantId, "t-live");
  EXPECT_EQ(completion.mapping->localStoreId, "s-live");
  EXPECT_EQ(completion.mapping->localDeviceId, "d-live");
  EXPECT_EQ(completion.mapping->localOwnerAdminId, "cashier-1");
  EXPECT_EQ(completion.registration->localDeviceId, "d-live");
  // The device id was replaced but the mode was carried over. Losing it would turn this into a
  // first device, where a cashier alone is not enough.
  EXPECT_EQ(completion.registration->setupMode, DeviceSetupMode::joinExistingShop);
  EXPECT_EQ(terminal.count("device_registrations"), 1);
  ASSERT_EQ(completion.pinUsers.size(), 1u);
  // The cashier was saved under "DEVICE_DEMO". The user returned is therefore the moved row, not
  // the one read before the repair.
  EXPECT_EQ(completion.pinUsers[0].deviceId, "d-live");
}

// A cloud link touches the mapping, the registration, the store profile and the tasks already
// queued. Each of them is read back here, as one left behind would still carry local ids only.
TEST(OfflineFirstIdentityService, RecordsTheCloudLinkEverywhereInOneGo) {
  // Without a stored identity there is nothing to attach the cloud ids to, so the call is refused.
  EXPECT_EQ(stateErrorOf([] {
              Terminal terminal;
              terminal.service.saveCloudLink({"ct", "cs", "cb", "cd"});
            }),
            "Create the offline shop identity before cloud linking.");

  // The owner as passed in, and as it must be stored. A padded id is trimmed, and a blank one is
  // stored as no owner at all.
  struct Case {
    DeviceSetupMode mode;
    std::optional<QString> owner;
    DeviceRegistrationState state;
    std::optional<QString> storedOwner;
  };
  forEachCase<Case>(
      {{DeviceSetupMode::createNewShop, QStringLiteral(" admin-9 "),
        DeviceRegistrationState::cloudLinked, QStringLiteral("admin-9")},
       {DeviceSetupMode::createNewShop, QStringLiteral("  "), DeviceRegistrationState::cloudLinked,
        std::nullopt},
       {DeviceSetupMode::joinExistingShop, std::nullopt, DeviceRegistrationState::joinLinked,
        std::nullopt}},
      [](const Case& c) {
        Terminal terminal;
        terminal.saveStore(kShopScope);
        terminal.saveIdentity(kShopScope, c.mode);
        // Queued before the link exists, so it holds local ids only. The link has to add the cloud
        // ids to it afterwards.
        terminal.store.enqueue(SyncTask({.id = "task-1",
                                         .entityType = "product",
                                         .entityId = "p1",
                                         .payloadJson = "{}",
                                         .tenantId = "t-live",
                                         .storeId = "s-live",
                                         .branchId = "b-live",
                                         .deviceId = "d-live",
                                         .createdAtLocal = kNow,
                                         .idempotencyKey = "task-1",
                                         .sequenceNumber = 1,
                                         .createdAt = kNow}));
        // Sets the link time apart from kNow, at which the task was created, so a time copied from
        // there would be noticed.
        terminal.clock.advanceSeconds(5);
        const UtcDateTime linkedAt = kNow.addSeconds(5);

        const LocalCloudIdentityMapping mapping =
            terminal.service.saveCloudLink({"ct", "cs", "cb", "cd", c.owner});
        EXPECT_EQ(terminal.service.currentMapping(), mapping);
        EXPECT_EQ(mapping.mappingStatus, LocalCloudMappingStatus::cloudLinked);
        EXPECT_EQ(mapping.cloudTenantId, "ct");
        EXPECT_EQ(mapping.cloudDeviceId, "cd");
        EXPECT_EQ(mapping.cloudOwnerAdminId, c.storedOwner);
        EXPECT_EQ(mapping.linkedAt, linkedAt);

        const auto registration = *terminal.service.currentDeviceRegistration();
        EXPECT_EQ(registration.registrationState, c.state);
        EXPECT_EQ(registration.cloudDeviceId, "cd");
        EXPECT_EQ(registration.linkedAt, linkedAt);

        const auto store = *terminal.repository.getStoreProfile();
        // The store profile takes tenant, store and branch. Comparing them as one tuple checks the
        // three at once.
        EXPECT_EQ(std::tie(store.cloudTenantId, store.cloudStoreId, store.cloudBranchId),
                  std::make_tuple(std::optional<QString>("ct"), std::optional<QString>("cs"),
                                  std::optional<QString>("cb")));
        const SyncTask task = terminal.repository.listSyncTasks().at(0);
        EXPECT_EQ(task.fields().cloudTenantId, "ct");
        EXPECT_EQ(task.fields().cloudDeviceId, "cd");
        // Holds for the joined device as well: once linked, the reason given is the link, not the
        // join mode.
        EXPECT_EQ(terminal.service.createNewShopBlocker(),
                  "This device is already linked to a shop. Use Join existing shop for another "
                  "device.");
      });
}

// The blocker is the message to show, or nothing when a new shop may be created. A local identity
// alone does not block; a join or a cloud link does.
TEST(OfflineFirstIdentityService, SaysWhyANewShopMayNotBeCreatedHere) {
  const QString linked = QStringLiteral(
      "This device is already linked to a shop. Use Join existing shop for another device.");
  const QString joining = QStringLiteral(
      "This device is already in join-shop mode. Finish joining the shop or restore from "
      "backup.");
  struct Case {
    std::function<void(Terminal&)> seed;
    std::optional<QString> blocker;
  };
  forEachCase<Case>(
      {{[](Terminal&) {}, std::nullopt},
       {[](Terminal& t) { t.saveIdentity(kShopScope); }, std::nullopt},
       {[](Terminal& t) { t.saveIdentity(kShopScope, DeviceSetupMode::joinExistingShop); },
        joining},
       {[](Terminal& t) {
          t.saveIdentity(kShopScope);
          // Only the cloud tenant id is written and the status is left as it was. Either sign of a
          // link is enough on its own, and the last case sets just the status.
          t.store.connection().exec(
              "UPDATE local_cloud_identity_mappings SET cloud_tenant_id = 'ct'");
        },
        linked},
       {[](Terminal& t) {
          // Both reasons apply here, join mode and cloud link. The expected text shows that the
          // link is looked at first.
          t.saveIdentity(kShopScope, DeviceSetupMode::joinExistingShop);
          t.store.connection().exec(
              "UPDATE local_cloud_identity_mappings SET mapping_status = 'cloudLinked'");
        },
        linked}},
      [](const Case& c) {
        Terminal terminal;
        c.seed(terminal);
        EXPECT_EQ(terminal.service.createNewShopBlocker(), c.blocker);
      });
}

// Issues a pack as a main device in this scope would. The scope's device becomes the issuer and is
// not the id the joining device receives. The pack's age counts from the moment of this call.
DeviceSetupPack packOf(const Scope& scope, const QString& shop = QStringLiteral("Adum Gold")) {
  return DeviceSetupPack::create({.shopName = shop,
                                  .branchName = "Main Branch",
                                  .localTenantId = scope.tenant,
                                  .localStoreId = scope.store,
                                  .localBranchId = scope.branch,
                                  .issuerDeviceId = scope.device});
}

// Joins an empty terminal, then joins the same shop again. Tenant, store and branch come from the
// pack, while the device and owner ids are generated on this terminal at the first join and kept
// at the second.
TEST(OfflineFirstIdentityService, JoinsAShopFromASetupPack) {
  Terminal terminal;
  const OfflineFirstIdentityResult joined =
      terminal.service.joinExistingShopFromSetupPack("  Counter 2 ", packOf(kShopScope));

  EXPECT_EQ(terminal.service.currentMapping(), joined.mapping);
  EXPECT_EQ(joined.mapping.localTenantId, "t-live");
  EXPECT_EQ(joined.mapping.localStoreId, "s-live");
  EXPECT_EQ(joined.mapping.localBranchId, "b-live");
  // The pack names "d-live" as its issuer. The joining device needs an id of its own, or two tills
  // would share one.
  EXPECT_TRUE(joined.mapping.localDeviceId.startsWith("local_device_"));
  EXPECT_TRUE(joined.mapping.localOwnerAdminId.startsWith("local_owner_admin_"));
  EXPECT_EQ(joined.mapping.mappingStatus, LocalCloudMappingStatus::localOnly);
  EXPECT_EQ(joined.mapping.createdAt, kNow);
  EXPECT_EQ(terminal.service.currentDeviceRegistration(), joined.registration);
  // The registration counts as joined and has a link time at once, although the mapping above is
  // still localOnly. Joining a shop and linking to the cloud are separate steps.
  EXPECT_EQ(joined.registration,
            (DeviceRegistrationRecord{.localDeviceId = joined.mapping.localDeviceId,
                                      .deviceName = "Counter 2",
                                      .deviceRole = "cashier",
                                      .setupMode = DeviceSetupMode::joinExistingShop,
                                      .registrationState = DeviceRegistrationState::joinLinked,
                                      .registeredAt = kNow,
                                      .linkedAt = kNow,
                                      .lastSeenAt = kNow}));
  // The profile uses this terminal's device id rather than the issuer's. Phone and email are not
  // filled from the pack and stay at their defaults.
  EXPECT_EQ(terminal.repository.getStoreProfile(),
            (StoreProfile{.id = "s-live",
                          .tenantId = "t-live",
                          .branchId = "b-live",
                          .deviceId = joined.mapping.localDeviceId,
                          .name = "Adum Gold",
                          .currencyCode = "GHS",
                          .countryCode = "GH",
                          .timeZone = "Africa/Accra"}));

  // A second pack needs no confirmation: the device and its registration
  // time stay, the label falls back when blank.
  terminal.clock.advanceSeconds(3600);
  // The first argument withholds the confirmation, and the join still succeeds. The role " manager
  // " is trimmed before it is stored; the setup pack route above gave "cashier".
  const auto again = terminal.service.joinExistingShopFromPayload(
      false, " ", " manager ", packOf(kShopScope).toJoinPayload());
  // Generating these ids again would turn the same till into a second device of the shop.
  EXPECT_EQ(again.mapping.localDeviceId, joined.mapping.localDeviceId);
  EXPECT_EQ(again.mapping.localOwnerAdminId, joined.mapping.localOwnerAdminId);
  EXPECT_EQ(again.mapping.createdAt, kNow);
  EXPECT_EQ(again.registration.registeredAt, kNow);
  EXPECT_EQ(again.registration.deviceName, "Linked cashier device");
  EXPECT_EQ(again.registration.deviceRole, "manager");
  EXPECT_EQ(terminal.count("device_registrations"), 1);
}

// Each case pairs a stored state with a join attempt and the message it must get. Afterwards
// mapping, registration and store profile must be just as they were before the attempt.
TEST(OfflineFirstIdentityService, RefusesAJoinAndWritesNothing) {
  struct Case {
    std::function<void(Terminal&)> seed;
    std::function<void(Terminal&)> join;
    QString message;
  };
  // Passes the confirmation, so the refusal in the first case cannot come from its absence: a
  // linked device may not be joined elsewhere even when confirmed.
  const auto joinShop = [](Terminal& t) {
    t.service.joinExistingShopFromSetupPack("Counter 2", packOf(kShopScope), true);
  };
  forEachCase<Case>(
      {{[](Terminal& t) {
          t.saveIdentity(kShopScope, DeviceSetupMode::joinExistingShop);
          t.store.connection().exec(
              "UPDATE local_cloud_identity_mappings SET mapping_status = 'cloudLinked'");
        },
        joinShop, "This device is already linked to a shop."},
       {[](Terminal& t) { t.saveIdentity(kDemoScope); },
        [](Terminal& t) {
          // The confirmation is left out here, and its default counts as not confirmed.
          t.service.joinExistingShopFromSetupPack("Counter 2", packOf(kShopScope));
        },
        "This device already has local shop data. Confirm before importing a setup file."},
       {[](Terminal& t) {
          t.saveIdentity(kDemoScope);
          // The mapping is gone and only the registration remains. That still counts as local shop
          // data and needs a confirmation.
          t.store.connection().exec("DELETE FROM local_cloud_identity_mappings");
        },
        [](Terminal& t) {
          t.service.joinExistingShopFromPayload(false, "Counter 2", "cashier",
                                                packOf(kShopScope).toJoinPayload());
        },
        "This device already has local shop data. Confirm before importing a setup file."},
       {[](Terminal&) {},
        [](Terminal& t) {
          const DeviceSetupPack pack = packOf(kShopScope);
          // The pack is made before the clock moves on by 25 hours, or 90000 seconds, so it is
          // that old when used. Making it after this line would give a fresh pack.
          t.clock.advanceSeconds(25 * 3600);
          t.service.joinExistingShopFromSetupPack("Counter 2", pack, true);
        },
        "Setup file has expired. Generate a new setup file from the main device."},
       {[](Terminal&) {},
        [](Terminal& t) {
          DeviceSetupPack pack = packOf(kShopScope);
          // Changing a field after create() leaves the pack's integrity value behind, which is
          // what the check must notice.
          pack.shopName = "Another Gold";
          t.service.joinExistingShopFromSetupPack("Counter 2", pack, true);
        },
        "Setup file integrity check failed. Generate a new setup file from the main device."},
       {[](Terminal&) {},
        [](Terminal& t) {
          OnboardingJoinPayload payload = packOf(kShopScope).toJoinPayload();
          // A store id of one space is treated as missing. The join is confirmed, so this check
          // does not depend on that flag.
          payload.localStoreId = " ";
          t.service.joinExistingShopFromPayload(true, "Counter 2", "cashier", payload);
        },
        "Setup code is missing shop identity details."}},
      [](const Case& c) {
        Terminal terminal;
        c.seed(terminal);
        // Read after seeding and before the attempt. Some cases have no mapping, and then
        // "unchanged" means still absent.
        const auto mapping = terminal.service.currentMapping();
        const auto registration = terminal.service.currentDeviceRegistration();
        EXPECT_EQ(stateErrorOf([&] { c.join(terminal); }), c.message);
        EXPECT_EQ(terminal.service.currentMapping(), mapping);
        EXPECT_EQ(terminal.service.currentDeviceRegistration(), registration);
        // No seed here stores a profile, so finding one would mean that the refused join had
        // written it.
        EXPECT_EQ(terminal.repository.getStoreProfile(), std::nullopt);
      });
}

// Replaces one shop by another on the same device, with confirmation. The old store and
// registration rows go, and old staff are switched off, because a leftover row could be read in
// place of the new shop's.
TEST(OfflineFirstIdentityService, AReplacingJoinLeavesNothingOfTheOldShopActive) {
  Terminal terminal;
  const Scope oldShop{"t-before", "s-before", "b-before", "d-before"};
  terminal.saveStore(oldShop, "Old Shop");  // sorts before "s-live": read first if it stayed
  terminal.saveIdentity(oldShop, DeviceSetupMode::createNewShop, "owner-old");
  terminal.saveUser("owner-old", UserRole::owner, oldShop);
  terminal.saveUser("cashier-old", UserRole::cashier, oldShop);
  // Already in the scope of the shop being joined, so this is the one user who must stay active.
  terminal.saveUser("cashier-new", UserRole::cashier, kShopScope);

  const auto joined =
      terminal.service.joinExistingShopFromSetupPack("Counter 2", packOf(kShopScope), true);

  EXPECT_EQ(terminal.count("stores"), 1);
  EXPECT_EQ(terminal.repository.getStoreProfile()->id, "s-live");
  EXPECT_EQ(terminal.count("device_registrations"), 1);
  EXPECT_EQ(terminal.service.currentDeviceRegistration(), joined.registration);
  // The mapping is updated in place: its owner id and creation time carry over from the old shop,
  // even though the user of that id is now inactive.
  EXPECT_EQ(joined.mapping.localOwnerAdminId, "owner-old");
  EXPECT_EQ(joined.mapping.createdAt, kNow.addDays(-30));
  for (const UserAccount& user : terminal.users()) {
    // One comparison checks both directions: the new shop's cashier must be active, and the old
    // shop's staff must not be.
    EXPECT_EQ(user.isActive, user.id == "cashier-new") << user.id.toStdString();
  }
  EXPECT_EQ(terminal.service.createNewShopBlocker(),
            "This device is already in join-shop mode. Finish joining the shop or restore from "
            "backup.");
}

// Makes the database refuse one write in the middle of a join. The rows must all read as before,
// which requires the join's writes to be made in a single transaction.
TEST(OfflineFirstIdentityService, AJoinThatFailsHalfWayLeavesTheOldShopWhole) {
  Terminal terminal;
  const Scope oldShop{"t-before", "s-before", "b-before", "d-before"};
  terminal.saveStore(oldShop, "Old Shop");
  terminal.saveIdentity(oldShop);
  terminal.saveUser("owner-old", UserRole::owner, oldShop);
  // Aborts only the insert of the new store "s-live", so the other writes of the join are free to
  // succeed. The old shop was saved before the trigger was created.
  terminal.store.connection().exec(
      "CREATE TRIGGER refuse_store BEFORE INSERT ON stores WHEN NEW.id = 's-live' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const auto mapping = terminal.service.currentMapping();
  const auto registration = terminal.service.currentDeviceRegistration();

  // The error comes from the database rather than from a rule of the service, so its type is left
  // open.
  EXPECT_ANY_THROW(
      terminal.service.joinExistingShopFromSetupPack("Counter 2", packOf(kShopScope), true));
  EXPECT_EQ(terminal.service.currentMapping(), mapping);
  EXPECT_EQ(terminal.service.currentDeviceRegistration(), registration);
  // A new device row must not remain beside the old one after the failure.
  EXPECT_EQ(terminal.count("device_registrations"), 1);
  EXPECT_EQ(terminal.repository.getStoreProfile()->id, "s-before");
  // Switching off the old staff is part of the join as well, so it has to be undone with the rest.
  // Only one user was seeded.
  EXPECT_TRUE(terminal.users().at(0).isActive);
}

// A pack can be issued only by a device that has a store profile and is not disabled. The table
// then checks where its branch name and ids come from.
TEST(OfflineFirstIdentityService, IssuesASetupPackForAnotherDevice) {
  EXPECT_EQ(stateErrorOf([] {
              Terminal terminal;
              // The identity is there but the store profile is not, so the refusal comes from the
              // missing profile.
              terminal.saveIdentity(kShopScope);
              terminal.service.generateDeviceSetupPack();
            }),
            "Create the shop on the main device before adding another device.");
  EXPECT_EQ(stateErrorOf([] {
              Terminal terminal;
              terminal.saveStore(kShopScope);
              terminal.saveIdentity(kShopScope);
              terminal.store.connection().exec(
                  "UPDATE device_registrations SET registration_state = 'disabled'");
              terminal.service.generateDeviceSetupPack();
            }),
            "This device is disabled and cannot add another device.");

  // The branch id in the store profile, and the branch name the pack must show for it. A blank or
  // absent id gives the general name.
  struct Case {
    std::optional<QString> branchId;
    QString branchName;
  };
  forEachCase<Case>({{QStringLiteral("b-7"), "Branch b-7"},
                     {QStringLiteral("  "), "Main Branch"},
                     {std::nullopt, "Main Branch"}},
                    [](const Case& c) {
                      Terminal terminal;
                      terminal.saveStore({"t-live", "s-live", "", "d-live"});
                      // saveStore always writes some branch id, so the absent one is made directly
                      // in the database. Cases with an id then write theirs through the
                      // repository.
                      terminal.store.connection().exec("UPDATE stores SET branch_id = NULL");
                      if (c.branchId) {
                        StoreProfile store = *terminal.repository.getStoreProfile();
                        store.branchId = c.branchId;
                        terminal.repository.saveStoreProfile(store);
                      }
                      terminal.saveIdentity(kShopScope);
                      const DeviceSetupPack pack = terminal.service.generateDeviceSetupPack();
                      EXPECT_EQ(pack.branchName, c.branchName);
                      EXPECT_EQ(pack.shopName, "Adum Gold");
                      EXPECT_EQ(pack.localTenantId, "t-live");
                      // Even when the profile says "b-7", the pack carries the mapping's "b-live".
                      // The profile's branch only shapes the visible name.
                      EXPECT_EQ(pack.localBranchId, "b-live");
                      EXPECT_EQ(pack.issuerDeviceId, "d-live");
                      EXPECT_EQ(pack.allowedDeviceRole, "cashier");
                      // A pack just issued must pass the same check a joining device makes.
                      EXPECT_NO_THROW(pack.validateForDeviceJoin());
                      const QString json = terminal.service.generateDeviceSetupPackJson();
                      // Parses the text again rather than searching it, which shows that the
                      // written form can be read back by the joining side.
                      EXPECT_EQ(DeviceSetupPack::fromJson(json).localStoreId, "s-live");
                      EXPECT_FALSE(json.contains("argon2")) << json.toStdString();
                    });
}

}  // namespace
}  // namespace velmorant
