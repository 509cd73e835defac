#pragma once

#include "gold_domain/permissions/gold_permission_decision.h"
#include "gold_domain/permissions/gold_protected_operation.h"

#include <QString>

namespace velmorant {

// The last permission check before a gold write reaches the database. The
// decision the controller made is not trusted as it stands: it is checked
// for the operation the write needs and evaluated again by the gold
// permission rules, and only that fresh decision goes on into the write (its
// audit intent and audit event).
class VelmorantLocalRoleWriteGate {
 public:
  VelmorantLocalRoleWriteGate() = delete;

  // In this order: the role code is not blank, it carries no surrounding
  // blanks (ArgumentError "permissionDecision.subject.roleCode"), the
  // decision's operation is `requiredOperation`, its kind is allowed, its
  // requirement is that of `requiredOperation`, the rules evaluated again on
  // its own context and subject allow it, and that new decision still names
  // `requiredOperation`. The first failing check throws; every refusal but
  // the role code's blanks is a StateError naming the record.
  static GoldPermissionDecision enforceBeforeWrite(GoldProtectedOperation requiredOperation,
                                                   const GoldPermissionDecision& decision,
                                                   const QString& recordId,
                                                   const QString& recordType);
};

}  // namespace velmorant
