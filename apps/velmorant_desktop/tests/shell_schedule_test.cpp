// The shell's minute-tick bookkeeping, the scanner key buffer and the stock
// alert lines, as tables of fixed local times and keys.

#include "shell/shell_schedule.h"
#include "services/startup_backup_service.h"
#include "shell/counter_scan_buffer.h"
#include "shell/stock_login_alert_dialog.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;

// 2026-03-06 is a Friday.
QDateTime scheduleAt(const char* text) {
  // Text without a zone suffix is read as local time, so "12:00" means noon whatever zone the
  // machine uses.
  return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

struct Tick {
  const char* time;
  bool busy;
  bool expected;
};

// The ticks of a case run in order against one schedule, so each expected value depends on the
// ticks before it.
struct ScheduleCase {
  const char* name;
  std::vector<Tick> ticks;
};

// The due hours in these tables are 12, 17 and 21. A busy tick returns false but leaves the backup
// owed: in the second case 12:00 to 12:03 are busy, 12:04 returns true and 12:05 false again. The
// debt outlives its hour, as 13:10 shows for the noon run, but not its day: a run owed since 21:00
// is gone at 00:00.
TEST(ShellSchedule, ScheduledBackupsRunAtMostOncePerHourAndDayAndWaitWhileBusy) {
  const std::vector<ScheduleCase> cases = {
      {"each of the three hours once, on its first minute",
       {{"2026-03-04T11:59:00", false, false},
        {"2026-03-04T12:00:00", false, true},
        {"2026-03-04T12:01:00", false, false},
        {"2026-03-04T16:59:00", false, false},
        {"2026-03-04T17:00:00", false, true},
        {"2026-03-04T17:30:00", false, false},
        {"2026-03-04T21:00:00", false, true},
        {"2026-03-04T21:59:00", false, false},
        {"2026-03-04T22:00:00", false, false}}},
      {"busy from 11:59 to 12:03: the noon backup runs once, on the first free tick",
       {{"2026-03-04T11:59:00", true, false},
        {"2026-03-04T12:00:00", true, false},
        {"2026-03-04T12:01:00", true, false},
        {"2026-03-04T12:02:00", true, false},
        {"2026-03-04T12:03:00", true, false},
        {"2026-03-04T12:04:00", false, true},
        {"2026-03-04T12:05:00", false, false},
        {"2026-03-04T12:59:00", false, false}}},
      {"put off past its hour, it still runs when the controller is free",
       {{"2026-03-04T12:00:00", true, false},
        {"2026-03-04T12:59:00", true, false},
        {"2026-03-04T13:10:00", false, true},
        {"2026-03-04T13:11:00", false, false}}},
      {"a backup pending at 23:59 is dropped at midnight",
       {{"2026-03-04T21:00:00", true, false},
        {"2026-03-04T23:59:00", true, false},
        {"2026-03-05T00:00:00", false, false},
        {"2026-03-05T00:01:00", false, false}}},
      {"the next day starts afresh",
       {{"2026-03-04T12:00:00", false, true},
        {"2026-03-05T12:00:00", false, true},
        {"2026-03-05T12:01:00", false, false}}},
  };
  forEachCase(cases, [](const ScheduleCase& c) {
    SCOPED_TRACE(c.name);
    // A new schedule for each case keeps hours already done or still owed from leaking into the
    // next one.
    ShellSchedule schedule;
    for (const Tick& tick : c.ticks) {
      SCOPED_TRACE(tick.time);
      EXPECT_EQ(schedule.backupTick(scheduleAt(tick.time), tick.busy), tick.expected);
    }
  });
}

TEST(ShellSchedule, TheFirstSyncTickOfEachFridayAlsoAsksForOneForcedRun) {
  struct SyncTickCase {
    const char* time;
    bool forced;
  };
  const std::vector<SyncTickCase> ticks = {
      {"2026-03-05T23:59:00", false},  // Thursday
      {"2026-03-06T00:00:00", true},   // the first Friday tick
      {"2026-03-06T00:01:00", false}, {"2026-03-06T18:00:00", false},
      {"2026-03-07T00:00:00", false},  // Saturday
      {"2026-03-13T09:30:00", true},   // the next Friday, whenever its first tick comes
      {"2026-03-13T09:31:00", false},
  };
  // One schedule serves all rows, unlike in the backup test, because each row relies on the Friday
  // remembered from earlier rows. Moving or removing a row can change the results after it.
  ShellSchedule schedule;
  forEachCase(ticks, [&schedule](const SyncTickCase& c) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(schedule.syncTick(scheduleAt(c.time)).forced, c.forced);
  });
  // The remembered day is the Friday that was last forced. Comparing dates rather than weekdays is
  // what lets the 13th force a run after the 6th has had its own.
  EXPECT_EQ(schedule.fridaySyncDay(), QDate(2026, 3, 13));
}

