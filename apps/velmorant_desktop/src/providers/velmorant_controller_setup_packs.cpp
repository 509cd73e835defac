// Device setup packs: the setup file with which another device joins this
// shop, and joining a shop from such a file, its pasted text or a setup code.
// A join links the device locally only; the cloud link follows through the
// next sync run, which sees the joined registration.

#include "auth/pin_auth_service.h"
#include "common/capped_file_read.h"
#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/identity/user_facing_status_labels.h"
#include "core_domain/json_map.h"
#include "core_domain/setup/device_setup_pack.h"
#include "core_domain/staff/staff_permission.h"
#include "core_domain/text_utils.h"
#include "core_domain/whole_file.h"
#include "providers/onboarding_texts.h"
#include "providers/sample_shop_data.h"
#include "providers/staff_permission_label.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QFileInfo>

#include <algorithm>

namespace velmorant {

namespace {

const QString kLinkedCashierDevice = QStringLiteral("Linked cashier device");
const QString kLocalDataNeedsConfirmation = QStringLiteral(
    "This device already has local shop data. Confirm before importing a setup file.");
// The entity type of an account in the queue and the audit.
const QString kAccountRecordType = QStringLiteral("staff");

// Writes the whole text as UTF-8, so a failed write leaves no half-written
// setup file, creating the folder when missing.
void writeTextFile(const QString& path, const QString& text) {
  if (const std::optional<QString> failure =
          saveWholeFile(path, text.toUtf8(), {.createFolder = true})) {
    throw PlainError(*failure);
  }
}

// The signed-in account as the joined shop knows it, written in the
// caller's transaction: its own row when that is active in the joined scope
// already; else, for an owner or admin, its row moved into the joined scope
// (the row it leaves behind switched off), so the terminal keeps someone who
// can sign in and manage it; else none.
std::optional<UserAccount> signedInAccountAfterJoin(const PosRepository& repository,
                                                    const UserAccount& signedIn,
                                                    const LocalCloudIdentityMapping& mapping) {
  const UserFilter joinedScope{.tenantId = mapping.localTenantId,
                               .storeId = mapping.localStoreId,
                               .deviceId = mapping.localDeviceId};
  for (UserAccount& user : repository.listUsers(joinedScope)) {
    if (user.id == signedIn.id && user.isActive) return std::move(user);
  }
  if (!isOwnerOrAdmin(signedIn)) return std::nullopt;
  UserAccount stored = signedIn;
  const UserFilter ownScope{
      .tenantId = signedIn.tenantId, .storeId = signedIn.storeId, .deviceId = signedIn.deviceId};
  for (UserAccount& user : repository.listUsers(ownScope)) {
    if (user.id == signedIn.id && user.branchId == signedIn.branchId) {
      stored = std::move(user);
      break;
    }
  }
  if (stored.isActive) {
    UserAccount retired = stored;
    retired.isActive = false;
    repository.saveUser(retired);
  }
  UserAccount moved = std::move(stored);
  moved.tenantId = mapping.localTenantId;
  moved.storeId = mapping.localStoreId;
  moved.branchId = mapping.localBranchId;
  moved.deviceId = mapping.localDeviceId;
  moved.isActive = true;
  repository.saveUser(moved);
  return moved;
}

// The accounts of the shop this terminal holds: every device's, as a join
// of another shop switches them all off.
std::vector<UserAccount> accountsOfShop(const PosRepository& repository,
                                        const SyncContext& scope) {
  std::vector<UserAccount> accounts;
  for (UserAccount& user : repository.listUsers()) {
    if (user.storeId != scope.storeId) continue;
    if (!isBlank(user.tenantId) && *user.tenantId != scope.tenantId) continue;
    accounts.push_back(std::move(user));
  }
  return accounts;
}

QString joinedStatusText() {
  return UserFacingStatusLabels::labelFor(QStringLiteral("join-linked")) +
         QStringLiteral(". Sync will start when cloud setup is available.");
}

// The running scope a join's mapping gives the terminal.
SyncContext scopeOfMapping(const LocalCloudIdentityMapping& mapping) {
  return {.tenantId = mapping.localTenantId,
          .storeId = mapping.localStoreId,
          .branchId = mapping.localBranchId,
          .deviceId = mapping.localDeviceId};
}

// Whether an active account of `users` (not a sample one) of the joined
// scope signs in with `pin`.
bool pinUsedInJoinedScope(std::vector<UserAccount> users, const LocalCloudIdentityMapping& mapping,
                          const QString& pin) {
  const PinAuthService scope(std::move(users), mapping.localTenantId, mapping.localStoreId,
                             mapping.localBranchId);
  const std::vector<PinMatch> matches = scope.matchPin(pin).inScopeMatches();
  return std::any_of(matches.begin(), matches.end(),
                     [](const PinMatch& match) { return !isSampleUserId(match.user.id); });
}

}  // namespace

// ---- The setup file of this shop

QString VelmorantController::generateDeviceSetupPackJson() const {
  return m_state->identityService->generateDeviceSetupPackJson();
}

QString VelmorantController::deviceSetupPackDefaultFileName() const {
  return deviceSetupPackFileName(m_state->storeProfile.name, Clock::now());
}

QCoro::Task<std::optional<QString>> VelmorantController::exportDeviceSetupPackFile(
    QString targetPath) {
  // Set only when the file was written: a refused or failed export gives none.
  auto written = std::make_shared<std::optional<QString>>();
  BusyOperationBody body = [this, targetPath, written]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::settings, QStringLiteral("Add another device"));
    const QString path = trimText(targetPath);
    if (path.isEmpty()) throw StateError(QStringLiteral("Choose where to save the setup file."));
    writeTextFile(path, generateDeviceSetupPackJson());
    m_state->lastSetupPackExportPath = path;
    *written = path;

