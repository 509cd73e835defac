#include "sync_engine/remote_receipt_lookup.h"

#include "core_domain/text_utils.h"
#include "data_remote/http_remote_backend.h"
#include "data_remote/remote_errors.h"
#include "sync_engine/backend_sync_port.h"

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

// Checks one receipt of a page; true when it is the task's own.
bool isTasksReceipt(const JsonMap& receipt, const QString& idempotencyKey,
                    const QString& fingerprint) {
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
  if (*key != idempotencyKey) return false;
  // The backend keeps one request per key within the tenant: a receipt of
  // the task's key made for any other request (another payload, operation or
  // record) means the key is taken, and pushing would be refused.
  if (textOf(receipt, "requestFingerprint") != fingerprint) {
    failLookup(QStringLiteral(
        "Remote receipt lookup requestFingerprint does not match the local task payload."));
  }
  if (*status != QLatin1String("APPLIED") && *status != QLatin1String("DUPLICATE")) {
    failLookup(
        QStringLiteral("Remote receipt lookup found receipt for task with non-applied status ") +
        *status + QLatin1Char('.'));
  }
  return true;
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

QCoro::Task<std::optional<JsonMap>> findRemoteReceipt(std::shared_ptr<BackendSyncPort> port,
                                                      SyncTask task, SyncContext context) {
  if (isBlank(task.idempotencyKey())) co_return std::nullopt;
  const QString idempotencyKey = *task.idempotencyKey();
  const QString fingerprint = RemoteSyncRequest::fromTask(task).requestFingerprint();

  RemotePullRequest request{
      .tenantId = scopeId(task.cloudTenantId(), task.localTenantId(), context.tenantId),
      .storeId = scopeId(task.cloudStoreId(), task.localStoreId(), context.storeId),
      .branchId = scopeId(task.cloudBranchId(), task.localBranchId(), context.branchId),
      .deviceId = scopeId(task.cloudDeviceId(), task.localDeviceId(), context.deviceId),
      .sinceRevision = QStringLiteral("0"),
      .cursor = std::nullopt,
      .limit = kReceiptLookupPageSize,
  };
  for (int page = 0; page < kReceiptLookupPageLimit; ++page) {
    RemoteReceiptListResponse answer;
    try {
      answer = co_await port->backend().listReceipts(request);
    } catch (const RemoteReceiptEvidenceError&) {
      throw;  // the page itself is bad evidence; its message says why
    } catch (const std::exception& error) {
      failLookup(QStringLiteral("Remote receipt lookup failed before completion: ") +
                 errorDisplayText(error));
    }
    for (const JsonMap& receipt : answer.receipts) {
      if (isTasksReceipt(receipt, idempotencyKey, fingerprint)) co_return receipt;
    }
    if (!answer.hasMore) co_return std::nullopt;
    request.sinceRevision = answer.nextRevision;
    request.cursor = answer.nextCursor;
  }
  // Not within the page limit: the push asks the backend itself, whose
  // idempotency answers a change it already holds with its first receipt.
  co_return std::nullopt;
}

}  // namespace velmorant
