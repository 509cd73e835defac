#pragma once

// The controller's owner onboarding, cloud link and setup packs against the
// test backend's cloud routes: a shop's wizard answers, terminals onboarded
// with or without their cloud link, and a snapshot of everything a refused
// or failed step must leave as it was. Beside it, what tests of any window
// or controller do with a shop: "Back up now", a link file's setup code,
// and the shop a database file holds.

#include "controller_test_fixture.h"

#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "data_remote/http_remote_backend.h"
#include "sync_engine/backend_sync_port.h"

#include "support/test_backend_cloud_routes.h"

#include <QByteArray>

#include <SQLiteCpp/SQLiteCpp.h>

namespace velmorant::testing {

// "Back up now" on `shop`, and the path of the verified copy it made (empty,
// with a failure, when it made none).
inline QString backUpNow(VelmorantController& shop) {
  waitForTask(shop.runOperationalProtectionBackupNow());
  const std::optional<OperationalBackupResult>& result = shop.lastBackupResult();
  EXPECT_TRUE(result && result->documents.backupPath) << shop.statusMessage().toStdString();
  return result && result->documents.backupPath ? *result->documents.backupPath : QString();
}

// The setup code a person types for the link file `packJson`.
inline QString setupCodeOf(const QString& packJson) {
  return QStringLiteral("VELMORANT-SETUP:") +
         QString::fromLatin1(packJson.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                        QByteArray::OmitTrailingEquals));
}

// The shop's database file as SQLite finds it, read apart from the
// controller: whole, and the name of the shop it holds.
inline QString shopInFile(const QString& path) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok") << path.toStdString();
  return QString::fromStdString(db.execAndGet("SELECT name FROM stores LIMIT 1").getString());
}

class ControllerOnboardingTest : public ControllerTest {
 protected:
  static inline const QString kOwnerEmail = QStringLiteral("ama@amagold.test");
  // The PIN of the owner wizardAnswers() sets up, and of the cashier
  // addCashier() adds.
  static inline const QString kOwnerPin = QStringLiteral("4826");
  static inline const QString kCashierPin = QStringLiteral("1357");

  static ControllerEnvironment withProvisioning(ControllerEnvironment variables = {}) {
    variables.emplace_back(QStringLiteral("VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING"),
                           QStringLiteral("1"));
    return variables;
  }

  static VelmorantController::OwnerOnboardingInput wizardAnswers() {
    return {.shopName = QStringLiteral("Ama Gold Traders"),
            .phone = QStringLiteral("0244 000 111"),
            .ownerName = QStringLiteral("Ama Mensah"),
            .ownerEmail = kOwnerEmail,
            .pin = kOwnerPin,
            .address = QStringLiteral("12 Ring Road, Accra"),
            .taxProfileCode = QStringLiteral("ghana_vat_2026")};
  }

  static bool onboard(VelmorantController& controller,
                      const VelmorantController::OwnerOnboardingInput& input = wizardAnswers()) {
    return waitForTask(controller.completeOwnerOnboarding(input));
  }

  // Adds the cashier Kwame (PIN kCashierPin) to `shop`, as its owner does.
  static void addCashier(VelmorantController& shop) {
    EXPECT_TRUE(waitForTask(shop.saveStaffMember({.username = QStringLiteral("kwame"),
                                                  .displayName = QStringLiteral("Kwame Cashier"),
                                                  .role = UserRole::cashier,
                                                  .pin = kCashierPin})))
        << shop.statusMessage().toStdString();
  }

  // A shop onboarded on this terminal whose cloud link has not been made
  // yet: the sync run of the onboarding finds no cloud.
  std::unique_ptr<VelmorantController> onboardedOffline(
      const QString& folder, const ControllerEnvironment& variables = withProvisioning()) {
    auto controller = start(variables, folder);
    Access::state(*controller).cloudProvisioning = [](bool) -> QCoro::Task<bool> {
      co_return false;
    };
    EXPECT_TRUE(onboard(*controller)) << controller->statusMessage().toStdString();
    Access::state(*controller).cloudProvisioning = {};
    return controller;
  }

