/*
 * Turns an allowed, audited correction into a plan of opposite amounts, or refuses it with a
 * StateError. Control runs from the header checks through the choice of mode to the original
 * lines, which are all checked before the first compensating line is built. The helpers in the
 * anonymous namespace map actions to modes and side-effect kinds to instructions, and turn amount
 * texts into decimals. Nothing is stored between calls, and ids are trimmed for comparison only,
 * while the plan keeps the texts as they were passed.
 */
#include "gold_domain/corrections/gold_side_effect_reversal_rules.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "gold_domain/corrections/gold_business_date_text.h"

#include <QSet>

#include <utility>

namespace velmorant {

namespace {

using Mode = GoldSideEffectReversalMode;
using Action = GoldCorrectionActionKind;

// Maps each correction action that can be reversed to one mode. The two actions that destroy the
// original record throw instead, because a plan relies on the original still being there to
// compensate.
Mode modeFor(Action action) {
  switch (action) {
    case Action::supersedingRecord:
      return Mode::supersedingCorrectionRequiresCompensation;
    case Action::compensatingReversal:
      return Mode::compensatingReversal;
    case Action::explicitAuditAdjustment:
      return Mode::explicitAuditAdjustment;
    case Action::nonFinancialMetadataEdit:
      return Mode::noSideEffectForMetadata;
    case Action::directOverwriteOriginal:
      throw StateError("V3F-03 cannot reverse an unsafe direct overwrite action.");
    case Action::physicalDelete:
      throw StateError("V3F-03 cannot reverse an unsafe physical delete action.");
  }
  // Reached only by a value outside the listed actions. Throwing keeps an action added later from
  // being given a mode by accident.
  throw StateError("V3F-03 cannot reverse correction action " +
                   goldCorrectionActionKindName(action) + ".");
}

// Picks the follow-up step for a line from its kind alone; amount and direction play no part. The
// returned text describes work to be done later, and nothing is executed here.
QString instructionFor(GoldReversalSideEffectKind kind) {
  using Kind = GoldReversalSideEffectKind;
  switch (kind) {
    case Kind::globalLedger:
      return QStringLiteral("append_compensating_MasterFile_compatible_row_later");
    case Kind::partyLedger:
      return QStringLiteral(
          "append_compensating_party_ledger_row_later_only_when_original_had_one");
    case Kind::partyMasterBalance:
      return QStringLiteral("apply_protected_inverse_party_balance_delta_later");
    case Kind::stockMovement:
      return QStringLiteral("append_V3D_03_inventory_reversal_or_adjustment_later");
    case Kind::cashMovement:
      return QStringLiteral("append_cash_exposure_compensation_later_no_drawer_mutation_in_V3F_03");
    case Kind::capitalMovement:
      return QStringLiteral("append_capital_compensation_later_no_Capital_mutation_in_V3F_03");
    case Kind::dailyCashExposure:
      return QStringLiteral(
          "append_daily_cash_exposure_correction_later_no_session_mutation_in_V3F_03");
  }
  // A kind without a case stops the whole plan, so no compensating line can carry an empty
  // instruction.
  throw StateError("V3F-03 has no reversal instruction for side-effect kind " +
                   goldReversalSideEffectKindName(kind) + ".");
}

// Only tests the value and does not normalise it, so callers still hold the untrimmed text
// afterwards.
void requireText(const char* name, const QString& value) {
  if (isBlank(value)) {
    throw StateError("V3F-03 requires non-empty " + QString::fromUtf8(name) + ".");
  }
}

// The line's amount, which must be a non-zero decimal at two places. A text
// that is no such decimal is refused like every other plan failure, as a
// state error that carries the decimal's own message.
GoldSafeDecimal nonZeroAmount(const GoldOriginalSideEffectLine& line, const QString& lineId) {
  GoldSafeDecimal amount;
  // Only FormatError is translated; any other exception passes through unchanged. The line id is
  // added to the message so that the faulty line can be found in a long list.
  try {
    amount = line.signedAmount();
  } catch (const FormatError& error) {
    throw StateError(
        "V3F-03 original side-effect amount must be a decimal with at most 2 places "
        "for " +
        lineId + ": " + error.message());
  }
  // Negating zero would give a compensating line that cancels nothing, so a zero amount is refused
  // rather than skipped. That also keeps the one-to-one match between original and compensating
  // lines.
  if (amount.minorUnits().isZero()) {
    throw StateError("V3F-03 original side-effect amount must be non-zero for " + lineId + ".");
  }
  return amount;
}

}  // namespace

GoldSideEffectReversalPlan GoldSideEffectReversalRules::createPlan(
    const QString& approvedByUserId, const GoldOriginalRecordAuditEntry& auditEntry,
    const QString& businessDateText, const QString& occurredAtText, const QString& operatorUserId,
    const QList<GoldOriginalSideEffectLine>& originalSideEffects, const QString& reason,
    const QString& reversalId) {
  const GoldOriginalRecordAuditRequest& audit = auditEntry.request();
  // The decision is tested before anything else, so a disallowed correction is reported as such
  // even when its other fields are blank too.
  if (!audit.correctionDecision.allowed()) {
    throw StateError("V3F-03 requires an allowed V3F-01 correction decision.");
  }
  requireText("reversalId", reversalId);
  requireText("reason", reason);
  requireText("operatorUserId", operatorUserId);
  requireText("approvedByUserId", approvedByUserId);
  requireText("occurredAtText", occurredAtText);
  // Both ids are trimmed first, so "u1" and " u1 " count as the same user and cannot serve as
  // operator and approver together.
  if (trimText(operatorUserId) == trimText(approvedByUserId)) {
    throw StateError("V3F-03 side-effect reversal requires a distinct approving user.");
  }
  if (!isGoldBusinessDateText(trimText(businessDateText))) {
    throw StateError("V3F-03 reversal business date must be YYYY-MM-DD.");
  }
  // The reversal needs an id of its own because it is a third record beside the correction and its
  // target. With a correction "C1" on target "T1", both "C1" and " T1 " are refused.
  const QString trimmedReversalId = trimText(reversalId);
  if (trimmedReversalId == trimText(audit.correctionRecordId) ||
      trimmedReversalId == trimText(audit.targetRecordId())) {
    throw StateError(
        "V3F-03 reversalId must be distinct from correction and original target record ids.");
  }

  // Unsafe actions throw here, before any line is looked at.
  const Mode mode = modeFor(audit.actionKind());
  // Both return paths share this lambda, so the header fields are passed in one place. It captures
  // by reference and is called only while createPlan is running, which keeps those references
  // valid.
  const auto plan = [&](QList<GoldOriginalSideEffectLine> originals,
                        QList<GoldCompensatingSideEffectLine> compensating) {
    return GoldSideEffectReversalPlan(auditEntry, reversalId, mode, reason, operatorUserId,
                                      approvedByUserId, businessDateText, occurredAtText,
                                      std::move(originals), std::move(compensating));
  };

  // Lines supplied for a metadata edit are an error rather than ignored, since dropping them
  // silently would hide side effects that nobody reverses.
  if (mode == Mode::noSideEffectForMetadata) {
    if (!originalSideEffects.isEmpty()) {
      throw StateError(
          "V3F-03 metadata correction plans must not carry ledger, stock, cash or capital "
          "reversal lines.");
    }
    return plan({}, {});
  }

  // For the other modes an empty list would produce a plan that reverses nothing, so it is
  // refused.
  if (originalSideEffects.isEmpty()) {
    throw StateError(
        "V3F-03 reversal plans require at least one original side-effect line for financial, "
        "stock, cash or capital corrections.");
  }
  // Holds the parsed amounts in input order, so amounts.at(i) belongs to originalSideEffects.at(i)
  // in the second loop. Adding to this list must stay in step with the lines.
  QList<GoldSafeDecimal> amounts;
  amounts.reserve(originalSideEffects.size());
  QSet<QString> seenLineIds;
  for (const GoldOriginalSideEffectLine& line : originalSideEffects) {
    requireText("lineId", line.lineId);
    requireText("originalTable", line.originalTable);
    requireText("originalRecordId", line.originalRecordId);
    requireText("originalDirectionLabel", line.originalDirectionLabel);
    // Uniqueness is judged on the trimmed id: "L1" followed by "L1 " is a duplicate. The id also
    // goes into each compensating line id, where repeats would make two lines hard to tell apart.
    const QString lineId = trimText(line.lineId);
    if (seenLineIds.contains(lineId)) {
      throw StateError("V3F-03 original side-effect line ids must be unique: " + lineId + ".");
    }
    seenLineIds.insert(lineId);
    amounts.append(nonZeroAmount(line, lineId));
  }

  QList<GoldCompensatingSideEffectLine> compensating;
  compensating.reserve(originalSideEffects.size());
  // Second pass, entered only when every line has passed its checks.
  for (qsizetype i = 0; i < originalSideEffects.size(); ++i) {
    const GoldOriginalSideEffectLine& line = originalSideEffects.at(i);
    const GoldSafeDecimal& amount = amounts.at(i);
    // With reversalId "R1", lineId "L7" and an amount of 12.50, the minor units 1250 become -1250
    // at the same scale. The new line is then "R1::REV::L7" with "-12.50". Working in minor units
    // keeps the negation exact, with no floating-point step.
    compensating.append(GoldCompensatingSideEffectLine{
        .compensatingLineId = reversalId + QStringLiteral("::REV::") + line.lineId,
        .originalLine = line,
        .compensatingAmountText =
            GoldSafeDecimal::fromMinorUnits(-amount.minorUnits(), amount.scale()).toFixedString(),
        .instruction = instructionFor(line.kind),
    });
  }
  return plan(originalSideEffects, std::move(compensating));
}

}  // namespace velmorant
