/*
 * Checks the read-only summaries that the gold workflow tabs show: counts, labels and state
 * messages worked out from local records and permission decisions. Small builders turn fixture
 * records into rows with chosen audit data, and the tests pass those rows to the
 * fromLocalReadModels, fromCustomerRecords and fromSupplierRecords factories. Message tests skip
 * the records and fill a snapshot's Fields directly, so each state can be set up without matching
 * rows. Capital and expense tabs count a row as protected on looser terms than the audit and
 * permission line counts it as audited, and several inputs exist to keep those two rules apart.
 */
#include "providers/gold/velmorant_workflow_snapshots.h"

#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "support/table_cases.h"

#include "core_domain/json_map.h"
#include "gold_domain/permissions/gold_permission_decision.h"
#include "gold_domain/permissions/gold_permission_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldRowScope;

// One fixed time for the capital, expense and category rows, so no result depends on the clock.
const UtcDateTime kAt = UtcDateTime::fromUtcFields(2024, 3, 1);

// The audit data a row carries: what its write stamped on it.
struct AuditData {
  // The defaults describe a fully stamped row. A designated initializer replaces only the members
  // it names, so each constant below differs from a full stamp in just what it spells out.
  std::optional<QString> idempotencyKey = QStringLiteral("idem-1");
  std::optional<QString> auditIntentId = QStringLiteral("intent-1");
  std::optional<QString> businessDate = QStringLiteral("2024-03-05");
  bool envelope = true;
};

const AuditData kStamped{};
// Keeps the key, intent and date but leaves out the envelope, which is enough to make a capital
// row unprotected and an expense row unaudited.
const AuditData kNoEnvelope{.envelope = false};
const AuditData kNoKey{.idempotencyKey = std::nullopt};
// The optional holds a value, so has_value() is true although the text has no characters. This
// separates a check for presence from a check for content.
const AuditData kEmptyKey{.idempotencyKey = QString()};  // set, but empty
// Three spaces are not empty but trim to nothing. The row still counts as protected on the
// expenses tab, yet is not audited on the audit line.
const AuditData kBlankIntent{.auditIntentId = QStringLiteral("   ")};
const AuditData kNothing{.idempotencyKey = std::nullopt,
                         .auditIntentId = std::nullopt,
                         .businessDate = std::nullopt,
                         .envelope = false};

// Works for both capital and expense records because they share these four member names. The
// record is taken by value, so the caller's copy stays as it was.
template <typename Record>
Record stamped(Record record, const AuditData& audit) {
  // Assigned even when the audit value is nullopt, so a text the fixture may have set is cleared
  // rather than kept.
  record.idempotencyKey = audit.idempotencyKey;
  record.auditIntentId = audit.auditIntentId;
  record.businessDate = audit.businessDate;
  // Only adds an envelope and never removes one. A row without an envelope therefore relies on the
  // fixture record arriving without one.
  if (audit.envelope) record.sideEffectEnvelope = JsonMap{{"writeId", "w-1"}};
  return record;
}

// Only type and audit data vary; id, scope and date are fixed. Several rows in one list thus share
// the id "cap", and the expected counts treat them as separate movements.
GoldCapitalMovementLocalRecord capitalRecord(GoldCapitalMovementType type,
                                             const AuditData& audit = kStamped) {
  return stamped(testing::goldCapitalRecord(
                     "cap", {}, testing::capitalFields(type, QStringLiteral("2024-03-05")), kAt),
                 audit);
}

GoldExpenseLocalRecord expenseRecord(const AuditData& audit = kStamped) {
  return stamped(testing::goldExpenseRecord(
                     "exp", {}, testing::expenseFields(QStringLiteral("Fuel"), 40), kAt),
                 audit);
}

// Categories get an idempotency key and a scope but no intent, date or envelope from here, since
// the scoped count is tested on key and scope alone.
GoldExpenseCategoryLocalRecord categoryRecord(std::optional<QString> idempotencyKey,
                                              const GoldRowScope& scope = {}) {
  GoldExpenseCategoryLocalRecord record = testing::goldExpenseCategoryRecord(
      "cat", scope, QStringLiteral("Fuel"), QStringLiteral("FUEL"), kAt);
  record.idempotencyKey = std::move(idempotencyKey);
  return record;
}

