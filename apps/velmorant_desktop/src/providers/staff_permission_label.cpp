#include "providers/staff_permission_label.h"

namespace velmorant {

QString staffPermissionLabel(StaffPermission permission) {
  switch (permission) {
    case StaffPermission::sell:
      return QStringLiteral("Sell");
    case StaffPermission::refund:
      return QStringLiteral("Refund");
    case StaffPermission::stockAdjust:
      return QStringLiteral("Stock adjust");
    case StaffPermission::productEdit:
      return QStringLiteral("Product edit");
    case StaffPermission::reports:
      return QStringLiteral("Reports");
    case StaffPermission::settings:
      return QStringLiteral("Settings");
    case StaffPermission::backup:
      return QStringLiteral("Backup");
    case StaffPermission::userManagement:
      return QStringLiteral("User management");
    case StaffPermission::shiftManagement:
      return QStringLiteral("Shift management");
  }
  return staffPermissionName(permission);
}

QStringList sortedPermissionNames(const UserAccount& user) {
  return sortedPermissionNames(user.effectivePermissions());
}

QStringList sortedPermissionNames(const StaffPermissionSet& permissions) {
  QStringList names;
  for (const StaffPermission permission : permissions) {
    names.append(staffPermissionName(permission));
  }
  names.sort();
  return names;
}

}  // namespace velmorant
