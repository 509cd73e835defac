#pragma once

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace velmorant {

// The address of a request as it may appear in messages: without user name
// or password.
QString remoteUriText(const QUrl& uri);

// Base of every failure of a request to the cloud backend; carries the
// request's address. Its display text is the message followed by
// " (uri: " and the address ")".
class RemoteRequestError : public VelmorantError {
 public:
  const QUrl& uri() const noexcept { return m_uri; }

 protected:
  RemoteRequestError(const QString& message, const QString& display, QUrl uri);

 private:
  QUrl m_uri;
};

// The connection failed (refused, reset, closed, no such host, TLS) or the
// answer could not be read as UTF-8 text.
class RemoteTransportError : public RemoteRequestError {
 public:
  RemoteTransportError(const QString& message, const QUrl& uri);
};

// One step of the exchange outlived its time limit; the request was aborted.
class RemoteTimeoutError : public RemoteRequestError {
 public:
  RemoteTimeoutError(const QString& message, const QUrl& uri);
};

// A successful answer that does not carry the evidence its request demands:
// a receipt of another scope or request, no receipt id, a page whose revision
// runs backwards, and the like.
class RemoteReceiptEvidenceError : public RemoteRequestError {
 public:
  RemoteReceiptEvidenceError(const QString& message, const QUrl& uri);
  // A push answered with a receipt whose scope is not the request's (the
  // receipt another device's push of the same key made): that receipt.
  RemoteReceiptEvidenceError(const QString& message, const QUrl& uri, JsonMap otherScopeReceipt);

  const std::optional<JsonMap>& otherScopeReceipt() const noexcept { return m_otherScopeReceipt; }

 private:
  std::optional<JsonMap> m_otherScopeReceipt;
};

// Whether a refusal is an authentication or token failure: status 401, or a
// code that reads (trimmed, lower-cased, every run of characters other than
// a-z and 0-9 made one "_") as one of the missing, invalid or expired token
// codes, "unauthorized" or "auth_required".
bool isRemoteAuthOrTokenFailure(int statusCode, const QString& code);

// The backend answered a sync request with a status outside 200 to 299.
// Text form: "RemoteSyncRejectedException(statusCode: 422, retryable: false,
// code: E1, message: ..., uri: ...)", the code part only when there is one.
class RemoteSyncRejectedException : public RemoteRequestError {
 public:
  RemoteSyncRejectedException(int statusCode, bool retryable, const QString& message,
                              const QString& code, const QUrl& uri);

  int statusCode() const noexcept { return m_statusCode; }
  bool retryable() const noexcept { return m_retryable; }
  const QString& code() const noexcept { return m_code; }
  bool isAuthOrTokenFailure() const { return isRemoteAuthOrTokenFailure(m_statusCode, m_code); }

  // The reason archived with a task that this refusal resolves:
  // "backend rejected as non-retryable (CODE): message", without the code
  // part when there is none.
  QString resolutionReason() const;

 private:
  int m_statusCode;
  bool m_retryable;
  QString m_code;
};

}  // namespace velmorant
