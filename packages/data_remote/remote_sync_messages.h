#pragma once

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace velmorant {

class SyncTask;

// One queued change as the backend receives it.
struct RemoteSyncRequest {
  QString entityType{};
  QString payloadJson{};  // sent and fingerprinted exactly as stored
  QString operation{};    // "create", "update" or "delete"
  QString tenantId{};
  QString storeId{};
  QString branchId{};
  QString deviceId{};
  QString restoredFromDeviceId{};
  QString reviewAdoptedAt{};
  QString reviewAdoptedByUserId{};
  QString reviewAdoptedByRole{};
  QString idempotencyKey{};
  QString createdAtLocal{};

  // Scope ids are the task's cloud ids where it has them, else its own;
  // the idempotency key falls back to the task id. A payload that is not
  // JSON (a number beyond the range of a double included) fails with a
  // FormatError. `decodedPayload`, when given, receives the
  // payload as decodedPayload() gives it, so that a push need not decode it
  // again.
  static RemoteSyncRequest fromTask(const SyncTask& task, JsonMap* decodedPayload = nullptr);
  // The same request from a payload the caller has read already: only the
  // top-level members of `payload` are looked at, so a map of the payload's
  // top level alone will do.
  static RemoteSyncRequest fromTask(const SyncTask& task, const JsonMap& payload);

  // The payload as a map: an object stays itself, any other JSON value gives
  // an empty map; text that is not JSON fails with a FormatError.
  JsonMap decodedPayload() const;
  // The payload's "id" when it is a text that is not blank, else the
  // idempotency key.
  QString entityIdForContract() const;
  QString entityIdForContract(const JsonMap& decodedPayload) const;
  // "delete" for a delete, "upsert" otherwise.
  QString wireOperation() const;
  // entity type|contract entity id|wire operation|payload text.
  QString requestFingerprint() const;
  QString requestFingerprint(const JsonMap& decodedPayload) const;

  friend bool operator==(const RemoteSyncRequest&, const RemoteSyncRequest&) = default;
};

// One page of the backend's receipt list. Without a cursor the page starts
// after `sinceRevision`.
struct RemotePullRequest {
  QString tenantId{};
  QString storeId{};
  QString branchId{};
  QString deviceId{};
  QString sinceRevision = QStringLiteral("0");
  std::optional<QString> cursor{};
  int limit = 200;
};

struct RemotePushResponse {
  int statusCode = 0;
  QString body{};
  UtcDateTime syncedAt{};
  std::optional<QString> syncReceiptId{};
};

struct RemoteReceiptListResponse {
  std::vector<JsonMap> receipts{};
  bool hasMore = false;
  QString nextRevision{};
  std::optional<QString> nextCursor{};
};

}  // namespace velmorant
