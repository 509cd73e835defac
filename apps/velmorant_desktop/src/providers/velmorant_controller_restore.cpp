// Restoring the shop from a backup file: the question before it, the
// restore itself, the adoption of a restored copy as this computer's shop
// (after a restore, or when a copy was put in place by hand), and the first
// sign-in that it waits for.

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/identity/device_registration_record.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_local/identity/audit_event_reads.h"
#include "data_local/staff/terminal_pin_lock_table.h"
#include "data_local/sync/sync_queue_state_counts.h"
#include "data_local/store/file_digest.h"
#include "providers/shop_holdings.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"
#include "sync_engine/offline_first_identity_service.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

namespace velmorant {

namespace {

const QString kRestoreAction = QStringLiteral("Restore backup");
const QString kRestoreSource = QStringLiteral("restore");
// The restore put a copy in place and this computer took it as its shop.
const QString kRestorePlacedEvent = QStringLiteral("backup.restore_placed");
// The first sign-in after it, by an owner, admin or manager.
const QString kBackupRestoredEvent = QStringLiteral("backup.restored");
const QString kRestoredDeviceEntity = QStringLiteral("deviceRegistration");

// "2026-03-02 09:15" on this computer's clock.
QString restoreTimeText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The shop a file holds, in the scope its staff and records were kept in:
// the identity mapping's local ids; without one the store profile's, with
// the device of its registration, or else of its first account that signs
// in. None when the file holds no shop.
std::optional<SyncContext> heldShopScope(const PosRepository& repository) {
  if (const std::optional<LocalCloudIdentityMapping> mapping =
          repository.getLocalCloudIdentityMapping()) {
    return SyncContext{.tenantId = mapping->localTenantId,
                       .storeId = mapping->localStoreId,
                       .branchId = mapping->localBranchId,
                       .deviceId = mapping->localDeviceId};
  }
  const std::optional<StoreProfile> store = repository.getStoreProfile();
  if (!store) return std::nullopt;
  SyncContext scope{.tenantId = store->tenantId.value_or(QString()),
                    .storeId = store->id,
                    .branchId = store->branchId.value_or(QString()),
                    .deviceId = store->deviceId.value_or(QString())};
  if (isBlank(scope.deviceId)) {
    if (const std::optional<DeviceRegistrationRecord> registration =
            repository.getDeviceRegistration()) {
      scope.deviceId = registration->localDeviceId;
    }
  }
  if (isBlank(scope.deviceId)) {
    for (const UserAccount& user :
         repository.listUsers({.tenantId = scope.tenantId, .storeId = scope.storeId})) {
      if (canSignInWithPin(user) && !isBlank(user.deviceId)) {
        scope.deviceId = *user.deviceId;
        break;
      }
    }
  }
  if (isBlank(scope.deviceId)) return std::nullopt;
  return scope;
}

// Somebody of the scope can sign in with a PIN.
bool someoneSignsIn(const PosRepository& repository, const SyncContext& scope) {
  for (const UserAccount& user : repository.listUsers(
           {.tenantId = scope.tenantId, .storeId = scope.storeId, .deviceId = scope.deviceId})) {
    if (canSignInWithPin(user)) return true;
  }
  return false;
}

// The registration state of a restored device, after the one the copy kept.
DeviceRegistrationState restoredRegistrationState(
    const std::optional<DeviceRegistrationRecord>& copied, bool shopLinked) {
  if (copied && (copied->registrationState == DeviceRegistrationState::joinPending ||
                 copied->registrationState == DeviceRegistrationState::joinLinked)) {
    return DeviceRegistrationState::joinPending;
  }
  return shopLinked ? DeviceRegistrationState::pendingCloudLink
                    : DeviceRegistrationState::firstDeviceOffline;
}

}  // namespace

VelmorantControllerState::RestoredFile VelmorantControllerState::RestoredFile::placedByHand(
    const QString& path) {
  const QFileInfo file(path);
  return {.source = QStringLiteral("placedByHand"),
          .fileName = file.fileName(),
          .sha256 = sha256HexOfFile(path),
          .fileSizeBytes = file.size()};
}

// ---- The question

VelmorantController::BackupRestoreQuestion VelmorantController::backupRestoreQuestion(
    const QString& filePath) {
  discardBackupRestoreQuestion();
  BackupRestoreQuestion question;
  try {
    requireRestoreByTheShopKeeper(kRestoreAction);
    const QString path = trimText(filePath);
    if (path.isEmpty()) throw StateError(QStringLiteral("Choose the backup file to restore."));
    std::unique_ptr<StagedBackupRestore> staged =
        m_state->restoreFreeSpace
            ? StagedBackupRestore::stage(path, databasePath(), m_state->restoreFreeSpace)
            : StagedBackupRestore::stage(path, databasePath());
    question.replacesShop = hasActiveLocalDataBeforeImport();
    question.text = backupRestoreQuestionText(*staged, question.replacesShop);
    question.confirmLabel = QStringLiteral("Restore");
    m_state->stagedRestore = std::move(staged);
  } catch (const std::exception& error) {
    question = BackupRestoreQuestion{};
    question.refusal = operationErrorText(error);
  }
  return question;
}

void VelmorantController::discardBackupRestoreQuestion() { m_state->stagedRestore.reset(); }

void VelmorantController::requireRestoreByTheShopKeeper(const QString& action) {
  // A computer waiting for its set-up has nobody who could be asked.
  if (needsOwnerOnboarding()) return;
  requirePermission(StaffPermission::settings, action);
  const UserAccount& restorer = *m_state->currentUser;  // checked just above
  const QString shop = trimText(m_state->storeProfile.name);
  std::vector<UserAccount> accounts;
  for (UserAccount& user : m_state->repository->listUsers()) {
    if (user.storeId != m_state->syncContext.storeId) continue;
    if (!isBlank(user.tenantId) && *user.tenantId != m_state->syncContext.tenantId) continue;
    accounts.push_back(std::move(user));
  }
  const ShopKeeping keeping = shopKeeping(accounts, setUpAdminId());
  if (keeping.role && keeping.isKeptBy(restorer)) return;
  throw AccessDeniedError(recordShopReplacementRefusal(
      action, QStringLiteral("shop_keeper_required"), std::nullopt,
      QStringLiteral("Only ") + keeping.keeperTitle(shop) +
          QStringLiteral(" can restore a backup on this computer. Ask them to sign in and "
                         "restore it.")));
}

QString VelmorantController::backupRestoreQuestionText(StagedBackupRestore& staged,
                                                       bool replacesShop) {
  const StagedBackupFacts& facts = staged.facts();
  const PosRepository copy(staged.store());
  const std::optional<SyncContext> scope = heldShopScope(copy);
  const std::optional<StoreProfile> copiedStore = copy.getStoreProfile();
  if (!scope || !copiedStore || !someoneSignsIn(copy, *scope)) {
    throw StateError(QStringLiteral("The backup ") + facts.fileName +
                     QStringLiteral(" holds no shop with staff who can sign in, so there is "
                                    "nothing to restore from it. Nothing was changed."));
  }
  const QString bullet = QStringLiteral("\n\u2022 ");
  const QString restored = trimText(copiedStore->name);
  const QDateTime madeAt = facts.exportedAt
                               ? facts.exportedAt->toQDateTime()
                               : QFileInfo(facts.sourcePath).lastModified();
  const ShopHoldings holdings = readShopHoldings(copy, *scope);
  QString text = QStringLiteral("The backup ") + facts.fileName +
                 QStringLiteral(" holds the shop \"") + restored + QStringLiteral("\" (") +
                 deviceSetupPackBranchName(scope->branchId) +
                 (facts.exportedAt ? QStringLiteral("), backed up ")
                                   : QStringLiteral("), in a file last changed ")) +
                 restoreTimeText(madeAt) + QStringLiteral(":") + bullet +
                 staffAccountsLine(holdings) + shopRecordLines(holdings, bullet);
  if (!facts.checkedAgainstManifest) {
    text += QStringLiteral(
        "\n\nNo manifest lies beside this file, so it could not be checked against the one "
        "written when the backup was made; SQLite's own check found the file whole.");
  }
  if (facts.upgraded) {
    text += QStringLiteral("\n\nIt was made by an earlier version of Velmorant (database "
                           "version ") +
            QString::number(facts.schemaVersionFound) +
            QStringLiteral("); it is brought up to this version as it is restored.");
  }
  // The queued changes of the computer the copy came from, which this one
  // never sends in its place.
  const std::int64_t held = copy.countSyncTaskStates({.tenantId = scope->tenantId,
                                                      .storeId = scope->storeId,
                                                      .branchId = scope->branchId})
                                .awaitingAdoption;
  if (held > 0) {
    text += QStringLiteral("\n\n") +
            (held == 1 ? QStringLiteral("1 change it had not sent to the cloud stays")
                       : QString::number(held) +
                             QStringLiteral(" changes it had not sent to the cloud stay")) +
            QStringLiteral(" held for a manager's review.");
  }

  if (replacesShop) {
    const QString shop = trimText(m_state->storeProfile.name);
    const ShopHoldings current = readShopHoldings(*m_state->repository, m_state->syncContext);
    text += QStringLiteral("\n\nThis computer holds the shop \"") + shop +
            QStringLiteral("\": restoring puts the backup in place of this computer's file, "
                           "and what it holds of \"") +
            shop +
            QStringLiteral("\" leaves every screen (it stays in the copy made first):") + bullet +
            staffAccountsLine(current) + shopRecordLines(current, bullet);
    if (m_state->activeSession) {
      text += QStringLiteral("\n\nYour open shift stays open, uncounted, in that copy. To close "
                             "it with its count, choose Cancel and close the shift first.");
    }
    text += QStringLiteral("\n\nBefore anything changes, this computer's file is backed up to ") +
            m_state->config.documentsBackupDirectory() +
            QStringLiteral("; the message after the restore names the copy that keeps \"") +
            shop + QStringLiteral("\".");
  }
  text += QStringLiteral(
      "\n\nThe restored shop opens at the PIN sign-in, and its first sign-in is an owner's, "
      "admin's or manager's.");
  return text;
}

// ---- The restore

QCoro::Task<bool> VelmorantController::restoreAskedBackup() {
  BusyOperationBody body = [this]() -> QCoro::Task<QString> { co_return restoreStagedBackup(); };
  const BusyOperationOutcome outcome =
      co_await runBusyOperation(kRestoreAction, std::move(body));
  co_return outcome == BusyOperationOutcome::succeeded;
}

QString VelmorantController::restoreStagedBackup() {
  // The question's copy serves one restore, whatever becomes of it.
  std::unique_ptr<StagedBackupRestore> staged = std::move(m_state->stagedRestore);
  if (!staged) throw StateError(QStringLiteral("Choose the backup file to restore first."));
  requireRestoreByTheShopKeeper(kRestoreAction);
  if (m_state->periodicSyncRunning) {
    throw StateError(QStringLiteral(
        "A sync run is under way. Restore the backup again in a moment; nothing was changed."));
  }
  const QString restoredShop = [&] {
    const std::optional<StoreProfile> copied = PosRepository(staged->store()).getStoreProfile();
    return copied ? trimText(copied->name) : QString();
  }();
  const bool replacesShop = hasActiveLocalDataBeforeImport();
  const QString leftShop = trimText(m_state->storeProfile.name);
  std::optional<QString> previousCopy;
  if (replacesShop) previousCopy = backUpBeforeRestore();

  // A copy: the staged restore, and its facts with it, goes once placed.
  const StagedBackupFacts facts = staged->facts();
  const VelmorantControllerState::RestoredFile restoredFile{
      .source = kRestoreSource,
      .fileName = facts.fileName,
      .sha256 = facts.sha256,
      .fileSizeBytes = facts.fileSizeBytes,
      .checkedAgainstManifest = facts.checkedAgainstManifest,
      .exportedAt = facts.exportedAt,
      .schemaVersionFound = facts.schemaVersionFound,
      .upgraded = facts.upgraded,
      .restoredBy = m_state->currentUser,
      .previousFileBackup = previousCopy,
  };
  const std::optional<UserAccount> signedIn = m_state->currentUser;
  const std::optional<SessionRecord> shift = m_state->activeSession;
  const Cart cart = m_state->cart;
  const std::optional<QString> customer = m_state->selectedCustomerId;
  const QString databaseFile = databasePath();

  // The shop opens again over the file in place. The disk may refuse once:
  // a second opening is what a restart would do.
  const auto openAgain = [this](const QString& placed,
                                const std::optional<VelmorantControllerState::RestoredFile>& file) {
    try {
      m_state->restoredFile = file;
      reopenShop();
      return;
    } catch (const std::exception&) {
    }
    try {
      m_state->restoredFile = file;
      reopenShop();
    } catch (const std::exception& error) {
      throw StateError(placed + QStringLiteral(", but Velmorant could not open it: ") +
                       operationErrorText(error) +
                       QStringLiteral(" Close Velmorant and start it again."));
    }
  };

  // The copy goes in place of a file no connection holds.
  m_state->store->dispose();
  try {
    staged->placeAt(databaseFile);
  } catch (...) {
    // The file is the one it was: the shop opens again over it, and whoever
    // was at the counter works on.
    staged.reset();
    openAgain(QStringLiteral("The backup was not restored and this computer's file is as it "
                             "was"),
              std::nullopt);
    m_state->currentUser = signedIn;
    m_state->activeSession = shift;
    m_state->cart = cart;
    m_state->selectedCustomerId = customer;
    throw;
  }
  staged.reset();

  openAgain(QStringLiteral("The backup was put in place of this computer's file"), restoredFile);
  // The gold figures of the moved rows are made again at the next start;
  // until then the gold reads take the plain pass.
  keepBackupsApartFromShopThatLeft(facts.sourcePath, previousCopy);

  QString status = QStringLiteral("The shop \"") + restoredShop +
                   QStringLiteral("\" was restored from ") + facts.fileName +
                   QStringLiteral(". Sign in with the PIN of an owner, admin or manager first.");
  if (previousCopy) {
    status += QStringLiteral(" This computer's shop \"") + leftShop +
              QStringLiteral("\" was backed up first to ") + *previousCopy + QStringLiteral(".");
  }
  return status;
}

QString VelmorantController::backUpBeforeRestore() {
  const BackupDestinationResult copy = backUpThisFileToDocuments();
  if (copy.created() && copy.backupPath) return *copy.backupPath;
  throw StateError(QStringLiteral("The backup of this computer's shop \"") +
                   trimText(m_state->storeProfile.name) +
                   QStringLiteral("\" could not be made, so nothing was restored: ") +
                   copy.message.value_or(QStringLiteral("no copy was written.")));
}

// ---- A restored copy becomes this computer's shop

void VelmorantController::adoptRestoredCopy() {
  // What the file was is for this opening only.
  const std::optional<VelmorantControllerState::RestoredFile> given =
      std::exchange(m_state->restoredFile, std::nullopt);
  const PosRepository& repository = *m_state->repository;
  // Every start stores the terminal's identity: a file without one never
  // ran here.
  if (repository.getTerminalProfile()) return;
  const std::optional<SyncContext> copied = heldShopScope(repository);
  if (!copied || !someoneSignsIn(repository, *copied)) return;

  VelmorantControllerState::RestoredFile file;
  if (given) {
    file = *given;
  } else {
    // Seen only after the opening (the file was already in the live form).
    file = VelmorantControllerState::RestoredFile::placedByHand(databasePath());
  }

  // This computer's own device identity: the configured one, else a new one.
  const QString device = requiresGeneratedOfflineFirstIdentity(m_state->config.deviceId)
                             ? createLocalIdentity(QStringLiteral("device"))
                             : trimText(m_state->config.deviceId);
  const SyncContext restored{.tenantId = copied->tenantId,
                             .storeId = copied->storeId,
                             .branchId = copied->branchId,
                             .deviceId = device};
  const UtcDateTime now = Clock::now();
  SqliteLocalStore& store = *m_state->store;
  store.runInImmediateTransaction([&] {
    const std::int64_t moved =
        device == copied->deviceId ? 0 : moveDeviceRows(store, copied->deviceId, device);
    const std::int64_t held = holdQueuedSyncTasksForReview(store);

    // The shop's link to the cloud stays; the cloud device was the other
    // computer's, so this one is linked afresh by the next sync run.
    const std::optional<LocalCloudIdentityMapping> mapping =
        repository.getLocalCloudIdentityMapping();
    const bool shopLinked =
        mapping && mapping->mappingStatus == LocalCloudMappingStatus::cloudLinked;
    if (mapping) {
      LocalCloudIdentityMapping own = mapping->copyWith(now, {.cloudDeviceId = std::nullopt});
      own.localDeviceId = device;
      repository.saveLocalCloudIdentityMapping(own);
    }
    const std::optional<DeviceRegistrationRecord> copiedRegistration =
        repository.getDeviceRegistration();
    repository.saveDeviceRegistration(DeviceRegistrationRecord{
        .localDeviceId = device,
        .cloudDeviceId = std::nullopt,
        .deviceName = m_state->config.deviceLabel,
        .deviceRole = copiedRegistration ? copiedRegistration->deviceRole
                                         : QStringLiteral("admin"),
        .setupMode = DeviceSetupMode::restoreBackup,
        .registrationState = restoredRegistrationState(copiedRegistration, shopLinked),
        .registeredAt = now,
        .lastSeenAt = now,
    });
    repository.removeDeviceRegistrationsOtherThan(device);
    if (const std::optional<StoreProfile> profile = repository.getStoreProfile()) {
      repository.saveStoreProfile(profile->copyWith({.id = restored.storeId,
                                                     .tenantId = restored.tenantId,
                                                     .branchId = restored.branchId,
                                                     .deviceId = device}));
    }
    repository.saveTerminalProfile(TerminalProfile{
        .deviceId = device,
        .deviceLabel = m_state->config.deviceLabel,
        .provisionedAt = now,
        .tenantId = restored.tenantId,
        .storeId = restored.storeId,
        .branchId = restored.branchId,
        .registrationStatus = TerminalRegistrationStatus::localOnly,
        .lastSeenAt = now,
        .cloudProvisioningStatus = shopLinked || m_state->config.allowsOfflineFirstOnboarding()
                                       ? CloudProvisioningStatus::pending
                                       : CloudProvisioningStatus::localOnly,
    });
    repository.removeTerminalProfilesOtherThan(device);
    // The other computer's failed PIN attempts are not this one's.
    store.saveTerminalPinLock({});

    JsonMap details = JsonMap::object();
    details["source"] = file.source.toStdString();
    details["fileName"] = file.fileName.toStdString();
    details["sha256"] = file.sha256.toStdString();
    details["fileSizeBytes"] = file.fileSizeBytes;
    details["checkedAgainstManifest"] = file.checkedAgainstManifest;
    details["exportedAt"] = json::time(file.exportedAt);
    details["schemaVersionFound"] = file.schemaVersionFound;
    details["upgraded"] = file.upgraded;
    details["restoredFromDeviceId"] = copied->deviceId.toStdString();
    details["movedRows"] = moved;
    details["syncTasksHeldNow"] = held;
    details["previousFileBackup"] = json::text(file.previousFileBackup);
    details["counts"] = readShopHoldings(repository, restored).toJson();
    repository.saveAuditEvent(buildAuditEventFor(restored, file.restoredBy, details, device,
                                                 kRestoredDeviceEntity, kRestorePlacedEvent));
  });
  if (requiresGeneratedOfflineFirstIdentity(m_state->config.deviceId)) {
    m_state->offlineFirstDeviceId = device;
  }
  m_state->restoreAwaitingFirstSignIn.reset();
}

// ---- The first sign-in after a restore

bool VelmorantController::mayMakeFirstSignInAfterRestore(const UserAccount& user) {
  return user.role == UserRole::owner || user.role == UserRole::admin ||
         user.role == UserRole::manager;
}

std::optional<std::int64_t> VelmorantController::restoreAwaitingFirstSignIn() const {
  if (m_state->restoreAwaitingFirstSignIn) return *m_state->restoreAwaitingFirstSignIn;
  if (m_state->disposed || !m_state->store || m_state->store->isDisposed()) return std::nullopt;
  std::optional<std::int64_t> waiting;
  const SyncContext& scope = m_state->syncContext;
  const std::optional<DeviceRegistrationRecord> registration =
      m_state->identityService->currentDeviceRegistration();
  // Only a computer set up by a restore looks into its audit log.
  if (registration && registration->setupMode == DeviceSetupMode::restoreBackup &&
      registration->localDeviceId == scope.deviceId) {
    const AuditEventFilter events{
        .tenantId = scope.tenantId, .storeId = scope.storeId, .deviceId = scope.deviceId};
    SqliteLocalStore& store = *m_state->store;
    if (const std::optional<std::int64_t> placed =
            latestAuditEventRow(store, events, {kRestorePlacedEvent})) {
      if (!latestAuditEventRow(store, events, {kBackupRestoredEvent}, placed)) waiting = placed;
    }
  }
  m_state->restoreAwaitingFirstSignIn = waiting;
  return waiting;
}

bool VelmorantController::awaitsFirstSignInAfterRestore() const {
  return restoreAwaitingFirstSignIn().has_value();
}

void VelmorantController::recordFirstSignInAfterRestore() {
  const std::optional<std::int64_t> placed = restoreAwaitingFirstSignIn();
  if (!placed) return;
  JsonMap restore = JsonMap::object();
  if (const std::optional<QString> text = auditEventDetailsAtRow(*m_state->store, *placed)) {
    try {
      restore = json::decode(*text);
    } catch (const FormatError&) {
      // The sign-in still ends the waiting; the event says what it found.
    }
  }
  JsonMap details = JsonMap::object();
  for (const char* key : {"fileName", "sha256", "source", "counts"}) {
    details[key] = restore.is_object() && restore.contains(key) ? restore[key] : JsonMap(nullptr);
  }
  recordAuditEvent(details, m_state->syncContext.deviceId, kRestoredDeviceEntity,
                   kBackupRestoredEvent);
}

}  // namespace velmorant
