/*
 * Tests the decision whether a user may carry out a protected gold operation. A subject (who asks)
 * and a context (what is asked, where, why and with whose approval) go into
 * GoldPermissionRules::evaluate, which returns a decision with its kind, message and missing
 * codes. Most tests start from a subject and context that would be allowed and spoil one part, so
 * the refusal can be traced to that part. The order of the tests inside evaluate matters, because
 * the first failure decides: inactive user, tenant, branch, support grant, permission codes,
 * reason, approval. The requirement table that evaluate works from is pinned row by row as well.
 */
#include "gold_domain/permissions/gold_permission_rules.h"

#include "core_domain/errors.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using DecisionKind = GoldPermissionDecisionKind;
using Op = GoldProtectedOperation;

// The expected messages are written out here and not read from the rules, so a change of wording
// in the rules makes these tests fail.
const QString allowedMessage =
    "V3G-01 allows the operation only as a permission decision and requires V3G-02 audit intent "
    "emission before "
    "materialization.";
const QString inactiveMessage =
    "V3G-01 denies inactive users for all Velmorant protected operations.";
// Tenant and branch refusals share the kind deniedScopeMismatch, so the message is what tells them
// apart.
const QString crossTenantMessage = "V3G-01 denies cross-tenant Velmorant operation attempts.";
const QString crossBranchMessage = "V3G-01 denies cross-branch Velmorant operation attempts.";
const QString supportGrantMessage =
    "V3G-01 requires time-bound support grant before support_delegate can reprint/export Velmorant "
    "evidence.";
const QString missingMessage = "V3G-01 required Velmorant tenant permission codes are missing.";
const QString reasonMessage =
    "V3G-01 requires a non-empty reason for reversal, edit, reprint and export actions.";
const QString approvalMessage =
    "V3G-01 requires approval by a different user for reverse/edit actions.";

// Requirements list their codes in order while a subject holds a set, so the order is dropped
// here. Missing codes must therefore take their order from the requirement.
QSet<QString> codesOf(const QStringList& codes) {
  return QSet<QString>(codes.begin(), codes.end());
}

// An active subject of tenant t1 / branch b1 holding every code the operation needs.
GoldPermissionSubject subjectFor(Op operation, const QString& roleCode = "tenant_owner") {
  // The codes are read from the requirement table, so this subject keeps up with it when it
  // changes. The table test further down pins the codes as literals. An operation without a row
  // would throw here.
  return GoldPermissionSubject{
      .actorUserId = "user-1",
      .roleCode = roleCode,
      .permissionCodes = codesOf(GoldPermissionRules::requirementFor(operation).permissionCodes),
      .tenantId = "t1",
      .branchId = "b1",
      .isActive = true,
  };
}

// A context of tenant t1 / branch b1 with a reason and a different approver.
GoldPermissionContext contextFor(Op operation) {
  // The approver differs from the "user-1" of subjectFor, which keeps the approval test from
  // refusing by accident. Designated initialisers must follow the order in which the members are
  // declared.
  return GoldPermissionContext{
      .operation = operation,
      .tenantId = "t1",
      .branchId = "b1",
      .reason = QString("customer asked"),
      .approvedByUserId = QString("manager-2"),
      .targetRecordId = "rec-1",
      .businessDateText = "2024-03-05",
      .requestedAtText = "2024-03-05T14:20:00.000Z",
  };
}

