/*
 * Exercises the path from an audited correction to a reversal plan and on to its idempotency
 * record. An audit entry and the original side-effect lines go into createPlan, which checks the
 * header and then the lines, picks a mode and derives one compensating line with the opposite
 * amount for each original. The resulting plan is the sole input of buildRecord and evaluate,
 * which run checks of their own before giving a key with two fingerprints, or a decision. Valid
 * arguments come from a shared set of defaults that each test changes, and refusals are matched on
 * their full message text.
 */
#include "gold_domain/corrections/gold_allowed_correction_rules.h"
#include "gold_domain/corrections/gold_original_record_audit_rules.h"
#include "gold_domain/corrections/gold_reversal_idempotency_rules.h"
#include "gold_domain/corrections/gold_side_effect_reversal_rules.h"

#include "core_domain/errors.h"
#include "support/table_cases.h"

#include "gold_domain/tests/gold_trade_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::stateErrorOf;
using Action = GoldCorrectionActionKind;
using Target = GoldCorrectionTargetKind;
using Kind = GoldReversalSideEffectKind;
using ReversalMode = GoldSideEffectReversalMode;

// Compared character for character with the decision message, so a change of wording in the rules
// fails the first test even when the decision kind stays the same.
const QString acceptedMessage =
    "V3F-04 first use accepted for later audited materialization; this contract itself does not "
    "post side effects.";

// An audit entry made the way the correction flow makes it: audit a1,
// correction c1 of target t1, corrected by record t1-fix.
GoldOriginalRecordAuditEntry auditEntryFor(Target target, Action action) {
  // The ids chosen here return in the expected keys and fingerprints as a1, c1 and t1. changesCash
  // is true for the daily balance target alone, so a customer payment, for example, is requested
  // with it false.
  const GoldCorrectionRequest request{
      .correctionId = "c1",
      .targetRecordId = "t1",
      .targetKind = target,
      .actionKind = action,
      .reason = "wrong weight keyed",
      .requestedByUserId = "cashier-1",
      .approvedByUserId = "owner-1",
      .businessDateText = "2024-03-05",
      .requestedAtText = "2024-03-05T14:20:00.000Z",
      .changesCash = target == Target::cashDailyBalanceExposure,
  };
  // The entry goes through the real evaluate and createAuditEntry, so a target and action passed
  // in must be a pair those rules accept. The correcting record id t1-fix differs from t1, which
  // lets the tests tell which of the two a reversal id collides with.
  return GoldOriginalRecordAuditRules::createAuditEntry(GoldOriginalRecordAuditRequest{
      .auditId = "a1",
      .correctionDecision = GoldAllowedCorrectionRules::evaluate(request),
      .originalRecordTable = "MasterFile",
      .originalRecordId = "t1",
      .originalSnapshotHash = "snapshot-original-0001",
      .correctedSnapshotHash = "snapshot-corrected-0001",
      .correctionRecordId = "t1-fix",
  });
}

// An entry the audit rules would never make (a refused decision or an
// unsafe action), built directly.
GoldOriginalRecordAuditEntry rawAuditEntry(Action action, bool allowed) {
  // Starts from an entry that passed the rules and swaps only the action and the decision, so the
  // ids and hashes stay valid. A refusal by createPlan can then be put down to the action or the
  // allowed flag.
  GoldOriginalRecordAuditRequest request =
      auditEntryFor(Target::buyingTransaction, Action::supersedingRecord).request();
  GoldCorrectionRequest correction = request.correctionDecision.request();
  correction.actionKind = action;
  // Replacing the decision is necessary because the action sits inside the request that the
  // decision holds. Changing the local copy of that request alone would leave the audit request as
  // it was.
  request.correctionDecision =
      GoldCorrectionDecision(correction, allowed, "raw", "built directly for the test");
  // Calls the constructor rather than createAuditEntry, which is what lets a refused or unsafe
  // correction reach createPlan at all.
  return GoldOriginalRecordAuditEntry(request);
}

