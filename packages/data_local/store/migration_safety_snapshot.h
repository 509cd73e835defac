#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace SQLite {
class Database;
}

namespace velmorant {

// The outcome of the safety step taken before the schema of an older
// database is upgraded; the migration event records it.
struct MigrationSafetySnapshot {
  static inline const QString kCreated = QStringLiteral("created");
  static inline const QString kMissingSource = QStringLiteral("missing_source");
  static inline const QString kNotRequired = QStringLiteral("not_required");

  std::int64_t fromVersion = 0;  // the schema version found in the file (0 when none)
  int toVersion = 23;
  std::optional<QString> backupPath;  // only when a copy was made
  QString backupStatus;               // one of the three statuses above
  UtcDateTime startedAt;

  friend bool operator==(const MigrationSafetySnapshot&, const MigrationSafetySnapshot&) = default;
};

// Before any schema statement runs: when the database is below the current
// schema version and holds tables of its own, a consistent copy of it is
// written to `migration_backups/pre_migration_v<from>_to_v<current>_<UTC time>.db`
// beside the database file and must pass "PRAGMA quick_check;" on a second
// connection; otherwise no copy is needed ("not_required"), or the file is
// missing ("missing_source"). A failed copy or check raises its error.
MigrationSafetySnapshot prepareMigrationSafetySnapshot(SQLite::Database& db,
                                                       const QString& databasePath);

// The folder of the safety copies: `migration_backups` beside the database file.
QString migrationBackupsFolder(const QString& databasePath);

// A safety copy of the current schema version found in that folder: the
// version it was taken from and the time in its name.
struct MigrationCopy {
  QString path;
  std::int64_t fromVersion = 0;
  UtcDateTime takenAt;
};

// The newest safety copy taken for an upgrade to the current version, by
// the time in its name; none when the folder holds none.
std::optional<MigrationCopy> newestMigrationCopy(const QString& databasePath);

}  // namespace velmorant
