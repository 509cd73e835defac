#pragma once

#include <QString>

#include <functional>

namespace velmorant {

// What the store was doing with its database file when SQLite refused.
enum class DatabaseAccessStep { open, create, write, check };

// What the file system says about a database path, for telling a read-only
// file from a read-only folder.
struct DatabasePathAccess {
  bool fileExists = false;
  bool fileWritable = false;
  bool folderWritable = false;

  static DatabasePathAccess of(const QString& databasePath);
};

// "Could not <step> the database <path>: <reason>", followed, when the step
// needs to write and the path's access explains it, by "; the file is
// read-only" or "; its folder <folder> is read-only" (SQLite keeps its
// journal files beside the database, so a read-only folder refuses writes
// too).
QString databaseAccessFailureMessage(const QString& databasePath, DatabaseAccessStep step,
                                     const DatabasePathAccess& access, const QString& reason);

// Runs `action`; a failure reported by SQLite (or any error that is not one
// of the system's own) becomes a StateError with the message above. The
// system's own errors pass unchanged. With `accessFailuresOnly`, only
// SQLite's failures to reach the file (read-only, cannot open, input/output,
// permission, full disk, not a database, damaged) are turned; SQLite's
// other errors (a statement the schema refuses) pass unchanged too.
void runDatabaseStep(const QString& databasePath, DatabaseAccessStep step,
                     const std::function<void()>& action, bool accessFailuresOnly = false);

}  // namespace velmorant
