/*
 * Sets up a complete terminal on a temporary database for the identity service tests, with time
 * and randomness fixed so that results can be compared exactly. A test first seeds store, users
 * and identity through the save methods, which write straight to the repository and so can create
 * states the service itself would not. It then calls the service and reads the outcome back
 * through the same repository or by counting rows. Seeded identity rows are dated before kNow,
 * which tells them from rows written during the test.
 */
#pragma once

#include "core_domain/identity/store_profile.h"
#include "core_domain/security/secret_protector.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "support/fixed_clock.h"
#include "support/temp_data_dir.h"
#include "sync_engine/offline_first_identity_service.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QRandomGenerator>

#include <memory>
#include <string>
#include <vector>

namespace velmorant::testing {

// The last two fields are not zero, so a stored time that lost its fraction of a second would no
// longer equal this one.
inline const UtcDateTime kNow = UtcDateTime::fromUtcFields(2026, 2, 14, 9, 30, 0, 125, 7);
inline const QString kDemoStoreName = QStringLiteral("Dudev Odirev Odidu");

// Filled by position, in the order tenant, store, branch, device. All four have the same type, so
// swapped ids still compile.
struct Scope {
  QString tenant, store, branch, device;
};
// These ids are placeholders that isUsableLocalId refuses, while those of kShopScope are accepted.
// Seeding with one or the other decides whether a repair has work to do.
inline const Scope kDemoScope{"TENANT_DEMO", "STORE_DEMO", "BRANCH_DEMO", "DEVICE_DEMO"};
inline const Scope kShopScope{"t-live", "s-live", "b-live", "d-live"};

// One terminal: its database file, repository and identity service, with a
// seeded random source and a fixed clock.
struct Terminal {
  // Members are built in this order and destroyed in reverse, and the order matters. The directory
  // must exist before the store opens its file there and outlive it; the repository refers to the
  // store, and the service to the repository and the random source.
  FixedClock clock{kNow};
  TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db")),
                         std::make_shared<FileKeySecretProtector>(dir.filePath("test.key"))};
  PosRepository repository{store};
  QRandomGenerator random{20260214};
  OfflineFirstIdentityService service{repository, &random};

  void saveStore(const Scope& scope, const QString& name = QStringLiteral("Adum Gold")) {
    repository.saveStoreProfile(StoreProfile{.id = scope.store,
                                             .tenantId = scope.tenant,
                                             .branchId = scope.branch,
                                             .deviceId = scope.device,
                                             .name = name,
                                             .currencyCode = "GHS",
                                             .countryCode = "GH",
                                             .timeZone = "Africa/Accra",
                                             .phone = "0244000000",
                                             .email = "owner@adum-gold.test"});
  }
  // The id doubles as the username. A blank or absent hash stands for a user without a PIN, which
  // the onboarding check does not accept.
  void saveUser(const QString& id, UserRole role, const Scope& scope,
                std::optional<QString> pinHash = QStringLiteral("$argon2id$stored"),
                bool active = true) {
    repository.saveUser(UserAccount{.id = id,
                                    .username = id,
                                    .displayName = "User " + id,
                                    .role = role,
                                    .tenantId = scope.tenant,
                                    .storeId = scope.store,
                                    .branchId = scope.branch,
                                    .deviceId = scope.device,
                                    .pinHash = std::move(pinHash),
                                    .isActive = active});
  }
  // Writes both halves of an identity, mapping and registration. A test that needs only one of
  // them deletes the other table's rows afterwards.
  void saveIdentity(const Scope& scope, DeviceSetupMode mode = DeviceSetupMode::createNewShop,
                    const QString& owner = QStringLiteral("owner-1")) {
    repository.saveLocalCloudIdentityMapping(
        LocalCloudIdentityMapping{.id = "primary",
                                  .localTenantId = scope.tenant,
                                  .localStoreId = scope.store,
                                  .localBranchId = scope.branch,
                                  .localDeviceId = scope.device,
                                  .localOwnerAdminId = owner,
                                  .createdAt = kNow.addDays(-30),
                                  .updatedAt = kNow.addDays(-30)});
    repository.saveDeviceRegistration(DeviceRegistrationRecord{
        .localDeviceId = scope.device,
        .deviceName = "Front till",
        .deviceRole = "main_cashier",
        .setupMode = mode,
        .registrationState = mode == DeviceSetupMode::joinExistingShop
                                 ? DeviceRegistrationState::joinLinked
                                 : DeviceRegistrationState::firstDeviceOffline,
        .registeredAt = kNow.addDays(-30),
        .lastSeenAt = kNow.addDays(-1)});
  }
  std::vector<UserAccount> users() { return repository.listUsers(); }
  long long count(const std::string& table) {
    // A table name cannot be bound as a statement parameter, so it is joined into the text. Pass
    // only literal names from the test.
    SQLite::Statement query(store.connection(), "SELECT COUNT(*) FROM " + table);
    query.executeStep();
    return query.getColumn(0).getInt64();
  }
};

}  // namespace velmorant::testing
