// Periodic and manual sync runs, the queue repairs before every push, the
// sync token's invalidation and the sync settings.

#include "core_domain/catalog/stock_movement.h"
#include "core_domain/clock.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/identity/user_facing_status_labels.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "core_domain/text_utils.h"
#include "data_local/backup/restored_device_rows.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace velmorant {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
// Automatic sync switched off still pushes once a day.
constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

QString linkedButNotRefreshedText() {
  return QStringLiteral(
      "Online sync is linked. The app could not refresh this terminal yet; local work remains "
      "saved and will retry automatically.");
}

QString backgroundSyncFailedText() {
  return QStringLiteral(
      "Background sync retry failed. Sales remain saved locally and queued for later retry.");
}

QString syncFailedText() {
  return UserFacingStatusLabels::labelFor(QStringLiteral("sync-failed")) +
         QStringLiteral(
             ". Sales remain saved locally; retry when the network and online service are "
             "available.");
}

// While a restored shop waits for its keeper to see the owner email its
// first cloud link takes (awaitsOwnerEmailCheck).
QString ownerEmailCheckText() {
  return QStringLiteral(
      "The restored shop is linked to the cloud once its keeper has seen the owner email the "
      "cloud makes its owner account for: Settings, Shop profile, Edit shop, then Save. Local "
      "work stays saved here.");
}

QString reviewRequiredText(std::int64_t count) {
  return QString::number(count) +
         QStringLiteral(" restored sync task(s) still require manager adoption");
}

// "sale:<id>": which records already have sync work.
QString syncEntityKey(const QString& entityType, const QString& entityId) {
  return entityType.toLower() + QLatin1Char(':') + entityId;
}

// Provisioning that has not reached a usable link yet.
bool waitsForCloudLink(CloudProvisioningStatus status) {
  return status == CloudProvisioningStatus::pending || status == CloudProvisioningStatus::failed ||
         status == CloudProvisioningStatus::syncing;
}

bool isAuthorisationError(const std::optional<QString>& lastError) {
  const QString error = lastError.value_or(QString()).toLower();
  return error.contains(QLatin1String("statuscode: 401")) ||
         error.contains(QLatin1String("missing_access_token")) ||
         error.contains(QLatin1String("access_token")) ||
         error.contains(QLatin1String("unauthorized"));
}

}  // namespace

// ---- Background and manual runs

QCoro::Task<> VelmorantController::runPeriodicSyncProtection(bool force) {
  const AppConfig& config = m_state->config;
  if (!onlineSyncConfigured() && !config.cloudTenantProvisioningCanRun() &&
      !hasCloudIdentityLink()) {
    co_return;
  }
  if (m_state->periodicSyncRunning) co_return;

  const UtcDateTime now = Clock::now();
  const SystemSettings& settings = m_state->systemSettings;
  const std::int64_t intervalSeconds =
      settings.autoSyncEnabled ? settings.syncIntervalMinutes * 60 : kDaySeconds;
  const std::optional<UtcDateTime>& lastAttempt = m_state->lastPeriodicSyncAttemptAt;
  if (!force && lastAttempt &&
      now.microsecondsSinceEpoch() - lastAttempt->microsecondsSinceEpoch() <
          intervalSeconds * kMicrosecondsPerSecond) {
    co_return;
  }

  // Taken before any network work: a run that fails waits for the next
  // interval like any other (a forced run still goes).
  m_state->lastPeriodicSyncAttemptAt = now;
  m_state->periodicSyncRunning = true;
  const QPointer<VelmorantController> alive(this);
  // Ends the run on every path out of this frame: the flag cleared, one
  // notification.
  struct Ending {
    QPointer<VelmorantController> controller;
    ~Ending() {
      if (!controller) return;
      controller->m_state->periodicSyncRunning = false;
      controller->notifyListeners();
    }
  };
  const Ending ending{alive};
  try {
    if (waitsForCloudLink(m_state->terminalProfile.cloudProvisioningStatus) ||
        linkedCloudTerminalMissingSyncToken()) {
      co_await provisionCloudTenant(force);
      if (!alive) co_return;
    }
    if (!onlineSyncConfigured()) {
      m_state->lastProtectionAt = now;
      if (!syncTasks().empty() && hasCloudIdentityLink()) {
        m_state->statusMessage = linkedButNotRefreshedText();
      }
      co_return;
    }
    if (!hasCloudIdentityLink() && config.cloudTenantProvisioningCanRun()) {
      // The shop's cloud link comes first.
      m_state->lastProtectionAt = now;
      co_return;
    }

    backfillLinkedCloudSyncMetadata();
    repairMissingLocalSyncTasks();
    makeFailedSyncTasksRetryableNow();
    co_await m_state->syncCoordinator->flush();
    if (!alive) co_return;

    // A token the backend refuses is dropped and a fresh one fetched, once a run.
    if (failedSyncTasksAllHaveAuthErrors()) {
      invalidateStaleSyncToken();
      co_await provisionCloudTenant(true);
      if (!alive) co_return;
      if (onlineSyncConfigured()) {
        backfillLinkedCloudSyncMetadata();
        makeFailedSyncTasksRetryableNow();
        co_await m_state->syncCoordinator->flush();
        if (!alive) co_return;
      }
    }
    m_state->lastProtectionAt = now;
  } catch (...) {
    if (alive) m_state->statusMessage = backgroundSyncFailedText();
  }
}

