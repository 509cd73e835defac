#pragma once

#include "core_domain/identity/clearable.h"
#include "core_domain/identity/identity_enums.h"
#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// This terminal's profile: its local device id and label, its local scope,
// its registration and cloud provisioning state and the sync token the
// backend issued to it.
struct TerminalProfile {
  QString deviceId{};  // the local device id
  QString deviceLabel{};
  UtcDateTime provisionedAt{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  TerminalRegistrationStatus registrationStatus = TerminalRegistrationStatus::localOnly;
  std::optional<QString> backendTerminalId{};
  std::optional<UtcDateTime> registeredAt{};
  std::optional<UtcDateTime> lastProvisioningAttemptAt{};
  std::optional<QString> lastProvisioningError{};
  std::optional<UtcDateTime> lastSeenAt{};
  std::optional<QString> cloudTenantId{};
  std::optional<QString> cloudStoreId{};
  std::optional<QString> cloudBranchId{};
  std::optional<QString> cloudDeviceId{};
  CloudProvisioningStatus cloudProvisioningStatus = CloudProvisioningStatus::localOnly;
  std::optional<QString> cloudProvisioningError{};
  std::optional<UtcDateTime> cloudLinkedAt{};
  std::optional<QString>
      deviceSyncToken{};  // the backend's credential for this device's sync requests
  std::optional<UtcDateTime> deviceSyncTokenIssuedAt{};
  std::optional<UtcDateTime> deviceSyncTokenExpiresAt{};

  // Arguments of copyWith. The plain optionals keep the old value when left
  // out; the clearable ones also clear the field when given as std::nullopt.
  // registrationStatus, backendTerminalId, registeredAt and
  // lastProvisioningError are always kept.
  struct Changes {
    std::optional<QString> deviceId{};
    std::optional<QString> deviceLabel{};
    std::optional<UtcDateTime> provisionedAt{};
    std::optional<QString> tenantId{};
    std::optional<QString> storeId{};
    std::optional<QString> branchId{};
    std::optional<UtcDateTime> lastProvisioningAttemptAt{};
    std::optional<UtcDateTime> lastSeenAt{};
    Clearable<QString> cloudTenantId{};
    Clearable<QString> cloudStoreId{};
    Clearable<QString> cloudBranchId{};
    Clearable<QString> cloudDeviceId{};
    std::optional<CloudProvisioningStatus> cloudProvisioningStatus{};
    Clearable<QString> cloudProvisioningError{};
    std::optional<UtcDateTime> cloudLinkedAt{};
    Clearable<QString> deviceSyncToken{};
    Clearable<UtcDateTime> deviceSyncTokenIssuedAt{};
    Clearable<UtcDateTime> deviceSyncTokenExpiresAt{};
  };

  TerminalProfile copyWith(const Changes& changes) const;

  // The twenty-two fields under their own names, in declaration order; times
  // as ISO-8601 texts, enums by value name, absent values as null.
  JsonMap toMap() const;
  // Reads a map of toMap's form. "deviceId", "deviceLabel", "provisionedAt"
  // and "registrationStatus" are required; the registration status must be
  // exactly a value name (else an ArgumentError), the provisioning status is
  // read leniently; a missing or mistyped entry or an unparsable time fails
  // with a FormatError.
  static TerminalProfile fromMap(const JsonMap& map);

  friend bool operator==(const TerminalProfile&, const TerminalProfile&) = default;
};

}  // namespace velmorant
