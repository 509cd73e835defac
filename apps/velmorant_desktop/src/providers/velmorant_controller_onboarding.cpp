// Owner onboarding: whether the first-run wizard is due, whether a new shop
// may be created here, the wizard's completion, and what a local onboarding
// left behind laid over the profiles at every start.

#include "auth/pin_auth_service.h"
#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/email_address.h"
#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "providers/onboarding_texts.h"
#include "providers/sample_shop_data.h"
#include "providers/staff_permission_label.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QPointer>

#include <algorithm>

namespace velmorant {

namespace {

// Picks the tenant requests out of the sync queue in finalizeCloudTenantOnboardingTasks; tasks of
// another entity type are passed over there.
const QString kTenantOnboardingEntityType = QStringLiteral("tenant_onboarding");
// Thrown or returned by both set-up checks, so the owner reads the same words whichever of them
// refuses.
const QString kShopAlreadySetUp = QStringLiteral(
    "This device already has a shop set up. Use PIN login, Join existing shop on another "
    "device, or Restore from backup.");

// Goes to the identity service as ignoredUserIds when localOnboardingCompletion asks whether this
// device has been set up.
QSet<QString> sampleUserIds() {
  QSet<QString> ids;
  for (const SampleUser& sample : sampleUsers()) ids.insert(sample.id);
  return ids;
}

// Either form of the PIN counts, the hash or the plain field, and a blank text counts as none.
// newAdminAccount fills in the hash alone.
bool hasPin(const UserAccount& user) { return !isBlank(user.pinHash) || !isBlank(user.pin); }

}  // namespace

// Builds the account in memory and leaves saving it to the caller. The PIN is hashed as given, so
// its four digits must have been checked before this is called.
UserAccount newAdminAccount(const QString& displayName, const QString& pin,
                            const SyncContext& scope, UtcDateTime now) {
  // One slug serves twice, as the username and as the readable part of the id, so the two agree.
  const QString username = onboardingSlugFor(displayName);
  return UserAccount{
      .id = ScopedIdFactory::create(QStringLiteral("admin"), {username},
                                    {.tenantId = scope.tenantId,
                                     .storeId = scope.storeId,
                                     .deviceId = scope.deviceId,
                                     .now = now}),
      .username = username,
      .displayName = displayName,
      .role = UserRole::admin,
      .tenantId = scope.tenantId,
      .storeId = scope.storeId,
      .branchId = scope.branchId,
      .deviceId = scope.deviceId,
      .pinHash = PinAuthService::hashPin(pin),
      .isActive = true,
      .permissions = defaultPermissions(UserRole::admin),
  };
}

// ---- Completing the wizard

QCoro::Task<bool> VelmorantController::completeOwnerOnboarding(OwnerOnboardingInput input) {
  // The body is moved into runBusyOperation, whose frame keeps it and its own copy of the input
  // alive while the set-up is suspended.
  BusyOperationBody body = [this, input]() -> QCoro::Task<QString> {
    co_return co_await runOwnerOnboarding(input);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Store setup"), std::move(body));
  // False covers two cases: the set-up failed, and its reason is on the status line, or another
  // operation was running and this one never began.
  co_return outcome == BusyOperationOutcome::succeeded;
}

// Runs as the body of a busy operation: the text returned becomes the status line, and a
// StateError thrown by a check becomes the failure text. The order is checks, commit, auth
// refresh, push, backups.
QCoro::Task<QString> VelmorantController::runOwnerOnboarding(OwnerOnboardingInput input) {
  // Every check ends the setup before anything is written. The wizard only
  // names the first owner of a shop that has none who can sign in: a shop
  // someone manages is never set up again over its staff.
  if (const std::optional<QString> blocker = createNewShopBlocker()) throw StateError(*blocker);
  // The blocker above and this question are not the same. A store profile that already looks
  // configured, on a device with no completed onboarding and no staff made up of samples alone,
  // can get past the blocker and is stopped here.
  if (!needsOwnerOnboarding()) throw StateError(kShopAlreadySetUp);
  // The input is this coroutine's own copy, so it is trimmed in place. A name made of spaces then
  // counts as empty, and what was checked is exactly what gets stored.
  input.shopName = trimText(input.shopName);
  input.phone = trimText(input.phone);
  input.ownerName = trimText(input.ownerName);
  input.pin = trimText(input.pin);
  input.ownerEmail = trimText(input.ownerEmail);
  input.address = trimmedOrAbsent(input.address);
  if (input.shopName.isEmpty() || input.phone.isEmpty() || input.ownerName.isEmpty()) {
    throw StateError(QStringLiteral("Store name, phone, and owner name are required"));
  }
  if (input.ownerEmail.isEmpty()) {
    throw StateError(QStringLiteral("Owner/admin email is required for web portal login"));
  }
  if (!isWellFormedEmailAddress(input.ownerEmail)) {
    throw StateError(QStringLiteral("Enter a valid owner/admin email for web portal login"));
  }
  // Compared after the trim, so spaces around the sample name do not get it through.
  // localOnboardingCompletion hands the same name to the identity service as the demo store's.
  if (input.shopName == QStringView(kSampleStoreName)) {
    throw StateError(
        QStringLiteral("Enter your real shop name (the default shop name is not allowed)."));
  }
  if (!PinAuthService::isFourDigitPin(input.pin)) {
    throw StateError(QStringLiteral("PIN must be exactly 4 digits"));
  }
  if (isPinAlreadyAssigned(input.pin, std::nullopt, true)) {
    throw StateError(QStringLiteral("PIN is already assigned to another active operator"));
  }

  // One time stamps the whole setup.
  const UtcDateTime now = Clock::now();
  // No co_await stands between the checks and this call, so the controller state they looked at is
  // the state the commit starts from.
  const UserAccount admin = commitOwnerOnboarding(input, now);
  // Reached once the commit has succeeded; a throw from it skips this line and leaves the auth
  // service as it was.
  refreshAuthService();
  // Copied before the push suspends, so the closing message names the e-mail of this set-up
  // whatever happens to the profile meanwhile.
  const StoreProfile store = m_state->storeProfile;

  // The controller may be destroyed while the push is awaited. After that no member may be
  // touched, and the empty status returned goes nowhere, because the busy operation's ending
  // checks its own pointer first.
  const QPointer<VelmorantController> alive(this);
  co_await syncAfterWrite();
  if (!alive) co_return QString();
  // Follows the push, so whatever that changed locally is in place when the backups begin.
  runStartupBackups();

  const QString status = QStringLiteral("Store setup complete. Tenant admin created for ") +
                         input.ownerName + QStringLiteral(". Web portal login will use ") +
                         store.email.value_or(QString()) +
                         QStringLiteral(
                             " + the cloud password after setup/reset; the 4-digit PIN stays "
                             "local to this desktop.");
  co_return status;
}

// The store and terminal profiles, the sample accounts made inactive, the
// offline shop identity, the admin and the seeded basics, the set-up's audit
// event, the admin at the counter with an open shift and the shop's request
// to the cloud: all of it or none. The identity service's writes join the
// transaction.
UserAccount VelmorantController::commitOwnerOnboarding(const OwnerOnboardingInput& input,
                                                       UtcDateTime now) {
  const SyncContext context = m_state->syncContext;
  // These four are copies, not references: the transaction replaces the members they come from,
  // and the catch block needs the values from before.
  const StoreProfile previousStore = m_state->storeProfile;
  const TerminalProfile previousTerminal = m_state->terminalProfile;
  const std::optional<UserAccount> previousUser = m_state->currentUser;
  const std::optional<SessionRecord> previousSession = m_state->activeSession;

  // The shop keeps no contact detail of the sample profile it may be set up
  // over: the wizard gives the phone, e-mail and address (none when left
  // blank), and a mobile money number the owner never gave is dropped.
  const std::optional<QString> sampleMobileMoney = sampleStoreProfile().mobileMoneyNumber;
  // The mobile money number is dropped when it equals the sample's and kept when it differs. Where
  // neither profile has one, the comparison also holds and the result is still none.
  const StoreProfile store = previousStore.copyWith({
      .id = context.storeId,
      .tenantId = context.tenantId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .name = input.shopName,
      .phone = input.phone,
      .email = input.ownerEmail,
      .address = input.address,
      .mobileMoneyNumber = previousStore.mobileMoneyNumber == sampleMobileMoney
                               ? std::nullopt
                               : previousStore.mobileMoneyNumber,
      .taxDisplayName = onboardingTaxDisplayName(input.taxProfileCode),
  });
  // A shop named "Corner Shop" gets the label "Corner Shop Velmorant Terminal". A status of
  // localOnly is not final: localOnboardingCompletion raises it to pending once it finds an
  // identity mapping that is not linked yet.
  const TerminalProfile terminal = previousTerminal.copyWith({
      .deviceId = context.deviceId,
      .deviceLabel = input.shopName + QStringLiteral(" Velmorant Terminal"),
      .provisionedAt = now,
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = context.branchId,
      .lastProvisioningAttemptAt = now,
      .cloudProvisioningStatus = m_state->config.allowsOfflineFirstOnboarding()
                                     ? CloudProvisioningStatus::pending
                                     : CloudProvisioningStatus::localOnly,
      .cloudProvisioningError = std::nullopt,
  });
  // Made before the transaction because the offline identity needs the admin's id, and it is
  // written ahead of the admin's own row.
  const UserAccount admin = newAdminAccount(input.ownerName, input.pin, context, now);

  const PosRepository& repository = *m_state->repository;
  // A rollback undoes the database alone. The controller's members are changed inside the
  // transaction too, so the catch block has to put them back by hand.
  try {
    // An immediate transaction takes SQLite's write lock at its start, so no other connection can
    // write between the staff list being read and the accounts being saved.
    repository.runInImmediateTransaction([&] {
      m_state->storeProfile = store;
      repository.saveStoreProfile(store);
      // Joins the transaction already open, so its rows roll back with the rest. It must come
      // before the audit event and the cloud request, which both read the terminal profile from
      // the state.
      keepTerminalProfile(terminal);
      // Every row of a demonstration account, however many hold it.
      const PinSignInRule staff = signInRule();
      // The rule sits in a named local so that it outlives the loop over its accounts. Each
      // account is taken by value, because the flag is changed before saving; accounts that are
      // not samples are left as they are.
      for (UserAccount user : staff.accounts()) {
        if (!isSampleUserId(user.id)) continue;
        user.isActive = false;
        repository.saveUser(user);
      }
      // Given the same scope ids as the two profiles, so identity, store and terminal describe one
      // shop. The owner it names is saved in the next step of this transaction, so neither is kept
      // without the other.
      m_state->identityService->ensureFirstDeviceOfflineIdentity({
          .shopName = input.shopName,
          .address = input.address,
          .phone = input.phone,
          .deviceLabel = input.shopName + QStringLiteral(" main device"),
          .tenantId = context.tenantId,
          .storeId = context.storeId,
          .branchId = context.branchId,
          .deviceId = context.deviceId,
          .ownerAdminId = admin.id,
      });
      repository.saveUser(admin);
      seedCategoriesIfMissing();
      seedIfEmpty();
      recordOwnerOnboardingAudit(admin);
      // The admin is made the current user and the previous session dropped before ensureSession
      // runs, so the shift it opens belongs to the new admin and not to whoever was at the counter
      // before.
      m_state->currentUser = admin;
      m_state->activeSession.reset();
      ensureSession();
      // Comes last and takes the terminal profile from the state, as keepTerminalProfile left it.
      // Being inside the transaction, a set-up that is rolled back leaves no request behind for a
      // shop that was not created.
      queueCloudTenantProvisioning(admin, now, store, m_state->terminalProfile);
    });
  } catch (...) {
    // Restores what the transaction may have replaced, then passes the error on so that
    // runBusyOperation can tell it on the status line.
    m_state->storeProfile = previousStore;
    m_state->terminalProfile = previousTerminal;
    m_state->currentUser = previousUser;
    m_state->activeSession = previousSession;
    throw;
  }
  return admin;
}

// The set-up's audit event, by its admin, in the set-up's transaction: the
// shop as it stands when made (its cloud link has an event of its own).
void VelmorantController::recordOwnerOnboardingAudit(const UserAccount& admin) {
  const AppConfig& config = m_state->config;
  JsonMap details = JsonMap::object();
  details["username"] = admin.username.toStdString();
  details["role"] = userRoleName(admin.role).toStdString();
  details["tenantId"] = json::text(admin.tenantId);
  details["storeId"] = json::text(admin.storeId);
  details["branchId"] = json::text(admin.branchId);
  details["tenantMode"] = tenantOperatingModeName(config.tenantOperatingMode()).toStdString();
  details["onboardingMode"] = onboardingModeName(config.onboardingMode()).toStdString();
  // Read from the state and not from a parameter, so the event is right only when the new terminal
  // profile has been kept first.
  details["cloudProvisioningStatus"] =
      name(m_state->terminalProfile.cloudProvisioningStatus).toStdString();
  details["webMobileVisibility"] = webMobileVisibilityLabel().toStdString();
  // Sorted, so the same set of permissions gives the same list in the trail.
  details["permissions"] = json::textList(sortedPermissionNames(admin));
  // The admin is passed explicitly because the set-up makes them the current user only after this
  // event is written.
  m_state->repository->saveAuditEvent(
      buildAuditEventFor(m_state->syncContext, admin, details, admin.id, QStringLiteral("staff"),
                         QStringLiteral("onboarding.tenant_admin_created")));
}

void VelmorantController::queueCloudTenantProvisioning(const UserAccount& admin,
                                                       UtcDateTime requestedAt,
                                                       const StoreProfile& store,
                                                       const TerminalProfile& terminal) {
  const AppConfig& config = m_state->config;
  // Returning quietly lets the set-up succeed on a terminal whose configuration has no cloud
  // provisioning; no request is queued then.
  if (!config.cloudTenantProvisioningCanRun()) return;
  JsonMap payload = JsonMap::object();
  payload["localTenantId"] = json::text(store.tenantId);
  payload["localStoreId"] = store.id.toStdString();
  payload["localBranchId"] = json::text(store.branchId);
  payload["localDeviceId"] = terminal.deviceId.toStdString();
  payload["storeName"] = store.name.toStdString();
  payload["storePhone"] = json::text(store.phone);
  payload["storeAddress"] = json::text(store.address);
  payload["ownerAdminId"] = admin.id.toStdString();
  payload["ownerAdminUsername"] = admin.username.toStdString();
  payload["ownerAdminDisplayName"] = admin.displayName.toStdString();
  payload["ownerAdminRole"] = userRoleName(admin.role).toStdString();
  // The owner's e-mail is taken from the store profile, where commitOwnerOnboarding put it; the
  // admin account is built without one.
  payload["ownerAdminEmail"] = json::text(store.email);
  // Turns the tax display name back into its code. commitOwnerOnboarding made that name from the
  // code the wizard gave, so the two onboarding functions must remain each other's reverse.
  payload["taxProfileCode"] = onboardingTaxProfileCode(store.taxDisplayName).toStdString();
  payload["onboardingMode"] = onboardingModeName(config.onboardingMode()).toStdString();
  payload["requestedAt"] = json::time(requestedAt);
  payload["visibility"] = "web_mobile_after_cloud_link";
  // The tenant id identifies the request, with the store id standing in when the tenant id is
  // blank.
  m_state->syncCoordinator->enqueueMutation(isBlank(store.tenantId) ? store.id : *store.tenantId,
                                            payload);
}

// Closes the queued tenant requests once the cloud link exists. An exception from the store ends
// the loop, so the requests not yet reached stay queued until the next call.
void VelmorantController::finalizeCloudTenantOnboardingTasks(
    UtcDateTime linkedAt, const std::optional<QString>& responseBody) {
  SqliteLocalStore& store = *m_state->store;
  for (const SyncTask& task : syncTasks()) {
    if (task.entityType() != kTenantOnboardingEntityType) continue;
    // Derived from the task's id alone, so closing the same task again gives the same receipt:
    // task "t1" becomes "cloud_tenant_linked_t1".
    const QString receiptId = QStringLiteral("cloud_tenant_linked_") + task.id();
    // Acknowledged first, then finalized, under the same receipt and time. A missing response is
    // recorded here as an empty JSON object, while the finalizing call receives it as missing.
    store.recordSyncAcknowledgement(task, receiptId, linkedAt,
                                    responseBody.value_or(QStringLiteral("{}")), 200);
    store.finalizeSuccessfulSyncTask(task, receiptId, linkedAt, responseBody);
  }
}

// ---- Whether the wizard is due

bool VelmorantController::needsOwnerOnboarding() {
  // A terminal that holds a shop but whose own scope has nobody who can sign
  // in (after joining another shop, say) shows the set-up again, never a
  // sign-in that no PIN opens.
  if (m_state->identityService->currentMapping() && !anyoneSignsInHere()) return true;
  // Asked before localOnboardingCompletion because this check only reads, while that one writes to
  // the profiles when it finds the onboarding complete.
  if (hasDurableOnboardingRecord()) return false;
  if (localOnboardingCompletion().isComplete) return false;
  // Staff made up of sample accounts alone means nobody real has been set up, so the wizard is due
  // even if the store profile looks configured.
  if (usesSeedUsersOnly()) return true;
  return !storeLooksConfiguredForOnboarding(m_state->storeProfile);
}

// Answers from stored rows: someone real must be able to sign in, and the shop must be known
// through an identity mapping or a configured store profile.
bool VelmorantController::hasDurableOnboardingRecord() const {
  const PosRepository& repository = *m_state->repository;
  const std::optional<DeviceRegistrationRecord> registration =
      m_state->identityService->currentDeviceRegistration();
  // A device without a registration is held to the stricter rule. An active cashier with a PIN is
  // enough on a terminal that joined an existing shop; elsewhere an owner or admin is needed.
  const bool ownerRequired =
      !registration || registration->setupMode != DeviceSetupMode::joinExistingShop;
  bool found = false;
  for (const UserAccount& user : repository.listUsers()) {
    if (!user.isActive || isSampleUserId(user.id) || !hasPin(user)) continue;
    if (ownerRequired && !isOwnerOrAdmin(user)) continue;
    found = true;
    break;
  }
  if (!found) return false;
  // A mapping settles it. Without one the store profile is read from the repository and not from
  // the state, so it is the saved shop that is judged.
  if (m_state->identityService->currentMapping()) return true;
  const std::optional<StoreProfile> store = repository.getStoreProfile();
  return store && storeLooksConfiguredForOnboarding(*store);
}

// Looks at staffUsers() and accepts any role, where hasDurableOnboardingRecord reads the
// repository's whole list and may insist on an owner or admin.
bool VelmorantController::anyoneSignsInHere() const {
  const std::vector<UserAccount> users = staffUsers();
  return std::any_of(users.begin(), users.end(), [](const UserAccount& user) {
    return user.isActive && !isSampleUserId(user.id) && hasPin(user);
  });
}

bool VelmorantController::usesSeedUsersOnly() const {
  const std::vector<UserAccount> users = staffUsers();
  // The empty check is needed because all_of is true for an empty list. A terminal without staff
  // is not counted as holding samples, and needsOwnerOnboarding goes on to judge the store
  // profile.
  return !users.empty() && std::all_of(users.begin(), users.end(), [](const UserAccount& user) {
    return isSampleUserId(user.id);
  });
}

// The order matters: localOnboardingCompletion, with its writes, runs only when there is no
// durable record. It is also why this method is not const.
bool VelmorantController::hasCompletedLocalDeviceOnboarding() {
  return hasDurableOnboardingRecord() || localOnboardingCompletion().isComplete;
}

std::optional<QString> VelmorantController::onboardingIdentityBlocker() const {
  // A terminal that makes its own offline identity does not need one from the configuration, so
  // the configuration's blocker does not apply to it.
  if (usesOfflineFirstLocalIdentity()) return std::nullopt;
  return m_state->config.terminalIdentityBlocker();
}

// No value means a shop may be created. The first refusal found is returned: the terminal's
// identity, then a shop already here, then whatever the identity service objects to.
std::optional<QString> VelmorantController::createNewShopBlocker() {
  if (std::optional<QString> blocker = onboardingIdentityBlocker()) return blocker;
  if (hasCompletedLocalDeviceOnboarding()) {
    return kShopAlreadySetUp;
  }
  return m_state->identityService->createNewShopBlocker();
}

// Not a pure question: through createNewShopBlocker it can lay a completed onboarding over the
// profiles.
bool VelmorantController::canCreateNewShopFromOnboarding() { return !createNewShopBlocker(); }

QString VelmorantController::webMobileVisibilityLabel() const {
  return hasCloudIdentityLink()
             ? QStringLiteral("Web and mobile can see this store after sync.")
             : QStringLiteral("Web and mobile will see this store after cloud setup completes.");
}

// ---- What a local onboarding left behind

// Construction step 18.
void VelmorantController::applyLocalOnboardingToProfiles() { localOnboardingCompletion(); }

// Asks the identity service whether local onboarding is complete (repairing
// an unusable offline identity when this terminal runs on one) and lays what
// it found over the profiles: the mapping's local and cloud ids onto the
// terminal, a stored cloud link onto the store profile and the queued tenant
// request, the registration's device id onto the terminal.
LocalOnboardingCompletion VelmorantController::localOnboardingCompletion() {
  const SyncContext& context = m_state->syncContext;
  const LocalOnboardingCompletion answer = m_state->identityService->isLocalOnboardingComplete({
      .demoStoreName = QString::fromUtf16(kSampleStoreName),
      .deviceLabel = m_state->terminalProfile.deviceLabel,
      .fallbackTenantId = context.tenantId,
      .fallbackStoreId = context.storeId,
      .fallbackBranchId = context.branchId,
      .fallbackDeviceId = context.deviceId,
      .repairIdentity = usesOfflineFirstLocalIdentity(),
      .ignoredUserIds = sampleUserIds(),
  });
  // An onboarding that is not complete lays nothing over the profiles.
  if (!answer.isComplete) return answer;

  const UtcDateTime now = Clock::now();
  if (answer.mapping) {
    const LocalCloudIdentityMapping& mapping = *answer.mapping;
    // A reference to the live profile, so its old values must be read before keepTerminalProfile
    // replaces it below.
    const TerminalProfile& terminal = m_state->terminalProfile;
    const bool linked = mapping.mappingStatus == LocalCloudMappingStatus::cloudLinked;
    // A linked mapping makes the status linked, and an unlinked one raises localOnly to pending.
    // Other statuses are kept, so pending stays pending.
    CloudProvisioningStatus status = terminal.cloudProvisioningStatus;
    if (linked) {
      status = CloudProvisioningStatus::linked;
    } else if (status == CloudProvisioningStatus::localOnly) {
      status = CloudProvisioningStatus::pending;
    }
    TerminalProfile::Changes changes{
        .deviceId = mapping.localDeviceId,
        .tenantId = mapping.localTenantId,
        .storeId = mapping.localStoreId,
        .branchId = mapping.localBranchId,
        .lastSeenAt = now,
        .cloudTenantId = mapping.cloudTenantId,
        .cloudStoreId = mapping.cloudStoreId,
        .cloudBranchId = mapping.cloudBranchId,
        .cloudDeviceId = mapping.cloudDeviceId,
        .cloudProvisioningStatus = status,
    };
    if (linked) {
      changes.cloudProvisioningError = std::nullopt;
      // The mapping's link time wins; when it has none, the time the terminal already holds is
      // kept and not erased.
      changes.cloudLinkedAt = mapping.linkedAt ? mapping.linkedAt : terminal.cloudLinkedAt;
    }
    keepTerminalProfile(terminal.copyWith(changes));

    if (linked) {
      if (const std::optional<StoreProfile> stored = m_state->repository->getStoreProfile()) {
        // Starts from the stored profile and changes just the cloud ids. The copy in the state is
        // brought up to date by refreshStoreProfile further down.
        m_state->repository->saveStoreProfile(
            stored->copyWith({.cloudTenantId = mapping.cloudTenantId,
                              .cloudStoreId = mapping.cloudStoreId,
                              .cloudBranchId = mapping.cloudBranchId}));
      }
      // A tenant request the store refuses to close (under review, in
      // conflict) stays queued and is tried again at the next look; it must
      // not keep the terminal from starting.
      try {
        finalizeCloudTenantOnboardingTasks(mapping.linkedAt.value_or(now), std::nullopt);
      } catch (const StateError&) {
      }
    }
  }
  // The identity service may have repaired the identity, and the link may have changed the stored
  // store profile, so both views are refreshed before the answer is used.
  if (answer.mapping || answer.identityRepaired) {
    refreshStoreProfile();
    refreshAuthService();
  }
  // The registration has the last word on the device id: where it differs from the one the mapping
  // gave, the terminal is saved once more under the registered id.
  if (answer.registration &&
      answer.registration->localDeviceId != m_state->terminalProfile.deviceId) {
    keepTerminalProfile(m_state->terminalProfile.copyWith(
        {.deviceId = answer.registration->localDeviceId, .lastSeenAt = now}));
  }
  return answer;
}

// Sets the terminal profile in the state and in the database. The state is replaced first and is
// not restored if the write fails; commitOwnerOnboarding therefore keeps the previous profile for
// its catch block.
void VelmorantController::keepTerminalProfile(const TerminalProfile& profile) {
  // Compared before the assignment below, after which the two ids would be equal and the old
  // device's row would stay.
  const bool deviceChanged = profile.deviceId != m_state->terminalProfile.deviceId;
  m_state->terminalProfile = profile;
  // Joins a transaction the caller has open, as during the set-up, or opens its own, so the new
  // row and the removal of the others happen together.
  m_state->store->runInImmediateTransactionOrJoin([&] {
    m_state->repository->saveTerminalProfile(profile);
    if (deviceChanged) m_state->repository->removeTerminalProfilesOtherThan(profile.deviceId);
  });
}

}  // namespace velmorant