// Pins the whole requirement of an operation, description included. Reason and approval are
// separate flags: reversing and editing need both, while reprinting and exporting need a reason
// and a support grant but no approval.
TEST(GoldPermissionRequirements, TableGivesCodesRolesAndFlagsPerOperation) {
  // The fields mirror the requirement's own members, so a new member there needs a field and a
  // comparison here.
  struct Case {
    Op operation;
    QStringList codes;
    QStringList roles;
    bool reason;
    bool approval;
    bool supportGrant;
    QString description;
  };
  forEachCase<Case>(
      {
          {Op::buyGold,
           {"tenant.sales.write", "tenant.inventory.adjust", "tenant.payments.write"},
           {"tenant_owner"},
           false,
           false,
           false,
           "Buy gold changes buying transaction, inventory quantity, cash exposure and "
           "customer/supplier balance "
           "surfaces. It requires write, inventory-adjust and payment authority."},
          {Op::sellGold,
           {"tenant.sales.write", "tenant.inventory.read", "tenant.payments.write"},
           {"tenant_owner", "cashier"},
           false,
           false,
           false,
           "Sell gold creates selling transaction and cash-in exposure while reading/depleting "
           "inventory evidence. "
           "It requires sales write, inventory read and payment authority."},
          {Op::reverseTransaction,
           {"tenant.sales.reverse", "tenant.audit.read"},
           {"tenant_owner", "tenant_admin", "store_manager"},
           true,
           true,
           false,
           "Reverse transaction uses V3F correction/reversal/idempotency rules and requires "
           "reverse plus audit-read "
           "authority, reason and different-user approval."},
          {Op::editFinancialRecord,
           {"tenant.sales.reverse", "tenant.audit.read"},
           {"tenant_owner", "tenant_admin", "store_manager"},
           true,
           true,
           false,
           "Edit financial record is treated as an audited correction, not direct overwrite. It "
           "requires reverse "
           "plus audit-read authority, reason and different-user approval."},
          {Op::reprintReceipt,
           {"tenant.reports.read"},
           {"tenant_owner", "tenant_admin", "org_manager", "store_manager", "branch_manager",
            "analyst_auditor", "support_delegate"},
           true,
           false,
           true,
           "Reprint receipt maps to report/reprint read authority and must emit an audit intent "
           "with a reason "
           "because Phase 3I identifies reprint surfaces."},
          {Op::exportReports,
           {"tenant.reports.read", "tenant.audit.read"},
           {"tenant_owner", "tenant_admin", "store_manager", "analyst_auditor"},
           true,
           false,
           true,
           "Export reports requires report read plus audit read authority and must emit an audit "
           "intent with "
           "reason."},
      },
      [](const Case& c) {
        const GoldPermissionRequirement requirement =
            GoldPermissionRules::requirementFor(c.operation);
        // The requirement also names its own operation, which shows that the lookup returned the
        // right row.
        EXPECT_EQ(requirement.operation, c.operation);
        EXPECT_EQ(requirement.permissionCodes, c.codes);
        EXPECT_EQ(requirement.allowedRoleCodes, c.roles);
        EXPECT_EQ(requirement.requiresReason, c.reason);
        EXPECT_EQ(requirement.requiresDifferentUserApproval, c.approval);
        EXPECT_EQ(requirement.requiresSupportGrant, c.supportGrant);
        EXPECT_EQ(requirement.description, c.description);
      });
}

// A value outside the enum stands for an operation that nobody gave a row. The lookup must throw
// and not return an empty requirement, since that would ask for no codes at all. The message falls
// back to the number, as such a value has no name.
TEST(GoldPermissionRequirements, OperationWithoutRowIsAStateError) {
  try {
    GoldPermissionRules::requirementFor(static_cast<Op>(42));
    FAIL() << "expected a state error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), "V3G-01 missing permission requirement for 42.");
  }
  EXPECT_EQ(goldProtectedOperationName(Op::editFinancialRecord), "editFinancialRecord");
}

TEST(GoldPermissionRules, RoleListIsNotConsultedOnlySupportDelegateHasARule) {
  // Every role holding the operation's codes, with reason and approver, is
  // allowed, except a support delegate asking to reprint or export.
  const QStringList roles{"tenant_owner",     "tenant_admin",   "org_manager",
                          "store_manager",    "branch_manager", "analyst_auditor",
                          "support_delegate", "cashier",        " support_delegate "};
  // The last role is support_delegate with spaces around it, and it must be refused just like the
  // plain spelling.
  for (const QString& role : roles) {
    for (Op operation : goldProtectedOperationValues) {
      // Names the role and operation in a failure, which the nested loops would otherwise hide.
      SCOPED_TRACE((role + " " + goldProtectedOperationName(operation)).toStdString());
      const GoldPermissionDecision decision =
          GoldPermissionRules::evaluate(contextFor(operation), subjectFor(operation, role));
      // The expected outcome worked out from the inputs: a trimmed role of support_delegate
      // together with reprint or export. A cashier holding the codes for a reversal is expected to
      // be allowed, although the table does not list that role for it.
      const bool supportRefused =
          role.trimmed() == "support_delegate" &&
          (operation == Op::reprintReceipt || operation == Op::exportReports);
      EXPECT_EQ(decision.kind(),
                supportRefused ? DecisionKind::deniedSupportGrantRequired : DecisionKind::allowed);
      EXPECT_EQ(decision.message(), supportRefused ? supportGrantMessage : allowedMessage);
      EXPECT_EQ(decision.denied(), supportRefused);
      // The audit intent is asked for when the operation is allowed, so this flag is the opposite
      // of denied() here.
      EXPECT_EQ(decision.emitsAuditIntentRequired(), !supportRefused);
      // Empty for the support refusal as well: that refusal is not about codes.
      EXPECT_TRUE(decision.missingPermissionCodes().isEmpty());
    }
  }
}

