// The sending half of the sync coordinator: one run over the retryable
// queue of the scope.
#include "sync_engine/sync_coordinator.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_local/sqlite_local_store.h"
#include "data_remote/remote_errors.h"
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/remote_receipt_lookup.h"
#include "sync_engine/sync_boundary_violation.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <iterator>

namespace velmorant {

namespace {

// Seconds until the next attempt of a task that has now failed `retryCount`
// times: 15, 30, 60, 120, then 300 for good.
std::int64_t retryDelaySeconds(std::int64_t retryCount) {
  constexpr std::array<std::int64_t, 5> kDelays{15, 30, 60, 120, 300};
  const std::int64_t index = std::clamp<std::int64_t>(retryCount, 1, kDelays.size()) - 1;
  return kDelays[static_cast<std::size_t>(index)];
}

// Clears the flushing flag however the run ends.
class FlushingFlag {
 public:
  explicit FlushingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
  ~FlushingFlag() { m_flag = false; }
  FlushingFlag(const FlushingFlag&) = delete;
  FlushingFlag& operator=(const FlushingFlag&) = delete;

 private:
  bool& m_flag;
};

QString failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return errorDisplayText(error);
  } catch (...) {
    return QStringLiteral("Unknown sync failure.");
  }
}

// The keys of the changes a manager adopted among `tasks`.
QSet<QString> adoptedKeys(const std::vector<SyncTask>& tasks) {
  QSet<QString> keys;
  for (const SyncTask& task : tasks) {
    if (isAdoptedTask(task) && !isBlank(task.idempotencyKey())) keys.insert(*task.idempotencyKey());
  }
  return keys;
}

}  // namespace

QCoro::Task<int> SyncCoordinator::flush() {
  // A coordinator that only prepares tasks has nothing to send them to.
  if (m_flushing || !m_port) co_return 0;
  // This run keeps the coordinator, its port and the store alive until it
  // ends, even when the controller replaces its runtime scope meanwhile.
  const std::shared_ptr<SyncCoordinator> self = shared_from_this();
  const std::shared_ptr<BackendSyncPort> port = m_port;
  const FlushingFlag flushing(m_flushing);

  const std::optional<LocalCloudIdentityMapping> mapping = m_store->getLocalCloudIdentityMapping();
  backfillCloudScopeForLinkedQueue(mapping);
  const std::optional<QString> cloudDevice = terminalCloudDeviceId(mapping, m_context.deviceId);
  const std::vector<SyncTask> listed = m_store->getRetryableTasks({.tenantId = m_context.tenantId,
                                                                   .storeId = m_context.storeId,
                                                                   .branchId = m_context.branchId,
                                                                   .deviceId = m_context.deviceId});
  // The receipts of the adopted changes of the run, read once (per lookup
  // scope) when the first of them is met, under this terminal's device and
  // the devices this shop file was restored from.
  std::vector<AdoptedReceipts> adoptedReceipts;
  int completed = 0;
  for (const SyncTask& entry : listed) {
    // The list was read before the first push; a task replaced by a newer
    // change, or resolved by a manager, while an earlier one was on the wire
    // is not sent.
    const std::optional<SyncTask> task = stillQueued(entry);
    if (!task) continue;
    try {
      const SyncTask ready = normalizeForFlush(*task, cloudDevice);
      std::optional<JsonMap> receipt;
      if (mayHaveRemoteReceipt(*task) && isAdoptedTask(ready) && !isBlank(ready.idempotencyKey())) {
        auto read = std::find_if(
            adoptedReceipts.begin(), adoptedReceipts.end(),
            [&](const AdoptedReceipts& receipts) { return receipts.readFor(ready, m_context); });
        if (read == adoptedReceipts.end()) {
          // A change adopted after the list was read is looked for too.
          QSet<QString> keys = adoptedKeys(listed);
          keys.insert(*ready.idempotencyKey());
          std::vector<QString> devices =
              devicesRestoredFrom(*m_store, m_context.tenantId, m_context.storeId);
          AdoptedReceipts fresh = co_await readAdoptedReceipts(port, ready, m_context,
                                                               std::move(devices), std::move(keys));
          adoptedReceipts.push_back(std::move(fresh));
          read = std::prev(adoptedReceipts.end());
        }
        receipt = read->receiptOf(ready);
      } else if (mayHaveRemoteReceipt(*task)) {
        receipt = co_await findRemoteReceipt(port, ready, m_context);
      }
      if (receipt) {
        completeFromReceipt(ready, *receipt);
      } else {
        const SyncTask sending = ready.copyWith({.state = SyncState::syncing,
                                                 .lastError = std::optional<QString>(),
                                                 .nextAttemptAt = std::optional<UtcDateTime>()});
        m_store->updateTask(sending);
        const SyncPushResult pushed = co_await port->pushTask(sending);
        const QString receiptId = trimText(pushed.syncReceiptId.value_or(QString()));
        m_store->recordSyncAcknowledgement(sending, receiptId, pushed.syncedAt, pushed.responseBody,
                                           pushed.statusCode);
        m_store->finalizeSuccessfulSyncTask(sending, receiptId, pushed.syncedAt,
                                            pushed.responseBody);
      }
      ++completed;
    } catch (...) {
      recordTaskFailure(*task, std::current_exception());
    }
  }
  co_return completed;
}