// Sets only the removable-drive part of the result; the other fields keep their defaults.
OperationalBackupResult backupWithDrive(bool driveCopyMade) {
  OperationalBackupResult result;
  result.removable = driveCopyMade
                         ? BackupDestinationResult{.label = QStringLiteral("Pendrive"),
                                                   .status = BackupDestinationStatus::created,
                                                   .backupPath = QStringLiteral("E:/copy.db"),
                                                   .message = std::nullopt}
                         : BackupDestinationResult::noRemovableDrive();
  return result;
}

// The first run without a drive warns and the second stays silent. A run that finds the drive
// gives no warning but arms it again, so the next miss warns. An empty result leaves the state as
// it was: after the last one, the missing drive is still not reported a second time.
TEST(ShellSchedule, TheMissingPendriveWarningComesOnceUntilABackupFindsTheDriveAgain) {
  struct PendriveCase {
    std::optional<OperationalBackupResult> result;
    bool warn;
  };
  const std::vector<PendriveCase> runs = {
      {backupWithDrive(false), true}, {backupWithDrive(false), false},
      {std::nullopt, false},  // backup off or busy: no result, no change
      {backupWithDrive(true), false}, {backupWithDrive(false), true},
      {std::nullopt, false},          {backupWithDrive(false), false},
  };
  ShellSchedule schedule;
  forEachCase(runs, [&schedule](const PendriveCase& c) {
    EXPECT_EQ(schedule.pendriveWarningAfter(c.result), c.warn);
  });
  EXPECT_EQ(pendriveMissingWarning(),
            QStringLiteral("No pendrive detected \u2014 backup saved to Documents only. Insert a "
                           "USB drive for full data protection."));
}

struct Key {
  std::int64_t gapMs;  // since the previous key
  bool enter;
  // Only the first character counts, because the replay loop cuts the text to one; an empty string
  // stands for a key that types nothing.
  const char* text;
};

