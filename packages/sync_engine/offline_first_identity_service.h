#pragma once

#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/setup/device_setup_pack.h"
#include "core_domain/setup/onboarding_join_payload.h"
#include "core_domain/staff/user_account.h"

#include <QRandomGenerator>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

class PosRepository;

struct OfflineFirstIdentityResult {
  LocalCloudIdentityMapping mapping{};
  DeviceRegistrationRecord registration{};

  friend bool operator==(const OfflineFirstIdentityResult&,
                         const OfflineFirstIdentityResult&) = default;
};

// Whether this terminal finished its local onboarding: a configured store,
// staff who can sign in with a PIN, and (but on a joined device) an owner or
// admin among them.
struct LocalOnboardingCompletion {
  bool isComplete = false;
  // The identity had unusable ids and was repaired by this check.
  bool identityRepaired = false;
  std::optional<LocalCloudIdentityMapping> mapping{};
  std::optional<DeviceRegistrationRecord> registration{};
  // The real active PIN users, in display name order.
  std::vector<UserAccount> pinUsers{};

  // The one "not complete" answer: nothing found, nothing repaired.
  static const LocalOnboardingCompletion& notComplete();

  friend bool operator==(const LocalOnboardingCompletion&,
                         const LocalOnboardingCompletion&) = default;
};

// The first device's offline identity, made during owner onboarding. The
// preferred ids are used when given and not blank (trimmed), else new local
// ids are made; ids already in a stored mapping or registration win.
struct FirstDeviceIdentityRequest {
  QString shopName{};
  std::optional<QString> address{};
  QString phone{};
  QString deviceLabel{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<QString> ownerAdminId{};
  QString countryCode = QStringLiteral("GH");
  QString currencyCode = QStringLiteral("GHS");
  QString timeZone = QStringLiteral("Africa/Accra");
};

// What the onboarding check is told by the controller.
struct LocalOnboardingCheck {
  // A store of this name (trimmed) is the sample shop, never a configured one.
  QString demoStoreName{};
  QString deviceLabel{};
  // The running scope's ids, the first candidates of a repair.
  std::optional<QString> fallbackTenantId{};
  std::optional<QString> fallbackStoreId{};
  std::optional<QString> fallbackBranchId{};
  std::optional<QString> fallbackDeviceId{};
  // Repair an identity whose ids are unusable and move the staff into it.
  bool repairIdentity = false;
  // Users that never count (the sample users).
  QSet<QString> ignoredUserIds{};
};

// The ids the cloud backend gave the shop and this device.
struct CloudLinkIds {
  QString cloudTenantId{};
  QString cloudStoreId{};
  QString cloudBranchId{};
  QString cloudDeviceId{};
  std::optional<QString> cloudOwnerAdminId{};  // blank counts as none
};

// This terminal's shop identity: the mapping of its local ids to the
// cloud's, its device registration and the scope ids of its store profile.
// It keeps nothing itself; everything is read from and written to the store
// through the repository, synchronously. Every refusal is a StateError with
// the sentence the user sees, raised before anything is written; a failed
// write rolls the whole operation back.
// How a branch is named in the setup pack of a device of that branch, and
// so how the device knows it: "Branch " and its id, or "Main Branch" when
// the store has no branch id.
QString deviceSetupPackBranchName(const std::optional<QString>& branchId);

class OfflineFirstIdentityService {
 public:
  // `random` makes the random part of new local ids (the platform's secure
  // source unless a test gives its own).
  explicit OfflineFirstIdentityService(const PosRepository& repository,
                                       QRandomGenerator* random = QRandomGenerator::system());

  std::optional<LocalCloudIdentityMapping> currentMapping() const;
  std::optional<DeviceRegistrationRecord> currentDeviceRegistration() const;

  // Creates what is missing of the first device's identity: the mapping
  // ("primary", local only), the registration (createNewShop, first device
  // offline) and, when there is none, the store profile. With both a mapping
  // and a registration stored it writes nothing and returns them.
  OfflineFirstIdentityResult ensureFirstDeviceOfflineIdentity(
      const FirstDeviceIdentityRequest& request) const;

  // See LocalOnboardingCompletion. With `repairIdentity` an identity with an
  // unusable id (blank, "REPLACE_ME", a demo id) is repaired in one
  // transaction: missing records are created, unusable ids rewritten, the
  // staff and the store profile moved into the repaired scope (each moved
  // user's old row kept, inactive), and the store profiles and device
  // registrations the repair replaced removed.
  LocalOnboardingCompletion isLocalOnboardingComplete(const LocalOnboardingCheck& check) const;

  // Records the cloud link in the mapping, the queued sync tasks of its local
  // scope, the device registration and the store profile, in one transaction.
  // Returns the updated mapping.
  LocalCloudIdentityMapping saveCloudLink(const CloudLinkIds& ids) const;

  // Why this device may not create a new shop, or nothing when it may.
  std::optional<QString> createNewShopBlocker() const;

  // The device checks of every join, made before it writes: refuses a
  // device linked to a shop in the cloud ("This device is already linked to
  // a shop."), and one holding a shop identity of its own that it did not
  // get by joining, unless `allowReplacingActiveLocalData` ("This device
  // already has local shop data. Confirm before importing a setup file.").
  // Reads only.
  void requireDeviceMayJoin(bool allowReplacingActiveLocalData) const;

  // Joins the shop of a validated setup pack as a cashier device.
  OfflineFirstIdentityResult joinExistingShopFromSetupPack(
      const QString& deviceLabel, const DeviceSetupPack& pack,
      bool allowReplacingActiveLocalData = false) const;
  // Joins the shop of a validated join payload. The mapping, registration
  // and store profile are written in one transaction; a join that replaces
  // another shop removes that shop's store profile and device registration
  // and leaves its staff inactive.
  OfflineFirstIdentityResult joinExistingShopFromPayload(
      bool allowReplacingActiveLocalData, const QString& deviceLabel, const QString& deviceRole,
      const OnboardingJoinPayload& payload) const;

  // The pack with which another device joins this shop (a cashier, 24 hours).
  DeviceSetupPack generateDeviceSetupPack() const;
  QString generateDeviceSetupPackJson() const;

  // "local_<kind>_<UTC microseconds in base 36>_<random below 2^31-1 in base 36>".
  QString newLocalId(const QString& kind) const;
  // Not blank, no "REPLACE_ME" and none of the four demo ids, in any letter case.
  static bool isUsableLocalId(const QString& id);

 private:
  const PosRepository* m_repository;
  QRandomGenerator* m_random;
};

}  // namespace velmorant