QCoro::Task<> VelmorantController::syncAfterWrite() { co_await runPeriodicSyncProtection(true); }

QCoro::Task<> VelmorantController::retrySyncProtectionNow() {
  if (m_state->busy) co_return;
  const QPointer<VelmorantController> alive(this);
  try {
    const bool linked = hasCloudIdentityLink();
    if ((m_state->config.cloudTenantProvisioningCanRun() || linked) &&
        (!linked || linkedCloudTerminalMissingSyncToken())) {
      co_await provisionCloudTenant(true);
      if (!alive) co_return;
    }
    if (onlineSyncConfigured()) {
      co_await retrySync();
      if (!alive) co_return;
      m_state->lastProtectionAt = Clock::now();
      notifyListeners();
      co_return;
    }
    m_state->lastProtectionAt = Clock::now();
    if (linkedCloudTerminalMissingSyncToken()) {
      m_state->statusMessage = linkedButNotRefreshedText();
    } else if (awaitsOwnerEmailCheck()) {
      m_state->statusMessage = ownerEmailCheckText();
    } else if (onlineSyncReadyOutOfBox()) {
      m_state->statusMessage =
          QStringLiteral("Online sync is ready. Local work remains saved until sync can run.");
    } else {
      m_state->statusMessage = QStringLiteral(
          "Online sync is local-only for this setup. Documents and pendrive backups remain the "
          "local protection layers.");
    }
  } catch (...) {
    // Sync failures reach the shop as a status, never as an error.
    if (!alive) co_return;
    m_state->statusMessage = syncFailedText();
  }
  notifyListeners();
}

QCoro::Task<> VelmorantController::retrySync() {
  // Its failure has a sentence of its own, so the body reports every ending
  // itself.
  BusyOperationBody body = [this]() -> QCoro::Task<QString> {
    try {
      co_return co_await retrySyncOutcome();
    } catch (...) {
      co_return syncFailedText();
    }
  };
  co_await runBusyOperation(QStringLiteral("Sync"), std::move(body));
}

