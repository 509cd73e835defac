#include "core_domain/staff/staff_permission.h"

namespace velmorant {

QString staffPermissionName(StaffPermission permission) {
  switch (permission) {
    case StaffPermission::sell:
      return QStringLiteral("sell");
    case StaffPermission::refund:
      return QStringLiteral("refund");
    case StaffPermission::stockAdjust:
      return QStringLiteral("stockAdjust");
    case StaffPermission::productEdit:
      return QStringLiteral("productEdit");
    case StaffPermission::reports:
      return QStringLiteral("reports");
    case StaffPermission::settings:
      return QStringLiteral("settings");
    case StaffPermission::backup:
      return QStringLiteral("backup");
    case StaffPermission::userManagement:
      return QStringLiteral("userManagement");
    case StaffPermission::shiftManagement:
      return QStringLiteral("shiftManagement");
  }
  return QStringLiteral("sell");
}

std::optional<StaffPermission> staffPermissionFromName(const QString& text) {
  for (StaffPermission permission : kAllStaffPermissions) {
    if (text == staffPermissionName(permission)) return permission;
  }
  return std::nullopt;
}

}  // namespace velmorant
