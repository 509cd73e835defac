/*
 * Tests two linked stages: deciding whether a correction to a gold record is allowed, and wrapping
 * an allowed decision in an audit entry for the original record. The first tests vary one valid
 * correction request and compare the decision's flag, reason code and message with expected
 * outcomes, which also fixes the order in which the rules apply. The audit tests feed such a
 * decision into an audit request and read failures back from the StateError that is thrown. The
 * fixtures depend on each other: the audit request names the same original record id as the
 * correction request. A final test covers the bare date-shape check, which does no trimming.
 */
#include "gold_domain/corrections/gold_allowed_correction_rules.h"
#include "gold_domain/corrections/gold_business_date_text.h"
#include "gold_domain/corrections/gold_original_record_audit_rules.h"

#include "core_domain/errors.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using Action = GoldCorrectionActionKind;
using Target = GoldCorrectionTargetKind;

// Every allowed decision carries this one text, whatever the target, so an allowed outcome is told
// apart by its reason code alone.
const QString allowedCorrectionMessage =
    "Allowed only as an audit-preserving correction under "
    "APPROVAL_REQUIRED_ORIGINAL_RECORD_PRESERVED_NO_PHYSICAL_DELETE.";

// The cash test loops over this list, so an action kind added to the enum is not exercised there
// until it is added here as well.
const Action allActions[] = {Action::supersedingRecord,       Action::compensatingReversal,
                             Action::explicitAuditAdjustment, Action::nonFinancialMetadataEdit,
                             Action::directOverwriteOriginal, Action::physicalDelete};

// Builds a request that passes the approval and date checks for any target and action, so a test
// changes only the field it is about. Requester and approver differ because a request approved by
// its own requester counts as incomplete. changesCash is true only for the cash target, which is
// denied without it, while the party target is denied when any of the four flags is set.
GoldCorrectionRequest requestFor(Target target, Action action) {
  return GoldCorrectionRequest{
      .correctionId = "corr-1",
      .targetRecordId = "buy-1",
      .targetKind = target,
      .actionKind = action,
      .reason = "wrong weight keyed",
      .requestedByUserId = "cashier-1",
      .approvedByUserId = "owner-1",
      .businessDateText = "2024-03-05",
      .requestedAtText = "2024-03-05T14:20:00.000Z",
      .changesBalances = false,
      .changesStock = false,
      .changesCash = target == Target::cashDailyBalanceExposure,
      .changesCapital = false,
  };
}

// The expected result of one evaluation. For an allowed outcome the message is left empty in the
// tables, because expectOutcome compares with the shared text instead.
struct Outcome {
  bool allowed;
  QString reasonCode;
  QString message;
};

// Checks all three parts of a decision. The expected message is used only for denials; a text
// placed in an allowed Outcome would be ignored.
void expectOutcome(const GoldCorrectionDecision& decision, const Outcome& expected) {
  EXPECT_EQ(decision.allowed(), expected.allowed);
  EXPECT_EQ(decision.reasonCode(), expected.reasonCode);
  EXPECT_EQ(decision.message(), expected.allowed ? allowedCorrectionMessage : expected.message);
}

// Shared by all targets, since direct overwrite and physical delete get the same denial whatever
// is being corrected.
const Outcome unsafe{
    false, "unsafe_overwrite_or_delete_forbidden",
    "Physical delete and direct overwrite of original correction targets are forbidden."};

