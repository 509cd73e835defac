#pragma once

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmorant {

// The owner's or admin's cloud sign-in during a shop recovery.
struct CloudShopRecoverySession {
  QString email{};  // as typed, trimmed and lower-cased
  QString accessToken{};
  QString tenantId{};
  std::optional<QString> organizationId{};
  // Set when the account is bound to one store or branch: only that one may
  // be recovered.
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};

  friend bool operator==(const CloudShopRecoverySession&,
                         const CloudShopRecoverySession&) = default;
};

// One branch the account may recover.
struct CloudShopRecoveryOption {
  QString key{};  // "<tenantId>:<storeId>:<branchId>"
  QString tenantId{};
  std::optional<QString> organizationId{};
  QString storeId{};
  QString branchId{};
  QString storeName{};
  QString branchName{};

  friend bool operator==(const CloudShopRecoveryOption&, const CloudShopRecoveryOption&) = default;
};

struct CloudShopRecoveryLoginResult {
  CloudShopRecoverySession session{};
  std::vector<CloudShopRecoveryOption> options{};  // at least one
};

// This terminal registered as a device of the chosen branch, and the
// branch's whole baseline.
struct CloudShopRecoveryApplyResult {
  QString cloudDeviceId{};
  UtcDateTime registeredAt{};
  // One JSON object per record, in download order; each carries a canonical
  // "revision".
  std::vector<JsonMap> baselineItems{};
  QString nextRevision{};
  bool hasMore = false;  // a download ends only when the backend has no more
  int baselinePages = 0;
  QString deviceAccessToken{};
  UtcDateTime downloadedAt{};
};

// Whether a downloaded recovery may be applied.
struct VelmorantDeviceRecoveryPreflight {
  bool isReady = false;
  // Reason codes in a fixed order: "new_local_device_id_required",
  // "cloud_device_registration_required", "complete_cloud_baseline_required",
  // "cloud_baseline_page_count_invalid".
  QStringList blockingReasons{};

  friend bool operator==(const VelmorantDeviceRecoveryPreflight&,
                         const VelmorantDeviceRecoveryPreflight&) = default;
};

// The last check before a recovery writes anything: a new local device id,
// a cloud device registration and a complete baseline of 1 to 100 pages.
VelmorantDeviceRecoveryPreflight evaluateVelmorantCloudRecoveryPreflight(
    bool baselineComplete, int baselinePageCount, bool hasCloudDeviceRegistration,
    bool hasNewLocalDeviceId);

}  // namespace velmorant
