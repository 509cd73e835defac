#pragma once

#include "core_domain/json_map.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "sync_engine/queue_resolution_service.h"
#include "sync_engine/sync_boundary_guard.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velmorant {

struct AuditEvent;
class BackendSyncPort;
struct LocalCloudIdentityMapping;
class RemoteSyncRejectedException;
class SqliteLocalStore;
class UtcDateTime;

// A new queued change of an editable record, with the archive records of the
// older queued changes of the same record that it replaces. The caller
// stores all of it with its record in one transaction:
//
//   auto prepared = coordinator->prepareMutableMutation(...);
//   store.commitScopedMutationBatch({prepared.task},
//                                   {.productsToUpsert = {product},
//                                    .resolvedSyncTaskRecords = prepared.supersededRecords});
struct PreparedMutableSyncMutation {
  SyncTask task;
  std::vector<ResolvedSyncTaskRecord> supersededRecords{};
};

// What one flush run did: the tasks it completed (pushed, or found already
// applied) and, of those, the changes a manager adopted here that the cloud
// held already from another computer (so this terminal did not send them).
struct SyncFlushOutcome {
  int completed = 0;
  int alreadyInCloud = 0;
};

// The outbound sync queue of one terminal scope. It prepares the queued
// change of every retail and shop write (the caller stores it with its
// record) and sends the queue to the cloud backend, one task at a time, with
// receipt evidence.
//
// Built once per runtime scope and shared: a running flush keeps the
// coordinator, its backend port and the store alive until it ends, so the
// controller may replace its runtime scope while a push is under way.
// Everything runs on the UI thread.
class SyncCoordinator : public std::enable_shared_from_this<SyncCoordinator> {
 public:
  static std::shared_ptr<SyncCoordinator> create(std::shared_ptr<SqliteLocalStore> store,
                                                 std::shared_ptr<BackendSyncPort> port,
                                                 SyncContext context, SyncBoundaryGuard guard = {},
                                                 QueueResolutionService resolution = {});

  // A coordinator that only prepares the tasks of `store` in `context`
  // (preparePendingTask, prepareMutableMutation): the queue of a shop file
  // that is not the running shop yet, such as a copy being restored. It
  // has no backend port; its flush sends nothing and returns 0.
  static std::shared_ptr<SyncCoordinator> createPreparing(std::shared_ptr<SqliteLocalStore> store,
                                                          SyncContext context);

  const SyncContext& context() const { return m_context; }
  BackendSyncPort& port() const { return *m_port; }
  bool isFlushing() const { return m_flushing; }

  // A pending task for the record, ready to be stored with it; stores
  // nothing. Its payload is normalised by the boundary guard against the
  // active scope: a payload naming another scope fails with the guard's
  // SyncBoundaryViolation after a "sync_queue.boundary_violation" audit event
  // has been stored (outside any transaction of the caller, so it stays when
  // the write is abandoned). Without `sequenceNumber` the task takes the
  // store's next one; a write that queues several tasks numbers them itself.
  SyncTask preparePendingTask(const QString& entityId, const QString& entityType,
                              SyncOperation operation, const JsonMap& payload,
                              std::optional<std::int64_t> sequenceNumber = std::nullopt);

  // The same for a record that can be edited again: the record's queued
  // tasks that have not reached the backend (pending or failed) are
  // superseded, and a change of a record whose create never reached the
  // backend stays a create (unless it deletes it). Refused with a
  // StateError while a task of the record is being sent. The actor texts
  // (role name, user id) are archived with the superseded records.
  PreparedMutableSyncMutation prepareMutableMutation(
      const QString& entityId, const QString& entityType, SyncOperation operation,
      const JsonMap& payload, const std::optional<QString>& resolvedByRole,
      const std::optional<QString>& resolvedByUserId);

  // Queues the shop's onboarding ("tenant_onboarding", create) at once and
  // returns the stored task.
  SyncTask enqueueMutation(const QString& entityId, const JsonMap& payload);

  // Sends the retryable tasks of the scope in queue order and returns how
  // many were completed (pushed, or found already applied: a change a
  // manager adopted from a restored copy also by its receipt under a device
  // the shop file was restored from, see AdoptedReceipts); 0 at once when a
  // flush is already running. A task's failure is recorded on the task
  // (retried after a back-off of 15, 30, 60, 120, then 300 s; held for
  // manager review when it breaks the scope boundary, another computer's
  // device included, so it is never sent under that device; resolved out of the
  // queue when the backend refuses it for good), never thrown. A failure of
  // the store ends the run and is passed on.
  QCoro::Task<int> flush();
  // The same run, telling apart the changes the cloud held already. A
  // change a restored copy brought and a manager adopted here
  // (cameWithRestoredCopy) that the cloud answers as one it holds (its key
  // refused as used for another request, or answered with its receipt
  // under another device of the shop) was sent by another computer that
  // held a copy of it: it is done, with a "sync_queue.already_in_cloud"
  // audit event naming the cloud's answer, and the run goes on.
  QCoro::Task<SyncFlushOutcome> flushCounting();

 private:
  struct Passkey {};

 public:
  SyncCoordinator(Passkey, std::shared_ptr<SqliteLocalStore> store,
                  std::shared_ptr<BackendSyncPort> port, SyncContext context,
                  SyncBoundaryGuard guard, QueueResolutionService resolution);

 private:
  struct BoundaryAuditSubject {
    QString stage;
    std::optional<QString> entityType{};
    std::optional<QString> entityId{};
    const SyncTask* task = nullptr;
    JsonMap extraDetails = JsonMap::object();
  };

  void recordBoundaryAudit(const BoundaryAuditSubject& subject, const QString& errorText);
  // Backfills the queue's cloud ids when the shop is cloud-linked.
  void backfillCloudScopeForLinkedQueue(const std::optional<LocalCloudIdentityMapping>& mapping);
  // The task as it is pushed; a task of another computer's device
  // (SyncBoundaryGuard::checkTaskDevice) or whose payload cannot be read
  // fails as a boundary violation, so it is held for review instead of
  // sent or retried.
  SyncTask normalizeForFlush(const SyncTask& task,
                             const std::optional<QString>& cloudDeviceId) const;
  std::optional<SyncTask> stillQueued(const SyncTask& listed);
  void completeFromReceipt(const SyncTask& ready, const JsonMap& receipt);
  // Completes `ready`, a change the cloud holds already from another
  // computer, by the cloud's `answer` (with `receipt` when it gave one):
  // the task, its archive row and its audit event in one transaction.
  void completeAlreadyInCloud(const SyncTask& ready, const std::optional<JsonMap>& receipt,
                              const JsonMap& answer);
  // An audit event of this flush about `task`, its id made of `idPart`.
  AuditEvent flushAuditEvent(const QString& idPart, const QString& eventType, const SyncTask& task,
                             const JsonMap& details) const;
  void recordTaskFailure(const SyncTask& task, std::exception_ptr failure);
  // The refused task stored as `failed`, archived as resolved and audited,
  // in one transaction.
  void resolveRejectedTask(const SyncTask& failed, const RemoteSyncRejectedException& refusal,
                           UtcDateTime now);

  std::shared_ptr<SqliteLocalStore> m_store;
  std::shared_ptr<BackendSyncPort> m_port;
  SyncContext m_context;
  SyncBoundaryGuard m_guard;
  QueueResolutionService m_resolution;
  bool m_flushing = false;
};

}  // namespace velmorant
