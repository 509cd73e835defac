#pragma once

#include "core_domain/sync/sync_enums.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

// The archive entry of a sync task that left the queue without an
// acknowledgement: rejected for good by the backend, or superseded by a newer
// change of the same record.
struct ResolvedSyncTaskRecord {
  QString resolutionId{};
  QString taskId{};
  QString entityType{};
  QString entityId{};
  SyncOperation operation = SyncOperation::create;
  QString payloadJson{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<QString> idempotencyKey{};
  std::optional<std::int64_t> sequenceNumber{};
  std::int64_t retryCount = 0;
  SyncState state = SyncState::pending;  // the task's state when it was resolved
  UtcDateTime createdAt{};
  std::optional<UtcDateTime> nextAttemptAt{};
  std::optional<QString> lastError{};
  UtcDateTime resolvedAt{};
  QString resolutionReason{};
  std::optional<QString> resolvedByUserId{};
  std::optional<QString> resolvedByRole{};
  std::optional<UtcDateTime> reviewAdoptedAt{};
  std::optional<QString> reviewAdoptedByUserId{};
  std::optional<QString> reviewAdoptedByRole{};

  friend bool operator==(const ResolvedSyncTaskRecord&, const ResolvedSyncTaskRecord&) = default;
};

}  // namespace velmorant
