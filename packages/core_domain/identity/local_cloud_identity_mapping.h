#pragma once

#include "core_domain/identity/clearable.h"
#include "core_domain/identity/identity_enums.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// The mapping of the shop's local tenant, store, branch, device and owner ids
// to the backend's ids.
struct LocalCloudIdentityMapping {
  QString id{};
  QString localTenantId{};
  QString localStoreId{};
  QString localBranchId{};
  QString localDeviceId{};
  QString localOwnerAdminId{};
  std::optional<QString> cloudTenantId{};
  std::optional<QString> cloudStoreId{};
  std::optional<QString> cloudBranchId{};
  std::optional<QString> cloudDeviceId{};
  std::optional<QString> cloudOwnerAdminId{};
  LocalCloudMappingStatus mappingStatus = LocalCloudMappingStatus::localOnly;
  UtcDateTime createdAt{};
  UtcDateTime updatedAt{};
  std::optional<UtcDateTime> linkedAt{};

  // Arguments of copyWith besides the time of the change: the status keeps
  // the old value when left out; the clearable ones also clear the field when
  // given as std::nullopt.
  struct Changes {
    std::optional<LocalCloudMappingStatus> mappingStatus{};
    Clearable<QString> cloudTenantId{};
    Clearable<QString> cloudStoreId{};
    Clearable<QString> cloudBranchId{};
    Clearable<QString> cloudDeviceId{};
    Clearable<QString> cloudOwnerAdminId{};
    Clearable<UtcDateTime> linkedAt{};
  };

  // A copy updated at `updatedAt` with the given changes; the id, the five
  // local ids and the creation time are kept.
  LocalCloudIdentityMapping copyWith(UtcDateTime updatedAt, const Changes& changes) const;
  LocalCloudIdentityMapping copyWith(UtcDateTime updatedAt) const {
    return copyWith(updatedAt, Changes{});
  }

  friend bool operator==(const LocalCloudIdentityMapping&,
                         const LocalCloudIdentityMapping&) = default;
};

// The cloud device id of the terminal whose local device is `deviceId`: the
// mapping's, when the mapping maps that very device; none otherwise, and none
// before the shop has a mapping or the device a cloud id.
std::optional<QString> terminalCloudDeviceId(
    const std::optional<LocalCloudIdentityMapping>& mapping, const QString& deviceId);

}  // namespace velmorant