// A decision of editing a financial record, allowed or refused for the
// given missing codes.
GoldPermissionDecision decision(bool allowed, QStringList missingCodes = {}) {
  // The requirement and the context below name the same operation, so the decision describes one
  // consistent request. Change both together.
  const GoldPermissionRequirement requirement =
      GoldPermissionRules::requirementFor(GoldProtectedOperation::editFinancialRecord);
  GoldPermissionSubject subject;
  // The subject is an active user in every decision, so allowed and refused results differ only
  // through the arguments.
  subject.actorUserId = QStringLiteral("user-1");
  subject.isActive = true;
  GoldPermissionContext context;
  context.operation = GoldProtectedOperation::editFinancialRecord;
  return GoldPermissionDecision(
      allowed                  ? GoldPermissionDecisionKind::allowed
      : missingCodes.isEmpty() ? GoldPermissionDecisionKind::deniedApprovalRequired
                               : GoldPermissionDecisionKind::deniedMissingPermission,
      subject, context, requirement, std::move(missingCodes), QStringLiteral("decided"));
}

// ---------------------------------------------------------------------------
// Capital tab

TEST(GoldCapitalMovementSnapshot, CountsTypesProtectionAndTheLatestCapital) {
  // Type and audit data vary independently. The first three rows have an envelope and a key that
  // is set, giving 3 protected of 5; the two deductions lack one part each, which shows that
  // either gap alone is enough to fail.
  const std::vector<GoldCapitalMovementLocalRecord> movements{
      capitalRecord(GoldCapitalMovementType::initialization),
      capitalRecord(GoldCapitalMovementType::addition),
      capitalRecord(GoldCapitalMovementType::addition, kEmptyKey),  // empty, but set
      capitalRecord(GoldCapitalMovementType::deduction, kNoEnvelope),
      capitalRecord(GoldCapitalMovementType::deduction, kNoKey),
  };
  // The opening from 1000 sets the capital to 5000.
  const GoldCapitalMovementLocalRecord latest =
      capitalRecord(GoldCapitalMovementType::initialization);
  // The latest movement is handed over separately from the list and supplies the current capital.
  // It is not a sixth movement: the count stays at 5 and the openings at 1.
  const auto snapshot =
      VelmorantCapitalMovementSnapshot::fromLocalReadModels(latest, movements, true);
  EXPECT_EQ(snapshot.movementCount(), 5);
  EXPECT_EQ(snapshot.protectedCount(), 3);
  EXPECT_EQ(snapshot.openingCount(), 1);
  // Type counts ignore protection: the addition with an empty key and both unprotected deductions
  // are included, so 1 + 2 + 2 gives all 5 movements.
  EXPECT_EQ(snapshot.additionCount(), 2);
  EXPECT_EQ(snapshot.withdrawalCount(), 2);
  EXPECT_EQ(snapshot.currentCapital(), 5000);
  EXPECT_EQ(snapshot.movementMixLabel(), "Opening 1 • Added 2 • Withdrawn 2");
  EXPECT_EQ(snapshot.currentCapitalLabel(), "Current capital 5000.00");
  // With 3 of 5 rows protected and management allowed, the message is the one for older rows.
  EXPECT_EQ(snapshot.workflowStateMessage(),
            "Some older capital movements may need review; new capital movements are protected "
            "before saving.");

  const auto empty = VelmorantCapitalMovementSnapshot::fromLocalReadModels(std::nullopt, {}, true);
  // Without a latest movement the capital is nullopt rather than 0, which lets the label say "not
  // set" instead of showing an amount of zero.
  EXPECT_EQ(empty.currentCapital(), std::nullopt);
  EXPECT_EQ(empty.currentCapitalLabel(), "Current capital not set");
  EXPECT_EQ(empty.movementMixLabel(), "Opening 0 • Added 0 • Withdrawn 0");
}

TEST(GoldCapitalMovementSnapshot, WorkflowStateMessage) {
  using Fields = VelmorantCapitalMovementSnapshot::Fields;
  struct Case {
    Fields fields;
    QString message;
  };
  // The first case has every movement protected and is still blocked, so the permission is decided
  // before the counts. The next cases, with management allowed, go from no movements, to 2 of 2
  // protected, to 1 of 2.
  forEachCase<Case>(
      {
          {{.movementCount = 2, .protectedCount = 2, .canManage = false},
           "Capital changes are blocked until the proper manager permission is granted."},
          {{.canManage = true},
           "Use Add capital to set opening capital, add more capital, or record a withdrawal."},
          {{.movementCount = 2, .protectedCount = 2, .canManage = true},
           "Capital movements are visible and protected. New movements keep approval, reason and "
           "balance details together."},
          {{.movementCount = 2, .protectedCount = 1, .canManage = true},
           "Some older capital movements may need review; new capital movements are protected "
           "before saving."},
      },
      [](const Case& c) {
        EXPECT_EQ(VelmorantCapitalMovementSnapshot(c.fields).workflowStateMessage(), c.message);
      });
}

