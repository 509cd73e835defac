#include "core_domain/staff/user_role.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString userRoleName(UserRole role) {
  switch (role) {
    case UserRole::owner:
      return QStringLiteral("owner");
    case UserRole::admin:
      return QStringLiteral("admin");
    case UserRole::manager:
      return QStringLiteral("manager");
    case UserRole::cashier:
      return QStringLiteral("cashier");
  }
  return QStringLiteral("cashier");
}

UserRole userRoleFromName(const std::optional<QString>& text) {
  const QString trimmed = trimText(text.value_or(QString()));
  if (trimmed.isEmpty()) return UserRole::cashier;
  for (UserRole role : kAllUserRoles) {
    if (trimmed == userRoleName(role)) return role;
  }
  const QString lowered = trimmed.toLower();
  if (lowered == u"storeowner" || lowered == u"superuser") return UserRole::owner;
  if (lowered == u"administrator") return UserRole::admin;
  if (lowered == u"supervisor") return UserRole::manager;
  return UserRole::cashier;
}

StaffPermissionSet defaultPermissions(UserRole role) {
  switch (role) {
    case UserRole::owner:
    case UserRole::admin:
    case UserRole::manager:
      return StaffPermissionSet::fromRange(kAllStaffPermissions);
    case UserRole::cashier:
      break;
  }
  return StaffPermissionSet{StaffPermission::sell, StaffPermission::backup};
}

}  // namespace velmorant