    const QString fileName = QFileInfo(path).fileName();
    JsonMap details = JsonMap::object();
    details["allowedDeviceRole"] = "cashier";
    details["validForHours"] = 24;
    details["containsSecrets"] = false;
    co_return recordAuditEventAlone(
        QStringLiteral("Device setup file saved. Use it to join another device."), details,
        fileName.isEmpty() ? QStringLiteral("device_setup_pack") : fileName,
        QStringLiteral("deviceSetupPack"), QStringLiteral("device.setup_pack_exported"));
  };
  co_await runBusyOperation(QStringLiteral("Device setup file export"), std::move(body));
  co_return *written;
}

// ---- Joining a shop

void VelmorantController::requireJoinPermission(const QString& action) {
  // A terminal still waiting for its set-up has nobody who could be asked.
  if (needsOwnerOnboarding()) return;
  requirePermission(StaffPermission::settings, action);
}

void VelmorantController::requireJoinKeepsTheShopKeeper(const DeviceSetupPack& pack,
                                                        const QString& action) {
  const SyncContext scope = m_state->syncContext;
  const QString shop = trimText(m_state->storeProfile.name);
  const bool ownShop =
      pack.localStoreId == scope.storeId && pack.localTenantId == scope.tenantId;
  const std::optional<UserAccount> operatorAccount = m_state->currentUser;
  // The refusal's audit event, written by itself; the refusal's `message`,
  // with the event's failure after it when it could not be written.
  const auto auditRefusal = [&](const QString& reason, const std::optional<QString>& accountId,
                                const QString& message) {
    JsonMap details = JsonMap::object();
    details["action"] = action.toStdString();
    details["requiredPermission"] = staffPermissionName(StaffPermission::settings).toStdString();
    details["operatorRole"] =
        operatorAccount ? JsonMap(userRoleName(operatorAccount->role).toStdString())
                        : JsonMap(nullptr);
    details["reason"] = reason.toStdString();
    details["accountId"] = accountId ? JsonMap(accountId->toStdString()) : JsonMap(nullptr);
    return recordAuditEventAlone(message, details, QStringLiteral("shop_replacement"),
                                 QStringLiteral("authorization"), QStringLiteral("access.denied"));
  };
  // Another branch of the shop this terminal works in, or the shop's own
  // file on the terminal that holds it (ownShopLinkRefusal).
  if (const std::optional<OwnShopLinkRefusal> refusal = ownShopLinkRefusal(pack)) {
    if (refusal->auditReason) {
      throw StateError(auditRefusal(*refusal->auditReason, std::nullopt, refusal->text));
    }
    throw StateError(refusal->text);
  }
  // A terminal waiting for its set-up has nobody whom a join could lock out.
  if (needsOwnerOnboarding()) return;

  const UserAccount& importer = *operatorAccount;  // checked by requireJoinPermission
  const std::vector<UserAccount> accounts = accountsOfShop(*m_state->repository, scope);
  const ShopKeeping keeping = shopKeeping(accounts, setUpAdminId());
  const auto refuse = [&](const QString& reason, const std::optional<QString>& accountId,
                          const QString& message) {
    throw AccessDeniedError(auditRefusal(reason, accountId, message));
  };
  // Replacing the shop is the act of the account that keeps it: its owner,
  // or in a shop made by set-up its (set-up) admin. Whoever else holds
  // Settings could otherwise take the shop from under its owner.
  if (!keeping.role || !keeping.isKeptBy(importer)) {
    refuse(QStringLiteral("shop_keeper_required"), std::nullopt,
           QStringLiteral("Only ") + keeping.keeperTitle(shop) +
               QStringLiteral(" can replace it on this computer. Ask them to sign in and "
                              "import the link file."));
  }
  if (ownShop) return;
  // A link file of another shop switches this shop's accounts off: never
  // one the importer could not switch off on the staff page.
  for (const UserAccount& user : accounts) {
    if (!user.isActive || isSampleUserId(user.id)) continue;
    if (const std::optional<QString> reason = accountChangeRefusal(importer, user, keeping)) {
      refuse(*reason, user.id,
             QStringLiteral("The link file would switch off the account of ") +
                 trimText(user.displayName) + QStringLiteral(" (") + userRoleName(user.role) +
                 QStringLiteral("), which you cannot change. Only ") +
                 withArticle(UserRole::owner) +
                 QStringLiteral(" can replace a shop with more than one ") +
                 userRoleName(importer.role) + QStringLiteral("."));
    }
  }
}