// ---------------------------------------------------------------------------
// Expenses tab

TEST(GoldExpenseEntryCategorySnapshot, CountsRowsMatchesAndProtectedExpenses) {
  // Five expenses, four of them protected.
  const std::vector<GoldExpenseLocalRecord> expenses{expenseRecord(), expenseRecord(kEmptyKey),
                                                     expenseRecord(kBlankIntent), expenseRecord(),
                                                     expenseRecord(kNothing)};
  const std::vector<GoldExpenseCategoryLocalRecord> categories{categoryRecord("k1"),
                                                               categoryRecord("k2")};
  struct Case {
    QString query;
    QString coverage;
  };
  // The same match lists go in for every case, so only the query can switch the label. A query of
  // blanks counts as none and gives the totals; "fuel" gives the sizes of the match lists, 1 and
  // 2.
  forEachCase<Case>(
      {
          {"", "2 category row(s), 5 expense row(s)"},
          {"  ", "2 category row(s), 5 expense row(s)"},
          {"fuel", "1 matching category row(s), 2 matching expense row(s)"},
      },
      [&](const Case& c) {
        // The matches are chosen by hand: the snapshot is given the results of a search and
        // reports their sizes. One matched expense is the unprotected last row.
        const auto snapshot = VelmorantExpenseEntryCategorySnapshot::fromLocalReadModels(
            categories, expenses, {categories[0]}, {expenses[0], expenses[4]}, true, c.query);
        EXPECT_EQ(snapshot.coverageLabel(), c.coverage);
        EXPECT_EQ(snapshot.hasQuery(), !c.query.trimmed().isEmpty());
        // The query comes back as typed, blanks included, even though hasQuery trims it first. The
        // customer snapshot further down returns the trimmed text instead.
        EXPECT_EQ(snapshot.query(), c.query);
        // Counted over all expenses, not the matches: the two matched rows would give only 1. The
        // empty key and the blank intent both pass here; only the row with no audit data fails.
        EXPECT_EQ(snapshot.protectedExpenseCount(), 4);
        EXPECT_EQ(snapshot.atomicCoverageLabel(), "4 of 5 expense row(s) are protected");
        EXPECT_EQ(snapshot.workflowStateMessage(),
                  "Some older expense rows may need review; new expense saves keep the expense "
                  "record and balance update together.");
      });
}

TEST(GoldExpenseEntryCategorySnapshot, WorkflowStateMessageAndCoverage) {
  using Fields = VelmorantExpenseEntryCategorySnapshot::Fields;
  struct Case {
    Fields fields;
    QString message;
    QString atomicCoverage;
  };
  // Missing permission comes first, then the hint for an empty tab, then the check for unprotected
  // expenses. The coverage label depends on the expenses alone: with none it speaks of the next
  // save instead of "0 of 0", whether or not management is allowed.
  forEachCase<Case>(
      {
          {{.canManage = false},
           "Saving expense categories and expenses is blocked until the current staff member has "
           "manager permission.",
           "Next expense save will be protected"},
          {{.canManage = true},
           "Use Add category and Add expense to set up shop expense categories and record "
           "expenses.",
           "Next expense save will be protected"},
          // Categories alone: every (no) expense is protected.
          {{.categoryCount = 3, .canManage = true},
           "Expense categories and expense entries are visible. New expense saves keep the "
           "expense record and balance update together; capital movements remain handled from "
           "the Capital workflow.",
           "Next expense save will be protected"},
          {{.expenseCount = 2, .protectedExpenseCount = 2, .canManage = true},
           "Expense categories and expense entries are visible. New expense saves keep the "
           "expense record and balance update together; capital movements remain handled from "
           "the Capital workflow.",
           "2 of 2 expense row(s) are protected"},
          {{.categoryCount = 1, .expenseCount = 2, .protectedExpenseCount = 0, .canManage = true},
           "Some older expense rows may need review; new expense saves keep the expense record "
           "and balance update together.",
           "0 of 2 expense row(s) are protected"},
      },
      [](const Case& c) {
        const VelmorantExpenseEntryCategorySnapshot snapshot(c.fields);
        EXPECT_EQ(snapshot.workflowStateMessage(), c.message);
        EXPECT_EQ(snapshot.atomicCoverageLabel(), c.atomicCoverage);
      });
}

