#pragma once

#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_role.h"

#include <QString>

#include <optional>

namespace velmorant {

// A staff account. It has no map of its own: the staff sync payload is built
// from its fields by the application controller.
struct UserAccount {
  QString id{};
  QString username{};
  QString displayName{};
  UserRole role = UserRole::cashier;
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  // Legacy: a PIN that older accounts kept in plain. It is only read, so that
  // such accounts can still sign in; new and changed accounts never set it.
  std::optional<QString> pin{};
  // Digest of the PIN, made by the PIN sign-in service; the only PIN form
  // that new and changed accounts carry.
  std::optional<QString> pinHash{};
  bool isActive = true;
  // An explicit permission set; absent means the role's defaults.
  std::optional<StaffPermissionSet> permissions{};

  // The explicit set whenever there is one (even an empty one, and never
  // joined with the role's defaults); otherwise the role's defaults.
  StaffPermissionSet effectivePermissions() const;
  // False for an inactive account; otherwise whether effectivePermissions()
  // holds the permission.
  bool hasPermission(StaffPermission permission) const;

  friend bool operator==(const UserAccount&, const UserAccount&) = default;
};

}  // namespace velmorant
