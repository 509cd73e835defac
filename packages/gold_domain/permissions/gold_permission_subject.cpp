/*
 * Compares the role code and the asked-for code after trimming, so surrounding blanks never decide
 * a permission answer.
 */
#include "gold_domain/permissions/gold_permission_subject.h"

#include "core_domain/text_utils.h"

namespace velmorant {

bool GoldPermissionSubject::isSupportDelegate() const {
  return trimText(roleCode) == QLatin1String("support_delegate");
}

bool GoldPermissionSubject::hasPermission(const QString& code) const {
  if (!isActive) return false;
  return permissionCodes.contains(trimText(code));
}

}  // namespace velmorant
