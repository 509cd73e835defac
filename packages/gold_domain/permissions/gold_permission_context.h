#pragma once

#include "core_domain/json_map.h"
#include "gold_domain/permissions/gold_protected_operation.h"

#include <QString>

#include <optional>

namespace velmorant {

// What is asked: the operation, its tenant and branch, the reason and the
// approving user where the operation needs them, and the record and times
// concerned.
struct GoldPermissionContext {
  GoldProtectedOperation operation = GoldProtectedOperation::buyGold;
  QString tenantId;
  QString branchId;
  std::optional<QString> reason;
  std::optional<QString> approvedByUserId;
  QString targetRecordId;
  QString businessDateText;
  QString requestedAtText;

  // A reason is given and is not blank.
  bool hasReason() const;
  // An approver is given, is not blank and is not the actor (both trimmed).
  bool approvalProvidedByDifferentUser(const QString& actorUserId) const;

  // Keys in order: operation, tenant_id, branch_id, reason,
  // approved_by_user_id, target_record_id, business_date_text,
  // requested_at_text; absent values are null.
  JsonMap toContractMap() const;

  bool operator==(const GoldPermissionContext&) const = default;
};

}  // namespace velmorant
