/*
 * Holds what is kept of a sync task once the backend has acknowledged it: the task's identity,
 * scope, payload and review adoption, joined by a receipt id, the sync time and an optional
 * response.
 */
#pragma once

#include "core_domain/sync/sync_enums.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

// The archive entry of a sync task that the backend acknowledged.
struct SyncedSyncTaskRecord {
  QString syncReceiptId{};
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
  // Unlike ResolvedSyncTaskRecord, no state, last error or next attempt is kept beside the count.
  std::int64_t retryCount = 0;
  UtcDateTime createdAt{};
  UtcDateTime syncedAt{};
  std::optional<QString> responseBody{};
  std::optional<UtcDateTime> reviewAdoptedAt{};
  std::optional<QString> reviewAdoptedByUserId{};
  std::optional<QString> reviewAdoptedByRole{};

  friend bool operator==(const SyncedSyncTaskRecord&, const SyncedSyncTaskRecord&) = default;
};

}  // namespace velmorant
