/*
 * Builds the queued tasks that local changes leave behind for the cloud, and audits payloads the
 * boundary guard refuses. Each new task passes through preparePendingTask, which normalises the
 * payload, picks the scope ids and numbers the task; prepareMutableMutation first checks the
 * record's live tasks and afterwards archives the ones being replaced. Both hand their result back
 * unstored, so the caller must commit it, while enqueueMutation stores its task itself. The audit
 * writer is shared with the flush, which passes a task where the preparing side passes entity ids.
 */
#include "sync_engine/sync_coordinator.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "data_local/sqlite_local_store.h"
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/sync_boundary_violation.h"

namespace velmorant {

namespace {

// A scope id of the identity mapping when it has one, else the context's.
QString mappedOr(const std::optional<LocalCloudIdentityMapping>& mapping,
                 QString LocalCloudIdentityMapping::*field, const QString& fallback) {
  // An empty id in the mapping counts as missing, so a half-filled mapping falls back field by
  // field.
  if (mapping && !((*mapping).*field).isEmpty()) return (*mapping).*field;
  return fallback;
}

// Turns an empty cloud id into no id, so a task never carries an empty string as its cloud scope.
std::optional<QString> cloudIdOf(const std::optional<LocalCloudIdentityMapping>& mapping,
                                 std::optional<QString> LocalCloudIdentityMapping::*field) {
  if (!mapping) return std::nullopt;
  const std::optional<QString>& value = (*mapping).*field;
  if (!value || value->isEmpty()) return std::nullopt;
  return value;
}

}  // namespace

std::shared_ptr<SyncCoordinator> SyncCoordinator::create(std::shared_ptr<SqliteLocalStore> store,
                                                         std::shared_ptr<BackendSyncPort> port,
                                                         SyncContext context,
                                                         SyncBoundaryGuard guard,
                                                         QueueResolutionService resolution) {
  // The port is checked here and not in the constructor, because createPreparing passes none on
  // purpose. A null store is left to the constructor, which both factories go through.
  if (!port) {
    throw ArgumentError(QStringLiteral("store"),
                        QStringLiteral("The sync coordinator needs a store and a backend port."));
  }
  // Shared ownership is required: a flush calls shared_from_this to keep the coordinator alive.
  // The private Passkey keeps outside callers from using the public constructor that make_shared
  // needs.
  return std::make_shared<SyncCoordinator>(Passkey{}, std::move(store), std::move(port),
                                           std::move(context), guard, resolution);
}

std::shared_ptr<SyncCoordinator> SyncCoordinator::createPreparing(
    std::shared_ptr<SqliteLocalStore> store, SyncContext context) {
  // The null port is what makes a flush return at once. port() dereferences it, so it must not be
  // called on such a coordinator.
  return std::make_shared<SyncCoordinator>(Passkey{}, std::move(store), nullptr, std::move(context),
                                           SyncBoundaryGuard{}, QueueResolutionService{});
}

SyncCoordinator::SyncCoordinator(Passkey, std::shared_ptr<SqliteLocalStore> store,
                                 std::shared_ptr<BackendSyncPort> port, SyncContext context,
                                 SyncBoundaryGuard guard, QueueResolutionService resolution)
    : m_store(std::move(store)),
      m_port(std::move(port)),
      m_context(std::move(context)),
      m_guard(guard),
      m_resolution(resolution) {
  // Tests the member, since the parameter has already been moved from.
  if (!m_store) {
    throw ArgumentError(QStringLiteral("store"),
                        QStringLiteral("The sync coordinator needs a store and a backend port."));
  }
}

SyncTask SyncCoordinator::preparePendingTask(const QString& entityId, const QString& entityType,
                                             SyncOperation operation, const JsonMap& payload,
                                             std::optional<std::int64_t> sequenceNumber) {
  const UtcDateTime now = UtcDateTime::now();
  // The id is built from the context's ids, even when the mapping supplies other local ids for the
  // task's scope fields below.
  const QString id = ScopedIdFactory::create(QStringLiteral("sync"), {entityType, entityId},
                                             {.tenantId = m_context.tenantId,
                                              .storeId = m_context.storeId,
                                              .deviceId = m_context.deviceId,
                                              .now = now});

  JsonMap normalized;
  try {
    normalized = m_guard.normalizePayload(entityId, entityType, payload, m_context);
  } catch (const SyncBoundaryViolation& violation) {
    // No task exists yet at this point, so the operation and the payload as given are kept in the
    // audit details.
    JsonMap extra = JsonMap::object();
    extra["operation"] = syncOperationName(operation).toStdString();
    extra["payload"] = payload;
    recordBoundaryAudit({.stage = QStringLiteral("enqueue"),
                         .entityType = entityType,
                         .entityId = entityId,
                         .extraDetails = std::move(extra)},
                        violation.displayText());
    // Rethrown so that the caller gets no task and abandons its write; no sequence number has been
    // drawn yet.
    throw;
  }

  // Local ids of the mapping win over the context's. With a localStoreId of "s2" and an empty
  // localBranchId, the task gets store "s2" and the context's branch.
  const std::optional<LocalCloudIdentityMapping> mapping = m_store->getLocalCloudIdentityMapping();
  const QString tenantId =
      mappedOr(mapping, &LocalCloudIdentityMapping::localTenantId, m_context.tenantId);
  const QString storeId =
      mappedOr(mapping, &LocalCloudIdentityMapping::localStoreId, m_context.storeId);
  const QString branchId =
      mappedOr(mapping, &LocalCloudIdentityMapping::localBranchId, m_context.branchId);
  const QString deviceId =
      mappedOr(mapping, &LocalCloudIdentityMapping::localDeviceId, m_context.deviceId);

  // The task id doubles as the idempotency key, so a retry of the same task presents the same key.
  // The sequence number is tested for presence, not value: a given 0 is kept, and the store's
  // counter is drawn on only when none was given.
  return SyncTask(SyncTask::Fields{
      .id = id,
      .entityType = entityType,
      .entityId = entityId,
      .operation = operation,
      .payloadJson = json::encode(normalized),
      .tenantId = tenantId,
      .storeId = storeId,
      .branchId = branchId,
      .deviceId = deviceId,
      .localRecordId = entityId,
      .cloudRecordId = std::nullopt,
      .localTenantId = tenantId,
      .cloudTenantId = cloudIdOf(mapping, &LocalCloudIdentityMapping::cloudTenantId),
      .localStoreId = storeId,
      .cloudStoreId = cloudIdOf(mapping, &LocalCloudIdentityMapping::cloudStoreId),
      .localBranchId = branchId,
      .cloudBranchId = cloudIdOf(mapping, &LocalCloudIdentityMapping::cloudBranchId),
      .localDeviceId = deviceId,
      .cloudDeviceId = cloudIdOf(mapping, &LocalCloudIdentityMapping::cloudDeviceId),
      .createdByDeviceId = deviceId,
      .createdAtLocal = now,
      .conflictStatus = SyncConflictStatus::none,
      .idempotencyKey = id,
      .sequenceNumber = sequenceNumber ? *sequenceNumber : m_store->nextSyncSequenceNumber(),
      .retryCount = 0,
      .state = SyncState::pending,
      .createdAt = now,
      .lastError = std::nullopt,
      .nextAttemptAt = std::nullopt,
      .requiresManagerReview = false,
  });
}

PreparedMutableSyncMutation SyncCoordinator::prepareMutableMutation(
    const QString& entityId, const QString& entityType, SyncOperation operation,
    const JsonMap& payload, const std::optional<QString>& resolvedByRole,
    const std::optional<QString>& resolvedByUserId) {
  // An empty branch id is passed as no branch, not as an empty string.
  const std::vector<SyncTask> live = m_store->getLiveSyncTasksForEntity({
      .entityType = entityType,
      .entityId = entityId,
      .tenantId = m_context.tenantId,
      .storeId = m_context.storeId,
      .branchId =
          m_context.branchId.isEmpty() ? std::nullopt : std::optional<QString>(m_context.branchId),
      .deviceId = m_context.deviceId,
  });

  std::vector<SyncTask> supersedable;
  for (const SyncTask& task : live) {
    // Throws before anything is prepared or numbered, so a refused edit leaves no trace here. Live
    // tasks in states other than syncing, pending or failed are neither replaced nor a hindrance.
    if (task.state() == SyncState::syncing) {
      throw StateError(
          QStringLiteral("Cannot replace a sync task while remote replay is already in progress "
                         "for the same entity."));
    }
    if (task.state() == SyncState::pending || task.state() == SyncState::failed) {
      supersedable.push_back(task);
    }
  }

  // A record whose create never reached the backend must still arrive as a create.
  if (operation != SyncOperation::delete_) {
    // One create among the replaced tasks is enough: a pending create followed by a failed update
    // turns a new update into a create. The new task's payload must therefore be able to stand for
    // the whole record.
    for (const SyncTask& task : supersedable) {
      if (task.operation() == SyncOperation::create) operation = SyncOperation::create;
    }
  }

  // Prepared before the archive records, so a boundary violation ends the call with none built.
  PreparedMutableSyncMutation prepared{
      .task = preparePendingTask(entityId, entityType, operation, payload)};
  if (supersedable.empty()) return prepared;
  // One timestamp serves the whole batch of archive records.
  const UtcDateTime now = UtcDateTime::now();
  for (const SyncTask& task : supersedable) {
    prepared.supersededRecords.push_back(
        m_resolution.buildSupersededRecord(now, resolvedByRole, resolvedByUserId, m_context, task));
  }
  return prepared;
}

// Does not go through prepareMutableMutation, so earlier tasks of the same entity are not looked
// up or superseded here. A boundary violation throws before the enqueue.
SyncTask SyncCoordinator::enqueueMutation(const QString& entityId, const JsonMap& payload) {
  const SyncTask task = preparePendingTask(entityId, QStringLiteral("tenant_onboarding"),
                                           SyncOperation::create, payload);
  m_store->enqueue(task);
  return task;
}

// Opens no transaction of its own: the flush calls it inside the one that holds the task, the
// preparing side calls it bare.
void SyncCoordinator::recordBoundaryAudit(const BoundaryAuditSubject& subject,
                                          const QString& errorText) {
  const UtcDateTime now = UtcDateTime::now();
  JsonMap details = JsonMap::object();
  details["phase"] = subject.stage.toStdString();
  details["error"] = errorText.toStdString();
  if (subject.task) {
    details["taskId"] = subject.task->id().toStdString();
    details["taskTenantId"] = json::text(subject.task->tenantId());
    details["taskStoreId"] = json::text(subject.task->storeId());
    details["taskDeviceId"] = json::text(subject.task->deviceId());
  }
  // Copied last, so an extra detail replaces a standard one of the same key.
  for (const auto& [key, value] : subject.extraDetails.items()) details[key] = value;

  // An explicitly given value wins, then the task's own, else the column stays unset. The flush
  // gives only a task, the preparing side only the values.
  const auto orTask = [&](const std::optional<QString>& given,
                          const QString& (SyncTask::*field)() const) -> std::optional<QString> {
    if (given) return given;
    if (subject.task) return (subject.task->*field)();
    return std::nullopt;
  };
  // The event is filed under the active context's scope; a task's own tenant, store and device,
  // which may differ in a violation, appear only in the details.
  m_store->recordAuditEvent(AuditEvent{
      .id = ScopedIdFactory::create(QStringLiteral("audit"),
                                    {QStringLiteral("sync_boundary"), subject.stage},
                                    {.tenantId = m_context.tenantId,
                                     .storeId = m_context.storeId,
                                     .deviceId = m_context.deviceId,
                                     .now = now}),
      .eventType = QStringLiteral("sync_queue.boundary_violation"),
      .occurredAt = now,
      .tenantId = m_context.tenantId,
      .storeId = m_context.storeId,
      .branchId = m_context.branchId,
      .deviceId = m_context.deviceId,
      .actorUserId = std::nullopt,
      .actorRole = std::nullopt,
      .entityType = orTask(subject.entityType, &SyncTask::entityType),
      .entityId = orTask(subject.entityId, &SyncTask::entityId),
      .detailJson = json::encode(details),
  });
}

}  // namespace velmorant
