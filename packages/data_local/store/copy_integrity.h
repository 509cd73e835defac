#pragma once

#include <QString>

#include <optional>

namespace SQLite {
class Database;
class Exception;
}  // namespace SQLite

namespace velmorant {

// SQLite's reason ("disk I/O error", "unable to open database file") when
// `error` says the file could not be read or opened; none for any other
// error (a damaged file, a full disk, a refused statement).
std::optional<QString> readFailureReason(const SQLite::Exception& error);

// Runs "PRAGMA quick_check;" on a copy of the shop database (a safety copy,
// a backup) and raises a StateError unless the check passes:
// - "<copy> could not be read: <SQLite's reason>" when the disk did not give
//   the check what it asked for (the check itself failed to read, or it
//   reports a page it could not get: a tree page whose fetch met an
//   input/output error, or any overflow or free-list page, whose fetch can
//   fail only on the read): then it saw no damage, it could not look;
// - `damagePrefix` followed by the check's first message ("unknown" when it
//   gives none), or by SQLite's error, when the check ran and found damage.
// `copy` names the copy for the first case ("The backup /path/file.db").
// With `IntegrityCheckDepth::full` the check is "PRAGMA integrity_check;",
// which also compares every index with its table (a copy someone else
// handed over).
enum class IntegrityCheckDepth { quick, full };
void requireIntactCopy(SQLite::Database& db, const QString& copy, const QString& damagePrefix,
                       IntegrityCheckDepth depth = IntegrityCheckDepth::quick);

}  // namespace velmorant
