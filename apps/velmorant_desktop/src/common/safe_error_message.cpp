/*
 * Prepares failure text for display in a fixed order: drop the error kind, redact if asked, then
 * shorten. The exception overload only extracts the text and hands it to the other one.
 */
#include "common/safe_error_message.h"

#include "core_domain/errors.h"

#include <QRegularExpression>

namespace velmorant {

QString safeErrorMessage(const std::exception& error, std::optional<qsizetype> maxLength,
                         bool redactSecrets) {
  return safeErrorMessage(errorPlainText(error), maxLength, redactSecrets);
}

QString safeErrorMessage(const QString& displayText, std::optional<qsizetype> maxLength,
                         bool redactSecrets) {
  QString text = withoutErrorKind(displayText);
  if (redactSecrets) {
    static const QRegularExpression bearer(QStringLiteral(R"(\bBearer\s+[A-Za-z0-9._\-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression connection(
        QStringLiteral(R"(\b(postgres|mysql|mongodb\+srv|mongodb)://[^\s'"]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // Redaction runs before the cut, so the patterns see the whole text and not a shortened piece.
    text.replace(bearer, QStringLiteral("Bearer [redacted]"));
    text.replace(connection, QStringLiteral("\\1://[redacted]"));
  }
  // A negative limit means no limit. The dots come on top of it: a limit of 5 turns "abcdefgh"
  // into "abcde...".
  if (maxLength && *maxLength >= 0 && text.size() > *maxLength) {
    return text.left(*maxLength) + QStringLiteral("...");
  }
  return text;
}

}  // namespace velmorant
