// Cloud link repair: a manager's way back to a working cloud link when the
// terminal's link or sync token has gone bad. The shop's data is first made
// safe in a verified Documents backup; only then is a fresh terminal token
// fetched, the queue repaired and pushed. Every ending is audited.

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QPointer>

namespace velmorant {

namespace {

const QString kRepairEntityType = QStringLiteral("terminalProfile");

bool mayRepairCloudLink(const std::optional<UserAccount>& user) {
  return user && isManagerOrAbove(*user);
}

}  // namespace

QCoro::Task<> VelmorantController::repairCloudLinkFromBackupSync() {
  BusyOperationBody body = [this]() -> QCoro::Task<QString> {
    const QPointer<VelmorantController> alive(this);
    try {
      co_return co_await runCloudLinkRepair();
    } catch (const std::exception& error) {
      if (alive) {
        JsonMap details = JsonMap::object();
        details["message"] = errorPlainText(error).toStdString();
        // The repair's own failure is what is told, recorded or not.
        recordAuditEventAlone(QString(), details, m_state->terminalProfile.deviceId,
                              kRepairEntityType, QStringLiteral("cloud_link.repair_failed"));
      }
      throw;
    }
  };
  co_await runBusyOperation(QStringLiteral("Cloud link repair"), std::move(body));
}

QCoro::Task<QString> VelmorantController::runCloudLinkRepair() {
  const QPointer<VelmorantController> alive(this);
  const UtcDateTime startedAt = Clock::now();
  requirePermission(StaffPermission::backup, QStringLiteral("Cloud link repair backup"));
  requirePermission(StaffPermission::settings, QStringLiteral("Cloud link repair"));
  if (!mayRepairCloudLink(m_state->currentUser)) {
    throw StateError(QStringLiteral("Cloud link repair requires manager access."));
  }

  const SyncOverview before = syncOverview();

  // Nothing goes over the network before the shop's data is safe here.
  const OperationalBackupResult backup = runVerifiedBackups();
  keepBackupResult(backup);
  if (!backup.documentsReady()) {
    throw StateError(
        QStringLiteral("Documents backup did not complete, so cloud link repair was stopped."));
  }
  m_state->lastProtectionAt = startedAt;
  const QString backupPath = m_state->lastBackupPath.value_or(QString());

  const bool provisioned = co_await provisionCloudTenant(true);
  if (!alive) co_return QString();
  if (!provisioned || !onlineSyncConfigured()) {
    const bool linked = hasCloudIdentityLink();
    JsonMap details = JsonMap::object();
    details["backupPath"] = backupPath.toStdString();
    details["cloudLinked"] = linked;
    details["onlineSyncConfigured"] = onlineSyncConfigured();
    details["pendingBefore"] = before.queuedCount;
    details["failedBefore"] = before.alertCount;
    const QString message =
        linked ? QStringLiteral(
                     "Cloud link repair saved a backup, but the terminal token could not be "
                     "refreshed. Local work remains saved here.")
               : QStringLiteral(
                     "Cloud link repair saved a backup, but this terminal is not linked to the "
                     "cloud yet.");
    co_return recordAuditEventAlone(message, details, m_state->terminalProfile.deviceId,
                                    kRepairEntityType, QStringLiteral("cloud_link.repair_blocked"));
  }

  backfillLinkedCloudSyncMetadata();
  repairMissingLocalSyncTasks();
  makeFailedSyncTasksRetryableNow();
  std::int64_t synced = co_await m_state->syncCoordinator->flush();
  if (!alive) co_return QString();

  // A token the backend refused is dropped and a fresh one fetched; the
  // second push runs whatever the new token turned out to be, so its
  // failures show in the count below.
  if (failedSyncTasksAllHaveAuthErrors()) {
    invalidateStaleSyncToken();
    co_await provisionCloudTenant(true);
    if (!alive) co_return QString();
    backfillLinkedCloudSyncMetadata();
    makeFailedSyncTasksRetryableNow();
    synced += co_await m_state->syncCoordinator->flush();
    if (!alive) co_return QString();
  }

  const SyncOverview after = syncOverview();
  m_state->lastProtectionAt = Clock::now();
  JsonMap details = JsonMap::object();
  details["backupPath"] = backupPath.toStdString();
  details["pendingBefore"] = before.queuedCount;
  details["failedBefore"] = before.alertCount;
  details["pendingAfter"] = after.queuedCount;
  details["failedAfter"] = after.alertCount;
  details["syncedDuringRepair"] = synced;
  const QString message =
      after.alertCount == 0
          ? QStringLiteral(
                "Cloud link repaired. Backup saved, token checked, and online sync is ready.")
          : QStringLiteral("Cloud link checked and backup saved. ") +
                QString::number(after.alertCount) + QStringLiteral(" item(s) still need review.");
  co_return recordAuditEventAlone(message, details, m_state->terminalProfile.deviceId,
                                  kRepairEntityType, QStringLiteral("cloud_link.repaired"));
}

}  // namespace velmorant
