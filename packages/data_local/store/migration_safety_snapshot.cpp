#include "data_local/store/migration_safety_snapshot.h"

#include "data_local/store/database_file_copy.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/sqlite_support.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/security/owner_only_files.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QDir>
#include <QFileInfo>

namespace velmorant {

namespace {

MigrationSafetySnapshot snapshotWithoutCopy(std::int64_t fromVersion, const QString& status) {
  return MigrationSafetySnapshot{fromVersion, kLocalSchemaVersion, std::nullopt, status,
                                 Clock::now()};
}

void requireQuickCheckOk(const QString& copyPath) {
  SQLite::Database copy(sqlitePath(copyPath), SQLite::OPEN_READWRITE);
  SQLite::Statement check(copy, "PRAGMA quick_check;");
  std::optional<QString> result;
  if (check.executeStep()) {
    const SQLite::Column value = check.getColumn("quick_check");
    if (!value.isNull()) result = QString::fromStdString(value.getString());
  }
  if (result != QStringLiteral("ok")) {
    throw StateError(QStringLiteral("Pre-migration backup integrity failed: ") +
                     result.value_or(QStringLiteral("unknown")));
  }
}

}  // namespace

MigrationSafetySnapshot prepareMigrationSafetySnapshot(SQLite::Database& db,
                                                       const QString& databasePath) {
  const std::int64_t fromVersion = readUserVersion(db);
  if (fromVersion >= kLocalSchemaVersion || !hasApplicationTables(db)) {
    return snapshotWithoutCopy(fromVersion, MigrationSafetySnapshot::kNotRequired);
  }
  if (!QFileInfo::exists(databasePath)) {
    return snapshotWithoutCopy(fromVersion, MigrationSafetySnapshot::kMissingSource);
  }
  // Not needed for the copy itself (it reads through the connection), but it
  // keeps the write-ahead log short before the upgrade.
  db.tryExec("PRAGMA wal_checkpoint(TRUNCATE);");

  const QString folder =
      QDir(QFileInfo(databasePath).path()).filePath(QStringLiteral("migration_backups"));
  // The copies hold the whole shop, PIN digests (or an earlier product's
  // plain PINs) included: owner-only.
  if (!makeOwnerOnlyFolder(folder)) {
    throw StateError(QStringLiteral("Could not create the folder ") + folder);
  }
  const QString copyName = QStringLiteral("pre_migration_v") + QString::number(fromVersion) +
                           QStringLiteral("_to_v") + QString::number(kLocalSchemaVersion) +
                           QStringLiteral("_") +
                           Clock::now().toIsoString().replace(QLatin1Char(':'), QLatin1Char('-')) +
                           QStringLiteral(".db");
  const QString copyPath = QDir(folder).filePath(copyName);
  copyDatabaseOnline(db, copyPath, CopyAccess::ownerOnly);
  requireQuickCheckOk(copyPath);  // a copy that fails the check stays on disk
  return MigrationSafetySnapshot{fromVersion, kLocalSchemaVersion, copyPath,
                                 MigrationSafetySnapshot::kCreated, Clock::now()};
}

}  // namespace velmorant
