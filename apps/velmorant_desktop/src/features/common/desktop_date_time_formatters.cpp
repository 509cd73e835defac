/*
 * Builds short date and time texts from zero-padded numbers, so they don't follow the system
 * locale; the UtcDateTime overloads convert and pass on to the QDateTime ones, which hold the
 * formats.
 */
#include "features/common/desktop_date_time_formatters.h"

namespace velmorant {
namespace {

// Fills with zeros up to two digits: 5 gives "05".
QString two(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

QString clock(const QTime& time) {
  return two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

}  // namespace

QString desktopDateTimeText(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return {};
  const QDate date = dateTime.date();
  return two(date.day()) + QLatin1Char('/') + two(date.month()) + QLatin1Char('/') +
         QString::number(date.year()) + QLatin1Char(' ') + clock(dateTime.time());
}

QString desktopDateTimeText(const UtcDateTime& dateTime) {
  return desktopDateTimeText(dateTime.toQDateTime());
}

QString shortDateTime(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return {};
  // Date and clock are both read after the conversion, which can change the day: 23:30 UTC is
  // 01:30 on the next day at UTC+2.
  const QDateTime local = dateTime.toLocalTime();
  const QDate date = local.date();
  return QString::number(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') +
         two(date.day()) + QLatin1Char(' ') + clock(local.time());
}

QString shortDateTime(const UtcDateTime& dateTime) { return shortDateTime(dateTime.toQDateTime()); }

}  // namespace velmorant
