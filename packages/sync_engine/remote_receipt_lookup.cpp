#include "sync_engine/remote_receipt_lookup.h"

#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_remote/http_remote_backend.h"
#include "data_remote/remote_errors.h"
#include "sync_engine/backend_sync_port.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace velmorant {

namespace {

const std::string* textMember(const JsonMap& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

std::optional<QString> textOf(const JsonMap& map, const char* key) {
  const std::string* text = textMember(map, key);
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

bool hasSurroundingBlanks(const QString& text) { return trimText(text) != text; }

[[noreturn]] void failLookup(const QString& message) { throw RemoteReceiptLookupError(message); }

// The lookup scope: each id of the task's cloud scope where it has one, else
// of its local scope, else of the active context.
QString scopeId(const std::optional<QString>& cloud, const std::optional<QString>& local,
                const QString& fallback) {
  for (const auto* value : {&cloud, &local}) {
    if (*value) {
      const QString trimmed = trimText(**value);
      if (!trimmed.isEmpty()) return trimmed;
    }
  }
  return fallback;
}

// The key of one listed receipt, once its receipt id, key and status are
// checked as canonical evidence (every receipt read is).
QString checkedReceiptKey(const JsonMap& receipt) {
  const std::optional<QString> receiptId = listedReceiptId(receipt);
  if (!receiptId || hasSurroundingBlanks(*receiptId)) {
    failLookup(QStringLiteral(
        "Remote receipt lookup receipt id must be canonical non-blank receipt evidence."));
  }
  const std::optional<QString> key = textOf(receipt, "idempotencyKey");
  if (!key || isBlank(*key) || hasSurroundingBlanks(*key)) {
    failLookup(
        QStringLiteral("Remote receipt lookup idempotencyKey must be present as a "
                       "canonical non-blank string."));
  }
  const std::optional<QString> status = textOf(receipt, "status");
  if (!status || isBlank(*status) || hasSurroundingBlanks(*status)) {
    failLookup(
        QStringLiteral("Remote receipt lookup status must be present as canonical receipt "
                       "evidence."));
  }
  if (*status != status->toUpper()) {
    failLookup(
        QStringLiteral("Remote receipt lookup status must be uppercase canonical receipt "
                       "evidence."));
  }
  return *key;
}

// The part of `request`'s fingerprint that names its record and what is
// done to it, "type|id|operation|": all of it but the payload text it ends
// with.
QString recordPartOf(const RemoteSyncRequest& request, const QString& fingerprint) {
  return fingerprint.left(fingerprint.size() - request.payloadJson.size());
}

// Checks the receipt of `request`'s key: it must have been made for this
// request, and applied. The backend keeps one request per key within the
// tenant: a receipt of the key made for any other request (another payload,
// operation or record) means the key is taken, and pushing would be
// refused. A change a manager adopted here (`adopted`) is the one
// exception: the computer it came from sent it with the payload as that
// computer held it (naming its device), so its receipt is the change's own
// when its fingerprint names the same record and operation.
void checkTasksReceipt(const JsonMap& receipt, const RemoteSyncRequest& request, bool adopted) {
  const QString fingerprint = request.requestFingerprint();
  const QString made = textOf(receipt, "requestFingerprint").value_or(QString());
  if (made != fingerprint && (!adopted || !made.startsWith(recordPartOf(request, fingerprint)))) {
    failLookup(QStringLiteral(
        "Remote receipt lookup requestFingerprint does not match the local task payload."));
  }
  const QString status = textOf(receipt, "status").value_or(QString());
  if (status != QLatin1String("APPLIED") && status != QLatin1String("DUPLICATE")) {
    failLookup(
        QStringLiteral("Remote receipt lookup found receipt for task with non-applied status ") +
        status + QLatin1Char('.'));
  }
}

// The lookup scope of a normalised task, from revision "0".
RemotePullRequest lookupScope(const SyncTask& task, const SyncContext& context) {
  return RemotePullRequest{
      .tenantId = scopeId(task.cloudTenantId(), task.localTenantId(), context.tenantId),
      .storeId = scopeId(task.cloudStoreId(), task.localStoreId(), context.storeId),
      .branchId = scopeId(task.cloudBranchId(), task.localBranchId(), context.branchId),
      .deviceId = scopeId(task.cloudDeviceId(), task.localDeviceId(), context.deviceId),
      .sinceRevision = QStringLiteral("0"),
      .cursor = std::nullopt,
      .limit = kReceiptLookupPageSize,
  };
}

// One text for a lookup scope, to tell scopes apart.
QString scopeText(const RemotePullRequest& scope) {
  return QStringList{scope.tenantId, scope.storeId, scope.branchId, scope.deviceId}.join(
      QLatin1Char('\n'));
}

// The device lists an adopted change's receipt is looked up in: this
// terminal's, then each device the copy came from, once.
std::vector<QString> adoptedLookupDevices(const QString& ownDevice,
                                          const std::vector<QString>& restoredFromDevices) {
  std::vector<QString> devices{ownDevice};
  for (const QString& given : restoredFromDevices) {
    const QString device = trimText(given);
    if (device.isEmpty() || std::find(devices.begin(), devices.end(), device) != devices.end()) {
      continue;
    }
    devices.push_back(device);
  }
  return devices;
}

[[noreturn]] void failLookupBeforeCompletion(const std::exception& error) {
  failLookup(QStringLiteral("Remote receipt lookup failed before completion: ") +
             errorDisplayText(error));
}

}  // namespace

RemoteReceiptLookupError::RemoteReceiptLookupError(const QString& message)
    : VelmorantError(message, message) {}

bool mayHaveRemoteReceipt(const SyncTask& task) {
  const bool neverSent = task.state() == SyncState::pending && task.retryCount() == 0 &&
                         !task.requiresManagerReview() && !task.reviewAdoptedAt() &&
                         !task.reviewAdoptedByUserId() && !task.reviewAdoptedByRole();
  return !neverSent;
}

std::optional<QString> listedReceiptId(const JsonMap& receipt) {
  for (const char* key : {"receiptId", "id", "syncReceiptId"}) {
    if (auto text = textOf(receipt, key); text && !isBlank(*text)) return text;
  }
  return std::nullopt;
}

UtcDateTime receiptProcessedAt(const JsonMap& receipt) {
  for (const char* key : {"processedAtIso", "processedAt", "appliedAt", "createdAt", "updatedAt"}) {
    if (auto text = textOf(receipt, key)) {
      if (auto time = UtcDateTime::tryParse(*text)) return *time;
    }
  }
  return UtcDateTime::now();
}

bool isAdoptedTask(const SyncTask& task) { return task.reviewAdoptedAt().has_value(); }

bool cameWithRestoredCopy(const SyncTask& task, const QString& ownDeviceId) {
  if (!isAdoptedTask(task)) return false;
  if (task.id().startsWith(QLatin1String(kRestoredSyncTaskIdPrefix))) return true;
  const QString madeBy = trimText(task.createdByDeviceId().value_or(QString()));
  return !madeBy.isEmpty() && madeBy != trimText(ownDeviceId);
}

bool isKeyReusedRefusal(const RemoteSyncRejectedException& refusal) {
  return isFinalRefusal(refusal) &&
         trimText(refusal.code()).toLower() == QLatin1String("idempotency_key_reused");
}

bool keyNamesItsRecord(const SyncTask& task, const std::optional<QString>& goldRecordKey) {
  if (isBlank(task.idempotencyKey())) return false;
  const QString& key = *task.idempotencyKey();
  // What follows the last `separator`, when it is all of `accepted`'s kind.
  const auto endsWith = [&key](QChar separator, const auto& accepted) {
    const qsizetype at = key.lastIndexOf(separator);
    const QString tail = at < 0 ? QString() : key.mid(at + 1);
    return !tail.isEmpty() && std::all_of(tail.cbegin(), tail.cend(), accepted) ? at : -1;
  };
  if (key.startsWith(QLatin1String(kRestoredSyncTaskIdPrefix))) {
    const qsizetype digest = endsWith(QLatin1Char(':'), [](QChar c) {
      return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
    const QString record =
        QLatin1Char(':') + task.entityType() + QLatin1Char(':') + task.entityId();
    return digest > 0 && key.left(digest).endsWith(record);
  }
  if (task.entityType().startsWith(QLatin1String("gold_"))) {
    if (goldRecordKey && isBlank(*goldRecordKey)) return false;
    // The record's own key; where its row keeps none, a key ending with
    // its id.
    const auto isRecordKey = [&](const QString& text) {
      return goldRecordKey ? text == *goldRecordKey
                           : text.endsWith(QLatin1Char(':') + task.entityId());
    };
    if (isRecordKey(key)) return true;
    const qsizetype suffix = key.lastIndexOf(QLatin1Char(':'));
    return suffix > 0 && suffix + 1 < key.size() && isRecordKey(key.left(suffix));
  }
  const qsizetype stamp = endsWith(QLatin1Char('_'), [](QChar c) { return c.isDigit(); });
  const QString record = QLatin1Char('_') + ScopedIdFactory::normalizeSegment(task.entityType()) +
                         QLatin1Char('_') + ScopedIdFactory::normalizeSegment(task.entityId());
  return key.startsWith(QLatin1String("sync_")) && stamp > 0 && key.left(stamp).endsWith(record);
}

std::optional<JsonMap> otherDevicesReceiptOf(const RemoteReceiptEvidenceError& error,
                                             const SyncTask& task) {
  const std::optional<JsonMap>& receipt = error.otherScopeReceipt();
  if (!receipt || !receipt->is_object() || isBlank(task.idempotencyKey())) return std::nullopt;
  const RemoteSyncRequest request = RemoteSyncRequest::fromTask(task);
  const std::pair<const char*, const QString*> same[] = {
      {"tenantId", &request.tenantId},
      {"storeId", &request.storeId},
      {"branchId", &request.branchId},
      {"idempotencyKey", &*task.idempotencyKey()},
  };
  for (const auto& [key, value] : same) {
    if (textOf(*receipt, key) != std::optional(*value)) return std::nullopt;
  }
  if (isBlank(textOf(*receipt, "deviceId")) || !listedReceiptId(*receipt)) return std::nullopt;
  try {
    checkTasksReceipt(*receipt, request, true);
  } catch (const RemoteReceiptLookupError&) {
    return std::nullopt;
  }
  return receipt;
}

bool isFinalRefusal(const RemoteSyncRejectedException& refusal) {
  return !refusal.retryable() && refusal.statusCode() != 401 && !refusal.isAuthOrTokenFailure();
}

QCoro::Task<std::optional<JsonMap>> findRemoteReceipt(std::shared_ptr<BackendSyncPort> port,
                                                      SyncTask task, SyncContext context) {
  if (isBlank(task.idempotencyKey())) co_return std::nullopt;
  const QString idempotencyKey = *task.idempotencyKey();
  const RemoteSyncRequest pushed = RemoteSyncRequest::fromTask(task);
  RemotePullRequest request = lookupScope(task, context);
  for (int page = 0; page < kReceiptLookupPageLimit; ++page) {
    RemoteReceiptListResponse answer;
    try {
      answer = co_await port->backend().listReceipts(request);
    } catch (const RemoteReceiptEvidenceError&) {
      throw;  // the page itself is bad evidence; its message says why
    } catch (const std::exception& error) {
      failLookupBeforeCompletion(error);
    }
    for (const JsonMap& receipt : answer.receipts) {
      if (checkedReceiptKey(receipt) != idempotencyKey) continue;
      checkTasksReceipt(receipt, pushed, false);
      co_return receipt;
    }
    if (!answer.hasMore) break;
    request.sinceRevision = answer.nextRevision;
    request.cursor = answer.nextCursor;
  }
  // Not found, or not within the page limit: the push asks the backend
  // itself, whose idempotency answers a change it already holds with its
  // first receipt.
  co_return std::nullopt;
}

bool AdoptedReceipts::readFor(const SyncTask& task, const SyncContext& context) const {
  return scopeText(lookupScope(task, context)) == m_scope &&
         m_keys.contains(task.idempotencyKey().value_or(QString()));
}

std::optional<JsonMap> AdoptedReceipts::receiptOf(const SyncTask& task) const {
  if (m_failure) std::rethrow_exception(m_failure);
  if (isBlank(task.idempotencyKey())) return std::nullopt;
  const auto found = m_byKey.constFind(*task.idempotencyKey());
  if (found == m_byKey.cend()) return std::nullopt;
  checkTasksReceipt(*found, RemoteSyncRequest::fromTask(task), true);
  return *found;
}

QCoro::Task<AdoptedReceipts> readAdoptedReceipts(std::shared_ptr<BackendSyncPort> port,
                                                 SyncTask task, SyncContext context,
                                                 std::vector<QString> restoredFromDevices,
                                                 QSet<QString> keys) {
  AdoptedReceipts read;
  RemotePullRequest request = lookupScope(task, context);
  read.m_scope = scopeText(request);
  read.m_keys = std::move(keys);
  const std::vector<QString> devices = adoptedLookupDevices(request.deviceId, restoredFromDevices);
  try {
    for (std::size_t scope = 0; scope < devices.size(); ++scope) {
      request.deviceId = devices[scope];
      request.sinceRevision = QStringLiteral("0");
      request.cursor.reset();
      // Past the page limit the rest of this list is not read (see the
      // header); the next device's is.
      for (int page = 0; page < kAdoptedReceiptPageLimit; ++page) {
        RemoteReceiptListResponse answer;
        bool closed = false;
        try {
          answer = co_await port->backend().listReceipts(request);
        } catch (const RemoteReceiptEvidenceError&) {
          throw;  // the page itself is bad evidence; its message says why
        } catch (const RemoteSyncRejectedException& refusal) {
          // Another computer's receipts the backend will not show: the push
          // asks the backend itself.
          if (scope == 0 || !isFinalRefusal(refusal)) failLookupBeforeCompletion(refusal);
          closed = true;
        } catch (const std::exception& error) {
          failLookupBeforeCompletion(error);
        }
        if (closed) break;
        for (const JsonMap& receipt : answer.receipts) {
          const QString key = checkedReceiptKey(receipt);
          if (read.m_keys.contains(key) && !read.m_byKey.contains(key)) {
            read.m_byKey.insert(key, receipt);
          }
        }
        // Once every key has its receipt nothing read later counts: the
        // first receipt of a key is the one kept.
        if (!answer.hasMore || read.m_byKey.size() == read.m_keys.size()) break;
        request.sinceRevision = answer.nextRevision;
        request.cursor = answer.nextCursor;
      }
      if (read.m_byKey.size() == read.m_keys.size()) break;
    }
  } catch (...) {
    read.m_failure = std::current_exception();
  }
  co_return read;
}

}  // namespace velmorant