// ---------------------------------------------------------------------------
// Audit and permission line

TEST(GoldExpenseCapitalAuditPermissionSnapshot, AuditedRowsNeedFilledTextsAndScopedCategories) {
  // Neither branch nor device is set, unlike the default scope that the other categories use. The
  // key "k4" is filled, so the scope is what keeps that category out of the scoped count.
  const GoldRowScope shopWide{.branchId = std::nullopt, .deviceId = std::nullopt};
  // The argument order is capital rows, capital decision, categories, expense decision, expenses,
  // manage flag. Both decisions have the same type, so swapping them would still compile; the two
  // permission checks below would catch it.
  const auto snapshot = VelmorantExpenseCapitalAuditPermissionSnapshot::fromLocalReadModels(
      {capitalRecord(GoldCapitalMovementType::addition),
       // Protected on the capital tab, but an empty key is not audited here.
       capitalRecord(GoldCapitalMovementType::addition, kEmptyKey)},
      decision(true),
      {categoryRecord("k1"), categoryRecord(std::nullopt), categoryRecord(" "),
       categoryRecord("k4", shopWide)},
      decision(false, {"tenant.sales.reverse", "tenant.audit.read"}),
      {expenseRecord(), expenseRecord(kBlankIntent), expenseRecord(kNoEnvelope)}, true);
  EXPECT_EQ(snapshot.capitalMovementCount(), 2);
  EXPECT_EQ(snapshot.auditedCapitalMovementCount(), 1);
  EXPECT_EQ(snapshot.expenseCount(), 3);
  // Only the first expense counts: the second has a blank intent and the third has no envelope.
  // Being audited takes the envelope as well as filled texts.
  EXPECT_EQ(snapshot.auditedExpenseCount(), 1);
  EXPECT_EQ(snapshot.categoryCount(), 4);
  // Only "k1" has both a filled key and a narrow scope. The others fail on a missing key, a blank
  // key and a shop-wide scope.
  EXPECT_EQ(snapshot.scopedCategoryCount(), 1);
  EXPECT_FALSE(snapshot.allTransactionalRowsAudited());
  EXPECT_TRUE(snapshot.capitalPermissionAllowed());
  EXPECT_FALSE(snapshot.expensePermissionAllowed());
  // The codes went in with the sales code first and come back in alphabetical order, so the text
  // shown does not depend on the order in which a decision lists them.
  EXPECT_EQ(snapshot.expenseMissingCodes(),
            QStringList({"tenant.audit.read", "tenant.sales.reverse"}));
  EXPECT_TRUE(snapshot.capitalMissingCodes().isEmpty());
  // Unaudited rows exist here too, 1 of 2 capital and 2 of 3 expense rows, yet the refused
  // permission decides the message.
  EXPECT_EQ(snapshot.workflowStateMessage(),
            "Expense and capital rows are blocked by the permission check: tenant.audit.read, "
            "tenant.sales.reverse.");

  // The same kind of row that was just left out of the audited count is protected on the capital
  // tab, which pins the difference between the two rules.
  const auto capitalTab = VelmorantCapitalMovementSnapshot::fromLocalReadModels(
      std::nullopt, {capitalRecord(GoldCapitalMovementType::addition, kEmptyKey)}, true);
  EXPECT_EQ(capitalTab.protectedCount(), 1);
}