// Builds a line that belongs to record t1, with the amount kept as raw text so that tests can pass
// padded, grouped or malformed numbers. The direction label is independent of the sign: the
// defaults pair "debit" with positive and negative amounts alike.
GoldOriginalSideEffectLine line(QString id, Kind kind, QString amount, QString table = "MasterFile",
                                QString direction = "debit") {
  return GoldOriginalSideEffectLine{
      .lineId = std::move(id),
      .kind = kind,
      .originalTable = std::move(table),
      .originalRecordId = "t1",
      .signedAmountText = std::move(amount),
      .originalDirectionLabel = std::move(direction),
  };
}

// The arguments of createPlan, valid as they stand.
struct PlanArgs {
  // Differs from operatorUserId below, as createPlan refuses a plan whose operator and approver
  // are the same user.
  QString approvedByUserId = "owner-1";
  // This action needs at least one line, which the default for lines supplies. A test that
  // switches to a metadata entry has to clear the lines as well.
  GoldOriginalRecordAuditEntry auditEntry =
      auditEntryFor(Target::buyingTransaction, Action::compensatingReversal);
  QString businessDateText = "2024-03-05";
  QString occurredAtText = "2024-03-05T15:00:00.000Z";
  QString operatorUserId = "cashier-1";
  QList<GoldOriginalSideEffectLine> lines{line("L1", Kind::globalLedger, "-125.50")};
  QString reason = "buy keyed twice";
  // Must stay different from t1 and t1-fix after trimming, and it becomes the prefix of the
  // compensating line ids, as in r1::REV::L1.
  QString reversalId = "r1";

  // Builds a new plan from the current fields at every call and changes none of them, so a test
  // can alter a field and call it again. Most parameters of createPlan are strings, so two of them
  // swapped here would still compile; keep this order in step with the declaration.
  GoldSideEffectReversalPlan create() const {
    return GoldSideEffectReversalRules::createPlan(approvedByUserId, auditEntry, businessDateText,
                                                   occurredAtText, operatorUserId, lines, reason,
                                                   reversalId);
  }
};

// Pins the complete output for one line of -125.50. The amount flips to 125.50, and the key joins
// the fixed prefix with the audit, correction, target and reversal ids. A change to a separator or
// to the field order shows up here first.
TEST(GoldSideEffectReversalRules, WorkedExampleGivesKeyFingerprintsAndCompensatingLine) {
  const GoldSideEffectReversalPlan plan = PlanArgs{}.create();

  EXPECT_EQ(plan.mode(), ReversalMode::compensatingReversal);
  EXPECT_EQ(plan.auditEntry(),
            auditEntryFor(Target::buyingTransaction, Action::compensatingReversal));
  ASSERT_EQ(plan.originalLines().size(), 1);
  // A fatal assertion, because front() below has undefined behaviour on an empty list.
  ASSERT_EQ(plan.compensatingLines().size(), 1);
  const GoldCompensatingSideEffectLine& compensating = plan.compensatingLines().front();
  EXPECT_EQ(compensating.compensatingLineId, "r1::REV::L1");
  EXPECT_EQ(compensating.compensatingAmountText, "125.50");
  EXPECT_EQ(compensating.instruction, "append_compensating_MasterFile_compatible_row_later");
  // The compensating line carries the whole original line with it, not just its id, so the
  // original amount and table can be read from either.
  EXPECT_EQ(compensating.originalLine, plan.originalLines().front());

  const GoldReversalIdempotencyRecord record = GoldReversalIdempotencyRules::buildRecord(plan);
  EXPECT_EQ(record.idempotencyKey, "V3F04::a1::c1::t1::r1");
  // Fields are joined by a single bar in the order id, kind, table, record, amount, scale,
  // direction.
  EXPECT_EQ(record.originalSideEffectFingerprint, "L1|globalLedger|MasterFile|t1|-125.50|2|debit");
  // Sections are joined by a double bar: ids and mode, original lines, compensating lines, then
  // reason, operator, approver and the two date texts. A compensating entry holds the original
  // amount followed by the new one and ends with the instruction, leaving out the direction label.
  EXPECT_EQ(record.planFingerprint,
            "a1||c1||t1||r1||compensatingReversal||"
            "L1|globalLedger|MasterFile|t1|-125.50|2|debit||"
            "r1::REV::L1|L1|globalLedger|MasterFile|t1|-125.50|125.50|2|"
            "append_compensating_MasterFile_compatible_row_later||"
            "buy keyed twice||cashier-1||owner-1||2024-03-05||2024-03-05T15:00:00.000Z");

  // Nothing is remembered: the same plan is a first use every time.
  for (int i = 0; i < 2; ++i) {
    const GoldReversalIdempotencyDecision decision = GoldReversalIdempotencyRules::evaluate(plan);
    EXPECT_EQ(decision.kind, GoldReversalIdempotencyDecisionKind::acceptFirstUse);
    EXPECT_EQ(decision.message, acceptedMessage);
  }
  // A second plan built from equal values yields an equal record, so the record depends on the
  // contents of the plan and not on object identity, the clock or a random value.
  EXPECT_EQ(GoldReversalIdempotencyRules::buildRecord(PlanArgs{}.create()), record);
}

