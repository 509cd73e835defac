/*
 * Turns a queued sync task that a newer local change replaces into its archive record.
 * buildSupersededSyncTaskRecord checks the task against the scope of the replacing write, then
 * makes the resolution id and passes both to archivedRecordOfTask, which copies the fields.
 * Checking first means a refused task throws before a stamp is drawn from the process-wide counter
 * of ScopedIdFactory. archivedRecordOfTask checks nothing, so a direct caller must settle the
 * task's state and scope itself.
 */
#include "core_domain/sync/superseded_sync_task.h"

#include "core_domain/errors.h"
#include "core_domain/sync/scoped_id_factory.h"

namespace velmorant {

namespace {

std::optional<QString> emptyAsAbsent(const std::optional<QString>& value) {
  if (!value || value->isEmpty()) return std::nullopt;
  return value;
}

void checkSupersededTask(const SyncTask& task, const SyncContext& scope) {
  if (task.state() == SyncState::syncing) {
    throw StateError(
        QStringLiteral("A syncing task cannot be superseded while remote replay is in progress."));
  }
  // An absent tenant counts as empty text, so such a task passes only when the scope's tenant is
  // empty too; the store follows the same rule.
  if (task.tenantId().value_or(QString()) != scope.tenantId) {
    throw StateError(
        QStringLiteral("Superseded sync task tenant does not match the active sync context."));
  }
  if (task.storeId().value_or(QString()) != scope.storeId) {
    throw StateError(
        QStringLiteral("Superseded sync task store does not match the active sync context."));
  }
  // Only an absent branch is let through, to be filled in by archivedRecordOfTask; a branch set to
  // empty text is compared and must equal the scope's.
  if (task.branchId() && *task.branchId() != scope.branchId) {
    throw StateError(
        QStringLiteral("Superseded sync task branch does not match the active sync context."));
  }
  if (task.deviceId() && !task.deviceId()->isEmpty() && *task.deviceId() != scope.deviceId) {
    throw StateError(
        QStringLiteral("Superseded sync task device does not match the active sync context."));
  }
}

}  // namespace

QString supersededSyncTaskReason() {
  return QStringLiteral("superseded by newer local mutation before remote replay");
}

ResolvedSyncTaskRecord archivedRecordOfTask(const SyncTask& task, QString resolutionId,
                                            const QString& scopeBranchId, UtcDateTime resolvedAt,
                                            QString reason, std::optional<QString> resolvedByUserId,
                                            std::optional<QString> resolvedByRole) {
  const SyncTask::Fields& f = task.fields();
  return ResolvedSyncTaskRecord{
      .resolutionId = std::move(resolutionId),
      .taskId = f.id,
      .entityType = f.entityType,
      .entityId = f.entityId,
      .operation = f.operation,
      .payloadJson = f.payloadJson,
      .tenantId = f.tenantId,
      .storeId = f.storeId,
      .branchId = f.branchId ? f.branchId : std::optional<QString>(scopeBranchId),
      .deviceId = f.deviceId,
      .idempotencyKey = f.idempotencyKey,
      .sequenceNumber = f.sequenceNumber,
      .retryCount = f.retryCount,
      .state = f.state,
      .createdAt = f.createdAt,
      .nextAttemptAt = f.nextAttemptAt,
      .lastError = f.lastError,
      .resolvedAt = resolvedAt,
      .resolutionReason = std::move(reason),
      .resolvedByUserId = std::move(resolvedByUserId),
      .resolvedByRole = std::move(resolvedByRole),
      .reviewAdoptedAt = f.reviewAdoptedAt,
      .reviewAdoptedByUserId = f.reviewAdoptedByUserId,
      .reviewAdoptedByRole = f.reviewAdoptedByRole,
  };
}

ResolvedSyncTaskRecord buildSupersededSyncTaskRecord(
    const SyncTask& task, const SupersededSyncTaskResolution& resolution) {
  const SyncContext& scope = resolution.scope;
  checkSupersededTask(task, scope);
  // The branch is left out of the id. Tenant "t1", store "s1", device "d1" and task "task-9" give
  // "resolved_t1_s1_d1_superseded_task_9_" and the stamp, which can lie past resolvedAt when that
  // microsecond was already handed out.
  return archivedRecordOfTask(
      task,
      ScopedIdFactory::create(QStringLiteral("resolved"), {QStringLiteral("superseded"), task.id()},
                              {.tenantId = scope.tenantId,
                               .storeId = scope.storeId,
                               .deviceId = scope.deviceId,
                               .now = resolution.resolvedAt}),
      scope.branchId, resolution.resolvedAt, resolution.reason,
      emptyAsAbsent(resolution.resolvedByUserId), emptyAsAbsent(resolution.resolvedByRole));
}

}  // namespace velmorant
