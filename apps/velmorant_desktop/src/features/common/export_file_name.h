#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

namespace velmorant {

// The local time as ISO-8601 text without a zone, ":" and "." turned into
// "-": "2026-03-07T14-05-09-123456" (milliseconds always, microseconds only
// when there are some).
QString exportTimeText(const UtcDateTime& now);

// prefix + "_" + exportTimeText(now) + ".csv".
QString exportFileName(const QString& prefix, const UtcDateTime& now);

}  // namespace velmorant