QCoro::Task<QString> VelmorantController::retrySyncOutcome() {
  const QPointer<VelmorantController> alive(this);
  if (waitsForCloudLink(m_state->terminalProfile.cloudProvisioningStatus) ||
      linkedCloudTerminalMissingSyncToken()) {
    co_await provisionCloudTenant(true);
    if (!alive) co_return QString();
  }
  if (!hasCloudIdentityLink() && m_state->config.cloudTenantProvisioningCanRun()) {
    if (awaitsOwnerEmailCheck()) co_return ownerEmailCheckText();
    co_return UserFacingStatusLabels::labelFor(QStringLiteral("pending-cloud-link")) +
        QStringLiteral("; local data is safe and will sync after setup.");
  }
  if (!onlineSyncConfigured()) {
    co_return linkedCloudTerminalMissingSyncToken()
        ? linkedButNotRefreshedText()
        : QStringLiteral(
              "VPS sync needs a terminal sync token. Local work remains queued safely; do not "
              "create tokens manually.");
  }

  backfillLinkedCloudSyncMetadata();
  const std::int64_t repaired = repairMissingLocalSyncTasks();
  makeFailedSyncTasksRetryableNow();
  const SyncFlushOutcome flushed = co_await m_state->syncCoordinator->flushCounting();
  if (!alive) co_return QString();

  if (flushed.completed > 0) {
    QString done = QStringLiteral("Sync completed for %1 task(s)").arg(flushed.completed);
    // Changes adopted here that another computer had sent were not sent
    // from here.
    if (flushed.alreadyInCloud > 0) {
      done += QStringLiteral("; %1 of them were already in the cloud and were not sent again")
                  .arg(flushed.alreadyInCloud);
    }
    // Held changes keep nothing else from the cloud: they stay held, and
    // the line says how many wait for the review.
    if (const std::int64_t held = reviewRequiredTaskCount(); held > 0) {
      done += QStringLiteral("; ") + reviewRequiredText(held);
    }
    co_return done;
  }
  const SyncQueueStateCounts left = syncTaskStateCounts();
  if (left.reviewRequired > 0) co_return reviewRequiredText(left.reviewRequired);
  if (left.failed > 0) {
    co_return QStringLiteral("Sync still has %1 failed task(s). Open Sync & Backup for details.")
        .arg(left.failed);
  }
  if (repaired > 0) {
    co_return QStringLiteral("Recovered %1 local sync task(s); retrying VPS upload.").arg(repaired);
  }
  co_return QStringLiteral("No sync work completed");
}

QCoro::Task<bool> VelmorantController::provisionCloudTenant(bool force) {
  if (m_state->cloudProvisioning) co_return co_await m_state->cloudProvisioning(force);
  co_return co_await provisionCloudTenantNow(force);
}

// ---- The sync token

void VelmorantController::invalidateStaleSyncToken() {
  const TerminalProfile cleared =
      m_state->terminalProfile.copyWith({.deviceSyncToken = std::nullopt,
                                         .deviceSyncTokenIssuedAt = std::nullopt,
                                         .deviceSyncTokenExpiresAt = std::nullopt});
  m_state->terminalProfile = cleared;
  m_state->repository->saveTerminalProfile(cleared);
  rebuildRuntimeScope(m_state->syncContext);
}

bool VelmorantController::failedSyncTasksAllHaveAuthErrors() const {
  const std::vector<SyncTask> failed = failedSyncTasks();
  if (failed.empty() || !hasCloudIdentityLink() ||
      isBlank(m_state->terminalProfile.deviceSyncToken)) {
    return false;
  }
  return std::all_of(failed.begin(), failed.end(),
                     [](const SyncTask& task) { return isAuthorisationError(task.lastError()); });
}

// ---- Queue repairs before a push

std::int64_t VelmorantController::backfillLinkedCloudSyncMetadata() {
  const std::optional<LocalCloudIdentityMapping> mapping =
      m_state->repository->getLocalCloudIdentityMapping();
  if (!mapping || mapping->mappingStatus != LocalCloudMappingStatus::cloudLinked) return 0;
  return m_state->repository->backfillCloudSyncMetadata(*mapping);
}