// Covers number formats along with the kinds. The compensating amount is normalized to two places
// without grouping or a plus sign: "7" gives -7.00 and " 1,250.05 " gives -1250.05. The last case
// has twenty digits before the point, beyond both a 64-bit integer and the precision of a double,
// so the negation has to work on exact decimals.
TEST(GoldSideEffectReversalRules, EachKindGetsItsInstructionAndTheOppositeAmount) {
  struct Case {
    Kind kind;
    QString kindName;
    QString amount;
    QString compensating;
    QString instruction;
  };
  forEachCase<Case>(
      {
          {Kind::globalLedger, "globalLedger", "-125.50", "125.50",
           "append_compensating_MasterFile_compatible_row_later"},
          {Kind::partyLedger, "partyLedger", "125.5", "-125.50",
           "append_compensating_party_ledger_row_later_only_when_original_had_one"},
          {Kind::partyMasterBalance, "partyMasterBalance", "7", "-7.00",
           "apply_protected_inverse_party_balance_delta_later"},
          {Kind::stockMovement, "stockMovement", "+0.01", "-0.01",
           "append_V3D_03_inventory_reversal_or_adjustment_later"},
          {Kind::cashMovement, "cashMovement", " 1,250.05 ", "-1250.05",
           "append_cash_exposure_compensation_later_no_drawer_mutation_in_V3F_03"},
          {Kind::capitalMovement, "capitalMovement", "-0.10", "0.10",
           "append_capital_compensation_later_no_Capital_mutation_in_V3F_03"},
          {Kind::dailyCashExposure, "dailyCashExposure", "-98765432109876543210.99",
           "98765432109876543210.99",
           "append_daily_cash_exposure_correction_later_no_session_mutation_in_V3F_03"},
      },
      [](const Case& c) {
        PlanArgs args;
        args.lines = {line("L1", c.kind, c.amount)};
        const GoldSideEffectReversalPlan plan = args.create();
        // Inside a lambda a fatal assertion returns from the lambda only, which is enough here to
        // keep front() off an empty list.
        ASSERT_EQ(plan.compensatingLines().size(), 1);
        EXPECT_EQ(plan.compensatingLines().front().compensatingAmountText, c.compensating);
        EXPECT_EQ(plan.compensatingLines().front().instruction, c.instruction);
        EXPECT_EQ(goldReversalSideEffectKindName(c.kind), c.kindName);
        // The fingerprint keeps the amount text as given, trimmed.
        EXPECT_EQ(GoldReversalIdempotencyRules::buildRecord(plan).originalSideEffectFingerprint,
                  "L1|" + c.kindName + "|MasterFile|t1|" + c.amount.trimmed() + "|2|debit");
      });
}

