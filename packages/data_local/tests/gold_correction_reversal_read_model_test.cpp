/*
 * Checks the plan of compensating rows that a correction or reversal yields for one history entry,
 * and the conditions under which no plan is given. The helpers build a valid command, an entry of
 * a chosen kind and a decision taken from the real permission rules; fromEntry joins the three
 * into the model under test. The allowed cases compare the planned rows as text, while each
 * refused case spoils one of the inputs and expects an empty model. The last test covers the id
 * cleaning and the text of a path on their own.
 */
#include "data_local/gold/gold_correction_reversal_read_model.h"

#include "gold_domain/permissions/gold_permission_rules.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using Kind = GoldTransactionHistoryEntryKind;

// Runs the real rules instead of building a decision by hand, so a change to the permission rules
// can fail these tests too. Tenant and branch agree between subject and context, and the approver
// differs from the actor; the active flag is left as the way to get a denial.
GoldPermissionDecision decisionFor(GoldProtectedOperation operation, bool active = true) {
  const GoldPermissionSubject subject{
      .actorUserId = "op-1",
      .roleCode = "store_manager",
      .permissionCodes = {"tenant.sales.reverse", "tenant.audit.read"},
      .tenantId = "tenant-1",
      .branchId = "branch-1",
      .isActive = active};
  const GoldPermissionContext context{.operation = operation,
                                      .tenantId = "tenant-1",
                                      .branchId = "branch-1",
                                      .reason = "Wrong weight",
                                      .approvedByUserId = "mgr-2",
                                      .targetRecordId = "buy-1",
                                      .businessDateText = "2024-03-05",
                                      .requestedAtText = "2024-03-05T12:00:00.000Z"};
  return GoldPermissionRules::evaluate(context, subject);
}

// The valid command that the refused cases start from. Its operator, approver, reason and date
// repeat those in decisionFor, so command and decision describe the same request until a case
// changes one of them.
GoldTransactionCorrectionReversalCommand reversal() {
  return {.path = GoldTransactionCorrectionReversalPath::compensatingReversal,
          .reason = "Wrong weight",
          .operatorUserId = "op-1",
          .approvingUserId = "mgr-2",
          .businessDate = "2024-03-05",
          .occurredAtText = "2024-03-05T12:00:00.000Z"};
}

// With transfer left at 0 the cash rows are expected to carry the amount itself; a nonzero
// transfer takes its place there.
GoldTransactionHistoryEntry entry(Kind kind, double amount, double transfer = 0) {
  GoldTransactionHistoryEntry entry;
  entry.kind = kind;
  entry.id = "row 7/a";
  entry.workflowName = "Gold workflow";
  entry.legacyTable = "CustomerGold";
  entry.eventDateText = "2024-03-05";
  entry.amount = amount;
  entry.transferOrPaymentAmount = transfer;
  entry.updatedAt = UtcDateTime::fromUtcFields(2024, 3, 5, 10);
  // Expense and capital entries get no party kind, and their expected plans hold no party rows.
  if (kind == Kind::buying || kind == Kind::accountMovement) {
    entry.partyKind = GoldAccountMovementPartyKind::customer;
  } else if (kind == Kind::selling) {
    entry.partyKind = GoldAccountMovementPartyKind::supplier;
  }
  return entry;
}

// These notes end the planned row texts and are compared word for word, so a changed wording in
// the model must be changed here as well.
const QString kGlobal = "(append_compensating_MasterFile_compatible_row_later)";
const QString kParty = "(append_compensating_party_ledger_row_later_only_when_original_had_one)";
const QString kBalance = "(apply_protected_inverse_party_balance_delta_later)";
const QString kStock = "(append_V3D_03_inventory_reversal_or_adjustment_later)";
const QString kCash = "(append_cash_exposure_compensation_later_no_drawer_mutation_in_V3F_03)";
const QString kDaily =
    "(append_daily_cash_exposure_correction_later_no_session_mutation_in_V3F_03)";
const QString kCapital = "(append_capital_compensation_later_no_Capital_mutation_in_V3F_03)";