std::optional<VelmorantController::JoiningKeeperInput> VelmorantController::requireJoiningKeeper(
    const std::optional<JoiningKeeperInput>& keeper) {
  if (!needsOwnerOnboarding()) {
    if (keeper) {
      throw StateError(QStringLiteral(
          "This computer already has staff who sign in. Add this counter's people on the "
          "Staff page."));
    }
    return std::nullopt;
  }
  // Nobody signs in here yet: the join names who will.
  const JoiningKeeperInput trimmed{.displayName = keeper ? trimText(keeper->displayName) : QString(),
                                   .pin = keeper ? trimText(keeper->pin) : QString()};
  if (trimmed.displayName.isEmpty()) {
    throw StateError(QStringLiteral("Enter the name of the person joining this computer."));
  }
  if (!PinAuthService::isFourDigitPin(trimmed.pin)) {
    throw StateError(QStringLiteral("PIN must be exactly 4 digits."));
  }
  if (isPinAlreadyAssigned(trimmed.pin, std::nullopt, true)) {
    throw StateError(QStringLiteral("This PIN is already used by another operator."));
  }
  return trimmed;
}

bool VelmorantController::holdsStaffOrRecords() {
  for (const UserAccount& user : staffUsers()) {
    if (!isSampleUserId(user.id)) return true;
  }
  const StoreScopeFilter scope = syncScopeFilter();
  return !sessions().empty() || !m_state->repository->listSales(scope).empty() ||
         !syncTasks().empty() || m_state->repository->countSyncedSyncTasks(scope) > 0;
}

QString VelmorantController::setupPackReplacementText() {
  const QString shop = trimText(m_state->storeProfile.name);
  const std::vector<UserAccount> staff = staffUsers();
  const auto active = std::count_if(staff.begin(), staff.end(), [](const UserAccount& user) {
    return user.isActive && !isSampleUserId(user.id);
  });
  QString text = QStringLiteral("This computer holds the shop \"") + shop +
                 QStringLiteral("\" and ") +
                 (active == 1 ? QStringLiteral("its 1 active staff account")
                              : QStringLiteral("its ") + QString::number(active) +
                                    QStringLiteral(" active staff accounts")) +
                 QStringLiteral(". A link file of another shop replaces them on this computer: ");
  const std::optional<UserAccount>& signedIn = m_state->currentUser;
  const ShopKeeping keeping =
      shopKeeping(accountsOfShop(*m_state->repository, m_state->syncContext), setUpAdminId());
  if (signedIn && keeping.role && !keeping.isKeptBy(*signedIn)) {
    return text + QStringLiteral("only ") + keeping.keeperTitle() +
           QStringLiteral(" can do this: ask them to sign in and import the file.");
  }
  if (signedIn && isOwnerOrAdmin(*signedIn)) {
    return text + QStringLiteral(
                      "their accounts are switched off, except yours, which moves to the linked "
                      "shop so you can still sign in.");
  }
  return text + QStringLiteral(
                    "their accounts are switched off, yours included; you are signed out and "
                    "this computer shows the set-up again.");
}