TEST(GoldPermissionRules, CashierWithBuyingCodesMayBuy) {
  // Selling and buying share two codes, sales write and payments write. Buying also needs
  // inventory.adjust where selling needs inventory.read, so this cashier is one code short.
  GoldPermissionSubject cashier = subjectFor(Op::sellGold, "cashier");
  EXPECT_EQ(GoldPermissionRules::evaluate(contextFor(Op::buyGold), cashier).kind(),
            DecisionKind::deniedMissingPermission);
  cashier.permissionCodes.insert("tenant.inventory.adjust");
  EXPECT_EQ(GoldPermissionRules::evaluate(contextFor(Op::buyGold), cashier).kind(),
            DecisionKind::allowed);
}

TEST(GoldPermissionRules, SupportDelegateReprintIsRefusedEvenWithTheCode) {
  GoldPermissionSubject delegate = subjectFor(Op::reprintReceipt, "support_delegate");
  // An ASSERT because the rest depends on it: the refusal below has to happen although the code is
  // held.
  ASSERT_TRUE(delegate.hasPermission("tenant.reports.read"));
  EXPECT_TRUE(delegate.isSupportDelegate());
  EXPECT_EQ(GoldPermissionRules::evaluate(contextFor(Op::reprintReceipt), delegate).kind(),
            DecisionKind::deniedSupportGrantRequired);

  // Selling passes the grant test and is judged on its codes.
  delegate.permissionCodes = {"tenant.sales.write"};
  const GoldPermissionDecision selling =
      GoldPermissionRules::evaluate(contextFor(Op::sellGold), delegate);
  EXPECT_EQ(selling.kind(), DecisionKind::deniedMissingPermission);
  EXPECT_EQ(selling.missingPermissionCodes(),
            (QStringList{"tenant.inventory.read", "tenant.payments.write"}));
}

TEST(GoldPermissionRules, EachMissingCodeIsReportedInRequirementOrder) {
  // Removes one required code at a time from an otherwise complete subject, so that no code in the
  // table can be skipped by the check.
  for (Op operation : goldProtectedOperationValues) {
    const QStringList required = GoldPermissionRules::requirementFor(operation).permissionCodes;
    for (const QString& lacking : required) {
      SCOPED_TRACE((goldProtectedOperationName(operation) + " without " + lacking).toStdString());
      GoldPermissionSubject subject = subjectFor(operation);
      subject.permissionCodes.remove(lacking);
      const GoldPermissionDecision decision =
          GoldPermissionRules::evaluate(contextFor(operation), subject);
      EXPECT_EQ(decision.kind(), DecisionKind::deniedMissingPermission);
      EXPECT_EQ(decision.message(), missingMessage);
      // Just the removed code may be listed, not the whole requirement.
      EXPECT_EQ(decision.missingPermissionCodes(), QStringList{lacking});
    }
  }

  // The second table covers several missing codes at once, which the loop above cannot do.
  struct Case {
    Op operation;
    QSet<QString> held;
    QStringList missing;
  };
  // With no codes held, all three are reported in the order of the requirement. Comparison is
  // case-sensitive: the upper-case reverse code does not count, while the audit code next to it
  // does.
  forEachCase<Case>(
      {
          {Op::buyGold,
           {"tenant.sales.write"},
           {"tenant.inventory.adjust", "tenant.payments.write"}},
          {Op::buyGold,
           {},
           {"tenant.sales.write", "tenant.inventory.adjust", "tenant.payments.write"}},
          {Op::exportReports, {"tenant.audit.read"}, {"tenant.reports.read"}},
          // Held codes are compared as stored: a code with a space is not held.
          {Op::reprintReceipt, {" tenant.reports.read"}, {"tenant.reports.read"}},
          {Op::reverseTransaction,
           {"TENANT.SALES.REVERSE", "tenant.audit.read"},
           {"tenant.sales.reverse"}},
      },
      [](const Case& c) {
        GoldPermissionSubject subject = subjectFor(c.operation);
        subject.permissionCodes = c.held;
        const GoldPermissionDecision decision =
            GoldPermissionRules::evaluate(contextFor(c.operation), subject);
        EXPECT_EQ(decision.kind(), DecisionKind::deniedMissingPermission);
        EXPECT_EQ(decision.missingPermissionCodes(), c.missing);
      });
}

