#pragma once

#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// The reason archived with a queued task that a newer local change of the
// same record replaced before the backend saw it.
QString supersededSyncTaskReason();

// How a superseded task leaves the queue.
struct SupersededSyncTaskResolution {
  // The scope of the write that replaces the task: the task must belong to
  // it, the resolution id is made from it, and a task without a branch takes
  // its branch.
  SyncContext scope{};
  UtcDateTime resolvedAt{};
  // Who replaced it; stored as given (the caller cleans free texts first).
  // An empty text is stored as absent.
  std::optional<QString> resolvedByUserId{};
  std::optional<QString> resolvedByRole{};
  QString reason = supersededSyncTaskReason();
};

// The archive record of a task leaving the queue without an acknowledgement:
// the task's own fields with the resolution's id, time, reason and actor. A
// task without a branch takes the branch of the scope that resolves it.
ResolvedSyncTaskRecord archivedRecordOfTask(const SyncTask& task, QString resolutionId,
                                            const QString& scopeBranchId, UtcDateTime resolvedAt,
                                            QString reason, std::optional<QString> resolvedByUserId,
                                            std::optional<QString> resolvedByRole);

// The archive record of a pending or failed task that a newer local change of
// the same record replaces. Refuses, with a StateError, a task that is being
// sent ("A syncing task cannot be superseded while remote replay is in
// progress.") and a task outside the scope: its tenant and store must equal
// the scope's, and its branch and device, when set, too (an empty device id
// counts as unset). The resolution id is
// ScopedIdFactory::create("resolved", {"superseded", task id}) with the
// scope's tenant, store and device ids and the resolution time.
ResolvedSyncTaskRecord buildSupersededSyncTaskRecord(
    const SyncTask& task, const SupersededSyncTaskResolution& resolution);

}  // namespace velmorant
