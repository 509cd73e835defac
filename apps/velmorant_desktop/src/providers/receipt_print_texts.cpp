#include "providers/receipt_print_texts.h"

#include "core_domain/errors.h"
#include "core_domain/settings/system_settings.h"
#include "core_domain/text_utils.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace velmorant {

namespace {

constexpr qsizetype kMaxReasonLength = 160;

struct KnownCause {
  QStringList markers;  // lower case
  QString reason;
};

const std::vector<KnownCause>& knownCauses() {
  static const std::vector<KnownCause> causes{
      {{QStringLiteral("pathnotfound"), QStringLiteral("cannot open file")},
       QStringLiteral("Receipt folder was missing. The local archive folder is recreated "
                      "automatically; retry printing.")},
      {{QStringLiteral("socket"), QStringLiteral("connection refused"), QStringLiteral("timed out"),
        QStringLiteral("network is unreachable")},
       QStringLiteral("Printer was unavailable. The sale is saved and the receipt can be "
                      "reprinted.")},
      {{QStringLiteral("access is denied"), QStringLiteral("permission denied")},
       QStringLiteral("Receipt archive was not writable. Check the receipt folder permissions.")},
  };
  return causes;
}

}  // namespace

QString sanitizeReceiptFailureReason(const QString& errorText) {
  const QString lower = errorText.toLower();
  for (const KnownCause& cause : knownCauses()) {
    for (const QString& marker : cause.markers) {
      if (lower.contains(marker)) return cause.reason;
    }
  }

  static const QRegularExpression secretWithValue(
      QStringLiteral(R"((token|secret|password|fingerprint)\s*[:=]?\s*\S+)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression secretWord(QStringLiteral("token|secret|password|fingerprint"),
                                             QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression stackTrace(QStringLiteral(R"(stack\s+trace)"),
                                             QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n\\t]+"));
  static const QRegularExpression brackets(QStringLiteral("[<>{}]"));

  QString cleaned = errorText;
  cleaned.replace(secretWithValue, QStringLiteral("redacted"));
  cleaned.replace(secretWord, QStringLiteral("redacted"));
  cleaned.replace(stackTrace, QStringLiteral("redacted trace"));
  cleaned.replace(lineBreaks, QStringLiteral(" "));
  cleaned.remove(brackets);
  cleaned = trimText(cleaned);
  if (cleaned.isEmpty()) return QStringLiteral("Receipt printer unavailable");
  return cleaned.left(kMaxReasonLength);
}

QString sanitizeReceiptFailureReason(const std::exception& error) {
  return sanitizeReceiptFailureReason(errorPlainText(error));
}

QString receiptRecordFailureMessage(const std::exception& error) {
  if (dynamic_cast<const CommitOutcomeUnknownError*>(&error) != nullptr) {
    return QStringLiteral("Sale saved. Its receipt may not have been recorded: ") +
           errorPlainText(error) + QStringLiteral(" Then reprint from Sales.");
  }
  if (const auto* refused = dynamic_cast<const SQLite::Exception*>(&error);
      refused != nullptr && (refused->getErrorCode() & 0xFF) == SQLITE_FULL) {
    return QStringLiteral(
        "Sale saved. Its receipt could not be recorded: the disk is full. Free space, then "
        "reprint from Sales.");
  }
  QString reason = trimText(errorPlainText(error));
  while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
  return QStringLiteral("Sale saved. Its receipt could not be recorded: ") + reason +
         QStringLiteral(". Then reprint from Sales.");
}

QString receiptPrintFailureMessage(bool isReprint, const std::optional<QString>& notThePrinters) {
  if (!notThePrinters) {
    return isReprint ? QStringLiteral("Receipt did not print. Check printer and retry.")
                     : QStringLiteral("Sale saved. Check printer, then reprint from Sales.");
  }
  if (isReprint) return QStringLiteral("Receipt did not print: ") + *notThePrinters;
  QString reason = trimText(*notThePrinters);
  while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
  return QStringLiteral("Sale saved. Its receipt did not print: ") + reason +
         QStringLiteral(". Then reprint from Sales.");
}

QString sampleReceiptPrinterTestText(const QString& storeName, const SystemSettings& settings) {
  const QString rule(settings.receiptPaperWidth == QLatin1String("58mm") ? 32 : 42,
                     QLatin1Char('-'));
  return QStringList{storeName,
                     QStringLiteral("Velmorant printer test"),
                     rule,
                     QStringLiteral("Mode: ") + settings.receiptPrinterMode,
                     QStringLiteral("Paper: ") + settings.receiptPaperWidth,
                     QStringLiteral("Code page: ") + settings.receiptCodePage,
                     rule,
                     QStringLiteral("If this printed clearly, keep this configuration."),
                     QString()}
      .join(QLatin1Char('\n'));
}

}  // namespace velmorant
