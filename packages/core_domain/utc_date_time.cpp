/*
 * Converts between calendar fields, ISO 8601 text and one signed 64-bit count of microseconds from
 * 1970-01-01 UTC. Reading goes from text to checked fields, then to a day number, then to the
 * count; writing and the field getters go the other way through split(). The parser tries the
 * fixed written form first and falls back to a regular expression for looser text. Qt's calendar
 * and the system time zone come in only for text that names no zone. The pattern is compiled once
 * and kept for later calls; the value itself holds nothing but the count.
 */
#include "core_domain/utc_date_time.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <array>
#include <limits>

namespace velmorant {

namespace {

constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000LL;
constexpr std::int64_t kMicrosMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMicrosMin = std::numeric_limits<std::int64_t>::min();
// Days from the epoch that a date may lie on, with days to spare at each end
// for the time of day and a zone offset (up to 99:59).
constexpr std::int64_t kMaxDays = kMicrosMax / kMicrosPerDay - 5;
// Both limits come to 106,751,986 days either way. The largest offset, 99:59, is just over four
// days and the time of day adds less than one, so neither sum can overflow the count.
constexpr std::int64_t kMinDays = kMicrosMin / kMicrosPerDay + 5;

// Division in C++ rounds toward zero, which would put times before 1970 in the wrong day or
// millisecond. For -1 / 1000 the quotient is 0 with remainder -1, and the differing signs lower it
// to -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Dates on the proleptic Gregorian calendar with ISO 8601 year numbers: the
// year before year 1 is year 0, before that -1.
struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(std::int64_t year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool isValidDate(std::int64_t year, int month, int day) {
  // The month is tested before daysInMonth() runs, because that function indexes its table with
  // month - 1 and has no check of its own.
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// Days from 1970-01-01 (eras of 400 years, each 146,097 days long).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, so a leap day falls at the end of its year and shifts no later
  // month. January and February therefore belong to the year before.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Subtracting 399 makes the division round down for negative years: -1 gives era -1 and year 399
  // of that era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0, 31, 61, 92 and so
  // on. For 1970-01-01, m is 10 and the result is 306.
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719,468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and
  // dayOfEra is 135,080, so 584,388 + 135,080 - 719,468 gives 0.
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil(), with the same March-based years and 400-year eras; a change to
// one must be matched in the other.
CivilDate civilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters only on the era's final
  // day, 146,096: without it the result would be year 400 instead of 399.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so they get their calendar year back
  // here. Day 0 gives 1600 + 369 + 1 = 1970.
  return {era * 400 + yearOfEra + (month <= 2 ? 1 : 0), month, day};
}

// QDate counts no year 0: its year -1 is ISO year 0.
int qtYearOf(std::int64_t isoYear) {
  return static_cast<int>(isoYear <= 0 ? isoYear - 1 : isoYear);
}

struct Fields {
  CivilDate date;
  std::int64_t microsOfDay;
};

// The day is rounded down, so microsOfDay is never negative. A count of -1 gives day -1 and
// 86,399,999,999 microseconds, which is 1969-12-31T23:59:59.999999.
Fields split(std::int64_t micros) {
  const std::int64_t days = floorDiv(micros, kMicrosPerDay);
  return {civilFromDays(days), micros - days * kMicrosPerDay};
}

// The time of a UTC date and time of day, or nothing when it lies outside
// the range of the 64-bit microsecond count.
std::optional<std::int64_t> microsOf(std::int64_t days, std::int64_t microsOfDay) {
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  return days * kMicrosPerDay + microsOfDay;
}

// Fills the field from its last digit back, so 7 in width 3 becomes 007. The value must not be
// negative, and digits beyond the width are dropped.
void appendDigits(char*& out, std::int64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out += width;
}

// The fixed form this class writes, "YYYY-MM-DDTHH:MM:SS.mmmZ" or
// "YYYY-MM-DDTHH:MM:SS.mmmuuuZ", read without the general pattern: stored
// times are nearly all in this form, and a read of many rows reads one per
// row. Nothing when the text has another form (the general reader then
// decides) or names no valid date and time.
// `unitAt(i)` gives the text's i-th UTF-16 unit (or byte: the form is ASCII).
template <typename UnitAt>
std::optional<std::optional<UtcDateTime>> tryParseWrittenForm(qsizetype length, UnitAt unitAt) {
  // The two optionals mean different things: an empty outer one hands the text to the general
  // reader, while an outer one holding an empty inner one is a final refusal. This length test
  // also keeps the fixed positions read below inside the text.
  if (length != 24 && length != 27) return std::nullopt;
  const auto c = [&](qsizetype i) { return unitAt(i); };
  const auto digitsAt = [&](int from, int count, std::int64_t& value) {
    value = 0;
    for (int i = from; i < from + count; ++i) {
      const char16_t u = c(i);
      if (u < u'0' || u > u'9') return false;
      value = value * 10 + (u - u'0');
    }
    return true;
  };
  if (c(4) != u'-' || c(7) != u'-' || c(10) != u'T' || c(13) != u':' || c(16) != u':' ||
      c(19) != u'.' || c(length - 1) != u'Z') {
    return std::nullopt;
  }
  std::int64_t year, month, day, hour, minute, second, fraction;
  if (!digitsAt(0, 4, year) || !digitsAt(5, 2, month) || !digitsAt(8, 2, day) ||
      !digitsAt(11, 2, hour) || !digitsAt(14, 2, minute) || !digitsAt(17, 2, second) ||
      !digitsAt(20, static_cast<int>(length) - 21, fraction)) {
    return std::nullopt;
  }
  // Three digits are milliseconds, so 123 becomes 123,000 microseconds.
  if (length == 24) fraction *= 1000;
  const int m = static_cast<int>(month);
  const int d = static_cast<int>(day);
  if (!isValidDate(year, m, d) || hour > 23 || minute > 59 || second > 59) {
    return std::optional<UtcDateTime>{};
  }
  const std::int64_t microsOfDay = ((hour * 60 + minute) * 60 + second) * 1000000LL + fraction;
  // microsOf() cannot come back empty here, since a four-digit year lies far inside its limits.
  return UtcDateTime::fromMicrosecondsSinceEpoch(*microsOf(daysFromCivil(year, m, d), microsOfDay));
}

std::optional<std::optional<UtcDateTime>> tryParseWrittenForm(const QString& text) {
  const QChar* units = text.constData();
  return tryParseWrittenForm(text.size(), [units](qsizetype i) { return units[i].unicode(); });
}

// The text form of a time into `buffer`; its length.
std::size_t writeIsoText(std::int64_t micros, std::array<char, 40>& buffer) {
  const Fields f = split(micros);
  char* out = buffer.data();
  const std::int64_t y = f.date.year;
  // Years outside 0 to 9999 get a sign and six digits, as in -000001, which the general reader
  // accepts again. Six digits are enough for every year the count can reach, and the longest text
  // takes 30 of the 40 characters.
  if (y >= 0 && y <= 9999) {
    appendDigits(out, y, 4);
  } else {
    *out++ = y < 0 ? '-' : '+';
    appendDigits(out, y < 0 ? -y : y, 6);
  }
  const std::int64_t us = f.microsOfDay;
  *out++ = '-';
  appendDigits(out, f.date.month, 2);
  *out++ = '-';
  appendDigits(out, f.date.day, 2);
  *out++ = 'T';
  appendDigits(out, us / 3600000000LL, 2);
  *out++ = ':';
  appendDigits(out, us / 60000000LL % 60, 2);
  *out++ = ':';
  appendDigits(out, us / 1000000LL % 60, 2);
  *out++ = '.';
  appendDigits(out, us / 1000 % 1000, 3);
  if (us % 1000 != 0) appendDigits(out, us % 1000, 3);
  *out++ = 'Z';
  return static_cast<std::size_t>(out - buffer.data());
}

}  // namespace

UtcDateTime UtcDateTime::fromQDateTime(const QDateTime& dateTime) {
  return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

// The fields are summed without a check, so hour 24 becomes 00:00 of the next day. The caller must
// keep the result within the 64-bit count.
UtcDateTime UtcDateTime::fromUtcFields(int year, int month, int day, int hour, int minute,
                                       int second, int millisecond, int microsecond) {
  const std::int64_t days = daysFromCivil(year, month, day);
  const std::int64_t micros =
      days * kMicrosPerDay +
      ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000000LL +
      millisecond * 1000LL + microsecond;
  return fromMicrosecondsSinceEpoch(micros);
}

UtcDateTime UtcDateTime::now() { return Clock::now(); }

// Rounding down agrees with millisecond(): a count of -1 gives -1 here and 999 there, both meaning
// 23:59:59.999 on the last day of 1969.
std::int64_t UtcDateTime::millisecondsSinceEpoch() const { return floorDiv(m_micros, 1000); }

QDateTime UtcDateTime::toQDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), QTimeZone::utc());
}

