#pragma once

#include "core_domain/json_map.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"

#include <QString>

#include <optional>

namespace velmorant {

// Keeps every queued change inside the active shop scope. A task is checked
// when it is prepared and again just before it is sent: its scope must be
// the active one, its payload may only name that scope (missing scope ids
// are filled in for the records that need them), and a gold payload is
// completed into the gold sync envelope (VelmorantSyncContract). Stateless.
//
// Scope and outbox refusals are SyncBoundaryViolations; unknown gold codes
// and bad versions are ArgumentErrors, a payload that is not JSON (a number
// beyond the range of a double included) a FormatError, and the other
// contract refusals StateErrors.
class SyncBoundaryGuard {
 public:
  // How normalizeTask reads a payload text. The queue holds compact texts
  // (as the JSON dump writes them), whose top level alone is read and whose
  // nested maps are written back as they came; any other text is parsed
  // whole. Reading every text whole gives the same results, more slowly.
  enum class PayloadReading { topLevelWhenCompact, whole };

  SyncBoundaryGuard() = default;
  explicit SyncBoundaryGuard(PayloadReading reading) : m_reading(reading) {}

  // A copy of `task` ready to send: its payload normalised (a gold payload
  // against the task's cloud scope when the task has all four cloud ids, any
  // other against `context`), its scope ids set to `context`'s and its
  // idempotency key set (the task id when it has none).
  SyncTask normalizeTask(const SyncContext& context, const SyncTask& task) const;

  // Refuses, as a SyncBoundaryViolation, a task that is another computer's
  // to send: its cloud device id, when it has one, must be
  // `terminalCloudDeviceId` (this terminal's, none before its cloud link);
  // without one, its device id, else its local device id, must be
  // `context`'s. A task with none of the three is this terminal's.
  void checkTaskDevice(const SyncContext& context, const SyncTask& task,
                       const std::optional<QString>& terminalCloudDeviceId) const;

  // A normalised copy of `payload` for the record `entityType`/`entityId`.
  JsonMap normalizePayload(const QString& entityId, const QString& entityType,
                           const JsonMap& payload, const SyncContext& context) const;

 private:
  PayloadReading m_reading = PayloadReading::topLevelWhenCompact;

  JsonMap normalizeOwnedPayload(const QString& entityId, const QString& entityType, JsonMap payload,
                                const SyncContext& context) const;
};

}  // namespace velmorant