SyncTask SyncCoordinator::normalizeForFlush(const SyncTask& task,
                                            const std::optional<QString>& cloudDeviceId) const {
  // Never sent under another computer's device: held for review instead.
  m_guard.checkTaskDevice(m_context, task, cloudDeviceId);
  try {
    return m_guard.normalizeTask(m_context, task);
  } catch (const FormatError& error) {
    // A payload that cannot be read (broken JSON, a number beyond the range
    // of a double) never becomes readable by waiting: it is held for a
    // manager like any other task that breaks the boundary.
    throw SyncBoundaryViolation(QStringLiteral("Sync payload for %1:%2 is not readable JSON: %3")
                                    .arg(task.entityType(), task.entityId(), error.message()));
  }
}

void SyncCoordinator::backfillCloudScopeForLinkedQueue(
    const std::optional<LocalCloudIdentityMapping>& mapping) {
  if (mapping && mapping->mappingStatus == LocalCloudMappingStatus::cloudLinked) {
    m_store->backfillCloudSyncMetadata(*mapping);
  }
}

std::optional<SyncTask> SyncCoordinator::stillQueued(const SyncTask& listed) {
  std::optional<SyncTask> task = m_store->getLiveSyncTask(listed.id());
  if (task && task->requiresManagerReview()) return std::nullopt;
  return task;
}

void SyncCoordinator::completeFromReceipt(const SyncTask& ready, const JsonMap& receipt) {
  const QString receiptId = listedReceiptId(receipt).value_or(QString());
  const UtcDateTime processedAt = receiptProcessedAt(receipt);
  JsonMap body = JsonMap::object();
  body["receipt"] = receipt;
  const QString responseBody = json::encode(body);
  const SyncTask acknowledged = ready.copyWith({.conflictStatus = SyncConflictStatus::none,
                                                .state = SyncState::syncing,
                                                .lastError = std::optional<QString>(),
                                                .nextAttemptAt = std::optional<UtcDateTime>(),
                                                .requiresManagerReview = false});
  m_store->updateTask(acknowledged);
  m_store->recordSyncAcknowledgement(acknowledged, receiptId, processedAt, responseBody, 200);
  m_store->finalizeSuccessfulSyncTask(acknowledged, receiptId, processedAt, responseBody);
}