// Pairs three actions with three modes on different targets. The mode name is also the fifth
// section of the plan fingerprint, so renaming a mode changes the fingerprints of plans that use
// it.
TEST(GoldSideEffectReversalRules, ModeFollowsTheCorrectionAction) {
  struct Case {
    Target target;
    Action action;
    ReversalMode mode;
    QString modeName;
  };
  forEachCase<Case>(
      {
          {Target::sellingTransaction, Action::supersedingRecord,
           ReversalMode::supersedingCorrectionRequiresCompensation,
           "supersedingCorrectionRequiresCompensation"},
          {Target::customerPaymentDebit, Action::compensatingReversal,
           ReversalMode::compensatingReversal, "compensatingReversal"},
          {Target::inventoryAdjustment, Action::explicitAuditAdjustment,
           ReversalMode::explicitAuditAdjustment, "explicitAuditAdjustment"},
      },
      [](const Case& c) {
        PlanArgs args;
        args.auditEntry = auditEntryFor(c.target, c.action);
        const GoldSideEffectReversalPlan plan = args.create();
        EXPECT_EQ(plan.mode(), c.mode);
        EXPECT_EQ(plan.compensatingLines().size(), 1);
        EXPECT_TRUE(GoldReversalIdempotencyRules::buildRecord(plan).planFingerprint.startsWith(
            "a1||c1||t1||r1||" + c.modeName + "||"));
      });
}

TEST(GoldSideEffectReversalRules, HeaderChecksRefuseInOrder) {
  // Each fault is added on top of all the later ones, so every refusal also
  // shows that its check runs before theirs.
  struct Fault {
    QString message;
    std::function<void(PlanArgs&)> apply;
  };
  // Listed in the order in which createPlan checks them. A new check belongs at the matching
  // position, since the loop depends on that order. Two entries may set the same field, in which
  // case the one applied later replaces the value: the blank reversal id, for instance, takes the
  // place of " t1 ".
  const std::vector<Fault> faults{
      {"V3F-03 requires an allowed V3F-01 correction decision.",
       [](PlanArgs& a) { a.auditEntry = rawAuditEntry(Action::physicalDelete, false); }},
      {"V3F-03 requires non-empty reversalId.", [](PlanArgs& a) { a.reversalId = "  "; }},
      {"V3F-03 requires non-empty reason.", [](PlanArgs& a) { a.reason = ""; }},
      {"V3F-03 requires non-empty operatorUserId.", [](PlanArgs& a) { a.operatorUserId = "\t"; }},
      {"V3F-03 requires non-empty approvedByUserId.",
       [](PlanArgs& a) { a.approvedByUserId = " "; }},
      {"V3F-03 requires non-empty occurredAtText.", [](PlanArgs& a) { a.occurredAtText = "\n"; }},
      {"V3F-03 side-effect reversal requires a distinct approving user.",
       [](PlanArgs& a) { a.approvedByUserId = " cashier-1 "; }},
      {"V3F-03 reversal business date must be YYYY-MM-DD.",
       [](PlanArgs& a) { a.businessDateText = "2024-03-05T15:00:00Z"; }},
      {"V3F-03 reversalId must be distinct from correction and original target record ids.",
       [](PlanArgs& a) { a.reversalId = " t1 "; }},
      {"V3F-03 cannot reverse an unsafe physical delete action.",
       [](PlanArgs& a) { a.auditEntry = rawAuditEntry(Action::physicalDelete, true); }},
      {"V3F-03 reversal plans require at least one original side-effect line for financial, "
       "stock, cash or capital corrections.",
       [](PlanArgs& a) { a.lines.clear(); }},
  };
  PlanArgs args;
  // Walks from the last check to the first without resetting args. Once the lines are cleared, for
  // example, the unsafe action is added and must be reported although the lines are still missing.
  for (auto fault = faults.rbegin(); fault != faults.rend(); ++fault) {
    SCOPED_TRACE(fault->message.toStdString());
    fault->apply(args);
    EXPECT_EQ(stateErrorOf([&] { args.create(); }), fault->message);
  }
}

