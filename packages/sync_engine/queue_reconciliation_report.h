#pragma once

#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmorant {

class PosRepository;

// One scope id of a live task that is not the running terminal's.
struct QueueBoundaryViolation {
  QString taskId{};
  QString field{};  // "tenant", "store" or "device"

  friend bool operator==(const QueueBoundaryViolation&, const QueueBoundaryViolation&) = default;
};

// A record with more than one live task.
struct QueueSameEntityConflict {
  QString entityType{};
  QString entityId{};
  std::int64_t taskCount = 0;

  friend bool operator==(const QueueSameEntityConflict&, const QueueSameEntityConflict&) = default;
};

// The structural health of the live sync queue of one scope.
struct QueueReconciliationReport {
  // At most this many missing sequence numbers are listed; the gap count
  // always counts all of them.
  static constexpr std::size_t kListedMissingNumbersLimit = 1000;

  std::int64_t totalTaskCount = 0;
  std::int64_t pendingCount = 0;
  std::int64_t syncingCount = 0;
  std::int64_t failedCount = 0;
  // Sequence numbers within the live range that no live, synced or resolved
  // task holds.
  std::int64_t sequenceGapCount = 0;
  std::int64_t highestRetryCount = 0;
  // The creation time of the first task in queue order; absent for an empty queue.
  std::optional<UtcDateTime> oldestTaskCreatedAt{};
  std::vector<QueueBoundaryViolation> boundaryViolations{};
  std::vector<QueueSameEntityConflict> sameEntityConflicts{};
  // Ascending; the first kListedMissingNumbersLimit of them.
  std::vector<std::int64_t> missingSequenceNumbers{};

  bool hasIssues() const {
    return !boundaryViolations.empty() || !sameEntityConflicts.empty() || sequenceGapCount > 0;
  }

  friend bool operator==(const QueueReconciliationReport&,
                         const QueueReconciliationReport&) = default;
};

// The queue order: by sequence number ascending, a task without one counting
// as 2 to the 30th (after every numbered task in practice); equal positions
// by creation time ascending.
bool precedesInQueue(const SyncTask& left, const SyncTask& right);

// Checks the live queue for structural damage: tasks outside the scope,
// records queued more than once and lost sequence numbers. Reads only;
// stateless.
class QueueReconciliationService {
 public:
  // The archived sequence numbers from `from` to `to` (both included),
  // ascending and distinct.
  using ArchivedSequenceNumbers =
      std::function<std::vector<std::int64_t>(std::int64_t from, std::int64_t to)>;

  // The report of the live tasks of the scope. A sequence number between the
  // lowest and the highest live one counts as missing only when no live task
  // has it and the archives (read through the repository's index-only read
  // of that range) hold it neither: work that synced or was superseded in
  // between is not a gap.
  QueueReconciliationReport build(const SyncContext& context, const std::vector<SyncTask>& tasks,
                                  const PosRepository& repository) const;
  // The same with the archived numbers from another reader; it is asked at
  // most once, and only when two or more distinct live numbers exist.
  QueueReconciliationReport build(const SyncContext& context, const std::vector<SyncTask>& tasks,
                                  const ArchivedSequenceNumbers& archivedSequenceNumbers) const;
};

}  // namespace velmorant
