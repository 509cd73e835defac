#pragma once

#include "core_domain/json_map.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace velmorant {

// Request headers, set in this order.
using HttpHeaderList = QList<std::pair<QString, QString>>;

struct JsonHttpExchangeOptions {
  // Limit of each step on its own: sending the request, waiting for the
  // answer's status and headers, reading the whole body.
  std::chrono::milliseconds stepTimeout{std::chrono::seconds(8)};
  // Refuse, before anything is sent, an address that is neither https nor on
  // this computer (see requireSecureBackendAddress).
  bool httpsOnly = false;
};

struct JsonHttpRequest {
  QByteArray method = QByteArrayLiteral("POST");
  QUrl url{};
  HttpHeaderList headers{};
  // JSON text, sent with the JSON content type; a GET sends no body.
  QByteArray body{};
};

// A complete answer of any status.
struct JsonHttpResponse {
  QUrl url{};
  int statusCode = 0;
  QString bodyText{};
  // The body decoded, when it is JSON; absent for a blank or malformed body.
  std::optional<JsonMap> json{};
  QList<std::pair<QByteArray, QByteArray>> headers{};

  bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
  // The decoded body when it is a JSON object, else null.
  const JsonMap* object() const;
  // The first header of that name (names compare ignoring case), as Latin-1.
  std::optional<QString> header(const QByteArray& name) const;
};

// The address of a backend operation: the base address with its path
// replaced by "/api" followed by `path` (a leading "/" is added when
// missing); scheme, host and port are kept.
QUrl apiEndpointUrl(const QUrl& baseUri, const QString& path);

// Bearer tokens must not cross the network in the clear: an address whose
// scheme is not https and whose host is not this computer (localhost or a
// loopback address) is refused with a StateError naming it.
void requireSecureBackendAddress(const QUrl& address);

// Sends one JSON request and returns its answer, whatever its status. Each
// step has its own time limit (a RemoteTimeoutError aborts the request); a
// connection failure, a dropped answer or a body that is not UTF-8 is a
// RemoteTransportError. Redirects are not followed: they come back as the
// 3xx answer. The network object is kept alive until the exchange ends.
QCoro::Task<JsonHttpResponse> exchangeJson(std::shared_ptr<QNetworkAccessManager> network,
                                           JsonHttpRequest request,
                                           JsonHttpExchangeOptions options);

}  // namespace velmorant