  // A shop onboarded and linked to the test backend's cloud by its
  // onboarding.
  std::unique_ptr<VelmorantController> onboardedAndLinked(const QString& folder) {
    auto controller = start(withProvisioning(), folder);
    EXPECT_TRUE(onboard(*controller)) << controller->statusMessage().toStdString();
    EXPECT_EQ(controller->terminalProfile().cloudProvisioningStatus,
              CloudProvisioningStatus::linked);
    return controller;
  }

  std::vector<BackendRequest> provisioningRequests() const {
    return backend.requestsTo(TestCloudRoutes::kProvisionPath);
  }

  // Everything of the shop's identity and staff, held and stored.
  struct ShopSnapshot {
    StoreProfile heldStore;
    TerminalProfile heldTerminal;
    std::optional<StoreProfile> store;
    std::optional<TerminalProfile> terminal;
    std::vector<UserAccount> users;
    std::optional<LocalCloudIdentityMapping> mapping;
    std::optional<DeviceRegistrationRecord> registration;
    std::map<std::string, std::int64_t> rows;
  };

  static ShopSnapshot snapshot(VelmorantController& controller) {
    const PosRepository& repository = Access::repository(controller);
    return ShopSnapshot{.heldStore = controller.storeProfile(),
                        .heldTerminal = controller.terminalProfile(),
                        .store = repository.getStoreProfile(),
                        .terminal = repository.getTerminalProfile(),
                        .users = repository.listUsers(),
                        .mapping = repository.getLocalCloudIdentityMapping(),
                        .registration = repository.getDeviceRegistration(),
                        .rows = rowCounts(controller)};
  }

  // Each part on its own, so a failure names what changed.
  static void expectUnchanged(const ShopSnapshot& before, const ShopSnapshot& after) {
    EXPECT_TRUE(before.heldStore == after.heldStore) << "held store profile";
    EXPECT_TRUE(before.heldTerminal == after.heldTerminal) << "held terminal profile";
    EXPECT_TRUE(before.store == after.store) << "stored store profile";
    EXPECT_TRUE(before.terminal == after.terminal) << "stored terminal profile";
    EXPECT_TRUE(before.users == after.users) << "users";
    EXPECT_TRUE(before.mapping == after.mapping) << "identity mapping";
    EXPECT_TRUE(before.registration == after.registration) << "device registration";
    EXPECT_EQ(before.rows, after.rows);
  }

  static std::optional<QString> authorizationOf(VelmorantController& controller) {
    for (const auto& [name, value] :
         Access::state(controller).syncCoordinator->port().backend().headers()) {
      if (name == QStringLiteral("authorization")) return value;
    }
    return std::nullopt;
  }

  TestCloudRoutes cloud{backend};
};

// A shop in the test backend's cloud whose owner can recover it on a
// terminal: one store with one branch, and the owner's cloud account.
struct RecoverableCloudShop {
  static inline const QString kTenant = QStringLiteral("t-adum");
  static inline const QString kStore = QStringLiteral("s-adum");
  static inline const QString kBranch = QStringLiteral("b-main");
  static inline const QString kOptionKey = QStringLiteral("t-adum:s-adum:b-main");
  static inline const QString kEmail = QStringLiteral("owner.adum@adum.test");
  static inline const QString kPassword = QStringLiteral("goldpass1");

  static void addTo(TestCloudRoutes& cloud) {
    cloud.addTenant(kTenant);
    cloud.addStore(kTenant, kStore, QStringLiteral("Adum Gold Traders"));
    cloud.addBranch(kTenant, kStore, kBranch, QStringLiteral("Main counter"));
    cloud.addAccount({.email = kEmail, .password = kPassword, .tenantId = kTenant});
  }
};

}  // namespace velmorant::testing
