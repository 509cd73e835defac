#include "sync_engine/remote_receipt_lookup.h"

#include "core_domain/text_utils.h"
#include "data_remote/http_remote_backend.h"
#include "data_remote/remote_errors.h"
#include "sync_engine/backend_sync_port.h"

#include <algorithm>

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

// The record an adopted change names, as its request does.
struct AdoptedRecord {
  QString entityType;
  QString entityId;
};

// A receipt's record where it names one: its "entityType" and "entityId"
// when they are texts.
bool receiptNamesRecord(const JsonMap& receipt, const AdoptedRecord& record) {
  const std::optional<QString> entityType = textOf(receipt, "entityType");
  const std::optional<QString> entityId = textOf(receipt, "entityId");
  return (!entityType || *entityType == record.entityType) &&
         (!entityId || *entityId == record.entityId);
}

// Checks one receipt of a page; true when it is the task's own. `adopted`
// is the record of a change a manager adopted here, whose receipt may have
// been made for the payload the other computer sent.
bool isTasksReceipt(const JsonMap& receipt, const QString& idempotencyKey,
                    const QString& fingerprint, const std::optional<AdoptedRecord>& adopted) {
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
  // record) means the key is taken, and pushing would be refused. An
  // adopted change is the one exception: the computer it came from sent it
  // with the payload as that computer held it (naming its device), so its
  // receipt is the change's own when it names the same record.
  if (textOf(receipt, "requestFingerprint") != fingerprint &&
      (!adopted || !receiptNamesRecord(receipt, *adopted))) {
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

// The device scopes a task's receipt is looked up under: its own, then,
// for an adopted change, each device the copy came from, once.
std::vector<QString> lookupDevices(const QString& ownDevice, bool adopted,
                                   const std::vector<QString>& restoredFromDevices) {
  std::vector<QString> devices{ownDevice};
  if (!adopted) return devices;
  for (const QString& given : restoredFromDevices) {
    const QString device = trimText(given);
    if (device.isEmpty() || std::find(devices.begin(), devices.end(), device) != devices.end()) {
      continue;
    }
    devices.push_back(device);
  }
  return devices;
}

// A list refused for good, and not for want of a valid token: the backend
// will not show this scope's receipts to this terminal.
bool isClosedScope(const RemoteSyncRejectedException& refusal) {
  return !refusal.retryable() && !refusal.isAuthOrTokenFailure();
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

QCoro::Task<std::optional<JsonMap>> findRemoteReceipt(std::shared_ptr<BackendSyncPort> port,
                                                      SyncTask task, SyncContext context,
                                                      std::vector<QString> restoredFromDevices) {
  if (isBlank(task.idempotencyKey())) co_return std::nullopt;
  const QString idempotencyKey = *task.idempotencyKey();
  const RemoteSyncRequest pushed = RemoteSyncRequest::fromTask(task);
  const QString fingerprint = pushed.requestFingerprint();
  std::optional<AdoptedRecord> adopted;
  if (isAdoptedTask(task)) {
    adopted =
        AdoptedRecord{.entityType = pushed.entityType, .entityId = pushed.entityIdForContract()};
  }

  RemotePullRequest request{
      .tenantId = scopeId(task.cloudTenantId(), task.localTenantId(), context.tenantId),
      .storeId = scopeId(task.cloudStoreId(), task.localStoreId(), context.storeId),
      .branchId = scopeId(task.cloudBranchId(), task.localBranchId(), context.branchId),
      .deviceId = scopeId(task.cloudDeviceId(), task.localDeviceId(), context.deviceId),
      .sinceRevision = QStringLiteral("0"),
      .cursor = std::nullopt,
      .limit = kReceiptLookupPageSize,
  };
  const std::vector<QString> devices =
      lookupDevices(request.deviceId, adopted.has_value(), restoredFromDevices);
  for (std::size_t scope = 0; scope < devices.size(); ++scope) {
    request.deviceId = devices[scope];
    request.sinceRevision = QStringLiteral("0");
    request.cursor.reset();
    for (int page = 0; page < kReceiptLookupPageLimit; ++page) {
      RemoteReceiptListResponse answer;
      bool closed = false;
      try {
        answer = co_await port->backend().listReceipts(request);
      } catch (const RemoteReceiptEvidenceError&) {
        throw;  // the page itself is bad evidence; its message says why
      } catch (const RemoteSyncRejectedException& refusal) {
        // Another computer's receipts the backend will not show: the push
        // asks the backend itself.
        if (scope == 0 || !isClosedScope(refusal)) {
          failLookup(QStringLiteral("Remote receipt lookup failed before completion: ") +
                     errorDisplayText(refusal));
        }
        closed = true;
      } catch (const std::exception& error) {
        failLookup(QStringLiteral("Remote receipt lookup failed before completion: ") +
                   errorDisplayText(error));
      }
      if (closed) break;
      for (const JsonMap& receipt : answer.receipts) {
        if (isTasksReceipt(receipt, idempotencyKey, fingerprint, adopted)) co_return receipt;
      }
      if (!answer.hasMore) break;
      request.sinceRevision = answer.nextRevision;
      request.cursor = answer.nextCursor;
    }
  }
  // Not found, or not within the page limit: the push asks the backend
  // itself, whose idempotency answers a change it already holds with its
  // first receipt.
  co_return std::nullopt;
}

}  // namespace velmorant
