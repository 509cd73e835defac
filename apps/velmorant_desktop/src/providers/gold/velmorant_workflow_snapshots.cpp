/*
 * Boils lists of gold records down to row counts, flags and permission codes, and words the status
 * lines from them. For capital, expenses and their audit, fromLocalReadModels has
 * GoldMoneyRowCounts::ofRecords do the counting and hands the result to fromCounts, so both entry
 * points fill the fields the same way. Customers and suppliers share one template instead. The
 * label and message methods read only what was stored at construction, and the order of their
 * tests decides which text wins.
 */
#include "providers/gold/velmorant_workflow_snapshots.h"

#include "providers/gold/gold_snapshot_rules.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include "gold_domain/permissions/gold_permission_decision.h"

#include <algorithm>

namespace velmorant {
namespace {

// A missing text and one of spaces only are both blank; the null test comes first so that an empty
// optional is never dereferenced.
bool isBlankField(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// The row carries its write's audit data: the three texts are set.
template <typename Record>
bool hasAuditData(const Record& record) {
  // Tests presence only, so a key holding just spaces passes here and fails in hasFilledAuditData.
  // A row that passes the filled test also passes this one, hence an audited count from ofRecords
  // is at most the protected count.
  return record.idempotencyKey && record.auditIntentId && record.businessDate &&
         record.sideEffectEnvelope;
}

// The row carries its write's audit data and none of the three texts is blank.
template <typename Record>
bool hasFilledAuditData(const Record& record) {
  return !isBlankField(record.idempotencyKey) && !isBlankField(record.auditIntentId) &&
         !isBlankField(record.businessDate) && record.sideEffectEnvelope.has_value();
}

template <typename Records, typename Predicate>
std::int64_t countIf(const Records& records, Predicate predicate) {
  return static_cast<std::int64_t>(std::count_if(records.begin(), records.end(), predicate));
}

// The cast is needed by the callers: size() is unsigned, and the braced Fields initialisers would
// reject the implicit narrowing to a signed 64-bit count.
std::int64_t countOf(const auto& records) { return static_cast<std::int64_t>(records.size()); }

// Works on its own copy, so the decision's list keeps its order; the same codes in a different
// order come out as the same list.
QStringList sortedCodes(QStringList codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

// Shared by customers and suppliers; the record type only needs an updatedAt that can be compared.
// The matching rows give nothing but their count, while the total and the latest update come from
// all rows, so a search does not change those two.
template <typename Records>
VelmorantPartyWorkflowSnapshot::Fields partyWorkflowFields(const Records& matchingRecords,
                                                           const QString& query,
                                                           const Records& allRecords) {
  VelmorantPartyWorkflowSnapshot::Fields fields{.totalCount = countOf(allRecords),
                                                .matchingCount = countOf(matchingRecords),
                                                .query = query.trimmed()};
  for (const auto& record : allRecords) {
    // The empty test must come first, as it guards the dereference and lets the first row set the
    // value. With no rows at all the latest update stays unset.
    if (!fields.latestUpdatedAt || record.updatedAt > *fields.latestUpdatedAt) {
      fields.latestUpdatedAt = record.updatedAt;
    }
  }
  return fields;
}

}  // namespace

// Each row passed in is counted, with no filter here, so callers choose the rows. Of three
// expenses, one complete, one with a blank key and one without an envelope, expenseCount is 3,
// protectedExpenseCount 2 and auditedExpenseCount 1.
GoldMoneyRowCounts GoldMoneyRowCounts::ofRecords(
    const std::vector<GoldExpenseLocalRecord>& expenses,
    const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements) {
  GoldMoneyRowCounts counts{.expenseCount = countOf(expenses),
                            .capitalMovementCount = countOf(capitalMovements)};
  for (const GoldExpenseLocalRecord& record : expenses) {
    if (hasAuditData(record)) ++counts.protectedExpenseCount;
    if (hasFilledAuditData(record)) ++counts.auditedExpenseCount;
  }
  for (const GoldCapitalMovementLocalRecord& record : capitalMovements) {
    if (hasAuditData(record)) ++counts.protectedCapitalMovementCount;
    if (hasFilledAuditData(record)) ++counts.auditedCapitalMovementCount;
    // Splits the rows already counted in capitalMovementCount by type. A new enumerator needs its
    // own case and counter here, or opening, added and withdrawn will no longer add up to that
    // count.
    switch (record.draft.input().movementType()) {
      case GoldCapitalMovementType::initialization:
        ++counts.openingCount;
        break;
      case GoldCapitalMovementType::addition:
        ++counts.additionCount;
        break;
      case GoldCapitalMovementType::deduction:
        ++counts.withdrawalCount;
        break;
    }
  }
  return counts;
}

// The empty expense list leaves the expense counts untouched, which is harmless because fromCounts
// reads only the capital ones.
VelmorantCapitalMovementSnapshot VelmorantCapitalMovementSnapshot::fromLocalReadModels(
    const std::optional<GoldCapitalMovementLocalRecord>& latestCapitalState,
    const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements, bool canManage) {
  return fromCounts(latestCapitalState, GoldMoneyRowCounts::ofRecords({}, capitalMovements),
                    canManage);
}

VelmorantCapitalMovementSnapshot VelmorantCapitalMovementSnapshot::fromCounts(
    const std::optional<GoldCapitalMovementLocalRecord>& latestCapitalState,
    const GoldMoneyRowCounts& counts, bool canManage) {
  Fields fields{.movementCount = counts.capitalMovementCount,
                .protectedCount = counts.protectedCapitalMovementCount,
                .openingCount = counts.openingCount,
                .additionCount = counts.additionCount,
                .withdrawalCount = counts.withdrawalCount,
                .canManage = canManage};
  // The capital shown is the balance that the latest state's draft gives after it, not a sum over
  // the counted movements. Without a latest state the field keeps its default.
  if (latestCapitalState) fields.currentCapital = latestCapitalState->draft.currentCapitalAfter();
  return VelmorantCapitalMovementSnapshot(fields);
}

// Missing permission outranks everything, so a user who cannot manage capital sees the blocked
// text whatever the rows hold.
QString VelmorantCapitalMovementSnapshot::workflowStateMessage() const {
  if (!m_fields.canManage) {
    return QStringLiteral(
        "Capital changes are blocked until the proper manager permission is granted.");
  }
  // Must stay ahead of the protected test: with no movements that one would compare 0 with 0 and
  // report protected movements that do not exist.
  if (m_fields.movementCount < 1) {
    return QStringLiteral(
        "Use Add capital to set opening capital, add more capital, or record a withdrawal.");
  }
  // One unprotected row is enough to fail this: 5 movements with 5 protected pass, 5 with 4 fall
  // through to the text about older rows.
  if (m_fields.movementCount == m_fields.protectedCount) {
    return QStringLiteral(
        "Capital movements are visible and protected. New movements keep approval, reason and "
        "balance details together.");
  }
  return QStringLiteral(
      "Some older capital movements may need review; new capital movements are protected before "
      "saving.");
}

// Counts of 1, 4 and 2 read "Opening 1 • Added 4 • Withdrawn 2".
QString VelmorantCapitalMovementSnapshot::movementMixLabel() const {
  return QStringLiteral("Opening %1 • Added %2 • Withdrawn %3")
      .arg(m_fields.openingCount)
      .arg(m_fields.additionCount)
      .arg(m_fields.withdrawalCount);
}

QString VelmorantCapitalMovementSnapshot::currentCapitalLabel() const {
  return goldCurrentCapitalLabel(m_fields.currentCapital);
}

// Matching expenses are needed only for their number, so fromCounts takes that number rather than
// the rows. No capital movements are passed because the category snapshot uses none of their
// counts.
VelmorantExpenseEntryCategorySnapshot VelmorantExpenseEntryCategorySnapshot::fromLocalReadModels(
    const std::vector<GoldExpenseCategoryLocalRecord>& categories,
    const std::vector<GoldExpenseLocalRecord>& expenses,
    const std::vector<GoldExpenseCategoryLocalRecord>& matchingCategories,
    const std::vector<GoldExpenseLocalRecord>& matchingExpenses, bool canManage,
    const QString& query) {
  return fromCounts(categories, matchingCategories, GoldMoneyRowCounts::ofRecords(expenses, {}),
                    countOf(matchingExpenses), canManage, query);
}

// The query is kept exactly as given, untrimmed, unlike in the party snapshots; hasQuery does the
// trimming when it is asked.
VelmorantExpenseEntryCategorySnapshot VelmorantExpenseEntryCategorySnapshot::fromCounts(
    const std::vector<GoldExpenseCategoryLocalRecord>& categories,
    const std::vector<GoldExpenseCategoryLocalRecord>& matchingCategories,
    const GoldMoneyRowCounts& counts, std::int64_t matchingExpenseCount, bool canManage,
    const QString& query) {
  return VelmorantExpenseEntryCategorySnapshot(
      Fields{.categoryCount = countOf(categories),
             .matchingCategoryCount = countOf(matchingCategories),
             .expenseCount = counts.expenseCount,
             .matchingExpenseCount = matchingExpenseCount,
             .protectedExpenseCount = counts.protectedExpenseCount,
             .canManage = canManage,
             .query = query});
}

// A query of spaces only counts as no search, so coverageLabel then shows the full totals instead
// of the matching ones.
bool VelmorantExpenseEntryCategorySnapshot::hasQuery() const {
  return !m_fields.query.trimmed().isEmpty();
}

QString VelmorantExpenseEntryCategorySnapshot::coverageLabel() const {
  if (hasQuery()) {
    return QStringLiteral("%1 matching category row(s), %2 matching expense row(s)")
        .arg(m_fields.matchingCategoryCount)
        .arg(m_fields.matchingExpenseCount);
  }
  return QStringLiteral("%1 category row(s), %2 expense row(s)")
      .arg(m_fields.categoryCount)
      .arg(m_fields.expenseCount);
}

QString VelmorantExpenseEntryCategorySnapshot::atomicCoverageLabel() const {
  // Without this case an empty shop would read "0 of 0 expense row(s) are protected".
  if (m_fields.expenseCount == 0) return QStringLiteral("Next expense save will be protected");
  return QStringLiteral("%1 of %2 expense row(s) are protected")
      .arg(m_fields.protectedExpenseCount)
      .arg(m_fields.expenseCount);
}

QString VelmorantExpenseEntryCategorySnapshot::workflowStateMessage() const {
  if (!m_fields.canManage) {
    return QStringLiteral(
        "Saving expense categories and expenses is blocked until the current staff member has "
        "manager permission.");
  }
  // Both counts must be zero for the set-up hint. With 3 categories and no expenses, the next test
  // compares 0 with 0 and the ordinary "visible" text is shown.
  if (m_fields.categoryCount == 0 && m_fields.expenseCount == 0) {
    return QStringLiteral(
        "Use Add category and Add expense to set up shop expense categories and record "
        "expenses.");
  }
  // Looks at expense rows only; no state of a category row can lead to the text about older rows
  // here.
  if (m_fields.expenseCount == m_fields.protectedExpenseCount) {
    return QStringLiteral(
        "Expense categories and expense entries are visible. New expense saves keep the expense "
        "record and balance update together; capital movements remain handled from the Capital "
        "workflow.");
  }
  return QStringLiteral(
      "Some older expense rows may need review; new expense saves keep the expense record and "
      "balance update together.");
}

VelmorantExpenseCapitalAuditPermissionSnapshot
VelmorantExpenseCapitalAuditPermissionSnapshot::fromLocalReadModels(
    const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements,
    const GoldPermissionDecision& capitalDecision,
    const std::vector<GoldExpenseCategoryLocalRecord>& categories,
    const GoldPermissionDecision& expenseDecision,
    const std::vector<GoldExpenseLocalRecord>& expenses, bool canManage) {
  return fromCounts(GoldMoneyRowCounts::ofRecords(expenses, capitalMovements), capitalDecision,
                    categories, expenseDecision, canManage);
}

// Audited counts use the stricter test, where blank texts fail, while the capital and expense
// snapshots report the protected counts. The two permission flags come from the decisions and are
// independent of canManage, which the caller supplies.
VelmorantExpenseCapitalAuditPermissionSnapshot
VelmorantExpenseCapitalAuditPermissionSnapshot::fromCounts(
    const GoldMoneyRowCounts& counts, const GoldPermissionDecision& capitalDecision,
    const std::vector<GoldExpenseCategoryLocalRecord>& categories,
    const GoldPermissionDecision& expenseDecision, bool canManage) {
  return VelmorantExpenseCapitalAuditPermissionSnapshot(Fields{
      .categoryCount = countOf(categories),
      .scopedCategoryCount = countIf(categories,
                                     [](const GoldExpenseCategoryLocalRecord& r) {
                                       // A category counts as scoped only when its key, branch and
                                       // device are all filled; one missing or blank text leaves
                                       // it out and can bring up the older-category message.
                                       return !isBlankField(r.idempotencyKey) &&
                                              !isBlankField(r.branchId) &&
                                              !isBlankField(r.deviceId);
                                     }),
      .expenseCount = counts.expenseCount,
      .auditedExpenseCount = counts.auditedExpenseCount,
      .capitalMovementCount = counts.capitalMovementCount,
      .auditedCapitalMovementCount = counts.auditedCapitalMovementCount,
      .canManage = canManage,
      .expensePermissionAllowed = !expenseDecision.denied(),
      .capitalPermissionAllowed = !capitalDecision.denied(),
      .expenseMissingCodes = sortedCodes(expenseDecision.missingPermissionCodes()),
      .capitalMissingCodes = sortedCodes(capitalDecision.missingPermissionCodes())});
}

// Comparing the sums is enough because neither audited count from ofRecords can exceed its own
// total, so one kind cannot make up for the other. With 3 expenses and 2 movements the total is 5;
// if 3 and 1 are audited, 4 differs from 5 and the result is false. No rows at all counts as
// audited.
bool VelmorantExpenseCapitalAuditPermissionSnapshot::allTransactionalRowsAudited() const {
  const std::int64_t total = m_fields.expenseCount + m_fields.capitalMovementCount;
  return total == 0 || total == m_fields.auditedExpenseCount + m_fields.auditedCapitalMovementCount;
}

QString VelmorantExpenseCapitalAuditPermissionSnapshot::workflowStateMessage() const {
  if (!m_fields.canManage) {
    return QStringLiteral(
        "Expense, category and capital save actions stay locked until the correct manager "
        "permission is granted.");
  }
  // Both decisions must allow before the rows are looked at; if either one denies, the method goes
  // on to list the missing codes.
  if (m_fields.expensePermissionAllowed && m_fields.capitalPermissionAllowed) {
    if (!allTransactionalRowsAudited()) {
      return QStringLiteral(
          "Some older expense or capital rows may need review; new saves are protected before "
          "they are stored.");
    }
    // Reached only when the expense and capital rows are all audited, so their message takes
    // precedence over this one. With no categories there is nothing to compare and the ready text
    // follows.
    if (m_fields.categoryCount != 0 && m_fields.categoryCount != m_fields.scopedCategoryCount) {
      return QStringLiteral(
          "Some older category rows may need review; new category saves are protected.");
    }
    return QStringLiteral(
        "Expense and capital permissions are ready. Saved movements keep approval, reason and "
        "balance details together.");
  }
  // Each list is sorted, but the two joined need not be, and they may share codes. For example
  // "b", "d" followed by "a", "b" becomes "b", "d", "a" without the repeat, then "a", "b", "d"
  // after sorting.
  QStringList missing = m_fields.expenseMissingCodes + m_fields.capitalMissingCodes;
  missing.removeDuplicates();
  std::sort(missing.begin(), missing.end());
  // A decision can deny without naming a missing code; the general wording then keeps the sentence
  // from ending in nothing.
  const QString codes = missing.isEmpty()
                            ? QStringLiteral("reason, approval, scope, or role boundary")
                            : missing.join(QStringLiteral(", "));
  return QStringLiteral("Expense and capital rows are blocked by the permission check: ") + codes +
         u'.';
}

QString VelmorantPartyWorkflowSnapshot::searchStateLabel() const {
  const bool customers = m_party == Party::customer;
  // Tested before the match count, so without a search the label says "Showing latest" even when
  // there are no rows to show.
  if (!hasQuery()) {
    return customers ? QStringLiteral("Showing latest customers")
                     : QStringLiteral("Showing latest suppliers");
  }
  if (m_fields.matchingCount < 1) {
    return customers ? QStringLiteral("No customer search matches")
                     : QStringLiteral("No supplier search matches");
  }
  // Two matches among customers read "Search matched 2 customer(s)".
  return QStringLiteral("Search matched %1 %2")
      .arg(m_fields.matchingCount)
      .arg(customers ? QStringLiteral("customer(s)") : QStringLiteral("supplier(s)"));
}

// Both record lists have the same type, so swapping them would still compile and silently exchange
// the total and matching counts and take the latest update from the matches alone. The order is
// matching rows, query, all rows.
VelmorantCustomerWorkflowSnapshot VelmorantCustomerWorkflowSnapshot::fromCustomerRecords(
    const std::vector<GoldCustomerLocalRecord>& matchingRecords, const QString& query,
    const std::vector<GoldCustomerLocalRecord>& allRecords) {
  return VelmorantCustomerWorkflowSnapshot(partyWorkflowFields(matchingRecords, query, allRecords));
}

// Takes its arguments in the same order as the customer version, and the same care applies to the
// two lists.
VelmorantSupplierWorkflowSnapshot VelmorantSupplierWorkflowSnapshot::fromSupplierRecords(
    const std::vector<GoldSupplierLocalRecord>& matchingRecords, const QString& query,
    const std::vector<GoldSupplierLocalRecord>& allRecords) {
  return VelmorantSupplierWorkflowSnapshot(partyWorkflowFields(matchingRecords, query, allRecords));
}

// Words the stored flag only; no permission is checked here.
QString VelmorantPermissionValidationSnapshot::saveButtonStateLabel() const {
  return m_canSave ? QStringLiteral("Velmorant save buttons enabled")
                   : QStringLiteral("Velmorant save buttons disabled");
}

}  // namespace velmorant
