#pragma once

#include "core_domain/staff/staff_permission.h"

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// Role of a staff account; stored by value name.
enum class UserRole { owner, admin, manager, cashier };

inline constexpr std::array<UserRole, 4> kAllUserRoles = {UserRole::owner, UserRole::admin,
                                                          UserRole::manager, UserRole::cashier};

QString userRoleName(UserRole role);

// Lenient reader; never fails. An exact value name (after trimming, letter
// case counting) wins; otherwise the lower-cased text matches the synonyms
// "storeowner", "superuser" (owner), "administrator" (admin) and
// "supervisor" (manager); anything else, the empty text included, is cashier.
UserRole userRoleFromName(const std::optional<QString>& text);

// The role defaults (UserRoleDefaults.defaultPermissions): a new set each
// time, in permission order. Owner, admin and manager get every permission;
// a cashier gets sell and backup.
StaffPermissionSet defaultPermissions(UserRole role);

}  // namespace velmorant
