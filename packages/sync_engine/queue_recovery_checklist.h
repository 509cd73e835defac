#pragma once

#include "sync_engine/queue_reconciliation_report.h"
#include "sync_engine/queue_recovery_guidance.h"

#include <QStringList>

namespace velmorant {

// The notes that support works through before acting on the queue.
struct QueueRecoveryChecklist {
  QStringList supportNotes{};

  friend bool operator==(const QueueRecoveryChecklist&, const QueueRecoveryChecklist&) = default;
};

// Turns the recovery guidance, the queue report and the boundary warnings of
// a support bundle into support notes. Stateless.
class QueueRecoveryChecklistService {
 public:
  QueueRecoveryChecklist build(const QueueRecoveryGuidance& guidance,
                               const QueueReconciliationReport& report,
                               const QStringList& bundleBoundaryWarnings) const;
};

}  // namespace velmorant
