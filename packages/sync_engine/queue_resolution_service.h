#pragma once

#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// Builds the archive records of queued tasks that leave the queue without
// reaching the backend, and cleans the free texts they carry so that no
// credential pasted into a note or an actor field is ever archived. Builds
// values only; the store archives them. Stateless.
class QueueResolutionService {
 public:
  // The record of a failed task that the backend refused for good. Only a
  // failed task of the active scope (its device id included, also when it is
  // empty) may be resolved; the note is cleaned with sanitizeResolutionNote.
  ResolvedSyncTaskRecord buildResolutionRecord(const QString& resolutionNote, UtcDateTime now,
                                               const SyncContext& context,
                                               const SyncTask& task) const;

  // The record of a pending or failed task that a newer local change of the
  // same record replaces; the actor texts are cleaned (an absent or blank one
  // stays empty).
  ResolvedSyncTaskRecord buildSupersededRecord(UtcDateTime now,
                                               const std::optional<QString>& resolvedByRole,
                                               const std::optional<QString>& resolvedByUserId,
                                               const SyncContext& context,
                                               const SyncTask& task) const;

  // One line of at most 240 characters with tokens, bearer values, database
  // addresses, passwords and secrets replaced by redaction marks. A blank
  // note is an ArgumentError ("Queue resolution note is required.").
  static QString sanitizeResolutionNote(const QString& note);
};

}  // namespace velmorant