// Changes one thing at a time from valid arguments, unlike the stacked faults above. Ids are
// compared after trimming, so "t1-fix " still collides with the correcting record, and a padded
// date is accepted while slashes are refused.
TEST(GoldSideEffectReversalRules, HeaderEdgeCases) {
  struct Case {
    QString name;
    std::function<void(PlanArgs&)> apply;
    QString message;  // empty: accepted
  };
  const QString distinctIds =
      "V3F-03 reversalId must be distinct from correction and original target record ids.";
  forEachCase<Case>(
      {
          {"reversal id is the corrected record", [](PlanArgs& a) { a.reversalId = "t1"; },
           distinctIds},
          {"reversal id is the correcting record", [](PlanArgs& a) { a.reversalId = "t1-fix "; },
           distinctIds},
          {"operator approves own reversal", [](PlanArgs& a) { a.approvedByUserId = "cashier-1"; },
           "V3F-03 side-effect reversal requires a distinct approving user."},
          {"blank business date", [](PlanArgs& a) { a.businessDateText = " "; },
           "V3F-03 reversal business date must be YYYY-MM-DD."},
          {"slashed business date", [](PlanArgs& a) { a.businessDateText = "2024/03/05"; },
           "V3F-03 reversal business date must be YYYY-MM-DD."},
          {"padded business date", [](PlanArgs& a) { a.businessDateText = " 2024-03-05 "; }, {}},
          {"direct overwrite",
           [](PlanArgs& a) { a.auditEntry = rawAuditEntry(Action::directOverwriteOriginal, true); },
           "V3F-03 cannot reverse an unsafe direct overwrite action."},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        PlanArgs args;
        c.apply(args);
        if (c.message.isEmpty()) {
          EXPECT_NO_THROW(args.create());
        } else {
          EXPECT_EQ(stateErrorOf([&] { args.create(); }), c.message);
        }
      });
}

// Shows that the first line is checked completely before the second is looked at: a zero amount on
// L1 is reported while L2 has blank fields. Within a line the text fields come first, then
// uniqueness of the id, then the amount.
TEST(GoldSideEffectReversalRules, LineChecksRefuseLineByLineInOrder) {
  struct Fault {
    QString message;
    std::function<void(QList<GoldOriginalSideEffectLine>&)> apply;
  };
  using Lines = QList<GoldOriginalSideEffectLine>;
  // Clearing the list has to be the first entry, and so the last one applied, because the others
  // index l[0] and l[1] and would run past the end of an empty list.
  const std::vector<Fault> faults{
      {"V3F-03 reversal plans require at least one original side-effect line for financial, "
       "stock, cash or capital corrections.",
       [](Lines& l) { l.clear(); }},
      {"V3F-03 requires non-empty lineId.", [](Lines& l) { l[0].lineId = " "; }},
      {"V3F-03 requires non-empty originalTable.", [](Lines& l) { l[0].originalTable = ""; }},
      {"V3F-03 requires non-empty originalRecordId.",
       [](Lines& l) { l[0].originalRecordId = "\t"; }},
      {"V3F-03 requires non-empty originalDirectionLabel.",
       [](Lines& l) { l[0].originalDirectionLabel = ""; }},
      {"V3F-03 original side-effect amount must be non-zero for L1.",
       [](Lines& l) { l[0].signedAmountText = "-0.00"; }},
      {"V3F-03 requires non-empty lineId.", [](Lines& l) { l[1].lineId = ""; }},
      {"V3F-03 requires non-empty originalTable.", [](Lines& l) { l[1].originalTable = " "; }},
      {"V3F-03 requires non-empty originalRecordId.", [](Lines& l) { l[1].originalRecordId = ""; }},
      {"V3F-03 requires non-empty originalDirectionLabel.",
       [](Lines& l) { l[1].originalDirectionLabel = " "; }},
      // Ids that differ only by surrounding spaces are the same id.
      {"V3F-03 original side-effect line ids must be unique: L1.",
       [](Lines& l) { l[1].lineId = " L1 "; }},
      {"V3F-03 original side-effect amount must be non-zero for L2.",
       [](Lines& l) { l[1].signedAmountText = "0.00"; }},
      {"V3F-03 original side-effect amount must be a decimal with at most 2 places for L2: "
       "GoldSafeDecimal input \"12.345\" has 3 fractional digits, exceeding fixed scale 2.",
       [](Lines& l) { l[1].signedAmountText = "12.345"; }},
  };
  PlanArgs args;
  // The second line uses another table, kind and direction, so the two share only the record id
  // until a fault makes their line ids equal.
  args.lines = {line("L1", Kind::globalLedger, "-125.50"),
                line("L2", Kind::partyLedger, "125.50", "CustomerLedger", "credit")};
  // Confirms that the starting lines are accepted; otherwise the first refusal could come from the
  // setup and not from the fault.
  ASSERT_NO_THROW(args.create());
  for (auto fault = faults.rbegin(); fault != faults.rend(); ++fault) {
    SCOPED_TRACE(fault->message.toStdString());
    fault->apply(args.lines);
    EXPECT_EQ(stateErrorOf([&] { args.create(); }), fault->message);
  }
}