TEST(GoldExpenseCapitalAuditPermissionSnapshot, WorkflowStateMessage) {
  using Fields = VelmorantExpenseCapitalAuditPermissionSnapshot::Fields;
  // Every count is matched by its audited or scoped partner and every permission is granted, so a
  // case that changes one member shows what that member alone does.
  const Fields ready{.categoryCount = 2,
                     .scopedCategoryCount = 2,
                     .expenseCount = 3,
                     .auditedExpenseCount = 3,
                     .capitalMovementCount = 1,
                     .auditedCapitalMovementCount = 1,
                     .canManage = true,
                     .expensePermissionAllowed = true,
                     .capitalPermissionAllowed = true};
  const QString blocked = "Expense and capital rows are blocked by the permission check: ";
  // Copies the ready fields before changing them, so no case affects another. It holds ready by
  // reference and must not outlive this test body.
  auto with = [&ready](auto change) {
    Fields fields = ready;
    change(fields);
    return fields;
  };
  struct Case {
    Fields fields;
    QString message;
  };
  // A refused permission, unaudited rows and unscoped categories are each tried against an
  // otherwise ready state. The case with only permissions set has zero rows everywhere and still
  // reads as ready, because nothing is left uncovered.
  forEachCase<Case>(
      {
          {with([](Fields& f) { f.canManage = false; }),
           "Expense, category and capital save actions stay locked until the correct manager "
           "permission is granted."},
          {ready,
           "Expense and capital permissions are ready. Saved movements keep approval, reason and "
           "balance details together."},
          {Fields{.canManage = true,
                  .expensePermissionAllowed = true,
                  .capitalPermissionAllowed = true},
           "Expense and capital permissions are ready. Saved movements keep approval, reason and "
           "balance details together."},
          {with([](Fields& f) { f.auditedCapitalMovementCount = 0; }),
           "Some older expense or capital rows may need review; new saves are protected before "
           "they are stored."},
          {with([](Fields& f) { f.scopedCategoryCount = 1; }),
           "Some older category rows may need review; new category saves are protected."},
          // Unaudited rows come before unscoped categories.
          {with([](Fields& f) {
             f.scopedCategoryCount = 0;
             f.auditedExpenseCount = 0;
           }),
           "Some older expense or capital rows may need review; new saves are protected before "
           "they are stored."},
          // A refused decision with no missing codes.
          {with([](Fields& f) { f.capitalPermissionAllowed = false; }),
           blocked + "reason, approval, scope, or role boundary."},
          // Both lists, each sorted: the shared code appears once, in order.
          {with([](Fields& f) {
             // Joining the lists end to end would name tenant.sales.reverse twice. The expected
             // text is their sorted union, two codes from three entries.
             f.expensePermissionAllowed = false;
             f.capitalPermissionAllowed = false;
             f.expenseMissingCodes = {"tenant.sales.reverse"};
             f.capitalMissingCodes = {"tenant.audit.read", "tenant.sales.reverse"};
           }),
           blocked + "tenant.audit.read, tenant.sales.reverse."},
          {with([](Fields& f) {
             f.expensePermissionAllowed = false;
             // Capital stays allowed in this case, yet its codes are listed as well: one refusal
             // is enough to show both lists. The codes interleave, so simply appending one sorted
             // list to the other would fail.
             f.expenseMissingCodes = {"b.code", "d.code"};
             f.capitalMissingCodes = {"a.code", "c.code"};
           }),
           blocked + "a.code, b.code, c.code, d.code."},
      },
      [](const Case& c) {
        EXPECT_EQ(VelmorantExpenseCapitalAuditPermissionSnapshot(c.fields).workflowStateMessage(),
                  c.message);
      });
}

TEST(GoldExpenseCapitalAuditPermissionSnapshot, MissingCodesOfEachDecisionAreSorted) {
  const auto snapshot = VelmorantExpenseCapitalAuditPermissionSnapshot::fromLocalReadModels(
      {}, decision(false, {"z.code", "a.code", "M.code"}), {}, decision(false, {"b", "a"}), {},
      true);
  // The order is case-sensitive by character code: "M" (77) sorts before "a" (97). A locale-aware
  // or case-blind sort would break this.
  EXPECT_EQ(snapshot.capitalMissingCodes(), QStringList({"M.code", "a.code", "z.code"}));
  EXPECT_EQ(snapshot.expenseMissingCodes(), QStringList({"a", "b"}));
  EXPECT_TRUE(snapshot.allTransactionalRowsAudited());  // no rows at all
  // The two lists are merged and sorted as one: "a" comes right before "a.code" because a prefix
  // sorts ahead of the longer text. Having no rows does not lift the block.
  EXPECT_EQ(snapshot.workflowStateMessage(),
            "Expense and capital rows are blocked by the permission check: M.code, a, a.code, b, "
            "z.code.");
}

// ---------------------------------------------------------------------------
// Customers and suppliers tabs