// The failed copy starts from the task as it was read (not its normalised
// copy): one more retry, state failed, the failure's text as last error.
void SyncCoordinator::recordTaskFailure(const SyncTask& task, std::exception_ptr failure) {
  const UtcDateTime now = UtcDateTime::now();
  const QString text = failureText(failure);
  const std::int64_t retryCount = task.retryCount() + 1;
  const SyncTask failed = task.copyWith(
      {.retryCount = retryCount, .state = SyncState::failed, .lastError = std::optional(text)});
  const SyncTask retryLater = failed.copyWith(
      {.nextAttemptAt = std::optional(now.addSeconds(retryDelaySeconds(retryCount)))});

  try {
    std::rethrow_exception(failure);
  } catch (const RemoteSyncRejectedException& refusal) {
    if (!isFinalRefusal(refusal)) {
      m_store->updateTask(retryLater);
      return;
    }
    resolveRejectedTask(failed.copyWith({.nextAttemptAt = std::optional<UtcDateTime>()}), refusal,
                        now);
  } catch (const SyncBoundaryViolation&) {
    // Held out of later runs until a manager adopts or resolves it; the hold
    // and its audit event stand or fall together.
    JsonMap extra = JsonMap::object();
    extra["retryCountAfterFailure"] = retryCount;
    extra["quarantinedForManagerReview"] = true;
    // A change a manager adopted once and that breaks the boundary again
    // waits for a new adoption: it is listed for review again, never kept
    // out of sight as adopted.
    SyncTask::Fields held = failed.fields();
    held.nextAttemptAt.reset();
    held.requiresManagerReview = true;
    held.reviewAdoptedAt.reset();
    held.reviewAdoptedByUserId.reset();
    held.reviewAdoptedByRole.reset();
    m_store->runInImmediateTransaction([&] {
      m_store->updateTask(SyncTask(std::move(held)));
      recordBoundaryAudit(
          {.stage = QStringLiteral("flush"), .task = &task, .extraDetails = std::move(extra)},
          text);
    });
  } catch (...) {
    m_store->updateTask(retryLater);
  }
}

void SyncCoordinator::resolveRejectedTask(const SyncTask& failed,
                                          const RemoteSyncRejectedException& refusal,
                                          UtcDateTime now) {
  const ResolvedSyncTaskRecord record =
      m_resolution.buildResolutionRecord(refusal.resolutionReason(), now, m_context, failed);

  JsonMap details = JsonMap::object();
  details["phase"] = "flush";
  details["taskId"] = failed.id().toStdString();
  details["statusCode"] = refusal.statusCode();
  details["retryable"] = refusal.retryable();
  details["code"] = refusal.code().isEmpty() ? JsonMap() : JsonMap(refusal.code().toStdString());
  details["message"] = refusal.message().toStdString();
  details["resolutionReason"] = record.resolutionReason.toStdString();
  const UtcDateTime auditedAt = UtcDateTime::now();
  const AuditEvent event{
      .id = ScopedIdFactory::create(
          QStringLiteral("audit"),
          {QStringLiteral("sync_remote_rejection"), QStringLiteral("flush")},
          {.tenantId = m_context.tenantId,
           .storeId = m_context.storeId,
           .deviceId = m_context.deviceId,
           .now = auditedAt}),
      .eventType = QStringLiteral("sync_queue.remote_rejection"),
      .occurredAt = auditedAt,
      .tenantId = m_context.tenantId,
      .storeId = m_context.storeId,
      .branchId = m_context.branchId,
      .deviceId = m_context.deviceId,
      .entityType = failed.entityType(),
      .entityId = failed.entityId(),
      .detailJson = json::encode(details),
  };
  // The refused task as stored, archived as resolved, and its audit event:
  // all of it or none.
  m_store->runInImmediateTransaction([&] {
    m_store->updateTask(failed);
    m_store->finalizeResolvedSyncTaskInCurrentTransaction(record);
    m_store->recordAuditEvent(event);
  });
}

}  // namespace velmorant