// Walks the full grid of nine targets and six actions. For example, explicitAuditAdjustment is
// allowed for inventoryAdjustment but denied for buyingTransaction, while supersedingRecord is the
// other way round.
TEST(GoldAllowedCorrectionRules, EachTargetAcceptsOnlyItsOwnActions) {
  const Outcome financialAllowed{true, "allowed_financial_correction", {}};
  const Outcome financialDenied{
      false, "financial_requires_supersede_or_reversal",
      "Financial corrections require a superseding record or compensating reversal."};
  const Outcome inventoryAllowed{true, "allowed_inventory_correction", {}};
  const Outcome inventoryDenied{
      false, "inventory_requires_adjustment_or_reversal",
      "Inventory corrections require an explicit audit adjustment or compensating reversal."};
  const Outcome cashAllowed{true, "allowed_cash_exposure_correction", {}};
  const Outcome cashDenied{false, "cash_requires_supersede_or_reversal",
                           "Cash corrections require a superseding or compensating path."};
  const Outcome partyAllowed{true, "allowed_party_metadata_correction", {}};
  const Outcome partyDenied{false, "party_metadata_requires_metadata_edit_action",
                            "Party master metadata correction requires nonFinancialMetadataEdit."};

  // Six targets follow identical rules, so they share this table; a change here alters the
  // expectation for all of them.
  const std::map<Action, Outcome> financial{
      {Action::supersedingRecord, financialAllowed},
      {Action::compensatingReversal, financialAllowed},
      {Action::explicitAuditAdjustment, financialDenied},
      {Action::nonFinancialMetadataEdit, financialDenied},
      {Action::directOverwriteOriginal, unsafe},
      {Action::physicalDelete, unsafe},
  };
  const std::map<Target, std::map<Action, Outcome>> expected{
      {Target::buyingTransaction, financial},
      {Target::sellingTransaction, financial},
      {Target::customerPaymentDebit, financial},
      {Target::supplierPaymentDebit, financial},
      {Target::expenseTransaction, financial},
      {Target::capitalMovement, financial},
      {Target::inventoryAdjustment,
       {{Action::supersedingRecord, inventoryDenied},
        {Action::compensatingReversal, inventoryAllowed},
        {Action::explicitAuditAdjustment, inventoryAllowed},
        {Action::nonFinancialMetadataEdit, inventoryDenied},
        {Action::directOverwriteOriginal, unsafe},
        {Action::physicalDelete, unsafe}}},
      {Target::cashDailyBalanceExposure,
       {{Action::supersedingRecord, cashAllowed},
        {Action::compensatingReversal, cashAllowed},
        {Action::explicitAuditAdjustment, cashDenied},
        {Action::nonFinancialMetadataEdit, cashDenied},
        {Action::directOverwriteOriginal, unsafe},
        {Action::physicalDelete, unsafe}}},
      {Target::partyMasterNonFinancial,
       {{Action::supersedingRecord, partyDenied},
        {Action::compensatingReversal, partyDenied},
        {Action::explicitAuditAdjustment, partyDenied},
        {Action::nonFinancialMetadataEdit, partyAllowed},
        {Action::directOverwriteOriginal, unsafe},
        {Action::physicalDelete, unsafe}}},
  };
  for (const auto& [target, byAction] : expected) {
    // This relies on the order of the enum: the financial targets must be declared before
    // inventoryAdjustment and the others from it onwards. Inserting or moving an enumerator can
    // break the check even when the rules are unchanged.
    const bool financialTarget =
        static_cast<int>(target) < static_cast<int>(Target::inventoryAdjustment);
    EXPECT_EQ(isFinancialCorrectionTarget(target), financialTarget)
        << goldCorrectionTargetKindName(target).toStdString();
    for (const auto& [action, outcome] : byAction) {
      // Names the target and action in a failure report, since every grid cell runs through the
      // same assertions.
      SCOPED_TRACE(
          (goldCorrectionTargetKindName(target) + " / " + goldCorrectionActionKindName(action))
              .toStdString());
      const GoldCorrectionRequest request = requestFor(target, action);
      const GoldCorrectionDecision decision = GoldAllowedCorrectionRules::evaluate(request);
      expectOutcome(decision, outcome);
      // The decision must hand back the request it judged, because the audit stage reads the
      // action, target id and correction id through the decision.
      EXPECT_EQ(decision.request(), request);
    }
  }
}

