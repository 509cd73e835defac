#pragma once

#include "core_domain/identity/identity_enums.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/identity/terminal_profile.h"
#include "core_domain/json_map.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// What a terminal asks the cloud backend for when it links its local shop:
// a new cloud shop (createNewShop, with the owner/admin to create there) or
// a place in the cloud shop it joined (joinExistingShop).
struct TenantProvisioningRequest {
  DeviceSetupMode setupMode = DeviceSetupMode::createNewShop;
  QString localTenantId{};
  QString localStoreId{};
  QString localBranchId{};
  QString localDeviceId{};
  StoreProfile store{};
  TerminalProfile terminal{};
  std::optional<UserAccount> ownerAdmin{};

  // The request body, keys in wire order: setupMode, the four local ids,
  // store (StoreProfile::toMap), terminal (TerminalProfile::toMap, with
  // "deviceSyncToken" always null: the terminal's own token never leaves
  // it) and, except when joining, ownerAdmin (ids, names, role, the store's
  // e-mail and the user's scope; never a PIN). Except when joining it first
  // requires the store's trimmed e-mail to be well formed and an owner or
  // admin to be given; StateError otherwise, before anything is sent.
  JsonMap toMap() const;

  friend bool operator==(const TenantProvisioningRequest&,
                         const TenantProvisioningRequest&) = default;
};

// The cloud ids the backend gave the shop and this terminal, and the
// terminal's device sync token.
struct TenantProvisioningResult {
  QString cloudTenantId{};
  QString cloudStoreId{};
  QString cloudBranchId{};
  QString cloudDeviceId{};
  std::optional<QString> cloudOwnerAdminId{};
  UtcDateTime linkedAt{};
  // The answer as JSON text with the value of every member whose name ends
  // in "token" (any letter case) replaced by "redacted": it may be stored
  // and shown, the credential itself is only in deviceSyncToken.
  QString responseBody{};
  std::optional<QString> deviceSyncToken{};
  std::optional<UtcDateTime> deviceSyncTokenIssuedAt{};
  std::optional<UtcDateTime> deviceSyncTokenExpiresAt{};

  friend bool operator==(const TenantProvisioningResult&,
                         const TenantProvisioningResult&) = default;
};

}  // namespace velmorant
