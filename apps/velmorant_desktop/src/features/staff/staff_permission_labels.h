#pragma once

#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_role.h"
#include "providers/staff_permission_label.h"

#include <QString>

namespace velmorant {

// The permission as the staff screens tell an operator what it lets them
// do: "Sell at the counter", "Reverse receipts", "Change stock", "Edit stock
// items", "View reports", "Change settings", "Run backup", "Manage staff",
// "Manage shifts". The short labels of the dialog's chips (and of the
// controller's refusals) are staffPermissionLabel's.
QString goldStaffPermissionOperatorLabel(StaffPermission permission);

// "Owner", "Admin", "Manager", "Cashier".
QString staffRoleLabel(UserRole role);

// The operator labels of `permissions`, in the set's own order, joined by
// ", "; empty for an empty set.
QString staffWorkAccessText(const StaffPermissionSet& permissions);

}  // namespace velmorant
