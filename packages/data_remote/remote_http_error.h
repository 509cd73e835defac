#pragma once

#include "data_remote/remote_errors.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace velmorant {

// The backend refused a cloud link request (provisioning, recovery sign-in,
// lists, device registration, baseline download) with a status outside 200
// to 299, or answered it without what the request needs. message() is the
// backend's own "message" when it gave one, else the client's sentence; the
// display text adds the request's address.
class RemoteHttpError : public RemoteRequestError {
 public:
  RemoteHttpError(const QString& message, const QUrl& uri,
                  std::optional<int> statusCode = std::nullopt);

  // The answer's status; absent for a successful status with a bad answer.
  std::optional<int> statusCode() const noexcept { return m_statusCode; }

 private:
  std::optional<int> m_statusCode;
};

}  // namespace velmorant
