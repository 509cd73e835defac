/*
 * Answers two questions about a permission request, whether it gives a reason and whether someone
 * other than the actor approved it, and writes the request out as a JSON map.
 */
#include "gold_domain/permissions/gold_permission_context.h"

#include "core_domain/text_utils.h"

namespace velmorant {

bool GoldPermissionContext::hasReason() const { return !isBlank(reason); }

bool GoldPermissionContext::approvalProvidedByDifferentUser(const QString& actorUserId) const {
  // Must return before the next line, which dereferences the optional.
  if (isBlank(approvedByUserId)) return false;
  // An approver " u1 " and an actor "u1" count as the same user.
  return trimText(*approvedByUserId) != trimText(actorUserId);
}

JsonMap GoldPermissionContext::toContractMap() const {
  JsonMap map = JsonMap::object();
  map["operation"] = json::text(goldProtectedOperationName(operation));
  map["tenant_id"] = json::text(tenantId);
  map["branch_id"] = json::text(branchId);
  map["reason"] = json::text(reason);
  map["approved_by_user_id"] = json::text(approvedByUserId);
  map["target_record_id"] = json::text(targetRecordId);
  map["business_date_text"] = json::text(businessDateText);
  map["requested_at_text"] = json::text(requestedAtText);
  return map;
}

}  // namespace velmorant