TEST(GoldCorrectionReversal, PlansOneCompensatingRowPerSurfaceTheEntryTouched) {
  struct Case {
    const char* name;
    GoldTransactionHistoryEntry entry;
    GoldReportRows rows;
  };
  forEachCase<Case>({{"a buy without transfer: the cash rows carry its amount",
                      entry(Kind::buying, 1500),
                      {{"globalLedger", "1500.00 -> -1500.00 " + kGlobal},
                       {"partyLedger", "1500.00 -> -1500.00 " + kParty},
                       {"partyMasterBalance", "1500.00 -> -1500.00 " + kBalance},
                       {"stockMovement", "1500.00 -> -1500.00 " + kStock},
                       {"cashMovement", "1500.00 -> -1500.00 " + kCash},
                       {"dailyCashExposure", "1500.00 -> -1500.00 " + kDaily}}},
                     {"a payment: its transfer is what the cash rows undo",
                      entry(Kind::accountMovement, 100, 25.5),
                      {{"globalLedger", "100.00 -> -100.00 " + kGlobal},
                       {"partyLedger", "100.00 -> -100.00 " + kParty},
                       {"partyMasterBalance", "100.00 -> -100.00 " + kBalance},
                       {"cashMovement", "25.50 -> -25.50 " + kCash},
                       {"dailyCashExposure", "25.50 -> -25.50 " + kDaily}}},
                     {"an expense",
                      entry(Kind::expense, 12.345),
                      {{"globalLedger", "12.35 -> -12.35 " + kGlobal},
                       {"cashMovement", "12.35 -> -12.35 " + kCash},
                       {"dailyCashExposure", "12.35 -> -12.35 " + kDaily}}},
                     {"a capital movement",
                      entry(Kind::capitalMovement, 600),
                      {{"globalLedger", "600.00 -> -600.00 " + kGlobal},
                       {"cashMovement", "600.00 -> -600.00 " + kCash},
                       {"dailyCashExposure", "600.00 -> -600.00 " + kDaily},
                       {"capitalMovement", "600.00 -> -600.00 " + kCapital}}}},
                    [](const Case& c) {
                      const auto model = GoldTransactionCorrectionReversalReadModel::fromEntry(
                          reversal(), c.entry,
                          decisionFor(GoldProtectedOperation::reverseTransaction));
                      EXPECT_TRUE(model.allowed) << c.name;
                      EXPECT_EQ(model.compensatingRows, c.rows) << c.name;
                    });

  // A superseding correction goes with the edit permission instead of the reversal one. A sale
  // touches six surfaces, as many as a buy.
  GoldTransactionCorrectionReversalCommand correction = reversal();
  correction.path = GoldTransactionCorrectionReversalPath::supersedingCorrection;
  const auto superseding = GoldTransactionCorrectionReversalReadModel::fromEntry(
      correction, entry(Kind::selling, 80),
      decisionFor(GoldProtectedOperation::editFinancialRecord));
  EXPECT_TRUE(superseding.allowed);
  EXPECT_EQ(superseding.compensatingRows.size(), 6u);
}

// A refusal must equal a default-built model, so besides allowed being false no row or other
// compared field may stay filled.
TEST(GoldCorrectionReversal, IsBlockedWithoutRowsWheneverARuleRefuses) {
  struct Case {
    const char* name;
    GoldTransactionCorrectionReversalCommand command;
    GoldTransactionHistoryEntry entry;
    bool activeUser = true;
  };
  // Every call starts from a fresh reversal(), so one case's change cannot reach another.
  const auto changed = [](auto change) {
    GoldTransactionCorrectionReversalCommand command = reversal();
    change(command);
    return command;
  };
  GoldTransactionHistoryEntry reversed = entry(Kind::buying, 1500);
  reversed.isReversed = true;
  // In the self-approval case the decision still names mgr-2 as approver, so the refusal has to
  // come from the command's own check, which must also see through the blanks around op-1. An
  // amount of 0.004 shows as 0.00, which leaves nothing to undo.
  forEachCase<Case>(
      {{"an entry already reversed", reversal(), reversed},
       {"a permission denied", reversal(), entry(Kind::buying, 1500), false},
       {"the operator approving their own reversal",
        changed([](auto& c) { c.approvingUserId = " op-1 "; }), entry(Kind::buying, 1500)},
       {"a blank reason", changed([](auto& c) { c.reason = "  "; }), entry(Kind::buying, 1500)},
       {"a business date not YYYY-MM-DD", changed([](auto& c) { c.businessDate = "2024-3-05"; }),
        entry(Kind::buying, 1500)},
       {"no time of occurrence", changed([](auto& c) { c.occurredAtText = ""; }),
        entry(Kind::buying, 1500)},
       {"nothing to compensate", reversal(), entry(Kind::expense, 0)},
       {"amounts that show as zero", reversal(), entry(Kind::capitalMovement, 0.004)}},
      [](const Case& c) {
        const auto model = GoldTransactionCorrectionReversalReadModel::fromEntry(
            c.command, c.entry,
            decisionFor(GoldProtectedOperation::reverseTransaction, c.activeUser));
        EXPECT_EQ(model, GoldTransactionCorrectionReversalReadModel{}) << c.name;
      });
}

// Other characters turn into dashes, runs of dashes shrink to one, and dashes at the ends are
// dropped. So "Kwámé" gives "Kw-m": the á becomes a dash, and the one for the final é falls away.
// A text of such characters alone gives an empty part.
TEST(GoldCorrectionReversal, SafeIdPartsKeepLettersDigitsUnderscoresAndSingleDashes) {
  struct Case {
    QString text;
    QString safe;
  };
  forEachCase<Case>({{"row 7/a", "row-7-a"},
                     {"  --buy//12--x  ", "buy-12-x"},
                     {"cap_2-b", "cap_2-b"},
                     {"2024-03-05T10:00:00.000Z", "2024-03-05T10-00-00-000Z"},
                     {"Kwámé", "Kw-m"},
                     {"/// ", ""}},
                    [](const Case& c) { EXPECT_EQ(goldCorrectionSafeIdPart(c.text), c.safe); });
  EXPECT_EQ(goldTransactionCorrectionReversalPathText(
                GoldTransactionCorrectionReversalPath::supersedingCorrection),
            "GoldTransactionCorrectionReversalPath.supersedingCorrection");
}

}  // namespace
}  // namespace velmorant
