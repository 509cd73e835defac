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
#include "providers/operation_status_text.h"
#include "providers/sample_shop_data.h"
#include "providers/shop_holdings.h"
#include "providers/staff_permission_label.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QFileInfo>
#include <QProcessEnvironment>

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
    const QString packJson = generateDeviceSetupPackJson();
    // A file every join would refuse is not written.
    const DeviceSetupPack pack = DeviceSetupPack::fromJoinSource(packJson);
    try {
      pack.validateNames();
    } catch (const StateError& error) {
      throw StateError(error.message() +
                       QStringLiteral(" No computer could join with it: shorten the shop's name "
                                      "with Edit shop on the Shop profile tab first."));
    }
    try {
      pack.validateIds();
    } catch (const StateError& error) {
      throw StateError(error.message() + QStringLiteral(" No computer could join with it."));
    }
    writeTextFile(path, packJson);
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

bool VelmorantController::isOwnShopPack(const DeviceSetupPack& pack) const {
  const SyncContext& scope = m_state->syncContext;
  return pack.localStoreId == scope.storeId && pack.localTenantId == scope.tenantId;
}

bool VelmorantController::relinksThisComputer(const DeviceSetupPack& pack) const {
  const SyncContext& scope = m_state->syncContext;
  const std::optional<DeviceRegistrationRecord> registration =
      m_state->identityService->currentDeviceRegistration();
  return isOwnShopPack(pack) && pack.localBranchId == scope.branchId && registration &&
         registration->setupMode == DeviceSetupMode::joinExistingShop &&
         registration->localDeviceId == scope.deviceId;
}

// Another branch of the shop this terminal works in would leave its
// accounts, shifts and records in the branch it leaves: nobody could sign
// in again, nor see them. A terminal holding none of these may move.
std::optional<QString> VelmorantController::otherBranchLinkFileRefusal(
    const DeviceSetupPack& pack) {
  if (!isOwnShopPack(pack) || pack.localBranchId == m_state->syncContext.branchId ||
      !holdsStaffOrRecords()) {
    return std::nullopt;
  }
  return QStringLiteral("This computer already belongs to ") +
         deviceSetupPackBranchName(m_state->storeProfile.branchId) +
         QStringLiteral(" of the shop \"") + trimText(m_state->storeProfile.name) +
         QStringLiteral("\", and this link file is for ") + trimText(pack.branchName) +
         QStringLiteral(". Nothing was changed here.");
}

// The shop's own file would give this terminal a new device id and hide
// every account and record it holds under the old one (a joined terminal
// keeps its id and joins again). A terminal linked to the cloud is refused
// by the join itself.
std::optional<QString> VelmorantController::ownShopLinkFileRefusal(const DeviceSetupPack& pack) {
  const std::optional<DeviceRegistrationRecord> registration =
      m_state->identityService->currentDeviceRegistration();
  const bool joinedDevice =
      registration && registration->setupMode == DeviceSetupMode::joinExistingShop;
  const std::optional<LocalCloudIdentityMapping> mapping =
      m_state->identityService->currentMapping();
  const bool cloudLinked =
      mapping && mapping->mappingStatus == LocalCloudMappingStatus::cloudLinked;
  if (!isOwnShopPack(pack) || joinedDevice || cloudLinked || !hasActiveLocalDataBeforeImport()) {
    return std::nullopt;
  }
  return QStringLiteral("This computer already belongs to the shop \"") +
         trimText(m_state->storeProfile.name) +
         QStringLiteral("\". Its link file is for joining other computers to the shop; nothing "
                        "was changed here.");
}

