/*
 * Gathers a reason code for each failed condition instead of stopping at the first, so the caller
 * sees them together.
 */
#include "data_remote/cloud_shop_recovery.h"

namespace velmorant {

VelmorantDeviceRecoveryPreflight evaluateVelmorantCloudRecoveryPreflight(
    bool baselineComplete, int baselinePageCount, bool hasCloudDeviceRegistration,
    bool hasNewLocalDeviceId) {
  VelmorantDeviceRecoveryPreflight preflight;
  if (!hasNewLocalDeviceId) {
    preflight.blockingReasons.append(QStringLiteral("new_local_device_id_required"));
  }
  if (!hasCloudDeviceRegistration) {
    preflight.blockingReasons.append(QStringLiteral("cloud_device_registration_required"));
  }
  if (!baselineComplete) {
    preflight.blockingReasons.append(QStringLiteral("complete_cloud_baseline_required"));
  }
  // 1 and 100 pass; 0 and 101 are refused even when the baseline is complete.
  if (baselinePageCount < 1 || baselinePageCount > 100) {
    preflight.blockingReasons.append(QStringLiteral("cloud_baseline_page_count_invalid"));
  }
  // Set after the last check, so readiness and reasons agree.
  preflight.isReady = preflight.blockingReasons.isEmpty();
  return preflight;
}

}  // namespace velmorant
