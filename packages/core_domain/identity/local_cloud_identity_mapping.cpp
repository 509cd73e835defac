/*
 * Makes changed copies of an id mapping and looks up the cloud id of one device in it.
 */
#include "core_domain/identity/local_cloud_identity_mapping.h"

namespace velmorant {

LocalCloudIdentityMapping LocalCloudIdentityMapping::copyWith(UtcDateTime updatedAt,
                                                              const Changes& changes) const {
  // Local ids are copied straight from this object, and Changes has no field for them. The status
  // is not derived from the cloud ids: a caller that sets or clears those must pass the fitting
  // mappingStatus and linkedAt too.
  return LocalCloudIdentityMapping{
      .id = id,
      .localTenantId = localTenantId,
      .localStoreId = localStoreId,
      .localBranchId = localBranchId,
      .localDeviceId = localDeviceId,
      .localOwnerAdminId = localOwnerAdminId,
      .cloudTenantId = changes.cloudTenantId.applyTo(cloudTenantId),
      .cloudStoreId = changes.cloudStoreId.applyTo(cloudStoreId),
      .cloudBranchId = changes.cloudBranchId.applyTo(cloudBranchId),
      .cloudDeviceId = changes.cloudDeviceId.applyTo(cloudDeviceId),
      .cloudOwnerAdminId = changes.cloudOwnerAdminId.applyTo(cloudOwnerAdminId),
      .mappingStatus = changes.mappingStatus.value_or(mappingStatus),
      .createdAt = createdAt,
      .updatedAt = updatedAt,
      .linkedAt = changes.linkedAt.applyTo(linkedAt),
  };
}

std::optional<QString> terminalCloudDeviceId(
    const std::optional<LocalCloudIdentityMapping>& mapping, const QString& deviceId) {
  // The empty mapping is tested first, since the comparison after it reads through the optional.
  if (!mapping || mapping->localDeviceId != deviceId) return std::nullopt;
  return mapping->cloudDeviceId;
}

}  // namespace velmorant
