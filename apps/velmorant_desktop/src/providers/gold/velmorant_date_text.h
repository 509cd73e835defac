#pragma once

#include "core_domain/utc_date_time.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmorant {

// The calendar day of a date-time as the gold screens write it: year, month
// and day of its own clock (no zone conversion), joined by "-", the year
// padded to four digits and month and day to two ("2024-05-01",
// "0987-03-05"). A year before year 1 keeps its minus sign before the padded
// digits ("-0044-03-15"). An invalid date-time gives an empty text.
QString velmorantDateText(const QDateTime& dateTime);

// velmorantDateText of the same instant on the UTC clock.
QString velmorantUtcDateText(const QDateTime& dateTime);
QString velmorantUtcDateText(const UtcDateTime& dateTime);

// The calendar day of a stored time on this terminal's local clock.
QString velmorantLocalDateText(const UtcDateTime& dateTime);

// The local calendar day a stored date or date-time text stands for: none
// for a missing or blank text; for a text that reads as a date-time (a date
// alone, or a date and time with or without a zone; a time without a zone is
// local time) the day of that instant on the local clock; for any other text
// that starts with a YYYY-MM-DD date, that date; otherwise none.
std::optional<QString> velmorantLocalDayOfText(const std::optional<QString>& text);

// Today's calendar day on this terminal's local clock.
QDate localToday();

}  // namespace velmorant
