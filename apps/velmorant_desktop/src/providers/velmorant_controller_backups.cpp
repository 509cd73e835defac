// Backups to the Documents folder and a removable drive: the start-up run,
// the scheduled run (both automatic, whoever is signed in), the manual run
// of the protection page (Backup permission), and the labels that tell the
// shop how protected its data is.

#include "core_domain/clock.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

namespace velmorant {

OperationalBackupResult VelmorantController::runVerifiedBackups() {
  // The removable drive's root may be named by the environment the
  // configuration was read from.
  const QProcessEnvironment environment = m_state->config.environment();
  const StartupBackupService backups(*m_state->processRunner, [environment](const QString& name) {
    return environment.value(name);
  });
  return backups.runVerifiedBackups(m_state->config, *m_state->store);
}

void VelmorantController::keepBackupResult(const OperationalBackupResult& result) {
  m_state->lastBackupResult = result;
  m_state->lastBackupPath = lastBackupPathOf(result);
  // A copy of the shop held now: the file it was restored from, and the
  // copy of the shop that left, are no longer what Backup & sync names.
  if (m_state->lastBackupPath) {
    m_state->restoredFromCopy.reset();
    m_state->copyOfShopThatLeft.reset();
  }
}

void VelmorantController::runStartupBackups() {
  try {
    const OperationalBackupResult result = runVerifiedBackups();
    keepBackupResult(result);
    m_state->lastProtectionAt = Clock::now();
    m_state->statusMessage = recordAuditEventAlone(
        startupBackupStatusMessage(result), backupAuditDetails(result, false),
        m_state->storeProfile.id, kStoreEntityType, QStringLiteral("backup.startup.completed"));
  } catch (...) {
    m_state->statusMessage = startupBackupFailedMessage();
  }
  notifyListeners();
}

QCoro::Task<std::optional<OperationalBackupResult>> VelmorantController::runPeriodicAutoBackup() {
  if (!m_state->systemSettings.autoBackupEnabled || m_state->busy) co_return std::nullopt;
  try {
    const OperationalBackupResult result = runVerifiedBackups();
    keepBackupResult(result);
    // The scheduled backup has no message of its own: only a record that
    // could not be kept is told.
    const QString recorded =
        recordAuditEventAlone(QString(), backupAuditDetails(result, true), m_state->storeProfile.id,
                              kStoreEntityType, QStringLiteral("backup.auto.completed"));
    if (!recorded.isEmpty()) m_state->statusMessage = recorded;
    notifyListeners();
    co_return result;
  } catch (...) {
    notifyListeners();
    co_return std::nullopt;
  }
}

QCoro::Task<> VelmorantController::runOperationalProtectionBackupNow() {
  // Its failure has a sentence of its own, so the body reports every ending
  // itself; only a refusal ends as the operation's failure. A backup holds
  // every record and the staff PIN digests: only who may back up makes one.
  BusyOperationBody body = [this]() -> QCoro::Task<QString> {
    requirePermission(StaffPermission::backup, QStringLiteral("Manual backup"));
    try {
      const OperationalBackupResult result = runVerifiedBackups();
      keepBackupResult(result);
      m_state->lastProtectionAt = Clock::now();
      co_return recordAuditEventAlone(protectionBackupStatusMessage(result, m_state->config),
                                      backupAuditDetails(result, false), m_state->storeProfile.id,
                                      kStoreEntityType,
                                      QStringLiteral("backup.operational.completed"));
    } catch (...) {
      co_return protectionBackupFailedMessage();
    }
  };
  co_await runBusyOperation(QStringLiteral("Backup protection"), std::move(body));
}

const std::optional<OperationalBackupResult>& VelmorantController::lastBackupResult() const {
  return m_state->lastBackupResult;
}

QString VelmorantController::backupDirectory() const {
  return m_state->config.resolvedBackupDirectory();
}

QString VelmorantController::documentsBackupDirectory() const {
  return m_state->config.documentsBackupDirectory();
}

QString VelmorantController::lastProtectionTimeLabel() const {
  return velmorant::lastProtectionTimeLabel(m_state->lastProtectionAt, Clock::now());
}

bool VelmorantController::pendriveDetected() const {
  return velmorant::pendriveDetected(m_state->lastBackupResult);
}

QString VelmorantController::backupReadinessSummary() const {
  return velmorant::backupReadinessSummary(m_state->lastBackupResult);
}

QString VelmorantController::pendriveProtectionStatusLabel() const {
  return velmorant::pendriveProtectionStatusLabel(m_state->lastBackupResult);
}

}  // namespace velmorant