namespace {

// A task the queue lacks, with the content of the record it sends as the
// shop's file holds it.
struct MissingRecordTask {
  SyncTask task;
  JsonMap content;
};

// The tasks the queue of `scope` in `store` lacks: one for each unsynced
// sale of the scope no sync work names and for each stock movement of
// those sales; the coordinator prepares them, numbered in turn. Stores
// nothing.
//
// A sale has sync work when a live task of the scope names it, or a synced
// or resolved archive record of the shop, whatever device it is under: a
// sale the backend refused for good, or a manager resolved, is not queued
// again on every run, also when that happened on the computer a restored
// copy came from (the restore moves the shop's records to this computer,
// never what a device did and sent). A queued task of another device is
// never sent or adopted from here, so it does not count. The live queue is
// read whole (it is short); the archives, which grow with every push, are
// asked only about the sales still unsynced.
std::vector<MissingRecordTask> missingLocalSyncTasks(SqliteLocalStore& store,
                                                     SyncCoordinator& coordinator,
                                                     const StoreScopeFilter& scope) {
  const PosRepository repository(store);
  StoreScopeFilter shopArchives = scope;
  shopArchives.deviceId = std::nullopt;
  QSet<QString> keys;
  for (const SyncTask& task : repository.listSyncTasks(scope)) {
    keys.insert(syncEntityKey(task.entityType(), task.entityId()));
  }
  const auto hasSyncWork = [&](const QString& entityType, const QString& entityId) {
    const QString key = syncEntityKey(entityType, entityId);
    if (keys.contains(key)) return true;
    for (const QString& archivedType :
         repository.getArchivedSyncEntityTypes(entityId, shopArchives)) {
      if (syncEntityKey(archivedType, entityId) == key) return true;
    }
    return false;
  };

  std::vector<MissingRecordTask> tasks;
  QSet<QString> queuedSaleIds;
  std::int64_t sequenceNumber = 0;
  const auto nextSequenceNumber = [&] {
    if (sequenceNumber == 0) sequenceNumber = store.nextSyncSequenceNumber();
    return sequenceNumber++;
  };

  for (const Sale& sale : repository.listUnsyncedSales(scope)) {
    if (hasSyncWork(kSaleEntityType, sale.id)) continue;
    const SyncOperation operation =
        sale.originalSaleId ? SyncOperation::update : SyncOperation::create;
    JsonMap content = sale.toMap();
    SyncTask task = coordinator.preparePendingTask(sale.id, kSaleEntityType, operation, content,
                                                   nextSequenceNumber());
    tasks.push_back({std::move(task), std::move(content)});
    keys.insert(syncEntityKey(kSaleEntityType, sale.id));
    queuedSaleIds.insert(sale.id);
  }
  if (!queuedSaleIds.isEmpty()) {
    // Only the movements of the sales queued just now: those of sales that
    // already had sync work are never repaired.
    for (const StockMovement& movement : repository.listStockMovements(scope)) {
      if (!movement.saleId || !queuedSaleIds.contains(*movement.saleId)) continue;
      if (hasSyncWork(kStockMovementEntityType, movement.id)) continue;
      JsonMap content = movement.toMap();
      SyncTask task =
          coordinator.preparePendingTask(movement.id, kStockMovementEntityType,
                                         SyncOperation::create, content, nextSequenceNumber());
      tasks.push_back({std::move(task), std::move(content)});
      keys.insert(syncEntityKey(kStockMovementEntityType, movement.id));
    }
  }
  return tasks;
}

// The first 16 hex digits of the SHA-256 of a record's content without what
// differs between computers holding the same record: its device (the
// restore moves the record to this computer's) and when it was sent. The
// same record keeps its digest however often and wherever its copy is
// restored; a record changed since (a sale refunded) gets another.
QString restoredContentDigest(JsonMap content) {
  content.erase("deviceId");
  content.erase("syncedAt");
  return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(content.dump()),
                                                      QCryptographicHash::Sha256)
                                 .toHex()
                                 .left(16));
}

}  // namespace

