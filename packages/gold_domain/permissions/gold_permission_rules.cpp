/*
 * Decides on a protected operation by looking up its requirement and running a fixed series of
 * tests on the subject and the context. The requirement comes from a constant table that is built
 * once and then only read. The first test that fails returns at once, so the order of the tests
 * decides which denial is reported when several apply. Every outcome, allowed or denied, is
 * returned as a decision carrying the subject, the context and the requirement.
 */
#include "gold_domain/permissions/gold_permission_rules.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velmorant {

namespace {

// Holds one row per operation. The values are positional, so the three closing flags read as
// reason required, approval by a different user required and support grant required. Swapping two
// of them would compile and quietly change the rules.
const std::vector<GoldPermissionRequirement>& requirementTable() {
  // A function-local static is built on the first call, safely even when threads race for it, and
  // stays valid until the program ends, so returning a reference is fine.
  static const std::vector<GoldPermissionRequirement> table{
      {GoldProtectedOperation::buyGold,
       {"tenant.sales.write", "tenant.inventory.adjust", "tenant.payments.write"},
       {"tenant_owner"},
       "Buy gold changes buying transaction, inventory quantity, cash exposure and "
       "customer/supplier balance "
       "surfaces. It requires write, inventory-adjust and payment authority.",
       false,
       false,
       false},
      {GoldProtectedOperation::sellGold,
       {"tenant.sales.write", "tenant.inventory.read", "tenant.payments.write"},
       {"tenant_owner", "cashier"},
       "Sell gold creates selling transaction and cash-in exposure while reading/depleting "
       "inventory evidence. It "
       "requires sales write, inventory read and payment authority.",
       false,
       false,
       false},
      {GoldProtectedOperation::reverseTransaction,
       {"tenant.sales.reverse", "tenant.audit.read"},
       {"tenant_owner", "tenant_admin", "store_manager"},
       "Reverse transaction uses V3F correction/reversal/idempotency rules and requires reverse "
       "plus audit-read "
       "authority, reason and different-user approval.",
       true,
       true,
       false},
      {GoldProtectedOperation::editFinancialRecord,
       {"tenant.sales.reverse", "tenant.audit.read"},
       {"tenant_owner", "tenant_admin", "store_manager"},
       "Edit financial record is treated as an audited correction, not direct overwrite. It "
       "requires reverse plus "
       "audit-read authority, reason and different-user approval.",
       true,
       true,
       false},
      {GoldProtectedOperation::reprintReceipt,
       {"tenant.reports.read"},
       {"tenant_owner", "tenant_admin", "org_manager", "store_manager", "branch_manager",
        "analyst_auditor", "support_delegate"},
       "Reprint receipt maps to report/reprint read authority and must emit an audit intent with a "
       "reason because "
       "Phase 3I identifies reprint surfaces.",
       true,
       false,
       true},
      {GoldProtectedOperation::exportReports,
       {"tenant.reports.read", "tenant.audit.read"},
       {"tenant_owner", "tenant_admin", "store_manager", "analyst_auditor"},
       "Export reports requires report read plus audit read authority and must emit an audit "
       "intent with reason.",
       true,
       false,
       true},
  };
  return table;
}

}  // namespace

GoldPermissionRequirement GoldPermissionRules::requirementFor(GoldProtectedOperation operation) {
  const auto& table = requirementTable();
  const auto found = std::find_if(
      table.begin(), table.end(),
      [operation](const GoldPermissionRequirement& row) { return row.operation == operation; });
  // A new operation without a row ends here with an error, not with a denied decision.
  if (found == table.end()) {
    throw StateError("V3G-01 missing permission requirement for " +
                     goldProtectedOperationName(operation) + ".");
  }
  // Returns a copy, so a caller can change its requirement without touching the shared table.
  return *found;
}

GoldPermissionDecision GoldPermissionRules::evaluate(const GoldPermissionContext& context,
                                                     const GoldPermissionSubject& subject) {
  // The lookup comes before the tests, so an operation without a row throws even for an inactive
  // user.
  GoldPermissionRequirement requirement = requirementFor(context.operation);
  // Fills in the parts that are the same for each outcome. The list of missing codes defaults to
  // empty, and only the missing-permission denial passes one.
  const auto decide = [&](GoldPermissionDecisionKind kind, const char* message,
                          QStringList missing = {}) {
    return GoldPermissionDecision(kind, subject, context, requirement, std::move(missing),
                                  QString::fromUtf8(message));
  };

  // Comes first, so an inactive user from another tenant is reported as inactive and not as a
  // scope mismatch.
  if (!subject.isActive) {
    return decide(GoldPermissionDecisionKind::deniedInactiveUser,
                  "V3G-01 denies inactive users for all Velmorant protected operations.");
  }
  // Both sides are trimmed, so "t1 " and "t1" are the same tenant. The branch test below works
  // alike and shares the denial kind; only the message tells the two apart.
  if (trimText(subject.tenantId) != trimText(context.tenantId)) {
    return decide(GoldPermissionDecisionKind::deniedScopeMismatch,
                  "V3G-01 denies cross-tenant Velmorant operation attempts.");
  }
  if (trimText(subject.branchId) != trimText(context.branchId)) {
    return decide(GoldPermissionDecisionKind::deniedScopeMismatch,
                  "V3G-01 denies cross-branch Velmorant operation attempts.");
  }
  // No support grant can be carried by a subject yet, so a support delegate is
  // always refused the operations that need one.
  if (subject.isSupportDelegate() && requirement.requiresSupportGrant) {
    // In the table, only reprintReceipt and exportReports set this flag. For the other operations
    // a support delegate goes on to the code test like anyone else.
    return decide(GoldPermissionDecisionKind::deniedSupportGrantRequired,
                  "V3G-01 requires time-bound support grant before support_delegate can "
                  "reprint/export Velmorant "
                  "evidence.");
  }
  // Collects all the missing codes instead of stopping at the first, so the caller can report them
  // together. For buyGold, a subject holding only tenant.sales.write gets tenant.inventory.adjust
  // and tenant.payments.write back.
  QStringList missing;
  for (const QString& code : requirement.permissionCodes) {
    if (!subject.hasPermission(code)) missing.append(code);
  }
  if (!missing.isEmpty()) {
    return decide(GoldPermissionDecisionKind::deniedMissingPermission,
                  "V3G-01 required Velmorant tenant permission codes are missing.",
                  std::move(missing));
  }
  // Tested after the codes, so a subject without the permission is told about that first, even
  // when the reason is missing too.
  if (requirement.requiresReason && !context.hasReason()) {
    return decide(
        GoldPermissionDecisionKind::deniedReasonRequired,
        "V3G-01 requires a non-empty reason for reversal, edit, reprint and export actions.");
  }
  // The approver is compared with the subject's own user id, so approving one's own reversal or
  // edit fails just like giving no approver.
  if (requirement.requiresDifferentUserApproval &&
      !context.approvalProvidedByDifferentUser(subject.actorUserId)) {
    return decide(GoldPermissionDecisionKind::deniedApprovalRequired,
                  "V3G-01 requires approval by a different user for reverse/edit actions.");
  }
  // Reached only when no test has failed. The allowed kind also makes the decision report that an
  // audit intent is required; emitting it is left to the caller, since nothing is recorded here.
  return decide(GoldPermissionDecisionKind::allowed,
                "V3G-01 allows the operation only as a permission decision and requires V3G-02 "
                "audit intent emission "
                "before materialization.");
}

}  // namespace velmorant