TEST(CounterScanBuffer, ScannerKeysMakeOneCodeAndSlowKeysStartAgain) {
  struct ScanCase {
    const char* name;
    std::vector<Key> keys;
    std::vector<QString> codes;
    QString left;
  };
  // Builds one key for each character and a closing Enter, all with the same gap. The keys point
  // into the given text instead of copying it, so it must outlive them; the string literals used
  // here do.
  const auto scanned = [](const char* code, std::int64_t gap) {
    std::vector<Key> keys;
    for (const char* c = code; *c != '\0'; ++c) {
      keys.push_back({gap, false, nullptr});
      // For "12345" the second key's text is "2345", which the replay loop cuts to "2".
      keys.back().text = c;
    }
    keys.push_back({gap, true, "\r"});
    return keys;
  };
  // The limit lies between 80 and 81 ms: a gap of 80 still continues the code, while 81 clears the
  // buffer before the key is handled. With 81 ms throughout, each digit of "12345" replaces the
  // one before, and the late Enter clears the "5" as well, so there is no code and nothing is
  // left.
  const std::vector<ScanCase> cases = {
      {"a scanner with 20 ms gaps", scanned("12345", 20), {QStringLiteral("12345")}, {}},
      {"gaps of exactly 80 ms still make one code",
       scanned("987", 80),
       {QStringLiteral("987")},
       {}},
      {"a one-character code is enough", scanned("7", 20), {QStringLiteral("7")}, {}},
      {"Enter on its own does nothing", {{20, true, "\r"}}, {}, {}},
      {"keys typed by hand restart the code at each key, so Enter finds none",
       scanned("12345", 81),
       {},
       {}},
      {"a slow Enter after a fast code drops it",
       [&] {
         std::vector<Key> keys = scanned("12", 20);
         // Only the Enter comes late here, which shows that the gap limit applies to it as well as
         // to the digits.
         keys.back().gapMs = 81;
         return keys;
       }(),
       {},
       {}},
      {"blank characters and keys without text are skipped",
       {{10, false, " "}, {10, false, ""}, {10, false, "4"}, {10, false, "\t"}, {10, true, "\r"}},
       {QStringLiteral("4")},
       {}},
      {"a code left without Enter stays until a slow key",
       {{10, false, "1"}, {10, false, "2"}},
       {},
       QStringLiteral("12")},
      {"two scans in a row",
       [&] {
         // The second scan starts just 20 ms after the first Enter, so the gap cannot separate
         // them. The Enter itself has to empty the buffer, or the second code would come out as
         // "1122".
         std::vector<Key> keys = scanned("11", 20);
         const std::vector<Key> second = scanned("22", 20);
         keys.insert(keys.end(), second.begin(), second.end());
         return keys;
       }(),
       {QStringLiteral("11"), QStringLiteral("22")},
       {}},
  };
  forEachCase(cases, [](const ScanCase& c) {
    SCOPED_TRACE(c.name);
    CounterScanBuffer buffer;
    // The start time is arbitrary; only the gaps added to it matter.
    UtcDateTime now = UtcDateTime::parse(QStringLiteral("2026-03-04T10:00:00Z"));
    std::vector<QString> codes;
    for (const Key& key : c.keys) {
      // The clock moves before the key is pressed, since gapMs is the wait ahead of that key. The
      // step is in microseconds, so 80 ms becomes 80000.
      now = now.addMicroseconds(key.gapMs * 1000);
      const QString text = QString::fromLatin1(key.text).left(1);
      if (const std::optional<QString> code = buffer.press(key.enter, text, now)) {
        codes.push_back(*code);
      }
    }
    EXPECT_EQ(codes, c.codes);
    // Checks what is still held after the last key. A null QString equals an empty one, so {} in
    // the table matches a cleared buffer.
    EXPECT_EQ(buffer.buffer(), c.left);
  });
}

// Three names fit and the rest become a count: four items end in "+1 more" and five in "+2 more".
// With no names the text is empty and has no dash, so nothing dangles after the count.
TEST(StockLoginAlert, LinesNameTheMostUrgentListFirstAndAtMostThreeProducts) {
  const auto names = [](int count) {
    QStringList list;
    for (int i = 1; i <= count; ++i) list << QStringLiteral("Item %1").arg(i);
    return list;
  };
  EXPECT_EQ(stockAlertSampleNames({}), QString());
  EXPECT_EQ(stockAlertSampleNames(names(3)), QStringLiteral(" \u2014 Item 1, Item 2, Item 3"));
  EXPECT_EQ(stockAlertSampleNames(names(4)),
            QStringLiteral(" \u2014 Item 1, Item 2, Item 3 +1 more"));

  // Out of stock comes before low stock, and the lists left empty here add no line of their own.
  // The leading number is the full count, 5, even though only three names follow.
  StockLoginAlertLists lists;
  lists.outOfStock = {QStringLiteral("Rice"), QStringLiteral("Soap")};
  lists.lowStock = names(5);
  EXPECT_EQ(stockLoginAlertLines(lists),
            (QStringList{QStringLiteral("\u2022 2 out-of-stock item(s) \u2014 Rice, Soap"),
                         QStringLiteral("\u2022 5 low-stock item(s) \u2014 Item 1, Item 2, Item 3 "
                                        "+2 more")}));

  // Resetting the lists keeps the stock lines above out of this result. Expired goods come before
  // expiring ones, and the 14 set below appears in the second line's text.
  lists = {};
  lists.expired = {QStringLiteral("Milk")};
  lists.expiring = {QStringLiteral("Ice Cream")};
  lists.expiryWarningDays = 14;
  EXPECT_EQ(stockLoginAlertLines(lists),
            (QStringList{QStringLiteral("\u2022 1 expired item(s) \u2014 Milk"),
                         QStringLiteral("\u2022 1 item(s) expiring within 14 day(s) \u2014 Ice "
                                        "Cream")}));
  EXPECT_TRUE(StockLoginAlertLists{}.isEmpty());
}

}  // namespace
}  // namespace velmorant
