#pragma once

#include "data_remote/json_http_client.h"
#include "data_remote/remote_errors.h"
#include "data_remote/remote_sync_messages.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmorant {

struct HttpRemoteBackendOptions {
  // Limit of each step of a request on its own (send, answer, body).
  std::chrono::milliseconds stepTimeout{std::chrono::seconds(8)};
  // Production: refuse, before sending, an address that is not https unless
  // it is on this computer. TLS certificates are always verified.
  bool httpsOnly = false;
};

// The JSON-over-HTTP client of the sync exchanges: pushes one queued change
// at a time and reads the backend's receipt list. Nothing in an answer is
// trusted: every push answer and every receipt must carry evidence (scope,
// idempotency key, request fingerprint, receipt id, status) matching the
// request, or the call fails with a RemoteReceiptEvidenceError. A status
// outside 200 to 299 is a RemoteSyncRejectedException.
//
// Requests go to the base address's host with the path
// "/api/sync/velmorant/push" or "/api/sync/velmorant/receipts/list"; the
// headers (typically "accept" and the bearer "authorization") are fixed when
// the backend is built. A backend may be destroyed while a request is under
// way: the request keeps what it needs until it ends.
class HttpRemoteBackend {
 public:
  HttpRemoteBackend(QUrl baseUri, HttpHeaderList headers, HttpRemoteBackendOptions options = {});
  ~HttpRemoteBackend();
  HttpRemoteBackend(const HttpRemoteBackend&) = delete;
  HttpRemoteBackend& operator=(const HttpRemoteBackend&) = delete;

  const QUrl& baseUri() const;
  const HttpHeaderList& headers() const;
  const HttpRemoteBackendOptions& options() const;
  QUrl pushUrl() const;
  QUrl receiptListUrl() const;

  // `decodedPayload` may hold the request's payload already decoded
  // (RemoteSyncRequest::fromTask gives it); it must match payloadJson.
  QCoro::Task<RemotePushResponse> push(RemoteSyncRequest request,
                                       std::optional<JsonMap> decodedPayload = std::nullopt);
  // As push(), for a payload text written exactly as the compact dump of its
  // decoded form writes it (the texts the sync queue holds): the text goes
  // out as it is, with the same bytes push() would send, without being
  // decoded and written again. Only the top-level members of
  // `payloadTopLevel` are looked at.
  QCoro::Task<RemotePushResponse> pushCompact(RemoteSyncRequest request, JsonMap payloadTopLevel);
  QCoro::Task<RemoteReceiptListResponse> listReceipts(RemotePullRequest request);

  // The body sent for a push, keys in wire order.
  static JsonMap pushBody(const RemoteSyncRequest& request);
  static JsonMap pushBody(const RemoteSyncRequest& request, JsonMap decodedPayload,
                          const QString& requestFingerprint);
  // The bytes pushCompact() sends: the dump of pushBody() for a compact
  // payload text, with the text itself in the payload's place.
  static QByteArray encodedCompactPushBody(const RemoteSyncRequest& request,
                                           const JsonMap& payloadTopLevel,
                                           const QString& requestFingerprint);
  // The body sent for a receipt-list page, keys in wire order.
  static JsonMap receiptListBody(const RemotePullRequest& request);

  // The refusal that an answer outside 200 to 299 stands for. It is final
  // (not retryable) only when the answer's JSON says "retryable": false, or
  // names an error code without saying whether it is retryable and the
  // status is none of 408, 425, 429 and 5xx; authentication and token
  // failures are always retryable. An empty 404 or 409, a proxy's page, a
  // redirect or a 5xx without a verdict are retryable.
  static RemoteSyncRejectedException rejectionFor(const JsonHttpResponse& response);

 private:
  struct State;

  static JsonMap pushBodyWith(const RemoteSyncRequest& request, const QString& entityId,
                              JsonMap payload, const QString& requestFingerprint);
  static QCoro::Task<RemotePushResponse> send(std::shared_ptr<State> state,
                                              RemoteSyncRequest request, QByteArray body,
                                              QString fingerprint);

  std::shared_ptr<State> m_state;
};

}  // namespace velmorant