bool VelmorantController::hasActiveLocalDataBeforeImport() {
  if (!needsOwnerOnboarding()) return true;
  if (m_state->identityService->currentMapping() ||
      m_state->identityService->currentDeviceRegistration()) {
    return true;
  }
  return !m_state->repository->listSales(syncScopeFilter()).empty() ||
         m_state->activeSession.has_value();
}

QCoro::Task<bool> VelmorantController::importDeviceSetupPackFile(
    bool allowReplacingActiveLocalData, QString deviceLabel, QString filePath,
    std::optional<JoiningKeeperInput> keeper) {
  BusyOperationBody body = [=, this]() -> QCoro::Task<QString> {
    requireJoinPermission(QStringLiteral("Import setup file"));
    const QString path = trimText(filePath);
    if (path.isEmpty()) throw StateError(QStringLiteral("Choose a setup file to import."));
    // Refused before the file is read.
    if (!allowReplacingActiveLocalData && hasActiveLocalDataBeforeImport()) {
      throw StateError(kLocalDataNeedsConfirmation);
    }
    const std::optional<JoiningKeeperInput> joiningKeeper = requireJoiningKeeper(keeper);
    const ShopLink link{.text = {}, .filePath = path};
    co_return joinExistingShopWithSetupPackJsonInternal(allowReplacingActiveLocalData, deviceLabel,
                                                        link, path, joiningKeeper);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Import setup file"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

QCoro::Task<bool> VelmorantController::joinExistingShopWithSetupPackJson(
    bool allowReplacingActiveLocalData, QString deviceLabel, QString jsonText,
    std::optional<JoiningKeeperInput> keeper) {
  BusyOperationBody body = [=, this]() -> QCoro::Task<QString> {
    requireJoinPermission(QStringLiteral("Import setup file"));
    if (!allowReplacingActiveLocalData && hasActiveLocalDataBeforeImport()) {
      throw StateError(kLocalDataNeedsConfirmation);
    }
    requireSetupTextWithinLimit(jsonText);
    const std::optional<JoiningKeeperInput> joiningKeeper = requireJoiningKeeper(keeper);
    const ShopLink link{.text = jsonText, .filePath = std::nullopt};
    co_return joinExistingShopWithSetupPackJsonInternal(allowReplacingActiveLocalData, deviceLabel,
                                                        link, std::nullopt, joiningKeeper);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Import setup file"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

QString VelmorantController::joinExistingShopWithSetupPackJsonInternal(
    bool allowReplacingActiveLocalData, const QString& deviceLabel, const ShopLink& link,
    const std::optional<QString>& importedPath, const std::optional<JoiningKeeperInput>& keeper) {
  const DeviceSetupPack pack = readShopLink(link);
  requireJoinKeepsTheShopKeeper(pack, QStringLiteral("Import setup file"));
  joinAndApplyToProfiles(deviceLabel, pack, allowReplacingActiveLocalData, keeper,
                         QStringLiteral("device.joined_from_setup_pack"),
                         [&](const OfflineFirstIdentityResult& joined) {
                           JsonMap details = JsonMap::object();
                           details["setupMode"] = name(joined.registration.setupMode).toStdString();
                           details["registrationState"] =
                               name(joined.registration.registrationState).toStdString();
                           details["shopName"] = pack.shopName.toStdString();
                           details["branchName"] = pack.branchName.toStdString();
                           details["setupPackId"] = pack.setupPackId.toStdString();
                           details["importedFromFile"] = importedPath.has_value();
                           return details;
                         });
  m_state->lastSetupPackImportPath = importedPath;
  return joinedStatusText();
}

QCoro::Task<bool> VelmorantController::joinExistingShopWithSetupCode(
    QString deviceLabel, QString setupCode, std::optional<JoiningKeeperInput> keeper) {
  BusyOperationBody body = [=, this]() -> QCoro::Task<QString> {
    requireJoinPermission(QStringLiteral("Join shop"));
    requireSetupTextWithinLimit(setupCode);
    const QString code = trimText(setupCode);
    if (code.isEmpty()) {
      throw StateError(QStringLiteral("Setup code is required to join an existing shop."));
    }
    const std::optional<JoiningKeeperInput> joiningKeeper = requireJoiningKeeper(keeper);
    const ShopLink link{.text = code, .filePath = std::nullopt};
    const DeviceSetupPack pack = readShopLink(link);
    requireJoinKeepsTheShopKeeper(pack, QStringLiteral("Join shop"));
    // A device holding another shop's identity is refused by the identity
    // service: a code join never replaces local data.
    const auto details = [&pack](const OfflineFirstIdentityResult& joined) {
      JsonMap map = JsonMap::object();
      map["setupMode"] = name(joined.registration.setupMode).toStdString();
      map["registrationState"] = name(joined.registration.registrationState).toStdString();
      map["shopName"] = pack.shopName.toStdString();
      map["branchName"] = pack.branchName.toStdString();
      return map;
    };
    joinAndApplyToProfiles(deviceLabel, pack, false, joiningKeeper,
                           QStringLiteral("device.joined_existing_shop"), details);
    co_return joinedStatusText();
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Join shop"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

// The new mapping, registration and store profile of the identity service,
// and the controller's profiles moved into the joined shop's scope, in one
// transaction. The store profile keeps this device's contact, money, tax and
// cloud details under the shop's name; the terminal waits for its cloud link.
// The running scope follows the joined shop, so the next sync run links this
// device to the shop it joined (nothing is sent here), and with it
// everything held for the scope it left, in the same transaction: that
// scope's open shifts are closed (their sales and tasks stay with them), the
// joined scope's settings and basics are stored as a start would, and the
// keeper works on in a shift of the joined scope. The join stands or falls
// whole, so what the terminal shows after it is what the file holds.
OfflineFirstIdentityResult VelmorantController::joinAndApplyToProfiles(
    const QString& deviceLabel, const DeviceSetupPack& pack, bool allowReplacingActiveLocalData,
    const std::optional<JoiningKeeperInput>& keeper, const QString& auditEventType,
    const std::function<JsonMap(const OfflineFirstIdentityResult&)>& auditDetails) {
  const StoreProfile previousStore = m_state->storeProfile;
  const TerminalProfile previousTerminal = m_state->terminalProfile;
  const SyncContext previousContext = m_state->syncContext;
  const SystemSettings previousSettings = m_state->systemSettings;
  const std::optional<QString> previousPrinterName = m_state->receiptPrinterName;
  const std::optional<SessionRecord> previousSession = m_state->activeSession;
  const std::optional<UserAccount> signedIn = m_state->currentUser;
  std::optional<UserAccount> staysSignedIn;
  const UtcDateTime now = Clock::now();
  // Only a terminal that joined already keeps its device id; any other
  // takes a new one and so leaves its scope, as does one given another shop.
  const std::optional<DeviceRegistrationRecord> registration =
      m_state->identityService->currentDeviceRegistration();
  const bool keepsDevice = registration &&
                           registration->setupMode == DeviceSetupMode::joinExistingShop &&
                           registration->localDeviceId == previousContext.deviceId;
  const bool leavesScope = !keepsDevice || pack.localTenantId != previousContext.tenantId ||
                           pack.localStoreId != previousContext.storeId ||
                           pack.localBranchId != previousContext.branchId;
  OfflineFirstIdentityResult joined;
  bool scopeChanged = false;
  try {
    m_state->repository->runInImmediateTransaction([&] {
      // Closed in the scope they belong to, while its identity still holds:
      // their tasks are queued there.
      if (leavesScope) closeShiftsLeftByJoin(pack.shopName);
      joined = m_state->identityService->joinExistingShopFromSetupPack(
          deviceLabel, pack, allowReplacingActiveLocalData);
      const LocalCloudIdentityMapping& mapping = joined.mapping;
      scopeChanged = leavesScope || !(scopeOfMapping(mapping) == previousContext);
      const StoreProfile store = previousStore.copyWith({.id = mapping.localStoreId,
                                                         .tenantId = mapping.localTenantId,
                                                         .branchId = mapping.localBranchId,
                                                         .deviceId = mapping.localDeviceId,
                                                         .name = pack.shopName});
      m_state->storeProfile = store;
      m_state->repository->saveStoreProfile(store);
      const QString label = trimText(deviceLabel);
      keepTerminalProfile(previousTerminal.copyWith({
          .deviceId = mapping.localDeviceId,
          .deviceLabel = label.isEmpty() ? kLinkedCashierDevice : label,
          .tenantId = mapping.localTenantId,
          .storeId = mapping.localStoreId,
          .branchId = mapping.localBranchId,
          .lastSeenAt = now,
          .cloudProvisioningStatus = CloudProvisioningStatus::pending,
          .cloudProvisioningError = std::nullopt,
      }));
      if (keeper) {
        // The set-up's join: its person becomes the counter's keeper, and
        // the shop's recorded admin on this computer.
        const UserFilter joinedScope{.tenantId = mapping.localTenantId,
                                     .storeId = mapping.localStoreId,
                                     .deviceId = mapping.localDeviceId};
        if (pinUsedInJoinedScope(m_state->repository->listUsers(joinedScope), mapping,
                                 keeper->pin)) {
          throw StateError(QStringLiteral("This PIN is already used by another operator."));
        }
        // An admin with the role's permissions, so they add this counter's cashiers.
        const UserAccount account =
            newAdminAccount(keeper->displayName, keeper->pin, scopeOfMapping(mapping), now);
        m_state->repository->saveUser(account);
        LocalCloudIdentityMapping kept = mapping;
        kept.localOwnerAdminId = account.id;
        kept.updatedAt = now;
        m_state->repository->saveLocalCloudIdentityMapping(kept);
        joined.mapping = kept;
        recordAuditEvent(detailsOf({{"username", json::text(account.username)},
                                    {"role", json::text(userRoleName(account.role))},
                                    {"isActive", true},
                                    {"tenantId", json::text(account.tenantId)},
                                    {"storeId", json::text(account.storeId)},
                                    {"branchId", json::text(account.branchId)},
                                    {"permissions", json::textList(sortedPermissionNames(account))},
                                    {"pinChanged", true},
                                    {"createdBy", "device_join"}}),
                         account.id, kAccountRecordType, QStringLiteral("staff.created"));
        staysSignedIn = account;
      } else if (signedIn) {
        staysSignedIn = signedInAccountAfterJoin(*m_state->repository, *signedIn, mapping);
      }
      // Recorded as the joined shop's, by whoever stays signed in there.
      m_state->repository->saveAuditEvent(buildAuditEventFor(
          scopeOfMapping(joined.mapping), staysSignedIn, auditDetails(joined),
          joined.registration.localDeviceId, QStringLiteral("deviceRegistration"), auditEventType));

      rebuildRuntimeScope(scopeOfMapping(joined.mapping));
      if (scopeChanged) {
        // What a start gives the scope: its settings (the defaults of a
        // scope that has none) and its basic categories and unit types.
        loadSystemSettings();
        seedCategoriesIfMissing();
        seedUnitTypesIfMissing();
      }
      // The keeper's shift is one of the joined scope (the one left behind
      // was closed above).
      if (staysSignedIn && (scopeChanged || !signedIn)) {
        m_state->currentUser = staysSignedIn;
        m_state->activeSession.reset();
        ensureSession();
      }
    });
  } catch (...) {
    m_state->storeProfile = previousStore;
    m_state->terminalProfile = previousTerminal;
    m_state->systemSettings = previousSettings;
    m_state->receiptPrinterName = previousPrinterName;
    m_state->currentUser = signedIn;
    m_state->activeSession = previousSession;
    rebuildRuntimeScope(previousContext);
    throw;
  }
  if (scopeChanged) {
    // The cart and the customer belonged to the shop that was left.
    m_state->cart.clear();
    m_state->selectedCustomerId.reset();
  }
  refreshAuthService();
  // Whoever has no account in the joined shop leaves with the shop they
  // joined from; with nobody left who can sign in, the set-up shows again.
  if (staysSignedIn) {
    m_state->currentUser = staysSignedIn;
  } else if (signedIn) {
    m_state->activeSession.reset();
    m_state->currentUser.reset();
    m_state->cart.clear();
  }
  return joined;
}

void VelmorantController::closeShiftsLeftByJoin(const QString& joinedShopName) {
  const SyncContext& context = m_state->syncContext;
  const UtcDateTime now = Clock::now();
  const QString notes = QStringLiteral("Closed when this computer joined the shop \"") +
                        trimText(joinedShopName) +
                        QStringLiteral("\"; the drawer was not counted.");
  for (const SessionRecord& session : m_state->repository->listSessions(
           {.tenantId = context.tenantId, .storeId = context.storeId, .deviceId = context.deviceId})) {
    if (session.closedAt) continue;
    const double expected = expectedCashForSession(session);
    const SessionRecord closed = session.copyWith(
        {.closedAt = now, .closingCash = expected, .expectedCash = expected, .notes = notes});
    commitSessionChange(
        closed, SyncOperation::update,
        {{QStringLiteral("shift.closed"), detailsOf({{"closingCash", expected},
                                                     {"expectedCash", expected},
                                                     {"difference", 0.0},
                                                     {"notes", json::text(notes)},
                                                     {"counted", false},
                                                     {"reason", "device_joined_shop"}})}});
  }
}

}  // namespace velmorant
