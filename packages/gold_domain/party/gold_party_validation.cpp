#include "gold_domain/party/gold_party_validation.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace velmorant {

namespace {

constexpr int kDateTimeMaxLength = 40;
constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;
// The representable range of a date-time: 100,000,000 days either side of the
// Unix epoch.
constexpr std::int64_t kMaxDaysFromEpoch = 100000000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = floorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Reads an ISO-8601 date or date-time the lenient way the shop's earlier
// system did: every part out of range rolls over into the next unit (month 13
// is January of the next year, 24:00 is the next day). Returns the calendar
// date of the value: in UTC when the text has a zone, else the wall-clock
// date of the local time it names.
std::optional<CivilDate> parsedCalendarDate(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                     R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                     R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;

  auto number = [&match](int group) -> std::int64_t {
    const QString captured = match.captured(group);
    return captured.isEmpty() ? 0 : captured.toLongLong();
  };
  const std::int64_t year = number(1);
  const std::int64_t month = number(2);
  const std::int64_t day = number(3);
  const std::int64_t hour = number(4);
  std::int64_t minute = number(5);
  const std::int64_t second = number(6);
  std::int64_t fractionMicros = 0;
  const QString fraction = match.captured(7);
  for (int i = 0; i < 6; ++i) {
    fractionMicros =
        fractionMicros * 10 + (i < fraction.size() ? fraction.at(i).unicode() - u'0' : 0);
  }
  if (!match.captured(9).isEmpty()) {
    const std::int64_t sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
    minute -= sign * (number(10) * 60 + number(11));
  }

  // Month 0 is December of the year before, day 0 the last day of the month
  // before, and so on.
  const std::int64_t monthIndex = month - 1;
  const std::int64_t normalizedYear = year + floorDiv(monthIndex, 12);
  const std::int64_t normalizedMonth = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
  const std::int64_t days = daysFromCivil(normalizedYear, normalizedMonth, 1) + day - 1;
  if (std::llabs(days) > kMaxDaysFromEpoch + 1) return std::nullopt;
  const std::int64_t micros = days * kMicrosPerDay +
                              ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond +
                              fractionMicros;
  if (std::llabs(micros) > kMaxDaysFromEpoch * kMicrosPerDay) return std::nullopt;
  return civilFromDays(floorDiv(micros, kMicrosPerDay));
}

[[noreturn]] void failDateTime(const QString& label, const QString& value) {
  throw ArgumentError(
      label, QStringLiteral("must be a parseable legacy or ISO-8601 date/time text"), value);
}

}  // namespace

QString GoldPartyValidation::requiredText(const QString& label, const QString& value,
                                          int maxLength) {
  const QString trimmed = trimText(value);
  if (trimmed.isEmpty()) throw ArgumentError(label, QStringLiteral("must not be blank"), value);
  if (utf16Length(trimmed) > maxLength) {
    throw ArgumentError(
        label, QStringLiteral("must be at most %1 legacy characters").arg(maxLength), trimmed);
  }
  return trimmed;
}

std::optional<QString> GoldPartyValidation::optionalText(const QString& label,
                                                         const std::optional<QString>& value,
                                                         int maxLength) {
  std::optional<QString> trimmed = trimmedOrAbsent(value);
  if (trimmed && utf16Length(*trimmed) > maxLength) {
    throw ArgumentError(
        label, QStringLiteral("must be at most %1 legacy characters").arg(maxLength), *trimmed);
  }
  return trimmed;
}

namespace {

// Whether the text is a real UTC time in the system's own stored form,
// "2024-03-05T10:15:00.000Z" (or with six fraction digits): the form every
// time the system writes has, checked without the lenient patterns. A text
// of any other form, or with an impossible field, is left to them.
bool isValidStoredUtcForm(const QString& text) {
  const qsizetype size = text.size();
  if (size != 24 && size != 27) return false;
  const QChar* c = text.constData();
  auto number = [c](int from, int count) {
    int value = 0;
    for (int i = from; i < from + count; ++i) {
      const char16_t unit = c[i].unicode();
      if (unit < u'0' || unit > u'9') return -1;
      value = value * 10 + (unit - u'0');
    }
    return value;
  };
  if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':' ||
      c[19] != u'.' || c[size - 1] != u'Z' || number(20, static_cast<int>(size) - 21) < 0) {
    return false;
  }
  const int year = number(0, 4);
  const int month = number(5, 2);
  const int day = number(8, 2);
  const int hour = number(11, 2);
  const int minute = number(14, 2);
  const int second = number(17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return false;
  }
  const std::int64_t nextMonthStart =
      month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
  return day <= nextMonthStart - daysFromCivil(year, month, 1);
}

}  // namespace

bool GoldPartyValidation::isParseableDateTimeText(const QString& trimmedText) {
  if (isValidStoredUtcForm(trimmedText)) return true;
  const std::optional<CivilDate> date = parsedCalendarDate(trimmedText);
  if (!date) return false;
  static const QRegularExpression leadingDate(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}))"));
  const QRegularExpressionMatch match = leadingDate.match(trimmedText);
  if (match.hasMatch()) {
    // A lenient reading rolls 2024-02-30 over into March; such a day does not
    // exist and is refused.
    if (date->year != match.captured(1).toLongLong() || date->month != match.captured(2).toInt() ||
        date->day != match.captured(3).toInt()) {
      return false;
    }
  }
  return true;
}

QString GoldPartyValidation::requiredDateTimeText(const QString& label, const QString& value) {
  const QString trimmed = requiredText(label, value, kDateTimeMaxLength);
  if (!isParseableDateTimeText(trimmed)) failDateTime(label, trimmed);
  return trimmed;
}

std::optional<QString> GoldPartyValidation::optionalDateTimeText(
    const std::optional<QString>& value) {
  const QString label = QStringLiteral("lastTransactionAtText");
  std::optional<QString> trimmed = optionalText(label, value, kDateTimeMaxLength);
  if (trimmed && !isParseableDateTimeText(*trimmed)) failDateTime(label, *trimmed);
  return trimmed;
}

std::optional<double> GoldPartyValidation::optionalMoney(const QString& label,
                                                         std::optional<double> value) {
  if (value && !std::isfinite(*value)) {
    throw ArgumentError(label, QStringLiteral("must be finite when provided"), *value);
  }
  return value;
}

std::optional<double> GoldPartyValidation::optionalNonNegativeMoney(const QString& label,
                                                                    std::optional<double> value) {
  if (value && (!std::isfinite(*value) || *value < 0)) {
    throw ArgumentError(
        label, QStringLiteral("must be finite and greater than or equal to zero when provided"),
        *value);
  }
  return value;
}

}  // namespace velmorant