// Blank means empty after trimming, so a space, a tab or a newline counts as missing. Each row
// breaks one field, which shows that no single field is optional.
TEST(GoldAllowedCorrectionRules, IncompleteApprovalIsDeniedFirst) {
  const Outcome missing{
      false, "missing_or_invalid_approval_fields",
      "Correction requires non-empty ids, reason, date/timestamp and a distinct approver."};
  using Change = std::function<void(GoldCorrectionRequest&)>;
  const std::vector<Change> changes{
      [](GoldCorrectionRequest& r) { r.correctionId = " "; },
      [](GoldCorrectionRequest& r) { r.targetRecordId = ""; },
      [](GoldCorrectionRequest& r) { r.reason = "\t"; },
      [](GoldCorrectionRequest& r) { r.requestedByUserId = ""; },
      [](GoldCorrectionRequest& r) { r.approvedByUserId = "  "; },
      [](GoldCorrectionRequest& r) { r.businessDateText = ""; },
      [](GoldCorrectionRequest& r) { r.requestedAtText = " \n"; },
      // The approver is the requester apart from surrounding spaces.
      [](GoldCorrectionRequest& r) { r.approvedByUserId = " cashier-1 "; },
  };
  forEachCase<Change>(changes, [&](const Change& change) {
    // Also a bad date and a physical delete: the approval decides first.
    GoldCorrectionRequest request = requestFor(Target::buyingTransaction, Action::physicalDelete);
    // Set before change runs, because one row empties this same field. In the opposite order that
    // row would get its date text back and no longer be incomplete.
    request.businessDateText = "2024-1-05";
    change(request);
    EXPECT_FALSE(request.isApprovalComplete());
    expectOutcome(GoldAllowedCorrectionRules::evaluate(request), missing);
  });
  EXPECT_TRUE(
      requestFor(Target::buyingTransaction, Action::supersedingRecord).isApprovalComplete());
}

// Surrounding spaces are tolerated, but the trimmed text must be four digits, two digits and two
// digits joined by hyphens. "2024-03-5 " has ten characters with its trailing space, yet only nine
// after trimming, so it fails. The row in Arabic-Indic digits has the right length and hyphens and
// still fails, so a Unicode-wide digit test would be too loose.
TEST(GoldAllowedCorrectionRules, BusinessDateMustBeYearMonthDay) {
  const Outcome invalidDate{false, "invalid_business_date",
                            "Correction business date must be YYYY-MM-DD."};
  struct Case {
    QString date;
    bool valid;
  };
  forEachCase<Case>(
      {
          {"2024-03-05", true},
          {"  2024-03-05 ", true},
          {"2024-13-45", true},  // the shape is checked, not the calendar
          {"2024-1-05", false},
          {"2024/03/05", false},
          {"20240305", false},
          {"2024-03-05T10:00:00Z", false},
          {"24-03-05", false},
          {"2024-03-5 ", false},
          {QString::fromUtf8("٢٠٢٤-٠٣-٠٥"), false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.date.toStdString());
        // A physical delete too: the date decides before the action.
        GoldCorrectionRequest request =
            requestFor(Target::sellingTransaction, Action::physicalDelete);
        request.businessDateText = c.date;
        // A valid date shows up as the unsafe-action denial, not as an allowed decision:
        // evaluation has then moved past the date check and stopped at the physical delete.
        expectOutcome(GoldAllowedCorrectionRules::evaluate(request),
                      c.valid ? unsafe : invalidDate);
      });
}

