#include "data_local/store/migration_safety_snapshot.h"

#include "data_local/store/copy_integrity.h"
#include "data_local/store/database_file_copy.h"
#include "data_local/store/immediate_transaction.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/sqlite_support.h"
#include "data_local/store/startup_migration.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/security/owner_only_files.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The copy keeps no plain PIN: it is kept for as long as the shop keeps
// its folder. A plain PIN of an account without a digest becomes its digest
// (as the upgrade of the shop's own file does), then every plain PIN is
// cleared, the bytes it stood in overwritten.
void clearPlainPins(const QString& copyPath) {
  SQLite::Database copy(sqlitePath(copyPath), SQLite::OPEN_READWRITE);
  copy.exec("PRAGMA secure_delete = ON;");
  runInImmediateTransactionOn(copy, [&] {
    for (const std::string table : {"users", "scoped_users"}) {
      if (!tableExists(copy, table) || !columnExists(copy, table, "pin")) continue;
      if (!columnExists(copy, table, "pin_hash")) {
        copy.exec("ALTER TABLE " + table + " ADD COLUMN pin_hash TEXT");
      }
      std::vector<std::pair<std::int64_t, LegacyUserPins>> accounts;
      PlainPinDigests digests;
      {
        SQLite::Statement read(
            copy, "SELECT rowid, pin, pin_hash FROM " + table + " WHERE pin IS NOT NULL");
        while (read.executeStep()) {
          accounts.emplace_back(read.getColumn(0).getInt64(),
                                convertLegacyUserPins(readSqlValue(read.getColumn(1)),
                                                      readSqlValue(read.getColumn(2)), digests));
        }
      }
      SQLite::Statement clear(copy,
                              "UPDATE " + table + " SET pin = ?1, pin_hash = ?2 WHERE rowid = ?3");
      for (const auto& [rowid, pins] : accounts) {
        clear.reset();
        bindSqlValue(clear, 1, pins.pin);
        bindSqlValue(clear, 2, pins.pinHash);
        clear.bind(3, static_cast<std::int64_t>(rowid));
        clear.exec();
      }
    }
  });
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
  // The copies hold the whole shop, PIN digests included (and, until they
  // are cleared below, an earlier product's plain PINs): owner-only.
  if (!makeOwnerOnlyFolder(folder)) {
    throw StateError(QStringLiteral("Could not create the folder ") + folder);
  }
  const QString copyPath = QDir(folder).filePath(migrationCopyName(fromVersion, Clock::now()));
  copyDatabaseOnline(db, copyPath, CopyAccess::ownerOnly);
  requireQuickCheckOk(copyPath);  // a copy that fails the check stays on disk
  try {
    clearPlainPins(copyPath);
  } catch (const std::exception& error) {
    // Nothing has changed in the shop's file; a copy still holding plain
    // PINs is not kept.
    removeDatabaseFiles(copyPath);
    throw StateError(
        QStringLiteral("Could not clear the plain PINs from the pre-migration backup ") + copyPath +
        QStringLiteral(": ") + QString::fromUtf8(error.what()));
  }
  return MigrationSafetySnapshot{fromVersion, kLocalSchemaVersion, copyPath,
                                 MigrationSafetySnapshot::kCreated, Clock::now()};
}

}  // namespace velmorant
