#pragma once

#include "core_domain/utc_date_time.h"

#include <QDateTime>
#include <QString>

namespace velmorant {

// Day/month/year and the 24-hour clock, on the date-time's own clock: a UTC
// value shows UTC, a local one local time ("05/03/2026 14:07"). Seconds are
// never shown. An invalid date-time gives an empty text.
QString desktopDateTimeText(const QDateTime& dateTime);
QString desktopDateTimeText(const UtcDateTime& dateTime);

// Year-month-day and the 24-hour clock in local time ("2026-03-05 14:07").
QString shortDateTime(const QDateTime& dateTime);
QString shortDateTime(const UtcDateTime& dateTime);

}  // namespace velmorant