std::int64_t VelmorantController::repairMissingLocalSyncTasks() {
  std::vector<SyncTask> tasks;
  for (MissingRecordTask& missing :
       missingLocalSyncTasks(*m_state->store, *m_state->syncCoordinator, syncScopeFilter())) {
    tasks.push_back(std::move(missing.task));
  }
  if (tasks.empty()) return 0;
  m_state->repository->commitScopedMutationBatch(tasks);
  return static_cast<std::int64_t>(tasks.size());
}

std::int64_t VelmorantController::holdMissingSyncTasksOfCopy(SqliteLocalStore& store,
                                                             const SyncContext& scope,
                                                             const QString& copiedDeviceId) {
  // Prepared as the repair prepares them, in the copy's file and scope; the
  // coordinator only prepares here, and holds the store without owning it.
  const std::shared_ptr<SyncCoordinator> coordinator = SyncCoordinator::createPreparing(
      std::shared_ptr<SqliteLocalStore>(std::shared_ptr<SqliteLocalStore>(), &store), scope);
  const StoreScopeFilter filter{.tenantId = scope.tenantId,
                                .storeId = scope.storeId,
                                .branchId = scope.branchId,
                                .deviceId = scope.deviceId};
  std::int64_t queued = 0;
  for (const MissingRecordTask& missing : missingLocalSyncTasks(store, *coordinator, filter)) {
    const SyncTask& task = missing.task;
    SyncTask::Fields held = task.fields();
    held.requiresManagerReview = true;
    // One key for the record as the copy holds it, whatever restore of the
    // copy queues it: the cloud takes that content once, however often the
    // copy is restored and adopted, and a later version of the record is a
    // change of its own.
    held.id = QLatin1String(kRestoredSyncTaskIdPrefix) + scope.tenantId + QLatin1Char(':') +
              scope.storeId + QLatin1Char(':') + copiedDeviceId + QLatin1Char(':') +
              task.entityType() + QLatin1Char(':') + task.entityId() + QLatin1Char(':') +
              restoredContentDigest(missing.content);
    held.idempotencyKey = held.id;
    // Already queued under its key, by a restore the copy went through
    // before (under that computer's device): the same change, queued once.
    if (store.getLiveSyncTask(held.id)) continue;
    store.enqueue(SyncTask(std::move(held)));
    ++queued;
  }
  return queued;
}

// A failed task waiting out its back-off is sent by this run; one held for
// manager review is not.
void VelmorantController::makeFailedSyncTasksRetryableNow() {
  const UtcDateTime now = Clock::now();
  for (const SyncTask& task : failedSyncTasks()) {
    if (task.requiresManagerReview() || !task.nextAttemptAt() || !(*task.nextAttemptAt() > now)) {
      continue;
    }
    m_state->store->updateTask(task.copyWith({.nextAttemptAt = std::optional<UtcDateTime>()}));
  }
}

// ---- Settings

void VelmorantController::updateSyncSettings(bool autoSyncEnabled, std::int64_t syncIntervalMinutes,
                                             std::int64_t autoBackupIntervalMinutes) {
  JsonMap details = JsonMap::object();
  details["autoSyncEnabled"] = autoSyncEnabled;
  details["syncIntervalMinutes"] = syncIntervalMinutes;
  details["autoBackupIntervalMinutes"] = autoBackupIntervalMinutes;
  updateSystemSettings(
      QStringLiteral("Sync settings"),
      [&](const SystemSettings& current) {
        return current.copyWith({.autoSyncEnabled = autoSyncEnabled,
                                 .syncIntervalMinutes = syncIntervalMinutes,
                                 .autoBackupIntervalMinutes = autoBackupIntervalMinutes});
      },
      details, QStringLiteral("settings.sync.updated"));
}

std::int64_t VelmorantController::syncIntervalMinutes() const {
  return m_state->systemSettings.syncIntervalMinutes;
}

bool VelmorantController::autoSyncEnabled() const {
  return m_state->systemSettings.autoSyncEnabled;
}

}  // namespace velmorant