// Separates zero from unreadable. "0" and " -0 " parse and then fail the non-zero check, while
// empty text, trailing letters and exponent notation fail to parse. Parse failures surface as a
// state error that names the line and appends the decimal parser's own text.
TEST(GoldSideEffectReversalRules, AmountsThatAreNotTwoPlaceDecimalsAreStateErrors) {
  struct Case {
    QString amount;
    QString message;
  };
  const QString prefix =
      "V3F-03 original side-effect amount must be a decimal with at most 2 places for L1: ";
  forEachCase<Case>(
      {
          {"0", "V3F-03 original side-effect amount must be non-zero for L1."},
          {" -0 ", "V3F-03 original side-effect amount must be non-zero for L1."},
          {"", prefix + "GoldSafeDecimal cannot parse an empty decimal value."},
          {"12.5x",
           prefix + "GoldSafeDecimal expected a fixed numeric decimal string; got \"12.5x\"."},
          {"1e3", prefix + "GoldSafeDecimal expected a fixed numeric decimal string; got \"1e3\"."},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.amount.toStdString());
        PlanArgs args;
        args.lines = {line("L1", Kind::cashMovement, c.amount)};
        EXPECT_EQ(stateErrorOf([&] { args.create(); }), c.message);
      });
}

// For a metadata edit the rule on lines is reversed: none may be present, where the other modes
// need at least one.
TEST(GoldSideEffectReversalRules, MetadataCorrectionPlansCarryNoLines) {
  PlanArgs args;
  args.auditEntry =
      auditEntryFor(Target::partyMasterNonFinancial, Action::nonFinancialMetadataEdit);
  args.lines.clear();
  const GoldSideEffectReversalPlan plan = args.create();
  EXPECT_EQ(plan.mode(), ReversalMode::noSideEffectForMetadata);
  EXPECT_TRUE(plan.originalLines().isEmpty());
  EXPECT_TRUE(plan.compensatingLines().isEmpty());

  const GoldReversalIdempotencyRecord record = GoldReversalIdempotencyRules::buildRecord(plan);
  EXPECT_EQ(record.idempotencyKey, "V3F04::a1::c1::t1::r1");
  EXPECT_EQ(record.originalSideEffectFingerprint, "NO_SIDE_EFFECT_METADATA_ONLY_REVERSAL");
  // Four bars in a row mark the empty compensating section between its two separators. The section
  // is kept, not dropped, so the reason stays in the same position as in other plans.
  EXPECT_EQ(record.planFingerprint,
            "a1||c1||t1||r1||noSideEffectForMetadata||NO_SIDE_EFFECT_METADATA_ONLY_REVERSAL||||"
            "buy keyed twice||cashier-1||owner-1||2024-03-05||2024-03-05T15:00:00.000Z");
  EXPECT_EQ(GoldReversalIdempotencyRules::evaluate(plan).kind,
            GoldReversalIdempotencyDecisionKind::acceptFirstUse);

  // The same arguments with a single line added are refused, so the line alone is the cause, even
  // though its amount and fields are valid.
  args.lines = {line("L1", Kind::partyMasterBalance, "5.00")};
  EXPECT_EQ(stateErrorOf([&] { args.create(); }),
            "V3F-03 metadata correction plans must not carry ledger, stock, cash or capital "
            "reversal lines.");
}