// Any one of the four impact flags is enough to deny a party metadata correction.
TEST(GoldAllowedCorrectionRules, PartyMetadataEditMustNotTouchFinancialFacts) {
  const Outcome nonFinancial{
      false, "party_metadata_correction_must_be_non_financial",
      "Party master metadata corrections must not change balances, stock, cash or capital "
      "facts."};
  using Change = std::function<void(GoldCorrectionRequest&)>;
  const std::vector<Change> changes{
      [](GoldCorrectionRequest& r) { r.changesBalances = true; },
      [](GoldCorrectionRequest& r) { r.changesStock = true; },
      [](GoldCorrectionRequest& r) { r.changesCash = true; },
      [](GoldCorrectionRequest& r) { r.changesCapital = true; },
  };
  forEachCase<Change>(changes, [&](const Change& change) {
    // supersedingRecord is not a permitted action for this target either, yet the expected denial
    // is still the one about financial facts. So the flags are checked before the action is
    // matched to the target.
    for (Action action : {Action::nonFinancialMetadataEdit, Action::supersedingRecord}) {
      GoldCorrectionRequest request = requestFor(Target::partyMasterNonFinancial, action);
      change(request);
      expectOutcome(GoldAllowedCorrectionRules::evaluate(request), nonFinancial);
    }
  });
}

// For the cash target the order is unsafe action first, then the cash flag, then whether the
// action fits. Hence explicitAuditAdjustment, normally denied for its action, is denied here for
// the missing flag.
TEST(GoldAllowedCorrectionRules, CashCorrectionMustTouchCashWhateverTheSafeAction) {
  const Outcome mustTouch{
      false, "cash_correction_must_touch_cash",
      "Cash correction requests must explicitly identify cash exposure impact."};
  for (Action action : allActions) {
    SCOPED_TRACE(goldCorrectionActionKindName(action).toStdString());
    GoldCorrectionRequest request = requestFor(Target::cashDailyBalanceExposure, action);
    request.changesCash = false;
    // Another impact flag is set to show that it does not stand in for changesCash.
    request.changesBalances = true;
    expectOutcome(GoldAllowedCorrectionRules::evaluate(request),
                  isUnsafeCorrectionAction(action) ? unsafe : mustTouch);
  }
}

// --- Original record audit -------------------------------------------------

GoldOriginalRecordAuditRequest auditRequestFor(const GoldCorrectionDecision& decision) {
  // The values satisfy the audit checks together: originalRecordId equals the "buy-1" of
  // requestFor, correctionRecordId differs from it, and the two hashes are long enough and
  // unequal. Changing one of them can trip a check that a test did not mean to reach.
  return GoldOriginalRecordAuditRequest{
      .auditId = "audit-1",
      .correctionDecision = decision,
      .originalRecordTable = "gold_buying_transactions",
      .originalRecordId = "buy-1",
      .originalSnapshotHash = "snapshot-original-0001",
      .correctedSnapshotHash = "snapshot-corrected-0001",
      .correctionRecordId = "buy-1-correction",
  };
}

// Goes through the real evaluation instead of building a decision by hand, so it depends on a
// compensating reversal being allowed for a buying transaction.
GoldOriginalRecordAuditRequest validAuditRequest() {
  return auditRequestFor(GoldAllowedCorrectionRules::evaluate(
      requestFor(Target::buyingTransaction, Action::compensatingReversal)));
}

// Turns the outcome into a string so that success and failure can be compared in the same way.
// Only StateError is caught; an exception of another type escapes and fails the calling test.
QString auditFailure(const GoldOriginalRecordAuditRequest& request) {
  try {
    GoldOriginalRecordAuditRules::createAuditEntry(request);
  } catch (const StateError& error) {
    return error.message();
  }
  // A marker that differs from the expected failure messages, so success cannot be mistaken for an
  // error with an empty text.
  return QStringLiteral("<no failure>");
}

