#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmorant {

// A point in time in UTC with microsecond precision (QDateTime keeps only
// milliseconds). Its text form is the system's one date-time form:
// "2026-12-13T19:32:37.123Z", with three more digits only when the
// microseconds are not zero ("2026-12-13T19:32:37.123456Z").
class UtcDateTime {
 public:
  constexpr UtcDateTime() = default;  // the Unix epoch

  static constexpr UtcDateTime fromMicrosecondsSinceEpoch(std::int64_t micros) {
    UtcDateTime value;
    value.m_micros = micros;
    return value;
  }
  static UtcDateTime fromMillisecondsSinceEpoch(std::int64_t millis) {
    return fromMicrosecondsSinceEpoch(millis * 1000);
  }
  // Any valid QDateTime, converted to UTC.
  static UtcDateTime fromQDateTime(const QDateTime& dateTime);
  static UtcDateTime fromUtcFields(int year, int month, int day, int hour = 0, int minute = 0,
                                   int second = 0, int millisecond = 0, int microsecond = 0);

  // The current time of the process clock (see Clock).
  static UtcDateTime now();

  // Lenient ISO-8601 reader: "2026-01-01", "2026-01-01T10:00", "20260101T100000",
  // a space instead of "T", a fraction of any length (kept to microseconds),
  // "Z" or an offset such as "+03:00"/"+0300"/"+03". A time without a zone is
  // local time; a date alone is the first moment of that day on the local
  // clock (midnight, or the moment the clocks jump to where they skip it).
  // Years follow ISO 8601 (year 0 is the year before year 1; "-0001" the one
  // before that), up to about 292,000 years either side of 1970;
  // nothing may surround the text, not even a line feed. Fails with a
  // FormatError "Invalid date format" and the text.
  static UtcDateTime parse(const QString& text);
  static std::optional<UtcDateTime> tryParse(const QString& text);
  // The same reading of a UTF-8 text, its written form read where it stands.
  static std::optional<UtcDateTime> tryParse(std::string_view utf8);

  std::int64_t microsecondsSinceEpoch() const { return m_micros; }
  std::int64_t millisecondsSinceEpoch() const;  // rounded down
  QDateTime toQDateTime() const;                // UTC, milliseconds rounded down

  QString toIsoString() const;
  // The same text in UTF-8.
  std::string toIsoUtf8() const;

  UtcDateTime addMicroseconds(std::int64_t micros) const {
    return fromMicrosecondsSinceEpoch(m_micros + micros);
  }
  UtcDateTime addSeconds(std::int64_t seconds) const { return addMicroseconds(seconds * 1000000); }
  UtcDateTime addDays(std::int64_t days) const { return addSeconds(days * 86400); }

  int year() const;  // ISO 8601 year: 0 is 1 BC
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;
  int millisecond() const;
  int microsecond() const;

  friend constexpr auto operator<=>(const UtcDateTime&, const UtcDateTime&) = default;
  friend constexpr bool operator==(const UtcDateTime&, const UtcDateTime&) = default;

 private:
  std::int64_t m_micros = 0;
};

}  // namespace velmorant
