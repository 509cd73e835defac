/*
 * Picks one recovery action for the failed tasks of a queue from the reconciliation report, the
 * tasks' ages and their retry counts. Escalation is tested first, then resolving, and retrying is
 * what remains. The ids of the failed tasks are gathered in queue order, and resolving or retrying
 * takes that whole list, while escalation fills neither of the two id lists.
 */
#include "sync_engine/queue_recovery_guidance.h"

#include "core_domain/clock.h"

#include <algorithm>

namespace velmorant {

QueueRecoveryGuidance QueueRecoveryGuidanceService::build(
    const QueueReconciliationReport& report, const std::vector<SyncTask>& tasks) const {
  const UtcDateTime now = Clock::now();
  std::vector<const SyncTask*> failed;
  for (const SyncTask& task : tasks) {
    if (task.state() == SyncState::failed) failed.push_back(&task);
  }
  QueueRecoveryGuidance guidance;
  // Without failed tasks the report is not consulted, so its gaps or violations add no reasons
  // here.
  if (failed.empty()) {
    guidance.summary = QueueRecoveryTerms::noFailedWorkSummary();
    return guidance;
  }
  std::stable_sort(failed.begin(), failed.end(), [](const SyncTask* left, const SyncTask* right) {
    return precedesInQueue(*left, *right);
  });

  // The age of the failed work is that of its oldest task, also when that
  // task has no sequence number and so sorts last.
  UtcDateTime oldestFailure = failed.front()->createdAt();
  std::int64_t highestRetry = 0;
  for (const SyncTask* task : failed) {
    guidance.failedTaskIds << task->id();
    oldestFailure = std::min(oldestFailure, task->createdAt());
    highestRetry = std::max(highestRetry, task->retryCount());
  }
  const bool hasDrift = !report.boundaryViolations.empty();
  const bool hasGaps = report.sequenceGapCount > 0;
  const bool hasConflicts = !report.sameEntityConflicts.empty();
  if (hasDrift) guidance.reasons << QueueRecoveryTerms::boundaryDriftReason();
  if (hasGaps) guidance.reasons << QueueRecoveryTerms::sequenceGapReason();
  if (hasConflicts) guidance.reasons << QueueRecoveryTerms::sameEntityConflictReason();

  const std::int64_t ageMicros =
      now.microsecondsSinceEpoch() - oldestFailure.microsecondsSinceEpoch();
  // An age exactly at the limit already counts as stale.
  const bool isStale = ageMicros >= kStaleAfterSeconds * 1000000;
  if (hasDrift || hasGaps || isStale) {
    if (isStale) guidance.reasons << QueueRecoveryTerms::staleFailureReason();
    guidance.action = QueueRecoveryAction::escalate;
    guidance.summary = QueueRecoveryTerms::escalateSummary();
    guidance.requiresEscalation = true;
  } else if (highestRetry >= kResolveAfterRetries && !hasConflicts) {
    guidance.reasons << QueueRecoveryTerms::repeatedRetryReason();
    guidance.action = QueueRecoveryAction::resolve;
    guidance.summary = QueueRecoveryTerms::resolveSummary();
    // One task at the limit is enough to list them all: with retry counts 0, 1 and
    // kResolveAfterRetries, all three ids land here.
    guidance.taskIdsToResolve = guidance.failedTaskIds;
  } else {
    // Also reached with many retries when a record has several live tasks, because hasConflicts
    // rules out resolving.
    guidance.reasons << QueueRecoveryTerms::consistentQueueReason();
    guidance.action = QueueRecoveryAction::retry;
    guidance.summary = QueueRecoveryTerms::retrySummary();
    guidance.taskIdsToRetry = guidance.failedTaskIds;
  }
  return guidance;
}

}  // namespace velmorant
