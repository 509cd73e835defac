/*
 * Builds CSV file names from a prefix and the local time, without the colons that Windows refuses
 * in file names.
 */
#include "features/common/export_file_name.h"

#include <QDateTime>

namespace velmorant {

QString exportTimeText(const UtcDateTime& now) {
  const QDateTime local = now.toQDateTime().toLocalTime();
  QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  const int micros = now.microsecond();
  // Padding keeps the digits in place: 45 after 123 milliseconds gives "123045", not "12345".
  if (micros != 0) text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
  text.replace(QLatin1Char(':'), QLatin1Char('-'));
  text.replace(QLatin1Char('.'), QLatin1Char('-'));
  return text;
}

QString exportFileName(const QString& prefix, const UtcDateTime& now) {
  return prefix + QLatin1Char('_') + exportTimeText(now) + QStringLiteral(".csv");
}

}  // namespace velmorant
