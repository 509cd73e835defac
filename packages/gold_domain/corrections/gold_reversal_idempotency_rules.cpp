/*
 * Derives a repeatable identity for a reversal plan from its trimmed texts. A plan first passes
 * the structural checks, then its original lines are joined into one fingerprint, which goes into
 * the wider plan fingerprint together with the compensating lines and the approval details. The
 * idempotency key is built from four ids alone. The fingerprints are readable joined text, not
 * hashes, so changing a separator, a field order or an enum name changes the identity of the same
 * plan.
 */
#include "gold_domain/corrections/gold_reversal_idempotency_rules.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace velmorant {

namespace {

// Stands in for the line text of a metadata-only plan, so its fingerprint is a recognisable marker
// rather than an empty text.
const char* const metadataOnlyFingerprint = "NO_SIDE_EFFECT_METADATA_ONLY_REVERSAL";
// Amounts are money at two places; the fingerprints always say so.
const char* const amountScaleText = "2";

void checkPlan(const GoldSideEffectReversalPlan& plan) {
  if (isBlank(plan.reversalId())) {
    throw StateError("V3F-04 requires non-empty reversalId.");
  }
  // The mode decides which lines are legal: a metadata-only plan may carry none of either sort,
  // while other modes need at least one compensating line.
  if (plan.mode() == GoldSideEffectReversalMode::noSideEffectForMetadata) {
    if (!plan.originalLines().isEmpty() || !plan.compensatingLines().isEmpty()) {
      throw StateError(
          "V3F-04 metadata-only reversal plans must not carry original or compensating "
          "side-effect lines.");
    }
  } else if (plan.compensatingLines().isEmpty()) {
    throw StateError(
        "V3F-04 financial/stock/cash/capital reversal plans must carry compensating lines.");
  }
  QSet<QString> seen;
  for (const GoldCompensatingSideEffectLine& line : plan.compensatingLines()) {
    // Ids are compared trimmed because the fingerprints use them trimmed; "C1" and "C1 " would
    // otherwise pass as two lines and then read the same.
    const QString id = trimText(line.compensatingLineId);
    if (seen.contains(id)) {
      throw StateError(
          "V3F-04 compensating reversal line ids must be unique before idempotency evaluation.");
    }
    seen.insert(id);
  }
}

// The parts of an original line shared by both fingerprints, from the kind
// name on: kind, table, record id, signed amount.
QStringList originalLineFacts(const GoldOriginalSideEffectLine& line) {
  // The amount goes in as text and is not parsed, so "-125.5" and "-125.50" give different
  // fingerprints.
  return {goldReversalSideEffectKindName(line.kind), trimText(line.originalTable),
          trimText(line.originalRecordId), trimText(line.signedAmountText)};
}

QString originalSideEffectFingerprint(const GoldSideEffectReversalPlan& plan) {
  if (plan.mode() == GoldSideEffectReversalMode::noSideEffectForMetadata &&
      plan.originalLines().isEmpty()) {
    return QString::fromUtf8(metadataOnlyFingerprint);
  }
  QStringList lines;
  lines.reserve(plan.originalLines().size());
  for (const GoldOriginalSideEffectLine& line : plan.originalLines()) {
    // Line "L1" of kind cashMovement in table "T", record "R9", amount "-125.50" and label "OUT"
    // becomes "L1|cashMovement|T|R9|-125.50|2|OUT".
    QStringList parts{trimText(line.lineId)};
    parts << originalLineFacts(line) << QString::fromUtf8(amountScaleText)
          << trimText(line.originalDirectionLabel);
    lines.append(parts.join(u'|'));
  }
  // Ascending UTF-16 code-unit order, so the order of the lines does not count.
  std::sort(lines.begin(), lines.end());
  return lines.join(QStringLiteral(";;"));
}

// Unlike the original lines, these keep the order of the plan, so reordering them changes the plan
// fingerprint. Each line repeats the facts of the original line it answers, which ties the two
// together.
QString compensatingLinesText(const GoldSideEffectReversalPlan& plan) {
  QStringList lines;
  lines.reserve(plan.compensatingLines().size());
  for (const GoldCompensatingSideEffectLine& line : plan.compensatingLines()) {
    QStringList parts{trimText(line.compensatingLineId), trimText(line.originalLine.lineId)};
    parts << originalLineFacts(line.originalLine) << trimText(line.compensatingAmountText)
          << QString::fromUtf8(amountScaleText) << trimText(line.instruction);
    lines.append(parts.join(u'|'));
  }
  return lines.join(QStringLiteral(";;"));
}

}  // namespace

GoldReversalIdempotencyRecord GoldReversalIdempotencyRules::buildRecord(
    const GoldSideEffectReversalPlan& plan) {
  // Must run first: the fingerprints below assume that the lines fit the mode and that
  // compensating ids are unique.
  checkPlan(plan);
  const GoldOriginalRecordAuditEntry& entry = plan.auditEntry();
  const QString auditId = trimText(entry.request().auditId);
  const QString correctionId = trimText(entry.correctionId());
  const QString targetRecordId = trimText(entry.targetRecordId());
  const QString reversalId = trimText(plan.reversalId());
  const QString originalFingerprint = originalSideEffectFingerprint(plan);

  // Ids "A1", "C1", "R9" and "V1" give "V3F04::A1::C1::R9::V1". Plans that share these ids share
  // the key even when their lines or reason differ; the plan fingerprint tells them apart.
  const QString idempotencyKey =
      QStringList{QStringLiteral("V3F04"), auditId, correctionId, targetRecordId, reversalId}.join(
          QStringLiteral("::"));
  const QString planFingerprint =
      QStringList{
          auditId,
          correctionId,
          targetRecordId,
          reversalId,
          goldSideEffectReversalModeName(plan.mode()),
          originalFingerprint,
          compensatingLinesText(plan),
          trimText(plan.reason()),
          trimText(plan.operatorUserId()),
          trimText(plan.approvedByUserId()),
          trimText(plan.businessDateText()),
          trimText(plan.occurredAtText()),
      }
          .join(QStringLiteral("||"));
  return GoldReversalIdempotencyRecord{
      .idempotencyKey = idempotencyKey,
      .planFingerprint = planFingerprint,
      .originalSideEffectFingerprint = originalFingerprint,
  };
}

GoldReversalIdempotencyDecision GoldReversalIdempotencyRules::evaluate(
    const GoldSideEffectReversalPlan& plan) {
  // Called for its checks alone: the record is dropped, and an unfit plan leaves here with a
  // StateError before any decision is made.
  buildRecord(plan);
  return GoldReversalIdempotencyDecision{
      .kind = GoldReversalIdempotencyDecisionKind::acceptFirstUse,
      .message = QStringLiteral(
          "V3F-04 first use accepted for later audited materialization; this contract itself "
          "does not post side effects."),
  };
}

}  // namespace velmorant
