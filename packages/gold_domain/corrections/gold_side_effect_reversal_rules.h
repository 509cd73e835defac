#pragma once

#include "gold_domain/corrections/gold_original_record_audit_entry.h"
#include "gold_domain/corrections/gold_original_side_effect_line.h"
#include "gold_domain/corrections/gold_side_effect_reversal_plan.h"

#include <QList>
#include <QString>

namespace velmorant {

// Plans how an allowed correction undoes the side effects of its original
// record: one compensating line with the opposite amount per original line,
// never a change to the original line.
class GoldSideEffectReversalRules {
 public:
  // Checks the header (allowed correction, non-blank texts, a distinct
  // approver, a YYYY-MM-DD business date, a reversal id of its own) and the
  // original lines, then builds the plan. A metadata-only correction gets a
  // plan without lines and must bring none. Every refusal is a StateError
  // naming the first failing check.
  static GoldSideEffectReversalPlan createPlan(
      const QString& approvedByUserId, const GoldOriginalRecordAuditEntry& auditEntry,
      const QString& businessDateText, const QString& occurredAtText, const QString& operatorUserId,
      const QList<GoldOriginalSideEffectLine>& originalSideEffects, const QString& reason,
      const QString& reversalId);
};

}  // namespace velmorant
