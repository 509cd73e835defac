#pragma once

#include "core_domain/staff/staff_permission.h"

#include <QString>

namespace velmorant {

// The permission as refusals and the staff page name it: "Sell", "Refund",
// "Stock adjust", "Product edit", "Reports", "Settings", "Backup",
// "User management", "Shift management".
QString staffPermissionLabel(StaffPermission permission);

}  // namespace velmorant
