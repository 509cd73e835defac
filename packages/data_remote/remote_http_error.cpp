/*
 * Builds the error for a refused or unusable answer, keeping the user name and password out of its
 * display text.
 */
#include "data_remote/remote_http_error.h"

namespace velmorant {

RemoteHttpError::RemoteHttpError(const QString& message, const QUrl& uri,
                                 std::optional<int> statusCode)
    : RemoteRequestError(
          message, message + QStringLiteral(" (uri: ") + remoteUriText(uri) + QLatin1Char(')'),
          uri),
      m_statusCode(statusCode) {}

}  // namespace velmorant