// The original fingerprint sorts its lines, whereas the plan fingerprint also holds the
// compensating lines in plan order. Two plans that list the same lines differently therefore share
// the key and the original fingerprint but not the plan fingerprint.
TEST(GoldReversalIdempotencyRules, OriginalFingerprintIgnoresLineOrderPlanFingerprintDoesNot) {
  // Code-unit order puts "B1" before "a10" before "a2".
  const GoldOriginalSideEffectLine a2 = line("a2", Kind::stockMovement, "-3.00", "StockLedger");
  const GoldOriginalSideEffectLine b1 = line("B1", Kind::globalLedger, "10.00");
  const GoldOriginalSideEffectLine a10 = line("a10", Kind::cashMovement, "-7.25", "CashLedger");
  PlanArgs forward;
  // Neither this order nor the backward one is the sorted order B1, a10, a2, so an implementation
  // that skipped the sort would fail on both.
  forward.lines = {a2, b1, a10};
  PlanArgs backward;
  backward.lines = {a10, b1, a2};

  const GoldReversalIdempotencyRecord first =
      GoldReversalIdempotencyRules::buildRecord(forward.create());
  const GoldReversalIdempotencyRecord second =
      GoldReversalIdempotencyRules::buildRecord(backward.create());
  EXPECT_EQ(first.originalSideEffectFingerprint,
            "B1|globalLedger|MasterFile|t1|10.00|2|debit;;"
            "a10|cashMovement|CashLedger|t1|-7.25|2|debit;;"
            "a2|stockMovement|StockLedger|t1|-3.00|2|debit");
  EXPECT_EQ(second.originalSideEffectFingerprint, first.originalSideEffectFingerprint);
  EXPECT_EQ(second.idempotencyKey, first.idempotencyKey);
  EXPECT_NE(second.planFingerprint, first.planFingerprint);
  // The compensating part follows the plan's order.
  EXPECT_TRUE(
      first.planFingerprint.contains("r1::REV::a2|a2|stockMovement|StockLedger|t1|-3.00|3.00|2|"
                                     "append_V3D_03_inventory_reversal_or_adjustment_later;;"
                                     "r1::REV::B1|B1|globalLedger|MasterFile|t1|10.00|-10.00|2|"
                                     "append_compensating_MasterFile_compatible_row_later;;"
                                     "r1::REV::a10|"));
}

// Padding survives in the plan and is removed when the record is built. Trimming takes only the
// ends of each text and does not normalize numbers: the amount stays 1,250.00 in the fingerprint
// while its compensating value reads -1250.00.
TEST(GoldReversalIdempotencyRules, FingerprintsUseTrimmedTextsAndAlwaysScaleTwo) {
  PlanArgs padded;
  padded.reversalId = " r1 ";
  padded.reason = " buy keyed twice ";
  padded.operatorUserId = " cashier-1";
  padded.businessDateText = "2024-03-05 ";
  padded.occurredAtText = " 2024-03-05T15:00:00.000Z ";
  GoldOriginalSideEffectLine original =
      line(" L1 ", Kind::globalLedger, " 1,250.00 ", " MasterFile ", " debit ");
  // Set separately because the helper always gives t1 without padding.
  original.originalRecordId = " t1 ";
  original.amountScale = 4;  // the money scale is two whatever the line says
  padded.lines = {original};

  const GoldSideEffectReversalPlan plan = padded.create();
  // Kept as given in the plan.
  EXPECT_EQ(plan.reversalId(), " r1 ");
  // Joined from the untrimmed reversal and line ids, so the spaces end up inside the id as well as
  // around it.
  EXPECT_EQ(plan.compensatingLines().front().compensatingLineId, " r1 ::REV:: L1 ");
  EXPECT_EQ(plan.compensatingLines().front().compensatingAmountText, "-1250.00");

  const GoldReversalIdempotencyRecord record = GoldReversalIdempotencyRules::buildRecord(plan);
  EXPECT_EQ(record.idempotencyKey, "V3F04::a1::c1::t1::r1");
  EXPECT_EQ(record.originalSideEffectFingerprint, "L1|globalLedger|MasterFile|t1|1,250.00|2|debit");
  // Trimming the compensating id as a whole leaves the inner spaces, giving "r1 ::REV:: L1" where
  // unpadded input gives "r1::REV::L1". The key is the same for both inputs, but the plan
  // fingerprint is not.
  EXPECT_EQ(record.planFingerprint,
            "a1||c1||t1||r1||compensatingReversal||"
            "L1|globalLedger|MasterFile|t1|1,250.00|2|debit||"
            "r1 ::REV:: L1|L1|globalLedger|MasterFile|t1|1,250.00|-1250.00|2|"
            "append_compensating_MasterFile_compatible_row_later||"
            "buy keyed twice||cashier-1||owner-1||2024-03-05||2024-03-05T15:00:00.000Z");
}

