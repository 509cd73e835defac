#include "core_domain/staff/user_account.h"

namespace velmorant {

StaffPermissionSet UserAccount::effectivePermissions() const {
  if (permissions) return *permissions;
  return defaultPermissions(role);
}

bool UserAccount::hasPermission(StaffPermission permission) const {
  if (!isActive) return false;
  if (permissions) return permissions->contains(permission);
  return defaultPermissions(role).contains(permission);
}

}  // namespace velmorant
