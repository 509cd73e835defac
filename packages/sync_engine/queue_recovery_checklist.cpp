/*
 * Builds the support notes in a fixed order, with each condition tested on its own, so one queue
 * can yield several notes.
 */
#include "sync_engine/queue_recovery_checklist.h"

#include "sync_engine/queue_recovery_terms.h"

namespace velmorant {

QueueRecoveryChecklist QueueRecoveryChecklistService::build(
    const QueueRecoveryGuidance& guidance, const QueueReconciliationReport& report,
    const QStringList& bundleBoundaryWarnings) const {
  QueueRecoveryChecklist checklist;
  QStringList& notes = checklist.supportNotes;
  if (!report.boundaryViolations.empty()) notes << QueueRecoveryTerms::boundaryWarningsNote();
  if (report.sequenceGapCount > 0) notes << QueueRecoveryTerms::sequenceGapNote();
  if (!bundleBoundaryWarnings.isEmpty()) notes << QueueRecoveryTerms::bundleWarningsNote();
  // The action's note comes last and is optional: an action without one adds nothing, which can
  // leave the list empty.
  if (const auto note = QueueRecoveryTerms::actionNote(guidance.action)) notes << *note;
  return checklist;
}

}  // namespace velmorant