// Both sides are trimmed and then compared exactly, so " t1 " equals "t1" but "T1" does not. If
// tenant and branch are both wrong, the tenant message wins. Two blank tenants count as equal, as
// the row with "" and two spaces shows, while a blank branch on one side is a mismatch.
TEST(GoldPermissionRules, ScopeIsComparedTrimmedTenantBeforeBranch) {
  struct Case {
    QString subjectTenant;
    QString subjectBranch;
    QString contextTenant;
    QString contextBranch;
    DecisionKind kind;
    QString message;
  };
  forEachCase<Case>(
      {
          {" t1 ", "b1\t", "t1", " b1", DecisionKind::allowed, allowedMessage},
          {"t2", "b1", "t1", "b1", DecisionKind::deniedScopeMismatch, crossTenantMessage},
          {"t1", "b2", "t1", "b1", DecisionKind::deniedScopeMismatch, crossBranchMessage},
          {"t2", "b2", "t1", "b1", DecisionKind::deniedScopeMismatch, crossTenantMessage},
          {"T1", "b1", "t1", "b1", DecisionKind::deniedScopeMismatch, crossTenantMessage},
          {"", "", "  ", "", DecisionKind::allowed, allowedMessage},
          {"t1", "", "t1", "b1", DecisionKind::deniedScopeMismatch, crossBranchMessage},
      },
      [](const Case& c) {
        // Selling needs neither reason nor approval, so nothing after the scope test can refuse
        // this subject.
        GoldPermissionSubject subject = subjectFor(Op::sellGold);
        subject.tenantId = c.subjectTenant;
        subject.branchId = c.subjectBranch;
        GoldPermissionContext context = contextFor(Op::sellGold);
        context.tenantId = c.contextTenant;
        context.branchId = c.contextBranch;
        const GoldPermissionDecision decision = GoldPermissionRules::evaluate(context, subject);
        EXPECT_EQ(decision.kind(), c.kind);
        EXPECT_EQ(decision.message(), c.message);
      });
}

TEST(GoldPermissionRules, ReasonIsNeededForReverseEditReprintAndExportOnly) {
  // Four ways of giving no reason: absent, a null string, spaces, and a tab with a newline. They
  // must all be treated alike, so the reason has to be trimmed before it is tested.
  const std::optional<QString> reasons[] = {std::nullopt, QString(), QString("   "),
                                            QString("\t\n")};
  for (Op operation : goldProtectedOperationValues) {
    // Worked out by hand and not read from requiresReason, so a wrong flag in the table would show
    // up here.
    const bool needsReason = operation != Op::buyGold && operation != Op::sellGold;
    for (const auto& reason : reasons) {
      SCOPED_TRACE(
          (goldProtectedOperationName(operation) + " reason [" + reason.value_or("<none>") + "]")
              .toStdString());
      GoldPermissionContext context = contextFor(operation);
      // The approver from contextFor stays in place, so reversals and edits fail for the reason
      // alone.
      context.reason = reason;
      const GoldPermissionDecision decision =
          GoldPermissionRules::evaluate(context, subjectFor(operation));
      EXPECT_EQ(decision.kind(),
                needsReason ? DecisionKind::deniedReasonRequired : DecisionKind::allowed);
      EXPECT_EQ(decision.message(), needsReason ? reasonMessage : allowedMessage);
    }
  }
}

