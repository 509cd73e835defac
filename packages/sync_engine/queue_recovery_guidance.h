#pragma once

#include "sync_engine/queue_reconciliation_report.h"
#include "sync_engine/queue_recovery_terms.h"

#include "core_domain/sync/sync_task.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmorant {

// The recovery action chosen for the failed work of the queue, with its
// reasons and the tasks it applies to.
struct QueueRecoveryGuidance {
  QueueRecoveryAction action = QueueRecoveryAction::none;
  QString summary{};
  QStringList reasons{};
  QStringList failedTaskIds{};  // in queue order
  QStringList taskIdsToRetry{};
  QStringList taskIdsToResolve{};
  bool requiresEscalation = false;

  friend bool operator==(const QueueRecoveryGuidance&, const QueueRecoveryGuidance&) = default;
};

// Chooses how to recover the failed tasks: escalate on scope drift, lost
// sequence numbers or failures a day old; resolve after repeated retries
// when no record is queued twice; otherwise retry. Reads the clock only;
// stateless.
class QueueRecoveryGuidanceService {
 public:
  // Failed work older than this escalates.
  static constexpr std::int64_t kStaleAfterSeconds = 24 * 60 * 60;
  // Failed work retried this often may be resolved.
  static constexpr std::int64_t kResolveAfterRetries = 3;

  QueueRecoveryGuidance build(const QueueReconciliationReport& report,
                              const std::vector<SyncTask>& tasks) const;
};

}  // namespace velmorant
