#pragma once

#include "core_domain/ordered_set.h"

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// What a staff account may do on the retail side; stored by value name.
enum class StaffPermission {
  sell,
  refund,
  stockAdjust,
  productEdit,
  reports,
  settings,
  backup,
  userManagement,
  shiftManagement,
};

using StaffPermissionSet = OrderedSet<StaffPermission>;

// Every permission in index order.
inline constexpr std::array<StaffPermission, 9> kAllStaffPermissions = {
    StaffPermission::sell,           StaffPermission::refund,
    StaffPermission::stockAdjust,    StaffPermission::productEdit,
    StaffPermission::reports,        StaffPermission::settings,
    StaffPermission::backup,         StaffPermission::userManagement,
    StaffPermission::shiftManagement};

// The value name: "sell", "stockAdjust", ...
QString staffPermissionName(StaffPermission permission);
// Exact value name only (letter case counts, nothing trimmed); absent for any
// other text, which readers skip.
std::optional<StaffPermission> staffPermissionFromName(const QString& text);

}  // namespace velmorant
