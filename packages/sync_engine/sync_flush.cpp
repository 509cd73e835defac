// The sending half of the sync coordinator: one run over the retryable
// queue of the scope.
#include "sync_engine/sync_coordinator.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_local/gold/gold_record_idempotency_key.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/sync/held_sync_task_adoption.h"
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

// Whether the receipt `receipt`, read for an adopted change, was made
// under another device than this terminal's (local or cloud id).
bool madeUnderAnotherDevice(const JsonMap& receipt, const SyncContext& context,
                            const std::optional<QString>& cloudDevice) {
  auto member = receipt.find("deviceId");
  if (member == receipt.end() || !member->is_string()) return false;
  const QString device = QString::fromStdString(member->get<std::string>());
  return device != context.deviceId && (!cloudDevice || device != *cloudDevice);
}

// The cloud's answer that showed it held a change already, as the audit
// event names it: a receipt of the change's key (found in a receipt list,
// or answering its push) ...
JsonMap receiptAnswer(const char* source, const JsonMap& receipt) {
  JsonMap answer = JsonMap::object();
  answer["source"] = source;
  for (const char* key : {"receiptId", "status", "deviceId", "processedAt"}) {
    answer[key] = receipt.contains(key) ? receipt[key] : JsonMap(nullptr);
  }
  return answer;
}

// ... or its refusal of the push's key as used for another request.
JsonMap refusalAnswer(const RemoteSyncRejectedException& refusal) {
  JsonMap answer = JsonMap::object();
  answer["source"] = "push";
  answer["statusCode"] = refusal.statusCode();
  answer["code"] = refusal.code().toStdString();
  answer["message"] = refusal.message().toStdString();
  return answer;
}

// The archive body of a change completed by `receipt`: the single member
// "receipt".
QString receiptResponseBody(const JsonMap& receipt) {
  JsonMap body = JsonMap::object();
  body["receipt"] = receipt;
  return json::encode(body);
}

// Whether the key of `task` is its record's (keyNamesItsRecord), a gold
// record's key read from its row in `store`.
bool keyIsItsRecords(SqliteLocalStore& store, const SyncTask& task) {
  std::optional<QString> goldKey;
  if (task.entityType().startsWith(QLatin1String("gold_"))) {
    goldKey = goldRecordIdempotencyKey(store, task.entityType(), task.entityId());
  }
  return keyNamesItsRecord(task, goldKey);
}

// A task done by the cloud's evidence: written as being sent, without an
// error, a wait or a review.
SyncTask doneCopy(const SyncTask& ready) {
  return ready.copyWith({.conflictStatus = SyncConflictStatus::none,
                         .state = SyncState::syncing,
                         .lastError = std::optional<QString>(),
                         .nextAttemptAt = std::optional<UtcDateTime>(),
                         .requiresManagerReview = false});
}

}  // namespace

QCoro::Task<int> SyncCoordinator::flush() {
  const SyncFlushOutcome outcome = co_await flushCounting();
  co_return outcome.completed;
}