// The target id and correction id expected on the entry come from the correction request inside
// the decision; the audit request has no correction id field of its own.
TEST(GoldOriginalRecordAuditRules, AllowedCorrectionMakesAPreservedEntry) {
  const GoldOriginalRecordAuditRequest request = validAuditRequest();
  const GoldOriginalRecordAuditEntry entry =
      GoldOriginalRecordAuditRules::createAuditEntry(request);
  EXPECT_EQ(entry.request(), request);
  EXPECT_EQ(entry.status(), GoldOriginalRecordAuditStatus::originalRecordPreserved);
  EXPECT_EQ(goldOriginalRecordAuditStatusName(entry.status()), "originalRecordPreserved");
  EXPECT_EQ(entry.targetRecordId(), "buy-1");
  EXPECT_EQ(entry.correctionId(), "corr-1");
  EXPECT_EQ(request.actionKind(), Action::compensatingReversal);

  // A party metadata edit is wrapped too.
  GoldCorrectionRequest metadata =
      requestFor(Target::partyMasterNonFinancial, Action::nonFinancialMetadataEdit);
  // Changed together with originalRecordId below, because the audit rejects an original id that
  // differs from the decision's target id.
  metadata.targetRecordId = "party-7";
  GoldOriginalRecordAuditRequest partyRequest =
      auditRequestFor(GoldAllowedCorrectionRules::evaluate(metadata));
  partyRequest.originalRecordId = "party-7";
  EXPECT_EQ(auditFailure(partyRequest), "<no failure>");
}

// The order runs from the decision itself, through blank fields and snapshot lengths, to
// comparisons between fields, with the business date last. Rows depend on the repairs before them,
// so they cannot be reordered or run alone.
TEST(GoldOriginalRecordAuditRules, FailuresComeInTheirOrder) {
  // Everything wrong at once; each row shows the failure that decides and
  // then repairs it, so the next check in line decides.
  GoldCorrectionRequest correction = requestFor(Target::buyingTransaction, Action::physicalDelete);
  correction.businessDateText = "2024-3-5";
  // The decision is constructed directly because evaluation would never allow a physical delete,
  // and the second check needs exactly that combination. The original hash is 13 characters with
  // its spaces but 11 once trimmed, one short of the minimum.
  GoldOriginalRecordAuditRequest request{
      .auditId = " ",
      .correctionDecision = GoldCorrectionDecision(correction, false, "x", "x"),
      .originalRecordTable = "",
      .originalRecordId = "\t",
      .originalSnapshotHash = " abcdefghijk ",
      .correctedSnapshotHash = "abcdefghijk",
      .correctionRecordId = "",
  };
  struct Step {
    QString message;
    std::function<void()> repair;
  };
  // Rebuilds the decision from the correction as it stands at the call. A repair therefore edits
  // the correction first and calls this afterwards.
  const auto setDecision = [&](bool allowed) {
    request.correctionDecision = GoldCorrectionDecision(correction, allowed, "x", "x");
  };
  const std::vector<Step> steps{
      {"V3F-02 original-record audit requires an allowed V3F-01 correction decision.",
       [&] { setDecision(true); }},
      {"V3F-02 original-record audit cannot wrap physical delete or direct overwrite corrections.",
       [&] {
         correction.actionKind = Action::supersedingRecord;
         setDecision(true);
       }},
      {"auditId must not be empty for V3F-02 original-record audit.",
       [&] { request.auditId = "audit-1"; }},
      {"originalRecordTable must not be empty for V3F-02 original-record audit.",
       [&] { request.originalRecordTable = "gold_buying_transactions"; }},
      {"originalRecordId must not be empty for V3F-02 original-record audit.",
       [&] { request.originalRecordId = "buy-1 "; }},
      {"correctionRecordId must not be empty for V3F-02 original-record audit.",
       [&] { request.correctionRecordId = "buy-1"; }},
      {"originalSnapshotHash must be a stable non-empty hash/snapshot fingerprint for V3F-02 "
       "original-record audit.",
       [&] { request.originalSnapshotHash = "abcdefghijkl"; }},
      {"correctedSnapshotHash must be a stable non-empty hash/snapshot fingerprint for V3F-02 "
       "original-record audit.",
       [&] { request.correctedSnapshotHash = "abcdefghijkl"; }},
      // "buy-1 " is not "buy-1": the ids are compared as given.
      {"V3F-02 originalRecordId must match the V3F-01 targetRecordId.",
       [&] { request.originalRecordId = "buy-1"; }},
      {"V3F-02 correctionRecordId must be distinct from the preserved original record id.",
       [&] { request.correctionRecordId = "buy-1-v2"; }},
      {"V3F-02 correctedSnapshotHash must differ from the originalSnapshotHash to prove a "
       "superseding/correction "
       "envelope.",
       [&] { request.correctedSnapshotHash = "abcdefghijkm"; }},
      {"V3F-02 correction audit requires YYYY-MM-DD business date text.",
       [&] {
         // The padded date is accepted here although isGoldBusinessDateText rejects a leading
         // space, so the audit trims the text before checking its shape.
         correction.businessDateText = " 2024-03-05 ";
         setDecision(true);
       }},
      {"<no failure>", [] {}},
  };
  // The message is compared before the repair runs. The last row has nothing to repair and
  // confirms that no further check remains.
  forEachCase<Step>(steps, [&](const Step& step) {
    EXPECT_EQ(auditFailure(request), step.message);
    step.repair();
  });
}

