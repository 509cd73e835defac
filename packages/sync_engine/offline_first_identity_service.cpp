/*
 * Gives a device its local shop identity and keeps the identity mapping, device registration,
 * store profile and users in step with one another. A device gets its identity either by creating
 * a shop or by joining one; only then can it be linked to the cloud or issue a setup pack for
 * another device. The onboarding check can also repair unusable ids along the way. The service
 * caches no records: its methods read what they need from the repository, and each group of writes
 * runs in one transaction.
 */
#include "sync_engine/offline_first_identity_service.h"

#include "core_domain/errors.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/text_utils.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include <array>
#include <functional>

namespace velmorant {

namespace {

// Both places that build a mapping, the first-device setup and the join, use this id, so a join
// writes its mapping under the same id as the one it takes over from.
const QString kPrimaryMappingId = QStringLiteral("primary");
// These three defaults fill blank fields of the store profile during repair, and are also what a
// joined shop starts with.
const QString kDefaultCurrency = QStringLiteral("GHS");
const QString kDefaultCountry = QStringLiteral("GH");
const QString kDefaultTimeZone = QStringLiteral("Africa/Accra");

bool isOwnerOrAdmin(const UserAccount& user) {
  return user.role == UserRole::owner || user.role == UserRole::admin;
}

// An absent registration counts as not joined. A true result therefore proves that the
// registration is present, which joinExistingShopFromPayload relies on when it dereferences it.
bool isJoinedDevice(const std::optional<DeviceRegistrationRecord>& registration) {
  return registration && registration->setupMode == DeviceSetupMode::joinExistingShop;
}

// One unusable id among the five is enough to make the whole mapping unusable and so a candidate
// for repair. The cloud ids play no part.
bool isUsableMapping(const std::optional<LocalCloudIdentityMapping>& mapping) {
  return mapping && OfflineFirstIdentityService::isUsableLocalId(mapping->localTenantId) &&
         OfflineFirstIdentityService::isUsableLocalId(mapping->localStoreId) &&
         OfflineFirstIdentityService::isUsableLocalId(mapping->localBranchId) &&
         OfflineFirstIdentityService::isUsableLocalId(mapping->localDeviceId) &&
         OfflineFirstIdentityService::isUsableLocalId(mapping->localOwnerAdminId);
}

// With a mapping present, the two device ids must be identical, compared without trimming. Without
// a mapping, only the registration's own id is judged.
bool isUsableRegistration(const std::optional<DeviceRegistrationRecord>& registration,
                          const std::optional<LocalCloudIdentityMapping>& mapping) {
  return registration &&
         OfflineFirstIdentityService::isUsableLocalId(registration->localDeviceId) &&
         (!mapping || registration->localDeviceId == mapping->localDeviceId);
}

// All four ids must match exactly. A user who differs only in the device id is out of scope and
// gets moved by the repair.
bool isInScope(const UserAccount& user, const LocalCloudIdentityMapping& mapping) {
  return user.tenantId == mapping.localTenantId && user.storeId == mapping.localStoreId &&
         user.branchId == mapping.localBranchId && user.deviceId == mapping.localDeviceId;
}

// Runs `action` inside the caller's open transaction, else in one of its
// own that counts as open, so that the operations it calls join it.
void inOneTransaction(const PosRepository& repository, const std::function<void()>& action) {
  if (repository.store().transactionDepth() > 0) {
    action();
  } else {
    repository.runInImmediateTransaction(action);
  }
}

// Returns the text untrimmed when it is not blank, so callers that want it trimmed do so
// beforehand.
QString nonBlankOr(const std::optional<QString>& text, const QString& fallback) {
  return isBlank(text) ? fallback : *text;
}

}  // namespace

// One shared instance, built on first use. isLocalOnboardingComplete returns it by value, so its
// callers get their own copy.
const LocalOnboardingCompletion& LocalOnboardingCompletion::notComplete() {
  static const LocalOnboardingCompletion answer{};
  return answer;
}

// Keeps plain pointers and owns neither object, so the repository and the random generator must
// both outlive the service.
OfflineFirstIdentityService::OfflineFirstIdentityService(const PosRepository& repository,
                                                         QRandomGenerator* random)
    : m_repository(&repository), m_random(random) {}

std::optional<LocalCloudIdentityMapping> OfflineFirstIdentityService::currentMapping() const {
  return m_repository->getLocalCloudIdentityMapping();
}

std::optional<DeviceRegistrationRecord> OfflineFirstIdentityService::currentDeviceRegistration()
    const {
  return m_repository->getDeviceRegistration();
}

// Joins the kind, the current time in microseconds and a random number, the last two in base 36,
// where 35 is written "z" and 36 "10". The random part keeps ids apart that are made within the
// same microsecond. It lies between 0 and 2147483646, at most six digits.
QString OfflineFirstIdentityService::newLocalId(const QString& kind) const {
  const std::int64_t micros = UtcDateTime::now().microsecondsSinceEpoch();
  const quint32 random = m_random->bounded(2147483647u);
  return QStringLiteral("local_") + kind + QLatin1Char('_') + QString::number(micros, 36) +
         QLatin1Char('_') + QString::number(random, 36);
}

// Rejects blank ids and placeholders, ignoring case and outer spaces. "REPLACE_ME" is refused
// anywhere in the text, but the demo ids only as the whole text: " tenant_demo " fails while
// "TENANT_DEMO_2" passes.
bool OfflineFirstIdentityService::isUsableLocalId(const QString& id) {
  const QString trimmed = trimText(id);
  if (trimmed.isEmpty()) return false;
  const QString upper = trimmed.toUpper();
  if (upper.contains(QLatin1String("REPLACE_ME"))) return false;
  static const std::array<QLatin1String, 4> kDemoIds{
      QLatin1String("TENANT_DEMO"), QLatin1String("STORE_DEMO"), QLatin1String("BRANCH_DEMO"),
      QLatin1String("DEVICE_DEMO")};
  for (const auto& demo : kDemoIds) {
    if (upper == demo) return false;
  }
  return true;
}

// Fills in whichever of the mapping, registration and store profile is missing and keeps those
// already stored. A second call with both mapping and registration in place returns them without
// writing, and the request is then ignored.
OfflineFirstIdentityResult OfflineFirstIdentityService::ensureFirstDeviceOfflineIdentity(
    const FirstDeviceIdentityRequest& request) const {
  const auto mapping = m_repository->getLocalCloudIdentityMapping();
  const auto registration = m_repository->getDeviceRegistration();
  if (mapping && registration) return {*mapping, *registration};

  const UtcDateTime now = UtcDateTime::now();
  // A stored id wins, then a non-blank id from the request, trimmed, then a new one. The stored id
  // is taken as it is, even if isUsableLocalId would refuse it; replacing such ids is left to the
  // repair in isLocalOnboardingComplete.
  const auto pick = [this](const std::optional<QString>& stored,
                           const std::optional<QString>& given, const char* kind) {
    if (stored) return *stored;
    if (auto trimmed = trimmedOrAbsent(given)) return *trimmed;
    return newLocalId(QLatin1String(kind));
  };
  const auto fromMapping = [&mapping](QString LocalCloudIdentityMapping::*field) {
    return mapping ? std::optional<QString>(*mapping.*field) : std::nullopt;
  };
  const QString tenantId =
      pick(fromMapping(&LocalCloudIdentityMapping::localTenantId), request.tenantId, "tenant");
  const QString storeId =
      pick(fromMapping(&LocalCloudIdentityMapping::localStoreId), request.storeId, "store");
  const QString branchId =
      pick(fromMapping(&LocalCloudIdentityMapping::localBranchId), request.branchId, "branch");
  // When only a registration is stored, its device id is carried into the new mapping. Otherwise
  // the two records would name different devices and isUsableRegistration would reject the pair.
  std::optional<QString> storedDeviceId = fromMapping(&LocalCloudIdentityMapping::localDeviceId);
  if (!storedDeviceId && registration) storedDeviceId = registration->localDeviceId;
  const QString deviceId = pick(storedDeviceId, request.deviceId, "device");
  const QString ownerAdminId = pick(fromMapping(&LocalCloudIdentityMapping::localOwnerAdminId),
                                    request.ownerAdminId, "owner_admin");

  // A stored mapping is taken whole, including its status and creation time; the ids picked above
  // matter only when a new one is built.
  const LocalCloudIdentityMapping builtMapping = mapping.value_or(LocalCloudIdentityMapping{
      .id = kPrimaryMappingId,
      .localTenantId = tenantId,
      .localStoreId = storeId,
      .localBranchId = branchId,
      .localDeviceId = deviceId,
      .localOwnerAdminId = ownerAdminId,
      .mappingStatus = LocalCloudMappingStatus::localOnly,
      .createdAt = now,
      .updatedAt = now,
  });
  const DeviceRegistrationRecord builtRegistration = registration.value_or(DeviceRegistrationRecord{
      .localDeviceId = deviceId,
      .deviceName = request.deviceLabel,
      .deviceRole = QStringLiteral("main_cashier"),
      .setupMode = DeviceSetupMode::createNewShop,
      .registrationState = DeviceRegistrationState::firstDeviceOffline,
      .registeredAt = now,
      .lastSeenAt = now,
  });

  inOneTransaction(*m_repository, [&] {
    m_repository->saveLocalCloudIdentityMapping(builtMapping.copyWith(now));
    m_repository->saveDeviceRegistration(builtRegistration.copyWith(now));
    // An existing store profile is left alone, so the shop name and contact details in the request
    // count only when there is none.
    if (!m_repository->getStoreProfile()) {
      m_repository->saveStoreProfile(StoreProfile{
          .id = storeId,
          .tenantId = tenantId,
          .branchId = branchId,
          .deviceId = deviceId,
          .name = request.shopName,
          .currencyCode = request.currencyCode,
          .countryCode = request.countryCode,
          .timeZone = request.timeZone,
          .phone = request.phone,
          .address = request.address,
      });
    }
  });
  return {builtMapping, builtRegistration};
}

// Decides in steps: a real shop name, at least one active user with a PIN, and an owner or admin
// among them unless the device joined a shop. Only then are the ids looked at. Unusable ids don't
// make onboarding incomplete; they are repaired when the check asks for it and reported as they
// stand when it does not.
LocalOnboardingCompletion OfflineFirstIdentityService::isLocalOnboardingComplete(
    const LocalOnboardingCheck& check) const {
  const auto store = m_repository->getStoreProfile();
  // Names are compared trimmed but with case, so " Demo Shop " matches a demo name of "Demo Shop"
  // and "demo shop" does not.
  if (!store || trimText(store->name).isEmpty() ||
      trimText(store->name) == trimText(check.demoStoreName)) {
    return LocalOnboardingCompletion::notComplete();
  }

  // Kept as a lambda because it runs twice: now for the checks, and again after the repair to
  // report the users as they are then stored.
  const auto realActivePinUsers = [&] {
    std::vector<UserAccount> users;
    for (UserAccount& user : m_repository->listUsers()) {
      if (!user.isActive || check.ignoredUserIds.contains(user.id)) continue;
      if (isBlank(user.pinHash) && isBlank(user.pin)) continue;
      users.push_back(std::move(user));
    }
    return users;
  };
  const std::vector<UserAccount> pinUsers = realActivePinUsers();
  if (pinUsers.empty()) return LocalOnboardingCompletion::notComplete();

  const auto mapping = m_repository->getLocalCloudIdentityMapping();
  std::optional<DeviceRegistrationRecord> registration;
  // The registration for the mapping's own device comes first. The fallback may find one for
  // another device, which isUsableRegistration then refuses, so that the repair brings the two
  // together.
  if (mapping) registration = m_repository->getDeviceRegistration(mapping->localDeviceId);
  if (!registration) registration = m_repository->getDeviceRegistration();

  const bool joined = isJoinedDevice(registration);
  // Points into pinUsers, which is const and stays unchanged, so the pointer remains valid through
  // the repair. The first owner or admin in list order is taken.
  const UserAccount* owner = nullptr;
  for (const UserAccount& user : pinUsers) {
    if (isOwnerOrAdmin(user)) {
      owner = &user;
      break;
    }
  }
  if (!joined && !owner) return LocalOnboardingCompletion::notComplete();

  if ((isUsableMapping(mapping) && isUsableRegistration(registration, mapping)) ||
      !check.repairIdentity) {
    return LocalOnboardingCompletion{.isComplete = true,
                                     .identityRepaired = false,
                                     .mapping = mapping,
                                     .registration = registration,
                                     .pinUsers = pinUsers};
  }

  // Repair. In join mode without an owner, the first PIN user stands in.
  if (!owner) owner = &pinUsers.front();
  // Tries the caller's fallback before the stored id and skips whichever is blank or a
  // placeholder. With a fallback of "TENANT_DEMO" and a stored " t-7 " the result is "t-7"; if
  // neither is usable, a new id is made.
  const auto repairedId = [this](const std::optional<QString>& fallback,
                                 const std::optional<QString>& stored, const char* kind) {
    for (const auto& candidate : {fallback, stored}) {
      if (auto trimmed = trimmedOrAbsent(candidate); trimmed && isUsableLocalId(*trimmed)) {
        return *trimmed;
      }
    }
    return newLocalId(QLatin1String(kind));
  };
  const QString tenantId = repairedId(check.fallbackTenantId, store->tenantId, "tenant");
  const QString storeId = repairedId(check.fallbackStoreId, store->id, "store");
  const QString branchId = repairedId(check.fallbackBranchId, store->branchId, "branch");
  // The store's device id comes first; the registration's is considered only when that one is
  // blank.
  const std::optional<QString> storedDeviceId =
      !isBlank(store->deviceId)
          ? store->deviceId
          : (registration ? std::optional<QString>(registration->localDeviceId) : std::nullopt);
  const QString deviceId = repairedId(check.fallbackDeviceId, storedDeviceId, "device");
  const QString ownerAdminId =
      isUsableLocalId(owner->id) ? trimText(owner->id) : newLocalId(QStringLiteral("owner_admin"));

  LocalCloudIdentityMapping repairedMapping;
  DeviceRegistrationRecord repairedRegistration;
  // ensureFirstDeviceOfflineIdentity opens its own inOneTransaction, which finds this one open and
  // joins it. The ids, users and store profile therefore change together, not one by one.
  inOneTransaction(*m_repository, [&] {
    // Creates what is missing. Stored ids take precedence over the ones passed here, which is why
    // the result is still checked for unusable ids below.
    const OfflineFirstIdentityResult ensured = ensureFirstDeviceOfflineIdentity({
        .shopName = store->name,
        .address = store->address,
        .phone = store->phone.value_or(QString()),
        .deviceLabel = nonBlankOr(check.deviceLabel, QStringLiteral("Main cashier device")),
        .tenantId = tenantId,
        .storeId = storeId,
        .branchId = branchId,
        .deviceId = deviceId,
        .ownerAdminId = ownerAdminId,
        .countryCode = nonBlankOr(store->countryCode, kDefaultCountry),
        .currencyCode = nonBlankOr(store->currencyCode, kDefaultCurrency),
        .timeZone = nonBlankOr(store->timeZone, kDefaultTimeZone),
    });
    const UtcDateTime now = UtcDateTime::now();

    // A mapping and registration that were already stored keep their ids
    // unless those are unusable: then the repaired ones replace them.
    repairedMapping = ensured.mapping;
    const auto replaceUnusable = [](QString& id, const QString& repaired) {
      if (!isUsableLocalId(id)) id = repaired;
    };
    replaceUnusable(repairedMapping.localTenantId, tenantId);
    replaceUnusable(repairedMapping.localStoreId, storeId);
    replaceUnusable(repairedMapping.localBranchId, branchId);
    replaceUnusable(repairedMapping.localDeviceId, deviceId);
    replaceUnusable(repairedMapping.localOwnerAdminId, ownerAdminId);
    // Compared before copyWith(now), so the mapping is saved a second time only if an id was
    // really replaced.
    if (repairedMapping != ensured.mapping) {
      repairedMapping = repairedMapping.copyWith(now);
      m_repository->saveLocalCloudIdentityMapping(repairedMapping);
    }
    repairedRegistration = ensured.registration;
    // The registration follows the mapping's device id, since the two must be equal to count as
    // usable. The corrected record is saved before the others are removed, and the removal spares
    // its id.
    if (repairedRegistration.localDeviceId != repairedMapping.localDeviceId) {
      repairedRegistration.localDeviceId = repairedMapping.localDeviceId;
      repairedRegistration = repairedRegistration.copyWith(now);
      m_repository->saveDeviceRegistration(repairedRegistration);
      m_repository->removeDeviceRegistrationsOtherThan(repairedRegistration.localDeviceId);
    }

    // Brings the PIN users into the repaired scope. For each one outside it, a copy with the old
    // ids is saved as inactive, then a copy with the mapping's ids that stays active. The inactive
    // copy goes first, so the last write for a user is the active one.
    for (const UserAccount& user : pinUsers) {
      if (isInScope(user, repairedMapping)) continue;
      UserAccount retired = user;
      retired.isActive = false;
      m_repository->saveUser(retired);
      UserAccount moved = user;
      moved.tenantId = repairedMapping.localTenantId;
      moved.storeId = repairedMapping.localStoreId;
      moved.branchId = repairedMapping.localBranchId;
      moved.deviceId = repairedMapping.localDeviceId;
      m_repository->saveUser(moved);
    }

    // Read again because the profile's own id may change here. It is saved under the mapping's
    // store id first, and profiles with other ids are removed afterwards, so the current one is
    // kept.
    if (const auto current = m_repository->getStoreProfile()) {
      m_repository->saveStoreProfile(
          current->copyWith({.id = repairedMapping.localStoreId,
                             .tenantId = repairedMapping.localTenantId,
                             .branchId = repairedMapping.localBranchId,
                             .deviceId = repairedMapping.localDeviceId}));
      m_repository->removeStoreProfilesOtherThan(repairedMapping.localStoreId);
    }
  });

  // identityRepaired is worked out from the final records by the same two checks that led to the
  // repair, not simply set to true.
  return LocalOnboardingCompletion{
      .isComplete = true,
      .identityRepaired = isUsableMapping(repairedMapping) &&
                          isUsableRegistration(repairedRegistration, repairedMapping),
      .mapping = repairedMapping,
      .registration = repairedRegistration,
      .pinUsers = realActivePinUsers(),
  };
}

// Records the cloud ids on the mapping, the registration and the store profile in one transaction.
// A local mapping must exist, else it throws StateError before anything is written; a missing
// registration or store profile is just skipped. The local ids are not altered, and a blank cloud
// owner id is stored as absent.
LocalCloudIdentityMapping OfflineFirstIdentityService::saveCloudLink(
    const CloudLinkIds& ids) const {
  const auto mapping = m_repository->getLocalCloudIdentityMapping();
  if (!mapping) {
    throw StateError(QStringLiteral("Create the offline shop identity before cloud linking."));
  }
  const UtcDateTime now = UtcDateTime::now();
  const LocalCloudIdentityMapping linked =
      mapping->copyWith(now, {.mappingStatus = LocalCloudMappingStatus::cloudLinked,
                              .cloudTenantId = ids.cloudTenantId,
                              .cloudStoreId = ids.cloudStoreId,
                              .cloudBranchId = ids.cloudBranchId,
                              .cloudDeviceId = ids.cloudDeviceId,
                              .cloudOwnerAdminId = trimmedOrAbsent(ids.cloudOwnerAdminId),
                              .linkedAt = now});

  inOneTransaction(*m_repository, [&] {
    m_repository->saveLocalCloudIdentityMapping(linked);
    m_repository->backfillCloudSyncMetadata(linked);
    if (const auto registration = m_repository->getDeviceRegistration(mapping->localDeviceId)) {
      // The setup mode picks the state, so a device that joined a shop stays recognisable as
      // joined after linking.
      const auto state = registration->setupMode == DeviceSetupMode::joinExistingShop
                             ? DeviceRegistrationState::joinLinked
                             : DeviceRegistrationState::cloudLinked;
      m_repository->saveDeviceRegistration(registration->copyWith(
          now, {.registrationState = state, .cloudDeviceId = ids.cloudDeviceId, .linkedAt = now}));
    }
    if (const auto store = m_repository->getStoreProfile()) {
      m_repository->saveStoreProfile(store->copyWith({.cloudTenantId = ids.cloudTenantId,
                                                      .cloudStoreId = ids.cloudStoreId,
                                                      .cloudBranchId = ids.cloudBranchId}));
    }
  });
  return linked;
}

// Gives the reason why a new shop can't be created on this device, or nothing when it can. It does
// not throw, so the caller can show the text. A cloud tenant id alone counts as linked, whatever
// the mapping status says.
std::optional<QString> OfflineFirstIdentityService::createNewShopBlocker() const {
  const auto mapping = m_repository->getLocalCloudIdentityMapping();
  if (mapping && (!isBlank(mapping->cloudTenantId) ||
                  mapping->mappingStatus == LocalCloudMappingStatus::cloudLinked)) {
    return QStringLiteral(
        "This device is already linked to a shop. Use Join existing shop for another device.");
  }
  if (isJoinedDevice(m_repository->getDeviceRegistration())) {
    return QStringLiteral(
        "This device is already in join-shop mode. Finish joining the shop or restore from "
        "backup.");
  }
  return std::nullopt;
}

// A cloud-linked device is refused even with the replace flag. Otherwise an empty device may join,
// a joined one may join again without the flag, and one with its own local shop needs the flag.
void OfflineFirstIdentityService::requireDeviceMayJoin(bool allowReplacingActiveLocalData) const {
  const auto mapping = m_repository->getLocalCloudIdentityMapping();
  const auto registration = m_repository->getDeviceRegistration();
  if (mapping && mapping->mappingStatus == LocalCloudMappingStatus::cloudLinked) {
    throw StateError(QStringLiteral("This device is already linked to a shop."));
  }
  if ((mapping || registration) && !isJoinedDevice(registration) &&
      !allowReplacingActiveLocalData) {
    throw StateError(QStringLiteral(
        "This device already has local shop data. Confirm before importing a setup file."));
  }
}

OfflineFirstIdentityResult OfflineFirstIdentityService::joinExistingShopFromSetupPack(
    const QString& deviceLabel, const DeviceSetupPack& pack,
    bool allowReplacingActiveLocalData) const {
  // The pack is validated before it is converted; the payload made from it then goes through its
  // own validation in the next method.
  pack.validateForDeviceJoin();
  return joinExistingShopFromPayload(allowReplacingActiveLocalData, deviceLabel,
                                     QStringLiteral("cashier"), pack.toJoinPayload());
}

// Validates and checks permission before reading or building anything, then writes the new
// identity over the old. A repeated join keeps the device id and registration time. If the device
// held another shop, that shop's profile is removed and its users are deactivated, not deleted.
OfflineFirstIdentityResult OfflineFirstIdentityService::joinExistingShopFromPayload(
    bool allowReplacingActiveLocalData, const QString& deviceLabel, const QString& deviceRole,
    const OnboardingJoinPayload& payload) const {
  payload.validateForDeviceJoin();
  requireDeviceMayJoin(allowReplacingActiveLocalData);
  const auto mapping = m_repository->getLocalCloudIdentityMapping();
  const auto registration = m_repository->getDeviceRegistration();
  const bool alreadyJoined = isJoinedDevice(registration);

  const UtcDateTime now = UtcDateTime::now();
  // Only a device that has already joined keeps its id. One that gives up its own shop gets a new
  // id, even though its old mapping holds one.
  const QString deviceId =
      alreadyJoined ? registration->localDeviceId : newLocalId(QStringLiteral("device"));
  const QString ownerAdminId =
      mapping ? mapping->localOwnerAdminId : newLocalId(QStringLiteral("owner_admin"));

  // Built afresh, so cloud ids from an earlier mapping are not carried over; only the owner id and
  // creation time survive. The status is localOnly, which lets requireDeviceMayJoin accept another
  // join until saveCloudLink runs.
  const LocalCloudIdentityMapping joinedMapping{
      .id = kPrimaryMappingId,
      .localTenantId = payload.localTenantId,
      .localStoreId = payload.localStoreId,
      .localBranchId = payload.localBranchId,
      .localDeviceId = deviceId,
      .localOwnerAdminId = ownerAdminId,
      .mappingStatus = LocalCloudMappingStatus::localOnly,
      .createdAt = mapping ? mapping->createdAt : now,
      .updatedAt = now,
  };
  const DeviceRegistrationRecord joinedRegistration{
      .localDeviceId = deviceId,
      .deviceName = nonBlankOr(trimText(deviceLabel), QStringLiteral("Linked cashier device")),
      .deviceRole = nonBlankOr(trimText(deviceRole), payload.deviceRole),
      .setupMode = DeviceSetupMode::joinExistingShop,
      .registrationState = DeviceRegistrationState::joinLinked,
      .registeredAt = alreadyJoined ? registration->registeredAt : now,
      .linkedAt = now,
      .lastSeenAt = now,
  };
  const StoreProfile joinedStore{
      .id = payload.localStoreId,
      .tenantId = payload.localTenantId,
      .branchId = payload.localBranchId,
      .deviceId = deviceId,
      .name = payload.shopName,
      .currencyCode = kDefaultCurrency,
      .countryCode = kDefaultCountry,
      .timeZone = kDefaultTimeZone,
  };

  // The scopes of the shop this device held until now, when it is another
  // shop than the one it joins.
  struct PreviousScope {
    std::optional<QString> tenantId;
    QString storeId;
  };
  // A blank tenant id can't prove a difference, so the store id then decides alone. When joining
  // T1/S1, a stored S1 without a tenant is the same shop, while T2/S1 and T1/S2 are other shops.
  const auto isOtherShop = [&payload](const std::optional<QString>& tenantId,
                                      const QString& storeId) {
    return storeId != payload.localStoreId ||
           (!isBlank(tenantId) && *tenantId != payload.localTenantId);
  };
  // The store profile and the mapping may name different shops, so both are collected, before the
  // writes below replace them. If they name the same one, the duplicate does no harm, as the
  // search stops at the first match.
  std::vector<PreviousScope> previousScopes;
  const auto previousStore = m_repository->getStoreProfile();
  if (previousStore && isOtherShop(previousStore->tenantId, previousStore->id)) {
    previousScopes.push_back({previousStore->tenantId, previousStore->id});
  }
  if (mapping && isOtherShop(mapping->localTenantId, mapping->localStoreId)) {
    previousScopes.push_back({mapping->localTenantId, mapping->localStoreId});
  }
  const auto inPreviousScope = [&previousScopes](const UserAccount& user) {
    for (const PreviousScope& scope : previousScopes) {
      if (user.storeId == scope.storeId &&
          (isBlank(scope.tenantId) || user.tenantId == scope.tenantId)) {
        return true;
      }
    }
    return false;
  };

  // The joined profile is saved last, after other profiles are removed. When the device joins the
  // same shop again, previousScopes is empty, so its users stay active.
  inOneTransaction(*m_repository, [&] {
    m_repository->saveLocalCloudIdentityMapping(joinedMapping);
    m_repository->saveDeviceRegistration(joinedRegistration);
    m_repository->removeDeviceRegistrationsOtherThan(deviceId);
    if (!previousScopes.empty()) {
      m_repository->removeStoreProfilesOtherThan(joinedStore.id);
      for (UserAccount user : m_repository->listUsers()) {
        if (!user.isActive || !inPreviousScope(user)) continue;
        user.isActive = false;
        m_repository->saveUser(user);
      }
    }
    m_repository->saveStoreProfile(joinedStore);
  });
  return {joinedMapping, joinedRegistration};
}

QString deviceSetupPackBranchName(const std::optional<QString>& branchId) {
  return isBlank(branchId) ? QStringLiteral("Main Branch")
                           : QStringLiteral("Branch ") + trimText(*branchId);
}

// Needs the mapping, registration and store profile together, and a device that is not disabled;
// otherwise it throws StateError. The shop and branch ids come from the mapping, so the joining
// device takes over the same local ids, and this device's id is passed along as the issuer.
DeviceSetupPack OfflineFirstIdentityService::generateDeviceSetupPack() const {
  const auto mapping = m_repository->getLocalCloudIdentityMapping();
  const auto registration = m_repository->getDeviceRegistration();
  const auto store = m_repository->getStoreProfile();
  if (!mapping || !registration || !store) {
    throw StateError(
        QStringLiteral("Create the shop on the main device before adding another device."));
  }
  if (registration->registrationState == DeviceRegistrationState::disabled) {
    throw StateError(QStringLiteral("This device is disabled and cannot add another device."));
  }
  return DeviceSetupPack::create({.shopName = store->name,
                                  .branchName = deviceSetupPackBranchName(store->branchId),
                                  .localTenantId = mapping->localTenantId,
                                  .localStoreId = mapping->localStoreId,
                                  .localBranchId = mapping->localBranchId,
                                  .issuerDeviceId = mapping->localDeviceId});
}

QString OfflineFirstIdentityService::generateDeviceSetupPackJson() const {
  return generateDeviceSetupPack().toJson();
}

}  // namespace velmorant