int UtcDateTime::year() const { return static_cast<int>(split(m_micros).date.year); }
int UtcDateTime::month() const { return split(m_micros).date.month; }
int UtcDateTime::day() const { return split(m_micros).date.day; }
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
  std::array<char, 40> buffer{};
  const std::size_t length = writeIsoText(m_micros, buffer);
  return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(length));
}

std::string UtcDateTime::toIsoUtf8() const {
  std::array<char, 40> buffer{};
  return std::string(buffer.data(), writeIsoText(m_micros, buffer));
}

std::optional<UtcDateTime> UtcDateTime::tryParse(std::string_view utf8) {
  const auto written = tryParseWrittenForm(
      static_cast<qsizetype>(utf8.size()),
      [utf8](qsizetype i) { return static_cast<char16_t>(static_cast<unsigned char>(utf8[i])); });
  // Tests the outer optional only. A text such as 2026-02-30T00:00:00.000Z has the written form
  // but no valid date, so it returns empty without a conversion to QString or a second reading.
  if (written) return *written;
  return tryParse(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::optional<UtcDateTime> UtcDateTime::tryParse(const QString& text) {
  if (auto written = tryParseWrittenForm(text)) return *written;

  // \A and \z: "$" would also accept a line feed at the end.
  static const QRegularExpression pattern(
      QStringLiteral(R"(\A([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                     R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                     R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
  // Groups 1 to 7 are year, month, day, hour, minute, second and fraction; 8 is the whole zone, 9
  // to 11 its sign, hours and minutes. The year first takes up to six digits and gives some back
  // when the rest cannot match, so 20260101 reads as 2026, 01, 01.
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;

  const std::int64_t year = match.captured(1).toLongLong();
  const int month = match.captured(2).toInt();
  const int day = match.captured(3).toInt();
  const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
  const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
  const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
  std::int64_t fractionMicros = 0;
  const QString fraction = match.captured(7);
  // Pads or cuts the fraction to six digits without rounding: 5 becomes 500,000 and 1234567
  // becomes 123,456. A missing fraction gives 0.
  for (int i = 0; i < 6; ++i) {
    fractionMicros = fractionMicros * 10 + (i < fraction.size() ? fraction.at(i).digitValue() : 0);
  }
  if (!isValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }

  const std::int64_t days = daysFromCivil(year, month, day);
  const std::int64_t secondsOfDay = (static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second;
  // The range is tested even for local times, whose count is replaced further down: it bounds the
  // year handed to QDate and the later multiplication by 1000.
  std::optional<std::int64_t> micros = microsOf(days, secondsOfDay * 1000000LL + fractionMicros);
  if (!micros) return std::nullopt;  // beyond about 292,000 years from 1970

  if (match.capturedLength(8) > 0) {
    if (!match.captured(9).isEmpty()) {
      // An offset says how far the clock is ahead of UTC, so it is subtracted: 01:00+03:00 is
      // 22:00Z on the day before. With Z there is no sign, and the count already stands in UTC.
      const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
      const int offsetHours = match.captured(10).toInt();
      const int offsetMinutes = match.captured(11).isEmpty() ? 0 : match.captured(11).toInt();
      if (offsetMinutes > 59) return std::nullopt;
      *micros -= sign * (offsetHours * 60LL + offsetMinutes) * 60000000LL;
    }
  } else if (match.capturedLength(4) == 0) {
    // A date alone names a calendar day: its first moment on the local
    // clock, which is not midnight on a day whose clocks skip that hour.
    const QDateTime start =
        QDate(qtYearOf(year), month, day).startOfDay(QTimeZone::systemTimeZone());
    if (!start.isValid()) return std::nullopt;
    micros = start.toMSecsSinceEpoch() * 1000LL;
  } else {
    // No zone: local wall-clock time.
    const QDateTime local(QDate(qtYearOf(year), month, day), QTime(hour, minute, second),
                          QTimeZone::systemTimeZone());
    if (!local.isValid()) return std::nullopt;
    // The local time was built from whole seconds, so the fraction is added afterwards; passing it
    // through QDateTime would lose the digits below a millisecond.
    micros = local.toMSecsSinceEpoch() * 1000LL + fractionMicros;
  }
  return fromMicrosecondsSinceEpoch(*micros);
}

UtcDateTime UtcDateTime::parse(const QString& text) {
  if (auto value = tryParse(text)) return *value;
  throw FormatError(QStringLiteral("Invalid date format\n") + text);
}

}  // namespace velmorant
