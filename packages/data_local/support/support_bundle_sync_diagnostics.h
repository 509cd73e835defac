#pragma once

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velmorant {

// Error codes and how often each occurred, in the order of the file.
using SupportBundleErrorCodeCounts = std::vector<std::pair<QString, std::int64_t>>;

// The sync diagnostics of a support bundle ("sync_diagnostics.json").
struct SupportBundleSyncDiagnostics {
  UtcDateTime generatedAt{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::int64_t pendingCount = 0;
  std::int64_t syncingCount = 0;
  std::int64_t failedCount = 0;
  std::int64_t conflictCount = 0;
  std::int64_t managerReviewCount = 0;
  std::int64_t syncedCount = 0;
  std::int64_t resolvedCount = 0;
  std::int64_t highestRetryCount = 0;
  std::optional<UtcDateTime> oldestPendingAt{};
  std::optional<UtcDateTime> latestFailureAt{};
  std::optional<UtcDateTime> latestSyncedAt{};
  QString actionLabel{};
  QString actionReason{};
  SupportBundleErrorCodeCounts errorCodeCounts{};
  QString dominantErrorCode = QStringLiteral("VLSYNC_NONE");
  std::vector<JsonMap> liveTaskSamples{};  // each a JSON object
  std::vector<JsonMap> failedTaskSamples{};
  std::vector<JsonMap> syncedTaskSamples{};
  std::vector<JsonMap> resolvedTaskSamples{};

  // Any pending, syncing, failed, synced or resolved task (conflicts and
  // manager reviews do not count).
  bool hasSyncEvidence() const;

  JsonMap toMap() const;
  // FormatError when a required value is missing or of the wrong kind, or a
  // time is not a date-time text.
  static SupportBundleSyncDiagnostics fromMap(const JsonMap& map);

  friend bool operator==(const SupportBundleSyncDiagnostics&,
                         const SupportBundleSyncDiagnostics&) = default;
};

}  // namespace velmorant
