#pragma once

// How a recovery of the shop from the cloud reads a staff account out of the
// cloud's copy of a change (velmorant_controller_recovery_baseline.cpp): what
// a change sent to the cloud makes of the account once the shop is
// recovered from there.

#include "core_domain/json_map.h"
#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_role.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

// A staff account as a recovery writes it.
struct CloudRecoveryAccount {
  QString id{};
  UserRole role = UserRole::cashier;
  // The digest it keeps: only one the sign-in checks.
  std::optional<QString> pinHash{};
  // The permissions named; none gives the role's defaults.
  std::optional<StaffPermissionSet> permissions{};

  StaffPermissionSet effectivePermissions() const {
    return permissions ? *permissions : defaultPermissions(role);
  }
};

// An entity type as a recovery reads it before it looks it up: blanks
// around dropped, in lower case, `-` as `_`.
QString cloudRecoveryEntityType(const QString& entityType);

// Whether a recovery reads a change of `entityType` (the entity type the
// change is sent with) as a staff account: any letter case, `-` for `_`,
// blanks around.
bool cloudRecoveryReadsAsAccount(const QString& entityType);

// The account a recovery reads from `payload`, the cloud's copy of a change
// of the record `entityId`.
CloudRecoveryAccount cloudRecoveryAccountOf(const JsonMap& payload, const QString& entityId);

// The fields a recovery reads an account from under more than one member,
// each as its members in the recovery's order of preference (the PIN digest,
// the permissions).
const std::vector<std::vector<const char*>>& cloudRecoveryAccountSpellings();

}  // namespace velmorant
