#pragma once

#include "gold_domain/permissions/gold_protected_operation.h"

#include <QString>
#include <QStringList>

namespace velmorant {

// What one protected operation demands: the permission codes the actor must
// hold (in a fixed order), the roles it is meant for, and whether a reason, an
// approval by another user and a support grant are needed.
struct GoldPermissionRequirement {
  GoldProtectedOperation operation = GoldProtectedOperation::buyGold;
  QStringList permissionCodes;
  QStringList allowedRoleCodes;
  QString description;
  bool requiresReason = false;
  bool requiresDifferentUserApproval = false;
  bool requiresSupportGrant = false;

  bool operator==(const GoldPermissionRequirement&) const = default;
};

}  // namespace velmorant