QCoro::Task<SyncFlushOutcome> SyncCoordinator::flushCounting() {
  // A coordinator that only prepares tasks has nothing to send them to.
  if (m_flushing || !m_port) co_return SyncFlushOutcome();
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
  SyncFlushOutcome outcome;
  for (const SyncTask& entry : listed) {
    // The list was read before the first push; a task replaced by a newer
    // change, or resolved by a manager, while an earlier one was on the wire
    // is not sent.
    const std::optional<SyncTask> task = stillQueued(entry);
    if (!task) continue;
    try {
      const SyncTask ready = normalizeForFlush(*task, cloudDevice);
      std::optional<JsonMap> receipt;
      bool adoptedRead = false;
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
        adoptedRead = true;
      } else if (mayHaveRemoteReceipt(*task)) {
        receipt = co_await findRemoteReceipt(port, ready, m_context);
      }
      if (receipt && adoptedRead && madeUnderAnotherDevice(*receipt, m_context, cloudDevice)) {
        // Another computer sent it: the cloud held it before this run.
        completeAlreadyInCloud(ready, receipt, receiptAnswer("receipt list", *receipt));
        ++outcome.alreadyInCloud;
      } else if (receipt) {
        completeFromReceipt(ready, *receipt);
      } else {
        const SyncTask sending = ready.copyWith({.state = SyncState::syncing,
                                                 .lastError = std::optional<QString>(),
                                                 .nextAttemptAt = std::optional<UtcDateTime>()});
        m_store->updateTask(sending);
        // A change a restored copy brought that the cloud answers as one it
        // holds already: only a computer holding a copy of the change could
        // have sent its key, when that key is the change's record's own (a
        // changed copy may give a change another record's key, which that
        // record's change took first).
        const bool restoredChange = cameWithRestoredCopy(*task, m_context.deviceId);
        std::optional<JsonMap> heldAnswer;
        std::optional<JsonMap> heldReceipt;
        SyncPushResult pushed;
        try {
          pushed = co_await port->pushTask(sending);
        } catch (const RemoteSyncRejectedException& refusal) {
          if (!restoredChange || !isKeyReusedRefusal(refusal) ||
              !keyIsItsRecords(*m_store, sending)) {
            throw;
          }
          heldAnswer = refusalAnswer(refusal);
        } catch (const RemoteReceiptEvidenceError& error) {
          if (restoredChange) heldReceipt = otherDevicesReceiptOf(error, sending);
          if (!heldReceipt) throw;
          heldAnswer = receiptAnswer("push", *heldReceipt);
        }
        if (heldAnswer) {
          completeAlreadyInCloud(sending, heldReceipt, *heldAnswer);
          ++outcome.alreadyInCloud;
        } else {
          const QString receiptId = trimText(pushed.syncReceiptId.value_or(QString()));
          m_store->recordSyncAcknowledgement(sending, receiptId, pushed.syncedAt,
                                             pushed.responseBody, pushed.statusCode);
          m_store->finalizeSuccessfulSyncTask(sending, receiptId, pushed.syncedAt,
                                              pushed.responseBody);
        }
      }
      ++outcome.completed;
    } catch (...) {
      recordTaskFailure(*task, std::current_exception());
    }
  }
  co_return outcome;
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
  const QString responseBody = receiptResponseBody(receipt);
  const SyncTask acknowledged = doneCopy(ready);
  m_store->updateTask(acknowledged);
  m_store->recordSyncAcknowledgement(acknowledged, receiptId, processedAt, responseBody, 200);
  m_store->finalizeSuccessfulSyncTask(acknowledged, receiptId, processedAt, responseBody);
}

void SyncCoordinator::completeAlreadyInCloud(const SyncTask& ready,
                                             const std::optional<JsonMap>& receipt,
                                             const JsonMap& answer) {
  const SyncTask done = doneCopy(ready);
  JsonMap details = JsonMap::object();
  details["phase"] = "flush";
  details["taskId"] = done.id().toStdString();
  details["idempotencyKey"] = json::text(done.idempotencyKey());
  details["answer"] = answer;
  const AuditEvent event =
      flushAuditEvent(QStringLiteral("sync_already_in_cloud"),
                      QString::fromLatin1(kAlreadyInCloudEventType), done, details);
  // The change done, its archive row and its audit event: all of it or none.
  m_store->runInImmediateTransaction([&] {
    m_store->updateTask(done);
    if (receipt) {
      const QString receiptId = listedReceiptId(*receipt).value_or(QString());
      const UtcDateTime processedAt = receiptProcessedAt(*receipt);
      const QString responseBody = receiptResponseBody(*receipt);
      m_store->recordSyncAcknowledgement(done, receiptId, processedAt, responseBody, 200);
      m_store->finalizeSuccessfulSyncTaskInCurrentTransaction(done, receiptId, processedAt,
                                                              responseBody);
    } else {
      // No receipt to keep: the task's own key names what the cloud holds.
      m_store->finalizeSyncTaskTheCloudHoldsInCurrentTransaction(
          done, QStringLiteral("held-by-cloud:") + done.id(), event.occurredAt,
          json::encode(answer));
    }
    m_store->recordAuditEvent(event);
  });
}

AuditEvent SyncCoordinator::flushAuditEvent(const QString& idPart, const QString& eventType,
                                            const SyncTask& task, const JsonMap& details) const {
  const UtcDateTime now = UtcDateTime::now();
  return AuditEvent{
      .id = ScopedIdFactory::create(QStringLiteral("audit"), {idPart, QStringLiteral("flush")},
                                    {.tenantId = m_context.tenantId,
                                     .storeId = m_context.storeId,
                                     .deviceId = m_context.deviceId,
                                     .now = now}),
      .eventType = eventType,
      .occurredAt = now,
      .tenantId = m_context.tenantId,
      .storeId = m_context.storeId,
      .branchId = m_context.branchId,
      .deviceId = m_context.deviceId,
      .entityType = task.entityType(),
      .entityId = task.entityId(),
      .detailJson = json::encode(details),
  };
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
  const AuditEvent event =
      flushAuditEvent(QStringLiteral("sync_remote_rejection"),
                      QStringLiteral("sync_queue.remote_rejection"), failed, details);
  // The refused task as stored, archived as resolved, and its audit event:
  // all of it or none.
  m_store->runInImmediateTransaction([&] {
    m_store->updateTask(failed);
    m_store->finalizeResolvedSyncTaskInCurrentTransaction(record);
    m_store->recordAuditEvent(event);
  });
}

}  // namespace velmorant
