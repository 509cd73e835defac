/*
 * Gives reversal modes their text names and assembles the plan value that
 * GoldSideEffectReversalRules::createPlan returns. The constructor stores what it receives and
 * checks nothing, so the guarantees about approver, ids and matching lines hold only for plans
 * that come from createPlan.
 */
#include "gold_domain/corrections/gold_side_effect_reversal_plan.h"

#include <utility>

namespace velmorant {

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a mode is added. A cast value such as 9 comes back as "9".
QString goldSideEffectReversalModeName(GoldSideEffectReversalMode mode) {
  switch (mode) {
    case GoldSideEffectReversalMode::compensatingReversal:
      return QStringLiteral("compensatingReversal");
    case GoldSideEffectReversalMode::explicitAuditAdjustment:
      return QStringLiteral("explicitAuditAdjustment");
    case GoldSideEffectReversalMode::supersedingCorrectionRequiresCompensation:
      return QStringLiteral("supersedingCorrectionRequiresCompensation");
    case GoldSideEffectReversalMode::noSideEffectForMetadata:
      return QStringLiteral("noSideEffectForMetadata");
  }
  // A value outside the enum (only reachable through a cast) shows its number.
  return QString::number(static_cast<int>(mode));
}

// Arguments arrive by value and are moved into the members, so a caller that passes temporaries or
// moved lists avoids a deep copy.
GoldSideEffectReversalPlan::GoldSideEffectReversalPlan(
    GoldOriginalRecordAuditEntry auditEntry, QString reversalId, GoldSideEffectReversalMode mode,
    QString reason, QString operatorUserId, QString approvedByUserId, QString businessDateText,
    QString occurredAtText, QList<GoldOriginalSideEffectLine> originalLines,
    QList<GoldCompensatingSideEffectLine> compensatingLines)
    : m_auditEntry(std::move(auditEntry)),
      m_reversalId(std::move(reversalId)),
      m_mode(mode),
      m_reason(std::move(reason)),
      m_operatorUserId(std::move(operatorUserId)),
      m_approvedByUserId(std::move(approvedByUserId)),
      m_businessDateText(std::move(businessDateText)),
      m_occurredAtText(std::move(occurredAtText)),
      m_originalLines(std::move(originalLines)),
      m_compensatingLines(std::move(compensatingLines)) {}

}  // namespace velmorant
