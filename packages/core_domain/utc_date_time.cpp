#include "core_domain/utc_date_time.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

namespace velmorant {

namespace {

constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000LL;
constexpr qint64 kUnixEpochJulianDay = 2440588;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Fields {
  QDate date;
  std::int64_t microsOfDay;
};

Fields split(std::int64_t micros) {
  const std::int64_t days = floorDiv(micros, kMicrosPerDay);
  return {QDate::fromJulianDay(kUnixEpochJulianDay + days), micros - days * kMicrosPerDay};
}

QString pad(std::int64_t value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The system's own form, "2026-12-13T19:32:37.123Z" or with six fraction
// digits, read without the general pattern: stored times are always in it
// and reads meet one or two per row. Nothing when the text has another form.
std::optional<std::int64_t> canonicalMicros(const QString& text) {
  const qsizetype size = text.size();
  if (size != 24 && size != 27) return std::nullopt;
  const QChar* c = text.constData();
  auto digits = [c](int from, int count, int& value) {
    value = 0;
    for (int i = from; i < from + count; ++i) {
      const char16_t unit = c[i].unicode();
      if (unit < u'0' || unit > u'9') return false;
      value = value * 10 + (unit - u'0');
    }
    return true;
  };
  if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':' ||
      c[19] != u'.' || c[size - 1] != u'Z') {
    return std::nullopt;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
  if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour) ||
      !digits(14, 2, minute) || !digits(17, 2, second) ||
      !digits(20, static_cast<int>(size) - 21, fraction)) {
    return std::nullopt;
  }
  const QDate date(year, month, day);
  if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const std::int64_t fractionMicros = size == 24 ? fraction * 1000LL : fraction;
  const std::int64_t days = date.toJulianDay() - kUnixEpochJulianDay;
  return days * kMicrosPerDay +
         ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000000LL +
         fractionMicros;
}

}  // namespace

UtcDateTime UtcDateTime::fromQDateTime(const QDateTime& dateTime) {
  return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

UtcDateTime UtcDateTime::fromUtcFields(int year, int month, int day, int hour, int minute,
                                       int second, int millisecond, int microsecond) {
  const QDate date(year, month, day);
  const std::int64_t days = date.toJulianDay() - kUnixEpochJulianDay;
  const std::int64_t micros =
      days * kMicrosPerDay +
      ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000000LL +
      millisecond * 1000LL + microsecond;
  return fromMicrosecondsSinceEpoch(micros);
}

UtcDateTime UtcDateTime::now() { return Clock::now(); }

std::int64_t UtcDateTime::millisecondsSinceEpoch() const { return floorDiv(m_micros, 1000); }

QDateTime UtcDateTime::toQDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), QTimeZone::utc());
}

int UtcDateTime::year() const { return split(m_micros).date.year(); }
int UtcDateTime::month() const { return split(m_micros).date.month(); }
int UtcDateTime::day() const { return split(m_micros).date.day(); }
int UtcDateTime::hour() const {
  return static_cast<int>(split(m_micros).microsOfDay / 3600000000LL);
}
int UtcDateTime::minute() const {
  return static_cast<int>(split(m_micros).microsOfDay / 60000000LL % 60);
}
int UtcDateTime::second() const {
  return static_cast<int>(split(m_micros).microsOfDay / 1000000LL % 60);
}
int UtcDateTime::millisecond() const {
  return static_cast<int>(split(m_micros).microsOfDay / 1000 % 1000);
}
int UtcDateTime::microsecond() const {
  return static_cast<int>(split(m_micros).microsOfDay % 1000);
}

QString UtcDateTime::toIsoString() const {
  const Fields f = split(m_micros);
  const int y = f.date.year();
  QString yearText;
  if (y >= 0 && y <= 9999) {
    yearText = pad(y, 4);
  } else {
    yearText = (y < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(std::abs(y), 6);
  }
  const std::int64_t us = f.microsOfDay;
  QString text = yearText + QLatin1Char('-') + pad(f.date.month(), 2) + QLatin1Char('-') +
                 pad(f.date.day(), 2) + QLatin1Char('T') + pad(us / 3600000000LL, 2) +
                 QLatin1Char(':') + pad(us / 60000000LL % 60, 2) + QLatin1Char(':') +
                 pad(us / 1000000LL % 60, 2) + QLatin1Char('.') + pad(us / 1000 % 1000, 3);
  if (us % 1000 != 0) text += pad(us % 1000, 3);
  text += QLatin1Char('Z');
  return text;
}

std::optional<UtcDateTime> UtcDateTime::tryParse(const QString& text) {
  if (const std::optional<std::int64_t> micros = canonicalMicros(text)) {
    return fromMicrosecondsSinceEpoch(*micros);
  }
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                     R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                     R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;

  const int year = match.captured(1).toInt();
  const int month = match.captured(2).toInt();
  const int day = match.captured(3).toInt();
  const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
  const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
  const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
  std::int64_t fractionMicros = 0;
  const QString fraction = match.captured(7);
  for (int i = 0; i < 6; ++i) {
    fractionMicros = fractionMicros * 10 + (i < fraction.size() ? fraction.at(i).digitValue() : 0);
  }
  const QDate date(year, month, day);
  if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  const std::int64_t days = date.toJulianDay() - kUnixEpochJulianDay;
  const std::int64_t secondsOfDay = (static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second;
  std::int64_t micros = days * kMicrosPerDay + secondsOfDay * 1000000LL + fractionMicros;

  if (match.capturedLength(8) > 0) {
    if (!match.captured(9).isEmpty()) {
      const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
      const int offsetHours = match.captured(10).toInt();
      const int offsetMinutes = match.captured(11).isEmpty() ? 0 : match.captured(11).toInt();
      if (offsetMinutes > 59) return std::nullopt;
      micros -= sign * (offsetHours * 60LL + offsetMinutes) * 60000000LL;
    }
  } else {
    // No zone: local wall-clock time.
    const QDateTime local(date, QTime(hour, minute, second), QTimeZone::systemTimeZone());
    if (!local.isValid()) return std::nullopt;
    micros = local.toMSecsSinceEpoch() * 1000LL + fractionMicros;
  }
  return fromMicrosecondsSinceEpoch(micros);
}

UtcDateTime UtcDateTime::parse(const QString& text) {
  if (auto value = tryParse(text)) return *value;
  throw FormatError(QStringLiteral("Invalid date format\n") + text);
}

}  // namespace velmorant
