/*
 * Builds the sync tasks and archive records that tests start from, and gives the store fixture its
 * row count and id list. taskFields returns plain fields that a test can alter before a SyncTask
 * is built from them; resolvedRecordFromTask then turns such a task into an archive record. The
 * row count queries the store's connection directly, not through the repository.
 */
#include "sync_test_support.h"

#include "store_test_support.h"

#include <utility>

namespace velmorant::testing {

// Entity id, payload and idempotency key are derived from id: "a" gives "rec-a" and "idem-a", so
// tasks with different ids do not share them. sequenceNumber and createdAt are the same for each
// task; a test that depends on order has to set them.
SyncTask::Fields taskFields(const QString& id) {
  return SyncTask::Fields{
      .id = id,
      .entityType = QStringLiteral("customer"),
      .entityId = QStringLiteral("rec-") + id,
      .operation = SyncOperation::update,
      .payloadJson = QStringLiteral("{\"id\":\"rec-%1\",\"name\":\"Ama\"}").arg(id),
      .tenantId = QStringLiteral("t1"),
      .storeId = QStringLiteral("s1"),
      .branchId = QStringLiteral("b1"),
      .deviceId = QStringLiteral("d1"),
      .idempotencyKey = QStringLiteral("idem-") + id,
      .sequenceNumber = 1,
      .createdAt = kTaskCreatedAt,
  };
}

// Who resolved the task comes from the caller, while the review adoption fields come from the task
// itself.
ResolvedSyncTaskRecord resolvedRecordFromTask(const SyncTask& task, const QString& resolutionId,
                                              UtcDateTime resolvedAt,
                                              const QString& resolutionReason,
                                              std::optional<QString> resolvedByUserId,
                                              std::optional<QString> resolvedByRole) {
  return ResolvedSyncTaskRecord{.resolutionId = resolutionId,
                                .taskId = task.id(),
                                .entityType = task.entityType(),
                                .entityId = task.entityId(),
                                .operation = task.operation(),
                                .payloadJson = task.payloadJson(),
                                .tenantId = task.tenantId(),
                                .storeId = task.storeId(),
                                .branchId = task.branchId(),
                                .deviceId = task.deviceId(),
                                .idempotencyKey = task.idempotencyKey(),
                                .sequenceNumber = task.sequenceNumber(),
                                .retryCount = task.retryCount(),
                                .state = task.state(),
                                .createdAt = task.createdAt(),
                                .nextAttemptAt = task.nextAttemptAt(),
                                .lastError = task.lastError(),
                                .resolvedAt = resolvedAt,
                                .resolutionReason = resolutionReason,
                                .resolvedByUserId = std::move(resolvedByUserId),
                                .resolvedByRole = std::move(resolvedByRole),
                                .reviewAdoptedAt = task.reviewAdoptedAt(),
                                .reviewAdoptedByUserId = task.reviewAdoptedByUserId(),
                                .reviewAdoptedByRole = task.reviewAdoptedByRole()};
}

// The name is joined into the SQL text because SQLite cannot bind a table name as a parameter.
long long SyncStoreFixture::count(const std::string& table) {
  return queryInt(store.connection(), "SELECT COUNT(*) FROM " + table);
}

// Keeps the order and any duplicates of the input, so comparing the result checks order too.
QStringList SyncStoreFixture::idsOf(const std::vector<SyncTask>& tasks) const {
  QStringList ids;
  for (const SyncTask& task : tasks) ids << task.id();
  return ids;
}

}  // namespace velmorant::testing
