/*
 * Combines the checklist's notes with the bundle inspection and puts the guidance's summary in
 * front of a readiness sentence. The guidance's action passes through unchanged for the intake
 * service to explain.
 */
#include "sync_engine/queue_support_handoff.h"

namespace velmorant {

QueueSupportHandoffPacket QueueSupportHandoffService::build(
    const SupportBundleInspection& inspection, const QueueRecoveryChecklist& checklist,
    const QueueRecoveryGuidance& guidance) const {
  QueueSupportHandoffPacket packet;
  packet.supportNotes = checklist.supportNotes;
  const bool filesMissing = !inspection.requiredFilesMissing.isEmpty();
  if (filesMissing) packet.supportNotes << QueueRecoveryTerms::freshBundleNote();
  if (!inspection.boundaryWarnings.isEmpty()) {
    packet.supportNotes << QueueRecoveryTerms::bundleWarningsHandoffNote();
  }
  // Boundary warnings are left out on purpose: they add a note above but do not block sending.
  packet.ready = !filesMissing;
  packet.summary = guidance.summary + QLatin1Char(' ') +
                   (packet.ready ? QueueRecoveryTerms::handoffReadySummary()
                                 : QueueRecoveryTerms::handoffBlockedSummary());
  packet.recoveryAction = guidance.action;
  return packet;
}

}  // namespace velmorant
