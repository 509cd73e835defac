/*
 * Turns permissions and roles into the words the staff screens show. The functions keep no state,
 * and staffWorkAccessText() builds its list from the single-permission labels, so a wording
 * changed there also changes the text on the role tiles.
 */
#include "features/staff/staff_permission_labels.h"

#include <QStringList>

namespace velmorant {

QString goldStaffPermissionOperatorLabel(StaffPermission permission) {
  switch (permission) {
    case StaffPermission::sell:
      return QStringLiteral("Sell at the counter");
    case StaffPermission::refund:
      return QStringLiteral("Reverse receipts");
    case StaffPermission::stockAdjust:
      return QStringLiteral("Change stock");
    case StaffPermission::productEdit:
      return QStringLiteral("Edit stock items");
    case StaffPermission::reports:
      return QStringLiteral("View reports");
    case StaffPermission::settings:
      return QStringLiteral("Change settings");
    case StaffPermission::backup:
      return QStringLiteral("Run backup");
    case StaffPermission::userManagement:
      return QStringLiteral("Manage staff");
    case StaffPermission::shiftManagement:
      return QStringLiteral("Manage shifts");
  }
  // Reached only by a value without a case above, which then shows its internal name instead of an
  // empty label.
  return staffPermissionName(permission);
}

QString staffRoleLabel(UserRole role) {
  switch (role) {
    case UserRole::owner:
      return QStringLiteral("Owner");
    case UserRole::admin:
      return QStringLiteral("Admin");
    case UserRole::manager:
      return QStringLiteral("Manager");
    case UserRole::cashier:
      break;
  }
  // Cashier doubles as the fallback: a role added without a case would be shown as one.
  return QStringLiteral("Cashier");
}

QString staffWorkAccessText(const StaffPermissionSet& permissions) {
  QStringList labels;
  for (const StaffPermission permission : permissions) {
    labels << goldStaffPermissionOperatorLabel(permission);
  }
  return labels.join(QStringLiteral(", "));
}

}  // namespace velmorant
