/*
 * Decides which runs a tick starts and whether a missing drive deserves a warning. It starts
 * nothing itself: each method updates the stored days and flags and returns an answer for the
 * caller to act on. Asking changes the state, so a second call with the same input can answer
 * differently.
 */
#include "shell/shell_schedule.h"

#include "services/startup_backup_service.h"

#include <algorithm>

namespace velmorant {

ShellSchedule::SyncTick ShellSchedule::syncTick(const QDateTime& localNow) {
  SyncTick tick;
  const QDate today = localNow.date();
  // The stored day must be earlier than today, so a clock set back to an older Friday forces no
  // further run.
  if (today.dayOfWeek() == Qt::Friday && (!m_fridaySyncDay || *m_fridaySyncDay < today)) {
    m_fridaySyncDay = today;
    tick.forced = true;
  }
  return tick;
}

bool ShellSchedule::backupTick(const QDateTime& localNow, bool controllerBusy) {
  const QDate today = localNow.date();
  if (!m_backupDay || *m_backupDay < today) {
    // A new day: yesterday's hours and anything still pending are dropped.
    m_backupDay = today;
    m_backupHoursDone.clear();
    m_backupPending = false;
  }
  const int hour = localNow.time().hour();
  const bool due =
      std::find(kBackupHours.begin(), kBackupHours.end(), hour) != kBackupHours.end() &&
      !m_backupHoursDone.contains(hour);
  if (!due && !m_backupPending) return false;
  if (controllerBusy) {
    // The hour is not marked done: the first free tick runs it.
    m_backupPending = true;
    return false;
  }
  // One run settles both: if the controller is busy from 12:00 to 17:00, the tick at 17:01 marks
  // 17 as done and clears the backup pending since 12.
  if (due) m_backupHoursDone.insert(hour);
  m_backupPending = false;
  return true;
}

bool ShellSchedule::pendriveWarningAfter(const std::optional<OperationalBackupResult>& result) {
  if (!result) return false;
  if (result->removableReady()) {
    m_pendriveWarned = false;
    return false;
  }
  if (m_pendriveWarned) return false;
  m_pendriveWarned = true;
  return true;
}

QString pendriveMissingWarning() {
  return QStringLiteral(
      "No pendrive detected \u2014 backup saved to Documents only. Insert a USB drive for full "
      "data protection.");
}

}  // namespace velmorant