// buildRecord and evaluate validate the plan again instead of relying on createPlan, and both must
// refuse with the same message.
TEST(GoldReversalIdempotencyRules, PlansUnfitForIdempotencyAreRefused) {
  const GoldSideEffectReversalPlan valid = PlanArgs{}.create();
  const GoldCompensatingSideEffectLine compensating = valid.compensatingLines().front();
  GoldCompensatingSideEffectLine padded = compensating;
  padded.compensatingLineId = " " + compensating.compensatingLineId + " ";
  const GoldOriginalRecordAuditEntry metadataEntry =
      auditEntryFor(Target::partyMasterNonFinancial, Action::nonFinancialMetadataEdit);
  // Uses the plan constructor directly, since createPlan refuses a blank reversal id and lines on
  // a metadata plan and so could not produce these cases. Fields that are not parameters come from
  // the valid plan.
  const auto plan = [&](const GoldOriginalRecordAuditEntry& entry, QString reversalId,
                        ReversalMode mode, QList<GoldOriginalSideEffectLine> originals,
                        QList<GoldCompensatingSideEffectLine> compensatingLines) {
    return GoldSideEffectReversalPlan(entry, std::move(reversalId), mode, valid.reason(),
                                      valid.operatorUserId(), valid.approvedByUserId(),
                                      valid.businessDateText(), valid.occurredAtText(),
                                      std::move(originals), std::move(compensatingLines));
  };
  const QString metadataWithLines =
      "V3F-04 metadata-only reversal plans must not carry original or compensating side-effect "
      "lines.";
  struct Case {
    QString name;
    GoldSideEffectReversalPlan plan;
    QString message;
  };
  // The first case has a blank id and forbidden lines together, which shows that the id is checked
  // before the lines. In the last case the two compensating ids differ only by outer spaces and
  // count as duplicates.
  forEachCase<Case>(
      {
          {"blank reversal id",
           plan(metadataEntry, " ", ReversalMode::noSideEffectForMetadata, valid.originalLines(),
                {}),
           "V3F-04 requires non-empty reversalId."},
          {"metadata plan with original lines",
           plan(metadataEntry, "r1", ReversalMode::noSideEffectForMetadata, valid.originalLines(),
                {}),
           metadataWithLines},
          {"metadata plan with compensating lines",
           plan(metadataEntry, "r1", ReversalMode::noSideEffectForMetadata, {}, {compensating}),
           metadataWithLines},
          {"financial plan without compensating lines",
           plan(valid.auditEntry(), "r1", ReversalMode::compensatingReversal, valid.originalLines(),
                {}),
           "V3F-04 financial/stock/cash/capital reversal plans must carry compensating lines."},
          {"compensating ids equal once trimmed",
           plan(valid.auditEntry(), "r1", ReversalMode::explicitAuditAdjustment,
                valid.originalLines(), {compensating, padded}),
           "V3F-04 compensating reversal line ids must be unique before idempotency "
           "evaluation."},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(stateErrorOf([&] { GoldReversalIdempotencyRules::buildRecord(c.plan); }),
                  c.message);
        // evaluate has to refuse too; without this check it could accept as a first use a plan for
        // which no record can be built.
        EXPECT_EQ(stateErrorOf([&] { GoldReversalIdempotencyRules::evaluate(c.plan); }), c.message);
      });
}

// Pins the text of both decision names. duplicateNoOp is checked here by name alone, as the
// evaluate calls in these tests expect acceptFirstUse or a refusal.
TEST(GoldReversalIdempotencyRules, EnumNames) {
  EXPECT_EQ(
      goldReversalIdempotencyDecisionKindName(GoldReversalIdempotencyDecisionKind::acceptFirstUse),
      "acceptFirstUse");
  EXPECT_EQ(
      goldReversalIdempotencyDecisionKindName(GoldReversalIdempotencyDecisionKind::duplicateNoOp),
      "duplicateNoOp");
}

}  // namespace
}  // namespace velmorant