TEST(GoldPermissionRules, ApprovalByADifferentUserIsNeededForReverseAndEditOnly) {
  struct Case {
    std::optional<QString> approver;
    bool differentUser;
  };
  // The actor is "user-1". An absent or blank approver does not count, nor does the actor's own id
  // with spaces around it. "USER-1" counts as someone else because ids are compared with their
  // case.
  const std::vector<Case> approvals{
      {std::nullopt, false},      {QString(""), false},          {QString("  "), false},
      {QString("user-1"), false}, {QString("  user-1 "), false}, {QString("manager-2"), true},
      {QString("USER-1"), true},
  };
  for (Op operation : goldProtectedOperationValues) {
    const bool needsApproval =
        operation == Op::reverseTransaction || operation == Op::editFinancialRecord;
    forEachCase<Case>(approvals, [&](const Case& c) {
      SCOPED_TRACE(goldProtectedOperationName(operation).toStdString());
      GoldPermissionContext context = contextFor(operation);
      context.approvedByUserId = c.approver;
      // Checks the helper on the context by itself, for operations that need no approval too.
      EXPECT_EQ(context.approvalProvidedByDifferentUser("user-1"), c.differentUser);
      const GoldPermissionDecision decision =
          GoldPermissionRules::evaluate(context, subjectFor(operation));
      // A missing approver refuses reversals and edits; for the other operations it has no effect.
      const bool refused = needsApproval && !c.differentUser;
      EXPECT_EQ(decision.kind(),
                refused ? DecisionKind::deniedApprovalRequired : DecisionKind::allowed);
      EXPECT_EQ(decision.message(), refused ? approvalMessage : allowedMessage);
    });
  }
  // The actor's own id with extra spaces on the subject's side too.
  GoldPermissionSubject subject = subjectFor(Op::reverseTransaction);
  // The approver in contextFor is "manager-2". Were the subject's id not trimmed, the two would
  // look different and the user could approve their own reversal.
  subject.actorUserId = " manager-2 ";
  EXPECT_EQ(GoldPermissionRules::evaluate(contextFor(Op::reverseTransaction), subject).kind(),
            DecisionKind::deniedApprovalRequired);
}

TEST(GoldPermissionRules, RefusalsComeInTheirOrder) {
  // A subject and context that fail every test; each row repairs the failure
  // of the row before it, so the next test in line decides.
  GoldPermissionSubject subject{
      .actorUserId = "user-1",
      .roleCode = "support_delegate",
      .permissionCodes = {},
      .tenantId = "t9",
      .branchId = "b9",
      .isActive = false,
  };
  // Exporting is chosen because it can fail on the support grant, on codes and on the reason. It
  // needs no approval, so that test is handled separately at the end.
  GoldPermissionContext context = contextFor(Op::exportReports);
  context.reason = QString(" ");
  // The actor is their own approver and stays so. The last step is still allowed because exporting
  // does not ask for approval.
  context.approvedByUserId = QString("user-1");

  // A step holds the refusal expected now and the change that removes it. The repairs capture
  // subject and context by reference, so their effect carries on into the following steps.
  struct Step {
    DecisionKind kind;
    QString message;
    QStringList missing;
    std::function<void()> repair;
  };
  // The rows depend on one another and cannot be reordered. Changing the role clears the support
  // refusal and uncovers the missing codes, which are listed together; adding both uncovers the
  // blank reason.
  const std::vector<Step> steps{
      {DecisionKind::deniedInactiveUser, inactiveMessage, {}, [&] { subject.isActive = true; }},
      {DecisionKind::deniedScopeMismatch, crossTenantMessage, {}, [&] { subject.tenantId = "t1"; }},
      {DecisionKind::deniedScopeMismatch, crossBranchMessage, {}, [&] { subject.branchId = "b1"; }},
      {DecisionKind::deniedSupportGrantRequired,
       supportGrantMessage,
       {},
       [&] { subject.roleCode = "analyst_auditor"; }},
      {DecisionKind::deniedMissingPermission,
       missingMessage,
       {"tenant.reports.read", "tenant.audit.read"},
       [&] {
         subject.permissionCodes = {"tenant.reports.read", "tenant.audit.read"};
       }},
      {DecisionKind::deniedReasonRequired,
       reasonMessage,
       {},
       [&] { context.reason = QString("audit request"); }},
      {DecisionKind::allowed, allowedMessage, {}, [] {}},
  };
  forEachCase<Step>(steps, [&](const Step& step) {
    const GoldPermissionDecision decision = GoldPermissionRules::evaluate(context, subject);
    EXPECT_EQ(decision.kind(), step.kind);
    EXPECT_EQ(decision.message(), step.message);
    EXPECT_EQ(decision.missingPermissionCodes(), step.missing);
    // Has to run after the assertions, because it changes the objects that the next step
    // evaluates.
    step.repair();
  });

  // The approval test comes last, after the reason, for a reversal.
  context.operation = Op::reverseTransaction;
  // A reversal needs other codes than an export. Without this exchange the missing code would be
  // refused first and the reason never reached.
  subject.permissionCodes =
      codesOf(GoldPermissionRules::requirementFor(Op::reverseTransaction).permissionCodes);
  // Reason and approval now both fail, and the reason is the one reported.
  context.reason = std::nullopt;
  EXPECT_EQ(GoldPermissionRules::evaluate(context, subject).kind(),
            DecisionKind::deniedReasonRequired);
  // With a reason given, what remains is the approver "user-1", who is also the actor.
  context.reason = QString("wrong weight");
  EXPECT_EQ(GoldPermissionRules::evaluate(context, subject).kind(),
            DecisionKind::deniedApprovalRequired);
}

