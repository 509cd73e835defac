#include "sync_engine/queue_reconciliation_report.h"

#include "data_local/pos_repository.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace velmorant {

namespace {

// Where a task without a sequence number sorts: after every task numbered
// below 2 to the 30th, a count no shop queue reaches.
constexpr std::int64_t kUnnumberedPosition = std::int64_t{1} << 30;

std::int64_t queuePosition(const SyncTask& task) {
  return task.sequenceNumber().value_or(kUnnumberedPosition);
}

std::vector<const SyncTask*> inQueueOrder(const std::vector<SyncTask>& tasks) {
  std::vector<const SyncTask*> ordered;
  ordered.reserve(tasks.size());
  for (const SyncTask& task : tasks) ordered.push_back(&task);
  std::stable_sort(ordered.begin(), ordered.end(), [](const SyncTask* left, const SyncTask* right) {
    return precedesInQueue(*left, *right);
  });
  return ordered;
}

bool isOutsideScope(const std::optional<QString>& taskValue, const QString& contextValue) {
  return !taskValue || *taskValue != contextValue;
}

// A task without a device id was queued before devices were recorded on
// tasks; only a device id that is set can point at another terminal.
bool isOtherDevice(const std::optional<QString>& taskDevice, const QString& contextDevice) {
  return taskDevice && !taskDevice->isEmpty() && *taskDevice != contextDevice;
}

// The numbers strictly between two present ones (`higher` above `lower`),
// computed without overflow over the whole 64-bit range.
std::uint64_t numbersBetween(std::int64_t lower, std::int64_t higher) {
  return static_cast<std::uint64_t>(higher) - static_cast<std::uint64_t>(lower) - 1;
}

// Counts and lists the numbers from the lowest to the highest live number
// that neither the live numbers (ascending and distinct) nor the archived
// runs (ascending, within that range) hold.
void collectGaps(const std::vector<std::int64_t>& live,
                 const std::vector<SequenceNumberRun>& archived,
                 QueueReconciliationReport& report) {
  constexpr auto kMaxCount = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t gapCount = 0;
  std::optional<std::int64_t> covered;  // the highest number seen present so far
  const auto notePresent = [&](std::int64_t first, std::int64_t last) {
    if (covered && first > *covered) {
      const std::uint64_t between = numbersBetween(*covered, first);
      gapCount = between > kMaxCount - gapCount ? kMaxCount : gapCount + between;
      for (std::int64_t missing = *covered + 1;
           missing < first && report.missingSequenceNumbers.size() <
                                  QueueReconciliationReport::kListedMissingNumbersLimit;
           ++missing) {
        report.missingSequenceNumbers.push_back(missing);
      }
    }
    if (!covered || last > *covered) covered = last;
  };
  auto run = archived.begin();
  for (std::int64_t number : live) {
    for (; run != archived.end() && run->first < number; ++run) notePresent(run->first, run->last);
    notePresent(number, number);
  }
  report.sequenceGapCount = static_cast<std::int64_t>(gapCount);
}

QueueReconciliationReport reconcile(
    const SyncContext& context, const std::vector<SyncTask>& tasks,
    const std::function<std::vector<SequenceNumberRun>(std::int64_t, std::int64_t)>& archivedRuns) {
  QueueReconciliationReport report;
  const std::vector<const SyncTask*> ordered = inQueueOrder(tasks);
  report.totalTaskCount = static_cast<std::int64_t>(ordered.size());
  if (!ordered.empty()) report.oldestTaskCreatedAt = ordered.front()->createdAt();

  // Per record: -1 while one task holds it, else its conflict's position.
  QHash<std::pair<QString, QString>, qsizetype> groupOfEntity;
  groupOfEntity.reserve(static_cast<qsizetype>(ordered.size()));
  std::vector<std::int64_t> liveNumbers;
  liveNumbers.reserve(ordered.size());
  for (const SyncTask* task : ordered) {
    switch (task->state()) {
      case SyncState::pending:
        ++report.pendingCount;
        break;
      case SyncState::syncing:
        ++report.syncingCount;
        break;
      case SyncState::failed:
        ++report.failedCount;
        break;
      case SyncState::synced:
      case SyncState::conflict:
        break;
    }
    if (isOutsideScope(task->tenantId(), context.tenantId)) {
      report.boundaryViolations.push_back({task->id(), QStringLiteral("tenant")});
    }
    if (isOutsideScope(task->storeId(), context.storeId)) {
      report.boundaryViolations.push_back({task->id(), QStringLiteral("store")});
    }
    if (isOtherDevice(task->deviceId(), context.deviceId)) {
      report.boundaryViolations.push_back({task->id(), QStringLiteral("device")});
    }

    // One lookup per task: a record seen for the first time gets its entry here.
    const qsizetype groupsBefore = groupOfEntity.size();
    qsizetype& group = groupOfEntity[{task->entityType(), task->entityId()}];
    if (groupOfEntity.size() != groupsBefore) {
      group = -1;
    } else if (group < 0) {
      group = static_cast<qsizetype>(report.sameEntityConflicts.size());
      report.sameEntityConflicts.push_back({task->entityType(), task->entityId(), 2});
    } else {
      ++report.sameEntityConflicts[static_cast<std::size_t>(group)].taskCount;
    }

    if (task->sequenceNumber()) liveNumbers.push_back(*task->sequenceNumber());
    report.highestRetryCount = std::max(report.highestRetryCount, task->retryCount());
  }

  std::sort(liveNumbers.begin(), liveNumbers.end());
  liveNumbers.erase(std::unique(liveNumbers.begin(), liveNumbers.end()), liveNumbers.end());
  if (liveNumbers.size() >= 2) {
    collectGaps(liveNumbers, archivedRuns(liveNumbers.front(), liveNumbers.back()), report);
  }
  return report;
}

}  // namespace

bool precedesInQueue(const SyncTask& left, const SyncTask& right) {
  const std::int64_t leftPosition = queuePosition(left);
  const std::int64_t rightPosition = queuePosition(right);
  if (leftPosition != rightPosition) return leftPosition < rightPosition;
  return left.createdAt() < right.createdAt();
}

QueueReconciliationReport QueueReconciliationService::build(const SyncContext& context,
                                                            const std::vector<SyncTask>& tasks,
                                                            const PosRepository& repository) const {
  return reconcile(context, tasks, [&repository](std::int64_t from, std::int64_t to) {
    return repository.listArchivedSyncSequenceRuns(from, to);
  });
}

QueueReconciliationReport QueueReconciliationService::build(
    const SyncContext& context, const std::vector<SyncTask>& tasks,
    const ArchivedSequenceNumbers& archivedSequenceNumbers) const {
  return reconcile(context, tasks, [&](std::int64_t from, std::int64_t to) {
    if (!archivedSequenceNumbers) return std::vector<SequenceNumberRun>();
    std::vector<std::int64_t> archived = archivedSequenceNumbers(from, to);
    if (!std::is_sorted(archived.begin(), archived.end())) {
      std::sort(archived.begin(), archived.end());
    }
    archived.erase(std::unique(archived.begin(), archived.end()), archived.end());
    // Only the range counts, as the store's own read gives it.
    archived.erase(std::remove_if(archived.begin(), archived.end(),
                                  [&](std::int64_t n) { return n < from || n > to; }),
                   archived.end());
    return sequenceNumberRunsOf(archived);
  });
}

}  // namespace velmorant