// The limit applies to the trimmed length: 11 digits padded to 17 characters are refused, while 12
// digits with a space on each side are accepted.
TEST(GoldOriginalRecordAuditRules, SnapshotHashNeedsTwelveCharactersAfterTrimming) {
  struct Case {
    QString hash;
    bool accepted;
  };
  forEachCase<Case>(
      {
          {"12345678901", false},
          {"123456789012", true},
          {"   12345678901   ", false},
          {" 123456789012 ", true},
          {"", false},
      },
      [](const Case& c) {
        // Tests the hash in each field in turn while the other keeps its fixture value. The two
        // therefore stay different, and an accepted hash does not run into the rule against equal
        // snapshots.
        for (bool original : {true, false}) {
          GoldOriginalRecordAuditRequest request = validAuditRequest();
          (original ? request.originalSnapshotHash : request.correctedSnapshotHash) = c.hash;
          const QString failure = auditFailure(request);
          if (c.accepted) {
            EXPECT_EQ(failure, "<no failure>");
          } else {
            EXPECT_TRUE(
                failure.endsWith(" must be a stable non-empty hash/snapshot fingerprint for V3F-02 "
                                 "original-record audit."))
                << failure.toStdString();
            // The message must start with the name of the field that was changed, which shows that
            // the failure comes from that hash and not the other one.
            EXPECT_TRUE(
                failure.startsWith(original ? "originalSnapshotHash " : "correctedSnapshotHash "));
          }
        }
      });
}

// Checks the display form, which puts "Bad state: " before the text that message() returns in the
// other audit tests.
TEST(GoldOriginalRecordAuditRules, FailuresAreStateErrors) {
  GoldOriginalRecordAuditRequest request = validAuditRequest();
  request.auditId = "";
  try {
    GoldOriginalRecordAuditRules::createAuditEntry(request);
    // Without this the test would pass silently if no exception were thrown.
    FAIL() << "expected a state error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.displayText(),
              "Bad state: auditId must not be empty for V3F-02 original-record audit.");
  }
}

// The bare check wants exactly ten characters, with no trimming and no calendar check:
// "0000-00-00" passes, while a leading space or an eleventh character fails. Callers that accept
// padded dates must trim first.
TEST(GoldBusinessDateText, AcceptsOnlyTheExactShape) {
  EXPECT_TRUE(isGoldBusinessDateText(u"0000-00-00"));
  EXPECT_FALSE(isGoldBusinessDateText(u" 2024-03-05"));
  EXPECT_FALSE(isGoldBusinessDateText(u"2024-03-051"));
  EXPECT_FALSE(isGoldBusinessDateText(u"2024_03-05"));
  EXPECT_FALSE(isGoldBusinessDateText(u""));
}

}  // namespace
}  // namespace velmorant
