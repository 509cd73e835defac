#include "sync_engine/queue_reconciliation_report.h"

#include "data_local/pos_repository.h"

#include <QHash>

#include <algorithm>
#include <limits>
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
// that neither the live nor the archived numbers hold (both ascending and
// distinct).
void collectGaps(const std::vector<std::int64_t>& live, const std::vector<std::int64_t>& archived,
                 QueueReconciliationReport& report) {
  constexpr auto kMaxCount = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t gapCount = 0;
  const auto notePresent = [&](std::int64_t number, std::optional<std::int64_t>& previous) {
    if (previous && number > *previous) {
      const std::uint64_t between = numbersBetween(*previous, number);
      gapCount = between > kMaxCount - gapCount ? kMaxCount : gapCount + between;
      for (std::int64_t missing = *previous + 1;
           missing < number && report.missingSequenceNumbers.size() <
                                   QueueReconciliationReport::kListedMissingNumbersLimit;
           ++missing) {
        report.missingSequenceNumbers.push_back(missing);
      }
    }
    if (!previous || number > *previous) previous = number;
  };
  std::optional<std::int64_t> previous;
  auto archivedAt = std::lower_bound(archived.begin(), archived.end(), live.front());
  for (std::int64_t number : live) {
    for (; archivedAt != archived.end() && *archivedAt < number; ++archivedAt) {
      notePresent(*archivedAt, previous);
    }
    notePresent(number, previous);
  }
  report.sequenceGapCount = static_cast<std::int64_t>(gapCount);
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
  return build(context, tasks, [&repository](std::int64_t from, std::int64_t to) {
    return repository.listArchivedSyncSequenceNumbers(from, to);
  });
}

QueueReconciliationReport QueueReconciliationService::build(
    const SyncContext& context, const std::vector<SyncTask>& tasks,
    const ArchivedSequenceNumbers& archivedSequenceNumbers) const {
  QueueReconciliationReport report;
  const std::vector<const SyncTask*> ordered = inQueueOrder(tasks);
  report.totalTaskCount = static_cast<std::int64_t>(ordered.size());
  if (!ordered.empty()) report.oldestTaskCreatedAt = ordered.front()->createdAt();

  QHash<std::pair<QString, QString>, qsizetype> groupOfEntity;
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

    const std::pair<QString, QString> key{task->entityType(), task->entityId()};
    const auto found = groupOfEntity.constFind(key);
    if (found == groupOfEntity.cend()) {
      groupOfEntity.insert(key, -1);
    } else if (*found < 0) {
      groupOfEntity.insert(key, static_cast<qsizetype>(report.sameEntityConflicts.size()));
      report.sameEntityConflicts.push_back({task->entityType(), task->entityId(), 2});
    } else {
      ++report.sameEntityConflicts[static_cast<std::size_t>(*found)].taskCount;
    }

    if (task->sequenceNumber()) liveNumbers.push_back(*task->sequenceNumber());
    report.highestRetryCount = std::max(report.highestRetryCount, task->retryCount());
  }

  std::sort(liveNumbers.begin(), liveNumbers.end());
  liveNumbers.erase(std::unique(liveNumbers.begin(), liveNumbers.end()), liveNumbers.end());
  if (liveNumbers.size() >= 2) {
    std::vector<std::int64_t> archived;
    if (archivedSequenceNumbers) {
      archived = archivedSequenceNumbers(liveNumbers.front(), liveNumbers.back());
      if (!std::is_sorted(archived.begin(), archived.end())) {
        std::sort(archived.begin(), archived.end());
      }
      archived.erase(std::unique(archived.begin(), archived.end()), archived.end());
    }
    collectGaps(liveNumbers, archived, report);
  }
  return report;
}

}  // namespace velmorant