TEST(GoldPermissionRules, InactiveSubjectIsRefusedAsInactiveAndHoldsNothing) {
  GoldPermissionSubject subject = subjectFor(Op::buyGold);
  subject.isActive = false;
  // The code is in the set, but hasPermission also looks at isActive, so an inactive subject holds
  // nothing.
  EXPECT_FALSE(subject.hasPermission("tenant.sales.write"));
  // The subject now fails on codes and tenant too. The inactive refusal still comes first, and the
  // missing codes are not worked out for it.
  subject.permissionCodes.clear();
  subject.tenantId = "elsewhere";
  const GoldPermissionDecision decision =
      GoldPermissionRules::evaluate(contextFor(Op::buyGold), subject);
  EXPECT_EQ(decision.kind(), DecisionKind::deniedInactiveUser);
  EXPECT_TRUE(decision.missingPermissionCodes().isEmpty());

  GoldPermissionSubject active = subjectFor(Op::buyGold);
  // The code asked for is trimmed, while the codes held are not, as the " tenant.reports.read" row
  // in the missing code test shows.
  EXPECT_TRUE(active.hasPermission("  tenant.sales.write "));
  EXPECT_FALSE(active.hasPermission("tenant.sales.reverse"));
}

// The decision keeps what it was based on, so a caller can record who asked, for what and under
// which requirement without passing these along separately.
TEST(GoldPermissionRules, DecisionCarriesSubjectContextAndRequirement) {
  const GoldPermissionContext context = contextFor(Op::editFinancialRecord);
  const GoldPermissionSubject subject = subjectFor(Op::editFinancialRecord, "store_manager");
  const GoldPermissionDecision decision = GoldPermissionRules::evaluate(context, subject);
  EXPECT_EQ(decision.subject(), subject);
  EXPECT_EQ(decision.context(), context);
  EXPECT_EQ(decision.requirement(), GoldPermissionRules::requirementFor(Op::editFinancialRecord));
  // Evaluating the same input twice must give equal decisions, so the result may not depend on a
  // clock or on state left by an earlier call.
  EXPECT_EQ(decision, GoldPermissionRules::evaluate(context, subject));
  EXPECT_EQ(goldPermissionDecisionKindName(decision.kind()), "allowed");
  EXPECT_EQ(goldPermissionDecisionKindName(DecisionKind::deniedSupportGrantRequired),
            "deniedSupportGrantRequired");
}

TEST(GoldPermissionContext, ContractMapKeepsKeyOrderAndWritesAbsentAsNull) {
  GoldPermissionContext context = contextFor(Op::reprintReceipt);
  // The padding is kept in the map, though the scope test ignores it: the map shows the context as
  // it was given.
  context.tenantId = " t1 ";
  EXPECT_EQ(
      json::encode(context.toContractMap()),
      R"({"operation":"reprintReceipt","tenant_id":" t1 ","branch_id":"b1","reason":"customer asked",)"
      R"("approved_by_user_id":"manager-2","target_record_id":"rec-1","business_date_text":"2024-03-05",)"
      R"("requested_at_text":"2024-03-05T14:20:00.000Z"})");
  // Clears the two optional members. Their keys must stay in the map with null, and so the size is
  // still 8.
  context.reason = std::nullopt;
  context.approvedByUserId = std::nullopt;
  const JsonMap map = context.toContractMap();
  EXPECT_TRUE(map.at("reason").is_null());
  EXPECT_TRUE(map.at("approved_by_user_id").is_null());
  EXPECT_EQ(map.size(), 8u);
}

}  // namespace
}  // namespace velmorant