void VelmorantController::requireJoinKeepsTheShopKeeper(const DeviceSetupPack& pack,
                                                        const QString& action) {
  const SyncContext scope = m_state->syncContext;
  const QString shop = trimText(m_state->storeProfile.name);
  const bool ownShop = isOwnShopPack(pack);
  const std::optional<UserAccount> operatorAccount = m_state->currentUser;
  const auto auditRefusal = [&](const QString& reason, const std::optional<QString>& accountId,
                                const QString& message) {
    return recordShopReplacementRefusal(action, reason, accountId, message);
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
  const ShopKeeping keeping = shopKeeping(signInRule(), setUpAdminId());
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

QString VelmorantController::recordShopReplacementRefusal(const QString& action,
                                                         const QString& reason,
                                                         const std::optional<QString>& accountId,
                                                         const QString& message) {
  const std::optional<UserAccount>& operatorAccount = m_state->currentUser;
  JsonMap details = JsonMap::object();
  details["action"] = action.toStdString();
  details["requiredPermission"] = staffPermissionName(StaffPermission::settings).toStdString();
  details["operatorRole"] = operatorAccount
                                ? JsonMap(userRoleName(operatorAccount->role).toStdString())
                                : JsonMap(nullptr);
  details["reason"] = reason.toStdString();
  details["accountId"] = accountId ? JsonMap(accountId->toStdString()) : JsonMap(nullptr);
  return recordAuditEventAlone(message, details, QStringLiteral("shop_replacement"),
                               QStringLiteral("authorization"), QStringLiteral("access.denied"));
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

VelmorantController::SetupPackImportQuestion VelmorantController::setupPackImportQuestion(
    const QString& filePath) {
  SetupPackImportQuestion question;
  try {
    const QString path = trimText(filePath);
    if (path.isEmpty()) throw StateError(QStringLiteral("Choose a setup file to import."));
    ReadShopLink read = readShopLink({.text = {}, .filePath = path});
    const DeviceSetupPack pack = packOfShopLink(read);
    pack.validateForDeviceJoin();
    requireNotLinkedToCloud();
    if (const std::optional<OwnShopLinkRefusal> refusal = ownShopLinkRefusal(pack)) {
      throw StateError(refusal->text);
    }
    const QString shop = trimText(m_state->storeProfile.name);
    const std::optional<UserAccount>& signedIn = m_state->currentUser;
    const ShopKeeping keeping = shopKeeping(signInRule(), setUpAdminId());
    std::optional<QString> onlyTheKeeper;
    if (signedIn && keeping.role && !keeping.isKeptBy(*signedIn)) {
      onlyTheKeeper = QStringLiteral("Only ") + keeping.keeperTitle() +
                      QStringLiteral(" can do this: ask them to sign in and import the file.");
    }
    if (relinksThisComputer(pack)) {
      question.text = QStringLiteral("This link file is for the shop \"") + shop +
                      QStringLiteral("\", which this computer already belongs to. Importing it "
                                     "links this computer to the shop again; nothing else "
                                     "changes: its staff, shifts, records and settings stay as "
                                     "they are.");
      question.confirmLabel = QStringLiteral("Link again");
    } else if (isOwnShopPack(pack)) {
      // A joined computer that holds nothing of its branch yet.
      question.text = QStringLiteral("This link file is for ") + trimText(pack.branchName) +
                      QStringLiteral(" of the shop \"") + shop +
                      QStringLiteral("\". Importing it moves this computer to that branch; it "
                                     "holds no staff or records of its own here.");
      question.confirmLabel = QStringLiteral("Import");
    } else {
      question.text = setupPackReplacementText(pack);
      question.confirmLabel = QStringLiteral("Import and replace");
      question.replacesShop = true;
    }
    if (onlyTheKeeper) question.text += QStringLiteral("\n\n") + *onlyTheKeeper;
    question.link = std::move(read);
  } catch (const std::exception& error) {
    question.refusal =
        operationFailureText(QStringLiteral("Import setup file"), operationErrorText(error));
  }
  return question;
}

QString VelmorantController::setupPackReplacementText(const DeviceSetupPack& pack) {
  const QString shop = trimText(m_state->storeProfile.name);
  const QString joined = trimText(pack.shopName);
  const QString bullet = QStringLiteral("\n\u2022 ");
  QString text = QStringLiteral("This computer holds the shop \"") + shop +
                 QStringLiteral("\". This link file is for another shop, \"") + joined +
                 QStringLiteral("\": importing it moves this computer to that shop, and what "
                                "it holds of \"") +
                 shop +
                 QStringLiteral("\" leaves every screen (it stays in this computer's file):");

  // Its accounts, and what becomes of the signed-in person's own.
  const ShopHoldings holdings = readShopHoldings(*m_state->repository, m_state->syncContext);
  const std::optional<UserAccount>& signedIn = m_state->currentUser;
  const ShopKeeping keeping = shopKeeping(signInRule(), setUpAdminId());
  text += bullet + staffAccountsLine(holdings);
  if (signedIn && keeping.role && !keeping.isKeptBy(*signedIn)) {
    text += QStringLiteral(": switched off, except the account of the one who imports it");
  } else if (signedIn && isOwnerOrAdmin(*signedIn)) {
    // Only the importer's own account is active: nothing is switched off.
    const bool onlyYours = holdings.activeStaffAccounts == 1 && signedIn->isActive &&
                           !isSampleUserId(signedIn->id);
    text += (onlyYours ? QStringLiteral(": yours, which moves to \"")
                       : QStringLiteral(": switched off, except yours, which moves to \"")) +
            joined + QStringLiteral("\" so you can still sign in");
  } else {
    text += QStringLiteral(": switched off, yours included; you are signed out and this "
                           "computer shows the set-up again");
  }

  // Its records, as the screens read them in its scope.
  text += shopRecordLines(holdings, bullet);

  // Its open shifts: closed where they are, uncounted, unless closed first.
  const SyncContext& scope = m_state->syncContext;
  std::int64_t openShifts = 0;
  bool ownShiftOpen = false;
  for (const SessionRecord& session : m_state->repository->listSessions(
           {.tenantId = scope.tenantId, .storeId = scope.storeId, .deviceId = scope.deviceId})) {
    if (session.closedAt) continue;
    ++openShifts;
    if (m_state->activeSession && session.id == m_state->activeSession->id) ownShiftOpen = true;
  }
  if (openShifts == 1 && ownShiftOpen) {
    text += QStringLiteral("\n\nYour open shift is closed without a drawer count. To close it "
                           "with its count, choose Cancel and close the shift first.");
  } else if (openShifts > 0) {
    text += QStringLiteral("\n\n") +
            (openShifts == 1 ? QStringLiteral("The open shift is")
                             : QStringLiteral("The ") + QString::number(openShifts) +
                                   QStringLiteral(" open shifts are")) +
            QStringLiteral(" closed without a drawer count. To close ") +
            (openShifts == 1 ? QStringLiteral("it with its count") :
                               QStringLiteral("them with their counts")) +
            QStringLiteral(", choose Cancel and close ") +
            (openShifts == 1 ? QStringLiteral("the shift") : QStringLiteral("the shifts")) +
            QStringLiteral(" first.");
  }
  text += QStringLiteral("\n\nBefore anything changes, this computer's file is backed up to ") +
          m_state->config.documentsBackupDirectory() +
          QStringLiteral("; the message after the import names the copy that keeps \"") + shop +
          QStringLiteral("\".");
  return text;
}

void VelmorantController::requireNotLinkedToCloud() const {
  // The identity service's device check, its local data taken as confirmed:
  // only the cloud link is left to refuse.
  m_state->identityService->requireDeviceMayJoin(/*allowReplacingActiveLocalData=*/true);
}

BackupDestinationResult VelmorantController::backUpThisFileToDocuments() {
  const QProcessEnvironment environment = m_state->config.environment();
  const StartupBackupService backups(*m_state->processRunner, [environment](const QString& name) {
    return environment.value(name);
  });
  return backups.backUpToDocuments(m_state->config, *m_state->store);
}

QString VelmorantController::backUpBeforeJoin(const QString& joinedShopName) {
  const BackupDestinationResult copy = backUpThisFileToDocuments();
  if (copy.created() && copy.backupPath) return *copy.backupPath;
  throw StateError(QStringLiteral("The backup of this computer's shop \"") +
                   trimText(m_state->storeProfile.name) +
                   QStringLiteral("\" could not be made, so \"") + trimText(joinedShopName) +
                   QStringLiteral("\" was not joined: ") +
                   copy.message.value_or(QStringLiteral("no copy was written.")));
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
    const ReadShopLink link = readShopLink({.text = {}, .filePath = path});
    co_return joinExistingShopWithSetupPackJsonInternal(allowReplacingActiveLocalData, deviceLabel,
                                                        link, joiningKeeper);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Import setup file"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

QCoro::Task<bool> VelmorantController::importDeviceSetupPackFile(
    bool allowReplacingActiveLocalData, QString deviceLabel, ReadShopLink link,
    std::optional<JoiningKeeperInput> keeper) {
  BusyOperationBody body = [=, this]() -> QCoro::Task<QString> {
    requireJoinPermission(QStringLiteral("Import setup file"));
    if (!allowReplacingActiveLocalData && hasActiveLocalDataBeforeImport()) {
      throw StateError(kLocalDataNeedsConfirmation);
    }
    const std::optional<JoiningKeeperInput> joiningKeeper = requireJoiningKeeper(keeper);
    co_return joinExistingShopWithSetupPackJsonInternal(allowReplacingActiveLocalData, deviceLabel,
                                                        link, joiningKeeper);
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
    const ReadShopLink link = readShopLink({.text = jsonText, .filePath = std::nullopt});
    co_return joinExistingShopWithSetupPackJsonInternal(allowReplacingActiveLocalData, deviceLabel,
                                                        link, joiningKeeper);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Import setup file"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

QString VelmorantController::joinExistingShopWithSetupPackJsonInternal(
    bool allowReplacingActiveLocalData, const QString& deviceLabel, const ReadShopLink& link,
    const std::optional<JoiningKeeperInput>& keeper) {
  const std::optional<QString>& importedPath = link.filePath;
  const DeviceSetupPack pack = packOfShopLink(link);
  // A pack that cannot be joined is refused before anything is backed up.
  pack.validateForDeviceJoin();
  requireJoinKeepsTheShopKeeper(pack, QStringLiteral("Import setup file"));
  // Linked again, the computer keeps its name with everything else.
  const QString label =
      relinksThisComputer(pack) ? m_state->terminalProfile.deviceLabel : deviceLabel;
  // Another shop's file hides the shop this computer holds from every
  // screen: its file is backed up first, or the join does not go ahead.
  const QString leftShop = trimText(m_state->storeProfile.name);
  std::optional<QString> backup;
  if (!isOwnShopPack(pack) && hasActiveLocalDataBeforeImport()) {
    requireNotLinkedToCloud();  // no copy for a join the identity would refuse
    backup = backUpBeforeJoin(pack.shopName);
  }
  joinAndApplyToProfiles(label, pack, allowReplacingActiveLocalData, keeper,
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
  if (!backup) return joinedStatusText();
  keepCopyMadeBeforeJoin(*backup);
  return joinedStatusText() + QStringLiteral(" This computer's shop \"") + leftShop +
         QStringLiteral("\" was backed up first to ") + *backup +
         QStringLiteral("; restore that copy to get it back.");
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
    const ReadShopLink link = readShopLink({.text = setupCode, .filePath = std::nullopt});
    co_return joinWithSetupCodeInternal(deviceLabel, link, joiningKeeper);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Join shop"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

QCoro::Task<bool> VelmorantController::joinExistingShopWithSetupCode(
    QString deviceLabel, ReadShopLink link, std::optional<JoiningKeeperInput> keeper) {
  BusyOperationBody body = [=, this]() -> QCoro::Task<QString> {
    requireJoinPermission(QStringLiteral("Join shop"));
    const std::optional<JoiningKeeperInput> joiningKeeper = requireJoiningKeeper(keeper);
    co_return joinWithSetupCodeInternal(deviceLabel, link, joiningKeeper);
  };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(QStringLiteral("Join shop"), std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

QString VelmorantController::joinWithSetupCodeInternal(
    const QString& deviceLabel, const ReadShopLink& link,
    const std::optional<JoiningKeeperInput>& keeper) {
  const DeviceSetupPack pack = packOfShopLink(link);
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
  joinAndApplyToProfiles(deviceLabel, pack, false, keeper,
                         QStringLiteral("device.joined_existing_shop"), details);
  return joinedStatusText();
}

// The new mapping, registration and store profile of the identity service,
// and the controller's profiles moved into the joined shop's scope, in one
// transaction. The store profile takes the shop's name and keeps this
// device's money and cloud details; its contact, receipt and tax details stay
// only when the device joins its own shop again (the link file carries none
// of another shop's); the terminal waits for its cloud link.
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
  // The link file carries the shop's name and ids only: of another shop's
  // profile (or the starter shop's invented one) no contact, receipt or tax
  // detail is the joined shop's. The fields stay empty until its people fill
  // them in; the owner/admin e-mail, the other shop's web admin login, goes
  // with them (the joined shop's is the main computer's).
  // Linked again, the computer keeps its shop's name as it keeps everything
  // else: the question said nothing else changes.
  StoreProfile::Changes storeChanges{.name = relinksThisComputer(pack) ? previousStore.name
                                                                       : pack.shopName};
  if (!isOwnShopPack(pack)) {
    storeChanges.phone = std::nullopt;
    storeChanges.email = std::nullopt;
    storeChanges.address = std::nullopt;
    storeChanges.mobileMoneyNumber = std::nullopt;
    storeChanges.receiptFooter = std::nullopt;
    storeChanges.taxDisplayName = std::nullopt;
    storeChanges.taxRegistrationNumber = std::nullopt;
  }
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
      storeChanges.id = mapping.localStoreId;
      storeChanges.tenantId = mapping.localTenantId;
      storeChanges.branchId = mapping.localBranchId;
      storeChanges.deviceId = mapping.localDeviceId;
      const StoreProfile store = previousStore.copyWith(storeChanges);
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

      const SyncContext joinedScope = scopeOfMapping(joined.mapping);
      rebuildRuntimeScope(joinedScope);
      if (scopeChanged) {
        // What a start gives the scope: its settings (the defaults of a
        // scope that has none) and its basic categories and unit types.
        const bool hadSettings = m_state->repository
                                     ->getSystemSettings({.tenantId = joinedScope.tenantId,
                                                          .storeId = joinedScope.storeId,
                                                          .branchId = joinedScope.branchId,
                                                          .deviceId = joinedScope.deviceId})
                                     .has_value();
        loadSystemSettings();
        if (!hadSettings) {
          // The link file carries no settings: the shop's tax and payment
          // settings are still to be set on this computer.
          const SystemSettings& settings = m_state->systemSettings;
          QStringList methods;
          for (const PaymentMethod method : settings.enabledPaymentMethods) {
            methods << paymentMethodName(method);
          }
          m_state->repository->saveAuditEvent(buildAuditEventFor(
              joinedScope, staysSignedIn,
              detailsOf({{"reason", "device_joined_shop"},
                         {"defaultTaxRate", settings.defaultTaxRate},
                         {"enabledPaymentMethods", json::textList(methods)}}),
              settings.id, QStringLiteral("systemSettings"), kJoinDefaultSettingsEventType));
        }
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
  m_state->joinDefaultSettingsLeft.reset();
  if (scopeChanged) {
    // The cart and the customer belonged to the shop that was left, and so
    // did the backups made so far.
    m_state->cart.clear();
    m_state->selectedCustomerId.reset();
    keepBackupsApartFromShopThatLeft(std::nullopt, std::nullopt);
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
