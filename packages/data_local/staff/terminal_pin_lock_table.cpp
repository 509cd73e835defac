/*
 * Reads and writes the terminal's failed sign-in counters and lock end as a single row under a
 * fixed key. The getter turns that row into a StoredTerminalPinLock, and the save inserts or
 * overwrites it with all of its values at once.
 */
#include "data_local/staff/terminal_pin_lock_table.h"

#include "data_local/sqlite_local_store.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace velmorant {

namespace {

// The one row of the table.
constexpr const char* kTerminalLockId = "terminal";

}  // namespace

std::optional<StoredTerminalPinLock> SqliteLocalStore::getTerminalPinLock() {
  SQLite::Statement query(connection(),
                          "SELECT consecutive_failures, locks_without_success, locked_until "
                          "FROM terminal_pin_locks WHERE lock_id = ?");
  query.bind(1, kTerminalLockId);
  // No row means no lock state was ever saved, which a caller can tell apart from a saved row
  // whose counters are zero.
  if (!query.executeStep()) return std::nullopt;
  StoredTerminalPinLock lock{.consecutiveFailures = query.getColumn(0).getInt64(),
                             .locksWithoutSuccess = query.getColumn(1).getInt64()};
  const SQLite::Column lockedUntil = query.getColumn(2);
  if (!lockedUntil.isNull()) {
    const QString text = QString::fromStdString(lockedUntil.getString());
    lock.lockedUntil = UtcDateTime::tryParse(text);
    // An end that can't be parsed raises an error; returning it as empty would look the same as a
    // NULL column, that is, no lock at all.
    if (!lock.lockedUntil) {
      throw StateError(QStringLiteral("The stored PIN lock has an unreadable end: ") + text);
    }
  }
  return lock;
}

void SqliteLocalStore::saveTerminalPinLock(const StoredTerminalPinLock& lock) {
  // The conflict on lock_id turns a second save into an update, so the fixed key keeps one row.
  SQLite::Statement upsert(
      connection(),
      "INSERT INTO terminal_pin_locks (lock_id, consecutive_failures, locks_without_success, "
      "locked_until, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(lock_id) DO UPDATE SET "
      "consecutive_failures = excluded.consecutive_failures, "
      "locks_without_success = excluded.locks_without_success, "
      "locked_until = excluded.locked_until, updated_at = excluded.updated_at");
  upsert.bind(1, kTerminalLockId);
  upsert.bind(2, static_cast<int64_t>(lock.consecutiveFailures));
  upsert.bind(3, static_cast<int64_t>(lock.locksWithoutSuccess));
  if (lock.lockedUntil) {
    upsert.bind(4, lock.lockedUntil->toIsoString().toStdString());
  } else {
    // Binding without a value stores NULL, which also clears an end left by an earlier save.
    upsert.bind(4);
  }
  upsert.bind(5, Clock::now().toIsoString().toStdString());
  upsert.exec();
}

}  // namespace velmorant