TEST(GoldPartyWorkflowSnapshots, SearchStateAndLatestUpdate) {
  const GoldCustomer::Fields ama = testing::customerFields("Ama", "C-1");
  std::vector<GoldCustomerLocalRecord> customers{
      testing::goldCustomerRecord("c1", {}, ama, UtcDateTime::fromUtcFields(2024, 3, 1)),
      testing::goldCustomerRecord("c2", {}, ama, UtcDateTime::fromUtcFields(2024, 3, 1)),
      testing::goldCustomerRecord("c3", {}, ama, UtcDateTime::fromUtcFields(2024, 3, 1)),
  };
  // Later than the next customer by a single step of the finest time field. The latest row sits in
  // the middle, so neither taking the first or last row nor comparing whole seconds would find it.
  customers[1].updatedAt = UtcDateTime::fromUtcFields(2024, 3, 9, 12, 0, 0, 0, 1);
  customers[2].updatedAt = UtcDateTime::fromUtcFields(2024, 3, 9, 12);
  const std::vector<GoldSupplierLocalRecord> suppliers{testing::goldSupplierRecord(
      "s1", {}, testing::supplierFields("Kofi", "S-1"), UtcDateTime::fromUtcFields(2024, 2, 2))};

  struct Case {
    QString query;
    int matches;
    QString trimmedQuery;
    QString customerLabel;
    QString supplierLabel;
  };
  // Blank queries give the "latest" label even with 0 matches; "No ... matches" needs a query that
  // is non-empty after trimming. All customers are named Ama, so the 1 match for " ama" is simply
  // the number set in the case, not a real search.
  forEachCase<Case>(
      {
          {"", 3, "", "Showing latest customers", "Showing latest suppliers"},
          {"  ", 0, "", "Showing latest customers", "Showing latest suppliers"},
          {" zz ", 0, "zz", "No customer search matches", "No supplier search matches"},
          {" ama", 1, "ama", "Search matched 1 customer(s)", "Search matched 1 supplier(s)"},
          {"a", 3, "a", "Search matched 3 customer(s)", "Search matched 3 supplier(s)"},
      },
      [&](const Case& c) {
        // Takes the first c.matches customers as the search result. The number must stay between 0
        // and 3, or the iterator would run past the end of the list.
        const std::vector<GoldCustomerLocalRecord> found(customers.begin(),
                                                         customers.begin() + c.matches);
        const auto customer =
            VelmorantCustomerWorkflowSnapshot::fromCustomerRecords(found, c.query, customers);
        EXPECT_EQ(customer.searchStateLabel(), c.customerLabel);
        EXPECT_EQ(customer.query(), c.trimmedQuery);
        EXPECT_EQ(customer.hasQuery(), !c.trimmedQuery.isEmpty());
        EXPECT_EQ(customer.matchingCount(), c.matches);
        EXPECT_EQ(customer.totalCount(), 3);
        // Taken from all customers, not from the matches. With 0 or 1 match the second customer is
        // not in the found list, but its update time is still expected.
        EXPECT_EQ(customer.latestUpdatedAt(), customers[1].updatedAt);

        // Built from Fields with a query that is already trimmed, so this checks the label alone.
        // The total stays 1 even with 3 matches, which shows the label does not read it.
        const VelmorantSupplierWorkflowSnapshot supplier(
            {.totalCount = 1, .matchingCount = c.matches, .query = c.trimmedQuery});
        EXPECT_EQ(supplier.searchStateLabel(), c.supplierLabel);
      });

  // Goes through the record factory, which the table above does not use for suppliers. The only
  // row was never changed after creation, so the time given to the fixture is the latest update.
  const auto supplier =
      VelmorantSupplierWorkflowSnapshot::fromSupplierRecords(suppliers, "Kofi", suppliers);
  EXPECT_EQ(supplier.latestUpdatedAt(), UtcDateTime::fromUtcFields(2024, 2, 2));
  EXPECT_EQ(supplier.searchStateLabel(), "Search matched 1 supplier(s)");
  const auto none = VelmorantSupplierWorkflowSnapshot::fromSupplierRecords({}, "", {});
  // Without records there is no update time, and nullopt says so instead of a made-up date.
  EXPECT_EQ(none.latestUpdatedAt(), std::nullopt);
  EXPECT_EQ(none.totalCount(), 0);
}

TEST(GoldPermissionValidationSnapshot, SaveButtonStateLabel) {
  // The single flag given to the constructor decides the label, so both of its values are checked.
  EXPECT_EQ(VelmorantPermissionValidationSnapshot(true).saveButtonStateLabel(),
            "Velmorant save buttons enabled");
  EXPECT_EQ(VelmorantPermissionValidationSnapshot(false).saveButtonStateLabel(),
            "Velmorant save buttons disabled");
}

}  // namespace
}  // namespace velmorant
