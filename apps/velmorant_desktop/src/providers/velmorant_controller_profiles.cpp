// The terminal and store profiles with usable ids, the running scope taken
// from them, and the refreshes later operations call after they change users
// or profiles.

#include "core_domain/clock.h"
#include "core_domain/text_utils.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

// ---- Terminal profile

TerminalProfile VelmorantController::defaultTerminalProfile() {
  return TerminalProfile{
      .deviceId = effectiveDeviceId(),
      .deviceLabel = m_state->config.deviceLabel,
      .provisionedAt = Clock::now(),
      .tenantId = effectiveTenantId(),
      .storeId = effectiveStoreId(),
      .branchId = effectiveBranchId(),
      .registrationStatus = TerminalRegistrationStatus::localOnly,
      .cloudProvisioningStatus = CloudProvisioningStatus::localOnly,
  };
}

void VelmorantController::seedTerminalProfileIfEmpty() {
  if (!m_state->repository->getTerminalProfile()) {
    m_state->repository->saveTerminalProfile(defaultTerminalProfile());
  }
}

// On a terminal running on a generated identity, every placeholder id of the
// profile takes its generated one, and the profile is stored again (changed
// or not). Otherwise the profile stays as it is.
TerminalProfile VelmorantController::normalizeTerminalProfileIdentity(TerminalProfile profile) {
  if (!usesOfflineFirstLocalIdentity()) return profile;
  if (requiresGeneratedOfflineFirstIdentity(profile.tenantId))
    profile.tenantId = effectiveTenantId();
  if (requiresGeneratedOfflineFirstIdentity(profile.storeId)) profile.storeId = effectiveStoreId();
  if (requiresGeneratedOfflineFirstIdentity(profile.branchId))
    profile.branchId = effectiveBranchId();
  if (requiresGeneratedOfflineFirstIdentity(profile.deviceId))
    profile.deviceId = effectiveDeviceId();
  m_state->repository->saveTerminalProfile(profile);
  return profile;
}

void VelmorantController::refreshTerminalProfile() {
  const std::optional<TerminalProfile> stored = m_state->repository->getTerminalProfile();
  m_state->terminalProfile =
      normalizeTerminalProfileIdentity(stored ? *stored : defaultTerminalProfile());
}

// ---- Store profile

// The sample shop under the running identity: its demo ids never reach the
// database.
StoreProfile VelmorantController::sampleStoreProfileInScope() {
  StoreProfile profile = sampleStoreProfile();
  profile.tenantId = effectiveTenantId();
  profile.id = effectiveStoreId();
  profile.branchId = effectiveBranchId();
  profile.deviceId = m_state->terminalProfile.deviceId;
  return profile;
}

void VelmorantController::seedStoreIfEmpty() {
  if (!m_state->repository->getStoreProfile() && m_state->config.allowsSampleData()) {
    m_state->repository->saveStoreProfile(sampleStoreProfileInScope());
  }
}

// As for the terminal profile; the device id takes the terminal's generated
// device id. So a default terminal keeps the sample shop, under its
// generated ids, as its stored profile from the first start on.
StoreProfile VelmorantController::normalizeStoreProfileIdentity(StoreProfile profile) {
  if (!usesOfflineFirstLocalIdentity()) return profile;
  if (requiresGeneratedOfflineFirstIdentity(profile.tenantId))
    profile.tenantId = effectiveTenantId();
  if (requiresGeneratedOfflineFirstIdentity(profile.id)) profile.id = effectiveStoreId();
  if (requiresGeneratedOfflineFirstIdentity(profile.branchId))
    profile.branchId = effectiveBranchId();
  if (requiresGeneratedOfflineFirstIdentity(profile.deviceId))
    profile.deviceId = effectiveDeviceId();
  m_state->repository->saveStoreProfile(profile);
  return profile;
}

void VelmorantController::loadStartupStoreProfile() {
  seedStoreIfEmpty();
  const std::optional<StoreProfile> stored = m_state->repository->getStoreProfile();
  m_state->storeProfile =
      normalizeStoreProfileIdentity(stored ? *stored : sampleStoreProfileInScope());
}

void VelmorantController::refreshStoreProfile() {
  const std::optional<StoreProfile> stored = m_state->repository->getStoreProfile();
  StoreProfile profile = stored ? *stored : sampleStoreProfileInScope();
  if (isBlank(profile.tenantId)) profile.tenantId = effectiveTenantId();
  if (isBlank(profile.branchId)) profile.branchId = effectiveBranchId();
  if (isBlank(profile.deviceId)) profile.deviceId = m_state->terminalProfile.deviceId;
  m_state->storeProfile = normalizeStoreProfileIdentity(std::move(profile));
}

// ---- Running scope and staff

void VelmorantController::buildStartupSyncContext() {
  const StoreProfile& store = m_state->storeProfile;
  m_state->syncContext = SyncContext{
      .tenantId = isBlank(store.tenantId) ? effectiveTenantId() : *store.tenantId,
      .storeId = store.id,
      .branchId = isBlank(store.branchId) ? effectiveBranchId() : *store.branchId,
      .deviceId = m_state->terminalProfile.deviceId,
  };
}

std::vector<UserAccount> VelmorantController::staffUsers() const {
  return staffAccountsOnce(signInRule(), *m_state->repository);
}

void VelmorantController::refreshAuthService() {
  m_state->authService = std::make_unique<PinAuthService>(signInRule());
}

const StoreProfile& VelmorantController::storeProfile() const { return m_state->storeProfile; }

const TerminalProfile& VelmorantController::terminalProfile() const {
  return m_state->terminalProfile;
}

const SyncContext& VelmorantController::syncContext() const { return m_state->syncContext; }

}  // namespace velmorant
