/*
 * Checks two ways of writing a moment as text. desktopDateTimeText keeps the clock the value
 * carries, whereas shortDateTime converts to the local zone first. A test that expects a short
 * text therefore sets a LocalZone before it builds or formats any value.
 */
#include "features/common/desktop_date_time_formatters.h"
#include "support/local_zone.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTimeZone>

#include <ctime>

namespace velmorant {
namespace {

using testing::forEachCase;

using testing::LocalZone;

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Qt::LocalTime ties the value to the zone in force, so call this after LocalZone is set.
QDateTime local(int y, int mo, int d, int h, int mi) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// POSIX zone strings count westward, so the minus sign puts this zone ahead of UTC: 20:00 UTC on
// 31 December becomes 01:30 on 1 January 2027. An invalid QDateTime gives empty texts.
TEST(DateTimeTexts, ShowUtcAndLocalValuesInAnotherZone) {
  const LocalZone zone("IST-5:30");  // five and a half hours ahead of UTC
  struct Case {
    QDateTime value;
    QString desktop;    // on the value's own clock
    QString shortText;  // on the local clock
  };
  forEachCase<Case>(
      {
          {utc(2026, 3, 5, 14, 7), "05/03/2026 14:07", "2026-03-05 19:37"},
          {local(2026, 3, 5, 14, 7), "05/03/2026 14:07", "2026-03-05 14:07"},
          {local(2026, 1, 1, 9, 5), "01/01/2026 09:05", "2026-01-01 09:05"},
          {utc(2026, 12, 31, 20, 0), "31/12/2026 20:00", "2027-01-01 01:30"},
          {utc(2026, 3, 5, 14, 7, 59), "05/03/2026 14:07", "2026-03-05 19:37"},  // no seconds
          {QDateTime(), "", ""},
      },
      [](const Case& c) {
        EXPECT_EQ(desktopDateTimeText(c.value), c.desktop);
        EXPECT_EQ(shortDateTime(c.value), c.shortText);
      });
}

// 03:04 UTC less five hours is 22:04 on the previous day, here also the previous year.
TEST(DateTimeTexts, StoredUtcTimesShowTheUtcClockOrTheLocalOne) {
  const LocalZone zone("EST5");  // five hours behind UTC
  const UtcDateTime stored = UtcDateTime::fromUtcFields(2026, 1, 1, 3, 4, 5, 678);
  EXPECT_EQ(desktopDateTimeText(stored), QStringLiteral("01/01/2026 03:04"));
  EXPECT_EQ(shortDateTime(stored), QStringLiteral("2025-12-31 22:04"));
}

// The year 999 gets no leading zero, unlike days and months.
TEST(DateTimeTexts, WriteTheYearAsAPlainNumber) {
  EXPECT_EQ(desktopDateTimeText(utc(999, 7, 8, 0, 0)), QStringLiteral("08/07/999 00:00"));
}

}  // namespace
}  // namespace velmorant
