#pragma once

#include <QString>

#include <optional>

namespace velmorant {

// What support should do with the failed work of the sync queue.
enum class QueueRecoveryAction { none, retry, resolve, escalate };

// What support should do with a support bundle received for this terminal.
enum class QueueSupportIntakeAction {
  proceedWithVerifiedBundle,
  regenerateBundle,
  escalateBoundaryMismatch
};

// Where one check of a support intake stands.
enum class QueueSupportIntakeStatus { ready, actionRequired, blocked };

// Value names, as stored in intake packets ("escalateBoundaryMismatch").
QString queueRecoveryActionName(QueueRecoveryAction value);
QString queueSupportIntakeActionName(QueueSupportIntakeAction value);
QString queueSupportIntakeStatusName(QueueSupportIntakeStatus value);

// The fixed sentences of queue recovery and support intake, in one place so
// that guidance, checklists, handoffs and intake packets always say the same.
class QueueRecoveryTerms {
 public:
  // Guidance summaries.
  static QString noFailedWorkSummary();
  static QString escalateSummary();
  static QString resolveSummary();
  static QString retrySummary();

  // Guidance reasons.
  static QString boundaryDriftReason();
  static QString sequenceGapReason();
  static QString sameEntityConflictReason();
  static QString staleFailureReason();
  static QString repeatedRetryReason();
  static QString consistentQueueReason();

  // Checklist notes; the note of an action is absent for `none`.
  static QString boundaryWarningsNote();
  static QString sequenceGapNote();
  static QString bundleWarningsNote();
  static std::optional<QString> actionNote(QueueRecoveryAction action);

  // Handoff notes and summaries.
  static QString freshBundleNote();
  static QString bundleWarningsHandoffNote();
  static QString handoffReadySummary();
  static QString handoffBlockedSummary();

  // Intake items, notes, reasons and summaries.
  static QString verifyBundleTitle();
  static QString bundleBlockedDetail();
  static QString bundleVerifiedDetail();
  static QString requiredFilesTitle();
  static QString boundaryWarningsTitle();
  static QString untrustedBundleNote();
  static QString recoveryPathTitle();
  static QString recoveryPathDetail(QueueRecoveryAction action);
  static QString handoffReadinessTitle();
  static QString actionReason(QueueSupportIntakeAction action);
  static QString intakeVerifiedSummary();
  static QString intakeBlockedSummary();
};

}  // namespace velmorant
