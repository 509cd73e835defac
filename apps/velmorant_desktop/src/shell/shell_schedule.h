#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <set>

namespace velmorant {

struct OperationalBackupResult;

// The shell's bookkeeping of its minute ticks, kept in memory only (a
// restart forgets it). Each tick is given the local time it runs at.
//
// Sync: every tick asks for a plain (throttled) run; the first tick of each
// Friday also asks once for a forced one, right after the plain call.
//
// Backups: at 12, 17 and 21 o'clock local time, each at most once a day, on
// the first tick of that hour in which the controller is not busy. A backup
// put off while busy runs on the first later tick in which the controller is
// free, even after its hour, but never after midnight.
//
// Pendrive: a scheduled backup without its removable copy warns once; the
// next warning comes only after a backup that found the drive again.
class ShellSchedule {
 public:
  static constexpr std::array<int, 3> kBackupHours = {12, 17, 21};

  struct SyncTick {
    bool forced = false;  // also ask for one forced run after the plain one
  };
  SyncTick syncTick(const QDateTime& localNow);

  // True when this tick starts a scheduled backup.
  bool backupTick(const QDateTime& localNow, bool controllerBusy);

  // What a finished scheduled backup means for the pendrive warning: true
  // when the warning is to be shown now. No result changes nothing.
  bool pendriveWarningAfter(const std::optional<OperationalBackupResult>& result);

  const std::set<int>& backupHoursDone() const { return m_backupHoursDone; }
  bool backupPending() const { return m_backupPending; }
  std::optional<QDate> backupDay() const { return m_backupDay; }
  std::optional<QDate> fridaySyncDay() const { return m_fridaySyncDay; }
  bool pendriveWarned() const { return m_pendriveWarned; }

 private:
  std::set<int> m_backupHoursDone;
  std::optional<QDate> m_backupDay;
  bool m_backupPending = false;
  std::optional<QDate> m_fridaySyncDay;
  bool m_pendriveWarned = false;
};

// The message shown when a scheduled backup found no pendrive, and how long.
QString pendriveMissingWarning();
inline constexpr int kPendriveWarningMs = 8000;

}  // namespace velmorant
