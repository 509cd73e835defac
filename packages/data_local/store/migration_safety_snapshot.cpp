#include "data_local/store/migration_safety_snapshot.h"

#include "data_local/store/copy_integrity.h"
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
#include <QRegularExpression>

#include <optional>

namespace velmorant {

namespace {

MigrationSafetySnapshot snapshotWithoutCopy(std::int64_t fromVersion, const QString& status) {
  return MigrationSafetySnapshot{fromVersion, kLocalSchemaVersion, std::nullopt, status,
                                 Clock::now()};
}

void requireQuickCheckOk(const QString& copyPath) {
  const QString copy = QStringLiteral("The pre-migration backup ") + copyPath;
  std::optional<SQLite::Database> opened;
  try {
    opened.emplace(sqlitePath(copyPath), SQLite::OPEN_READWRITE);
  } catch (const SQLite::Exception& error) {
    const auto reason = readFailureReason(error);
    if (!reason) throw;
    throw StateError(copy + QStringLiteral(" could not be read: ") + *reason);
  }
  requireIntactCopy(*opened, copy, QStringLiteral("Pre-migration backup integrity failed: "));
}

const QString kCopyPrefix = QStringLiteral("pre_migration_v");

// "pre_migration_v<from>_to_v<current>_<UTC time, ':' as '-'>.db"
QString migrationCopyName(std::int64_t fromVersion, const UtcDateTime& takenAt) {
  return kCopyPrefix + QString::number(fromVersion) + QStringLiteral("_to_v") +
         QString::number(kLocalSchemaVersion) + QStringLiteral("_") +
         takenAt.toIsoString().replace(QLatin1Char(':'), QLatin1Char('-')) + QStringLiteral(".db");
}

}  // namespace

QString migrationBackupsFolder(const QString& databasePath) {
  return QDir(QFileInfo(databasePath).path()).filePath(QStringLiteral("migration_backups"));
}

std::optional<MigrationCopy> newestMigrationCopy(const QString& databasePath) {
  const QDir folder(migrationBackupsFolder(databasePath));
  if (!folder.exists()) return std::nullopt;
  static const QRegularExpression name(
      QStringLiteral("^pre_migration_v(\\d+)_to_v%1_(.+)\\.db$").arg(kLocalSchemaVersion));
  std::optional<MigrationCopy> newest;
  for (const QString& file :
       folder.entryList({kCopyPrefix + QStringLiteral("*.db")}, QDir::Files, QDir::Name)) {
    const QRegularExpressionMatch parts = name.match(file);
    if (!parts.hasMatch()) continue;
    bool isNumber = false;
    const std::int64_t fromVersion = parts.captured(1).toLongLong(&isNumber);
    // The time of day had its ":" written as "-".
    QString time = parts.captured(2);
    const qsizetype clock = time.indexOf(QLatin1Char('T'));
    if (clock > 0) {
      time = time.left(clock) + time.mid(clock).replace(QLatin1Char('-'), QLatin1Char(':'));
    }
    const std::optional<UtcDateTime> takenAt = UtcDateTime::tryParse(time);
    // Only a name this program writes: another text is no copy of its own.
    if (!isNumber || fromVersion >= kLocalSchemaVersion || !takenAt ||
        migrationCopyName(fromVersion, *takenAt) != file) {
      continue;
    }
    if (!newest || newest->takenAt < *takenAt) {
      newest = MigrationCopy{folder.filePath(file), fromVersion, *takenAt};
    }
  }
  return newest;
}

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

  const QString folder = migrationBackupsFolder(databasePath);
  // The copies hold the whole shop, PIN digests (or an earlier product's
  // plain PINs) included: owner-only.
  if (!makeOwnerOnlyFolder(folder)) {
    throw StateError(QStringLiteral("Could not create the folder ") + folder);
  }
  const QString copyPath = QDir(folder).filePath(migrationCopyName(fromVersion, Clock::now()));
  copyDatabaseOnline(db, copyPath, CopyAccess::ownerOnly);
  requireQuickCheckOk(copyPath);  // a copy that fails the check stays on disk
  return MigrationSafetySnapshot{fromVersion, kLocalSchemaVersion, copyPath,
                                 MigrationSafetySnapshot::kCreated, Clock::now()};
}

}  // namespace velmorant
