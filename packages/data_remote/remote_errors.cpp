/*
 * Builds the message texts of failed backend requests and decides which refusals count as
 * authentication failures. Each constructor hands the base class a bare message, a longer display
 * text and the address. The display text takes its address through remoteUriText, which drops the
 * user name and password, while the stored address stays as it was given. A refusal's code is
 * normalised only for comparison; the exception keeps and prints the code it received.
 */
#include "data_remote/remote_errors.h"

#include "core_domain/text_utils.h"

#include <array>
#include <utility>

namespace velmorant {

namespace {

QString withUri(const QString& message, const QUrl& uri) {
  return message + QStringLiteral(" (uri: ") + remoteUriText(uri) + QLatin1Char(')');
}

QString rejectionText(int statusCode, bool retryable, const QString& message, const QString& code,
                      const QUrl& uri) {
  QString text = QStringLiteral("RemoteSyncRejectedException(statusCode: ") +
                 QString::number(statusCode) + QStringLiteral(", retryable: ") +
                 (retryable ? QStringLiteral("true") : QStringLiteral("false"));
  // Only an empty code is left out here. A code of blanks alone is still printed, whereas
  // resolutionReason trims first and drops it.
  if (!code.isEmpty()) text += QStringLiteral(", code: ") + code;
  text += QStringLiteral(", message: ") + message + QStringLiteral(", uri: ") + remoteUriText(uri) +
          QLatin1Char(')');
  return text;
}

// "Access-Token  Expired" becomes "access_token_expired". A code already written with single
// underscores comes out unchanged, because "_" is itself replaced by "_".
QString normalizedCode(const QString& code) {
  const QString lowered = trimText(code).toLower();
  QString result;
  result.reserve(lowered.size());
  // True while the last character written stands for a run of others, so "a - b" gives "a_b" and
  // not "a___b".
  bool inRun = false;
  for (QChar c : lowered) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      result.append(c);
      inRun = false;
    } else if (!inRun) {
      result.append(QLatin1Char('_'));
      inRun = true;
    }
  }
  return result;
}

}  // namespace

QString remoteUriText(const QUrl& uri) { return uri.toDisplayString(QUrl::RemoveUserInfo); }

RemoteRequestError::RemoteRequestError(const QString& message, const QString& display, QUrl uri)
    : VelmorantError(message, display), m_uri(std::move(uri)) {}

RemoteTransportError::RemoteTransportError(const QString& message, const QUrl& uri)
    : RemoteRequestError(message, withUri(message, uri), uri) {}

RemoteTimeoutError::RemoteTimeoutError(const QString& message, const QUrl& uri)
    : RemoteRequestError(message, withUri(message, uri), uri) {}

RemoteReceiptEvidenceError::RemoteReceiptEvidenceError(const QString& message, const QUrl& uri)
    : RemoteRequestError(message, withUri(message, uri), uri) {}

// The optional is set even when the given map is empty, so otherScopeReceipt() tells this form
// apart from the one without a receipt.
RemoteReceiptEvidenceError::RemoteReceiptEvidenceError(const QString& message, const QUrl& uri,
                                                       JsonMap otherScopeReceipt)
    : RemoteRequestError(message, withUri(message, uri), uri),
      m_otherScopeReceipt(std::move(otherScopeReceipt)) {}

bool isRemoteAuthOrTokenFailure(int statusCode, const QString& code) {
  // The status decides alone, so a 401 counts even with an empty or unknown code.
  if (statusCode == 401) return true;
  static const std::array<QLatin1String, 11> kCodes{
      QLatin1String("missing_access_token"),   QLatin1String("access_token_missing"),
      QLatin1String("invalid_access_token"),   QLatin1String("access_token_invalid"),
      QLatin1String("expired_access_token"),   QLatin1String("access_token_expired"),
      QLatin1String("token_expired"),          QLatin1String("invalid_token"),
      QLatin1String("unauthorized"),           QLatin1String("auth_required"),
      QLatin1String("authentication_required")};
  const QString normalized = normalizedCode(code);
  // The whole normalised code has to be equal: "Token expired" matches "token_expired", but
  // "token_expired_early" does not.
  for (const auto& known : kCodes) {
    if (normalized == known) return true;
  }
  return false;
}

RemoteSyncRejectedException::RemoteSyncRejectedException(int statusCode, bool retryable,
                                                         const QString& message,
                                                         const QString& code, const QUrl& uri)
    : RemoteRequestError(message, rejectionText(statusCode, retryable, message, code, uri), uri),
      m_statusCode(statusCode),
      m_retryable(retryable),
      m_code(code) {}

// The wording does not depend on m_retryable, so callers should ask for it only once they treat
// the refusal as final.
QString RemoteSyncRejectedException::resolutionReason() const {
  const QString code = trimText(m_code);
  if (code.isEmpty()) {
    return QStringLiteral("backend rejected as non-retryable: ") + message();
  }
  return QStringLiteral("backend rejected as non-retryable (") + code + QStringLiteral("): ") +
         message();
}

}  // namespace velmorant
