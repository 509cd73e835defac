#pragma once

#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_account.h"

#include <QString>
#include <QStringList>

namespace velmorant {

// The permission as refusals and the staff page name it: "Sell", "Refund",
// "Stock adjust", "Product edit", "Reports", "Settings", "Backup",
// "User management", "Shift management".
QString staffPermissionLabel(StaffPermission permission);

// The names of the account's effective permissions, sorted (as staff audit
// events list them).
QStringList sortedPermissionNames(const UserAccount& user);
QStringList sortedPermissionNames(const StaffPermissionSet& permissions);

}  // namespace velmorant
