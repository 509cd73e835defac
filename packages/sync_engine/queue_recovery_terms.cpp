/*
 * Supplies the fixed English sentences and the enumerator names that the recovery, handoff and
 * intake code puts into its results. The functions share no state and can be called in any order.
 * Where an enum value picks the text, a switch without a default label lists the enumerators, and
 * the return after it answers for what is left. The handoff and intake services copy these texts
 * into their packets unchanged, so a new wording here shows up there without any other edit.
 */
#include "sync_engine/queue_recovery_terms.h"

namespace velmorant {

// Each name is spelled like its enumerator but typed out by hand, so renaming an enumerator does
// not change the text. With no default label, a compiler that checks switches can warn when a new
// enumerator has no case.
QString queueRecoveryActionName(QueueRecoveryAction value) {
  switch (value) {
    case QueueRecoveryAction::none:
      return QStringLiteral("none");
    case QueueRecoveryAction::retry:
      return QStringLiteral("retry");
    case QueueRecoveryAction::resolve:
      return QStringLiteral("resolve");
    case QueueRecoveryAction::escalate:
      return QStringLiteral("escalate");
  }
  // Reached only by a value outside the four enumerators, for example one cast from an integer;
  // the result is then a null QString, which also counts as empty.
  return {};
}

// QueueSupportIntakePacket::toMap writes this name under "recommendedAction". Changing a spelling
// would make new packets differ from those already stored.
QString queueSupportIntakeActionName(QueueSupportIntakeAction value) {
  switch (value) {
    case QueueSupportIntakeAction::proceedWithVerifiedBundle:
      return QStringLiteral("proceedWithVerifiedBundle");
    case QueueSupportIntakeAction::regenerateBundle:
      return QStringLiteral("regenerateBundle");
    case QueueSupportIntakeAction::escalateBoundaryMismatch:
      return QStringLiteral("escalateBoundaryMismatch");
  }
  return {};
}

// QueueSupportIntakePacket::toMap calls this once per item for its "status", so these spellings
// are part of the stored form too.
QString queueSupportIntakeStatusName(QueueSupportIntakeStatus value) {
  switch (value) {
    case QueueSupportIntakeStatus::ready:
      return QStringLiteral("ready");
    case QueueSupportIntakeStatus::actionRequired:
      return QStringLiteral("actionRequired");
    case QueueSupportIntakeStatus::blocked:
      return QStringLiteral("blocked");
  }
  return {};
}

// Doubles as the answer of recoveryPathDetail when there is no action to follow, so the wording
// has to make sense both as a summary and as the detail of an intake item.
QString QueueRecoveryTerms::noFailedWorkSummary() {
  return QStringLiteral("No failed sync work needs recovery action.");
}

QString QueueRecoveryTerms::escalateSummary() {
  return QStringLiteral("Escalate this sync queue before retrying or resolving tasks.");
}

QString QueueRecoveryTerms::resolveSummary() {
  return QStringLiteral(
      "Manager review can resolve these failed tasks if backend state is already confirmed.");
}

QString QueueRecoveryTerms::retrySummary() {
  return QStringLiteral("Retry failed sync work before using queue resolution.");
}

QString QueueRecoveryTerms::boundaryDriftReason() {
  return QStringLiteral("Queue boundary drift is present and requires escalation.");
}

QString QueueRecoveryTerms::sequenceGapReason() {
  return QStringLiteral("Queue sequence gaps are present and require escalation.");
}

QString QueueRecoveryTerms::sameEntityConflictReason() {
  return QStringLiteral(
      "Multiple queued mutations target the same entity and need careful review.");
}

// The 24 hours are written out here and not computed from
// QueueRecoveryGuidanceService::kStaleAfterSeconds (24 * 60 * 60). Whoever changes that limit has
// to change this sentence as well.
QString QueueRecoveryTerms::staleFailureReason() {
  return QStringLiteral("Failed sync work has been stale for at least 24 hours.");
}

// Names no number, so the sentence stays true if
// QueueRecoveryGuidanceService::kResolveAfterRetries, now 3, is changed to another repeated count.
QString QueueRecoveryTerms::repeatedRetryReason() {
  return QStringLiteral(
      "Failed tasks have already retried multiple times without structural drift.");
}

QString QueueRecoveryTerms::consistentQueueReason() {
  return QStringLiteral("The queue is structurally consistent and should be retried first.");
}

QString QueueRecoveryTerms::boundaryWarningsNote() {
  // The compiler joins neighbouring literals without adding anything, so the blank that ends the
  // first piece is what separates "resolution" from "attempt." in the result.
  return QStringLiteral(
      "Include queue boundary warnings in the support handoff before any retry or resolution "
      "attempt.");
}

QString QueueRecoveryTerms::sequenceGapNote() {
  return QStringLiteral(
      "Sequence gaps mean support should review whether queue history is incomplete before "
      "replaying work.");
}

QString QueueRecoveryTerms::bundleWarningsNote() {
  return QStringLiteral(
      "Bundle inspection warnings must be included in the escalation package so support does not "
      "trust the bundle blindly.");
}

// Returns an optional so that a caller can tell "no note for this action" from a note and add
// nothing to its list, where an empty string would become an empty entry.
std::optional<QString> QueueRecoveryTerms::actionNote(QueueRecoveryAction action) {
  switch (action) {
    case QueueRecoveryAction::escalate:
      return QStringLiteral(
          "Attach the newest support bundle and note why local recovery was blocked.");
    case QueueRecoveryAction::resolve:
      return QStringLiteral(
          "Record the backend confirmation reference before removing failed tasks from the live "
          "queue.");
    case QueueRecoveryAction::retry:
      return QStringLiteral(
          "If retry still fails with the same error, capture the latest support bundle before "
          "resolving any task.");
    // Listed although it has no text, so that the switch stays complete and a compiler warning
    // points at an enumerator added later. It leaves the switch and ends at nullopt.
    case QueueRecoveryAction::none:
      break;
  }
  return std::nullopt;
}

// Used by both the handoff and the intake service when the inspection lists missing required
// files.
QString QueueRecoveryTerms::freshBundleNote() {
  return QStringLiteral("Export a fresh support bundle before escalation.");
}

// Says that warnings exist but does not quote them. Their own text reaches the intake packet
// through the detail of the boundary warnings item.
QString QueueRecoveryTerms::bundleWarningsHandoffNote() {
  return QStringLiteral(
      "Include every bundle warning in the support handoff so mismatched tenant/store/device "
      "context is explicit.");
}

QString QueueRecoveryTerms::handoffReadySummary() {
  return QStringLiteral("Support notes are ready for handoff.");
}

// Names missing files as the cause because that is the one condition for which
// QueueSupportHandoffService clears `ready`; a further blocking condition there would need other
// words here.
QString QueueRecoveryTerms::handoffBlockedSummary() {
  return QStringLiteral("Support handoff is blocked until missing files are recreated.");
}

QString QueueRecoveryTerms::verifyBundleTitle() {
  return QStringLiteral("Verify bundle scope and integrity");
}

QString QueueRecoveryTerms::bundleBlockedDetail() {
  return QStringLiteral("The received bundle has warnings that block intake.");
}

QString QueueRecoveryTerms::bundleVerifiedDetail() {
  return QStringLiteral("The received bundle matches its manifest and current terminal context.");
}

QString QueueRecoveryTerms::requiredFilesTitle() { return QStringLiteral("Required bundle files"); }

QString QueueRecoveryTerms::boundaryWarningsTitle() {
  return QStringLiteral("Review boundary warnings before intake");
}

// Goes into the intake notes together with the boundary warnings item, which carries the warnings
// this sentence refers to.
QString QueueRecoveryTerms::untrustedBundleNote() {
  return QStringLiteral(
      "Do not trust or import this support bundle into the current tenant/store/device workflow "
      "until every boundary warning is explained.");
}

QString QueueRecoveryTerms::recoveryPathTitle() {
  return QStringLiteral("Follow the verified recovery path");
}

// Unlike actionNote, this has a sentence for every action, because the intake item it fills needs
// a detail. For `none` the switch is left and the summary for no failed work is returned.
QString QueueRecoveryTerms::recoveryPathDetail(QueueRecoveryAction action) {
  switch (action) {
    case QueueRecoveryAction::escalate:
      return QStringLiteral(
          "Support should escalate this queue instead of directing local replay.");
    case QueueRecoveryAction::resolve:
      return QStringLiteral(
          "Support can approve queue resolution only after the backend confirmation reference is "
          "captured.");
    case QueueRecoveryAction::retry:
      return QStringLiteral("Support can instruct the store to retry failed sync work.");
    case QueueRecoveryAction::none:
      break;
  }
  return noFailedWorkSummary();
}

QString QueueRecoveryTerms::handoffReadinessTitle() {
  return QStringLiteral("Confirm handoff readiness");
}

// The reason has to fit the action the intake service has just chosen, so that service passes its
// final recommendedAction.
QString QueueRecoveryTerms::actionReason(QueueSupportIntakeAction action) {
  switch (action) {
    case QueueSupportIntakeAction::proceedWithVerifiedBundle:
      return QStringLiteral(
          "The bundle is verified for the current tenant/store/device context, so support can use "
          "the packaged recovery guidance.");
    case QueueSupportIntakeAction::escalateBoundaryMismatch:
      return QStringLiteral(
          "Tenant/store/device boundary warnings were found, so this bundle must be escalated "
          "instead of trusted locally.");
    // Shares the return below the switch with values outside the enumerators, so an unknown action
    // also asks for a fresh bundle and not for trust in the present one.
    case QueueSupportIntakeAction::regenerateBundle:
      break;
  }
  return QStringLiteral(
      "Required files are missing, so create a fresh support bundle before intake.");
}

// Chosen by QueueSupportIntakeService only when intakeReady is set, which takes a ready handoff
// and a bundle with neither missing files nor boundary warnings.
QString QueueRecoveryTerms::intakeVerifiedSummary() {
  return QStringLiteral(
      "Support intake is verified and the recovery recommendation can be used safely.");
}

QString QueueRecoveryTerms::intakeBlockedSummary() {
  return QStringLiteral(
      "Support intake is blocked until bundle warnings or missing evidence are resolved.");
}

}  // namespace velmorant
