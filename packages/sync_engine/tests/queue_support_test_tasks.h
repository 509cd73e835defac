#pragma once

#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant::testing {

inline const SyncContext kQueueContext{.tenantId = QStringLiteral("tenant-1"),
                                       .storeId = QStringLiteral("store-1"),
                                       .branchId = QStringLiteral("branch-1"),
                                       .deviceId = QStringLiteral("device-1")};

inline const UtcDateTime kQueueNow = UtcDateTime::fromUtcFields(2026, 6, 10, 12, 0, 0);

// The note of a support handoff that asks for a fresh support bundle.
inline const QString kFreshBundleNote =
    QStringLiteral("Export a fresh support bundle before escalation.");

// A live task of the context's scope: a customer record of its own, pending,
// created an hour before kQueueNow plus `n` seconds.
inline SyncTask::Fields queueTaskFields(const QString& id,
                                        std::optional<std::int64_t> sequenceNumber,
                                        std::int64_t n = 0) {
  return SyncTask::Fields{
      .id = id,
      .entityType = QStringLiteral("customer"),
      .entityId = QStringLiteral("customer-") + id,
      .operation = SyncOperation::update,
      .payloadJson = QStringLiteral("{\"id\":\"customer-%1\"}").arg(id),
      .tenantId = kQueueContext.tenantId,
      .storeId = kQueueContext.storeId,
      .branchId = kQueueContext.branchId,
      .deviceId = kQueueContext.deviceId,
      .idempotencyKey = QStringLiteral("idem-") + id,
      .sequenceNumber = sequenceNumber,
      .createdAt = kQueueNow.addSeconds(-3600 + n),
  };
}

inline SyncTask queueTask(const QString& id, std::optional<std::int64_t> sequenceNumber,
                          std::int64_t n = 0) {
  return SyncTask(queueTaskFields(id, sequenceNumber, n));
}

// A failed task created `ageSeconds` before kQueueNow after `retryCount` tries.
inline SyncTask failedTask(const QString& id, std::optional<std::int64_t> sequenceNumber,
                           std::int64_t ageSeconds, std::int64_t retryCount) {
  SyncTask::Fields fields = queueTaskFields(id, sequenceNumber);
  fields.state = SyncState::failed;
  fields.retryCount = retryCount;
  fields.lastError = QStringLiteral("Backend unavailable");
  fields.createdAt = kQueueNow.addSeconds(-ageSeconds);
  return SyncTask(fields);
}

}  // namespace velmorant::testing
