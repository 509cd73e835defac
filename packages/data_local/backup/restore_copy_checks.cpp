#include "data_local/backup/restore_copy_checks.h"

#include "data_local/backup/backup_manifest.h"
#include "data_local/backup/terminal_identity_strip.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/copy_integrity.h"
#include "data_local/store/database_access_error.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/migration_safety_snapshot.h"
#include "data_local/store/schema_check_record.h"
#include "data_local/store/sqlite_support.h"
#include "data_local/store/startup_migration.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QDir>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmorant {

namespace {

// One row of a file's schema.
struct StagedSchemaObject {
  std::string type;
  std::string name;
  std::string table;
  std::string sql;  // empty for SQLite's own indexes
};

std::vector<StagedSchemaObject> readStagedSchema(SQLite::Database& db) {
  std::vector<StagedSchemaObject> objects;
  SQLite::Statement rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
  while (rows.executeStep()) {
    objects.push_back({rows.getColumn(0).getString(), rows.getColumn(1).getString(),
                       rows.getColumn(2).getString(), rows.getColumn(3).getString()});
  }
  return objects;
}

// Every object of a file this version makes, by type and name: made once,
// in memory, by the start-up migration itself.
using StagedSchemaKey = std::pair<std::string, std::string>;
const std::map<StagedSchemaKey, StagedSchemaObject>& freshSchemaObjects() {
  static const std::map<StagedSchemaKey, StagedSchemaObject> objects = [] {
    SQLite::Database fresh(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const MigrationSafetySnapshot nothingToCopy{
        0, kLocalSchemaVersion, std::nullopt, MigrationSafetySnapshot::kNotRequired, Clock::now()};
    StartupMigration(fresh, QString()).run(nothingToCopy);
    std::map<StagedSchemaKey, StagedSchemaObject> byName;
    for (StagedSchemaObject& object : readStagedSchema(fresh)) {
      StagedSchemaKey key{object.type, object.name};
      byName.emplace(std::move(key), std::move(object));
    }
    return byName;
  }();
  return objects;
}

bool isVirtualTable(const std::string& sql) { return sql.rfind("CREATE VIRTUAL TABLE", 0) == 0; }

// Whether this program makes the object as it stands in a file it wrote
// (of this version or an earlier one).
bool isOwnSchemaObject(const StagedSchemaObject& object) {
  const auto& fresh = freshSchemaObjects();
  // SQLite's own index of a table's unique or primary key.
  if (object.type == "index" && object.sql.empty() &&
      object.name.rfind("sqlite_autoindex_", 0) == 0) {
    return fresh.contains({"table", object.table});
  }
  const auto own = fresh.find({object.type, object.name});
  if (own == fresh.end()) return false;
  if (object.type == "trigger")
    return object.sql == own->second.sql && object.table == own->second.table;
  if (object.type == "table") {
    // A table an earlier version made has the columns it had then; a
    // virtual table is made whole and never altered.
    return (!isVirtualTable(object.sql) && !isVirtualTable(own->second.sql)) ||
           object.sql == own->second.sql;
  }
  if (object.type == "index") return object.table == own->second.table;
  return false;
}

// A name read from the file, as a sentence may show it.
QString shownObjectName(const std::string& name) {
  QString shown;
  for (const QChar c : QString::fromUtf8(name)) {
    if (c.isPrint()) shown.append(c);
    if (shown.size() >= 60) {
      shown.append(QStringLiteral("…"));
      break;
    }
  }
  return shown;
}

QString kindOfObject(const std::string& type) {
  if (type == "view") return QStringLiteral("a view");
  if (type == "trigger") return QStringLiteral("a trigger");
  if (type == "table") return QStringLiteral("a table");
  if (type == "index") return QStringLiteral("an index");
  return QStringLiteral("an object");
}

void requireOwnObjects(const std::vector<StagedSchemaObject>& objects, const QString& shownName) {
  for (const StagedSchemaObject& object : objects) {
    if (isOwnSchemaObject(object)) continue;
    throw StateError(
        QStringLiteral("The backup ") + shownName + QStringLiteral(" holds ") +
        kindOfObject(object.type) + QStringLiteral(" \"") + shownObjectName(object.name) +
        QStringLiteral("\" that Velmorant does not make, so it is not restored: a backup is a "
                       "file anyone can change, and this one was changed. Choose a backup "
                       "made by Velmorant itself, such as the copy on the pendrive."));
  }
}

QString damagedBackupSentence(const QString& shownName) {
  return QStringLiteral("The backup ") + shownName +
         QStringLiteral(
             " is damaged (SQLite's integrity check found faults in it), so it "
             "cannot be restored. Choose another backup, such as an earlier one or "
             "the copy on the pendrive.");
}

QString unreadableStagedCopySentence(const QString& folderPath) {
  return QStringLiteral("The copy of the backup in ") + QDir::toNativeSeparators(folderPath) +
         QStringLiteral(
             " could not be read back from the disk. Have the disk checked, then "
             "restore again. Nothing was changed.");
}

// A refusal for what SQLite met while the copy was read.
[[noreturn]] void refuseForSqliteFailure(const SQLite::Exception& error, const QString& shownName,
                                         const QString& folderPath) {
  switch (sqliteResultCode(error) & 0xFF) {
    case SQLITE_NOTADB:
      throw StateError(
          notAVelmorantBackupSentence(shownName, QStringLiteral("it is not a database at all")));
    case SQLITE_CANTOPEN:
      throw StateError(unreadableStagedCopySentence(folderPath));
    case SQLITE_IOERR:
      if (databaseReadFailureReason(error))
        throw StateError(unreadableStagedCopySentence(folderPath));
      throw StateError(QStringLiteral("The backup could not be checked in ") +
                       QDir::toNativeSeparators(folderPath) +
                       QStringLiteral(": the disk refused to write. Have the disk checked, then "
                                      "restore again. Nothing was changed."));
    case SQLITE_FULL:
      throw StateError(QStringLiteral("The backup could not be checked in ") +
                       QDir::toNativeSeparators(folderPath) +
                       QStringLiteral(": there is no room left on the disk. Free some space on "
                                      "it, then restore again. Nothing was changed."));
    case SQLITE_NOMEM:
      throw StateError(QStringLiteral("The backup ") + shownName +
                       QStringLiteral(" could not be checked: the computer ran short of memory. "
                                      "Close other programs, then restore again."));
    default:
      throw StateError(damagedBackupSentence(shownName));
  }
}

// A connection that runs nothing of the file's: no triggers, views,
// extensions or schema edits (defensive mode), and cell sizes checked as
// pages are read. The schema stays trusted: the program's own indexes call
// SQLite's JSON functions, which the SQLite the program is built with does
// not mark harmless, so with an untrusted schema it refuses to read the
// program's own files.
// With triggers and views off, what a schema could still call (an index's,
// a check's or a default's expression) is one of SQLite's functions that
// only compute a value: the dangerous ones (extension loading, the FTS3
// tokenizer) are never callable from a schema.
void distrustFile(SQLite::Database& db) {
  sqlite3* handle = db.getHandle();
  sqlite3_extended_result_codes(handle, 1);
  for (const int option :
       {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW,
        SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER}) {
    sqlite3_db_config(handle, option, 0, nullptr);
  }
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  db.exec("PRAGMA cell_size_check = ON;");
  db.exec("PRAGMA mmap_size = 0;");
  // The staging file is synced once, before it is put in place.
  db.exec("PRAGMA synchronous = OFF;");
}

// The shop's own tables, which every backup of it holds.
const std::vector<std::string>& requiredShopTables() {
  static const std::vector<std::string> tables = [] {
    std::vector<std::string> names{"stores", "sales", "sync_tasks"};
    for (const QString& table : backupCoverageTables()) names.push_back(table.toStdString());
    return names;
  }();
  return tables;
}

}  // namespace

QString notAVelmorantBackupSentence(const QString& shownName, const QString& why) {
  return QStringLiteral("The file ") + shownName + QStringLiteral(" is not a Velmorant backup: ") +
         why +
         QStringLiteral(
             ". Choose a backup file made by \"Back up now\" (its name begins with "
             "velmorant_backup_ and ends with .db).");
}

std::int64_t checkStagedCopy(const QString& stagingPath, const QString& shownName,
                             const QString& folderPath) {
  try {
    SQLite::Database db(sqlitePath(stagingPath), SQLite::OPEN_READWRITE);
    distrustFile(db);
    const std::vector<StagedSchemaObject> objects = readStagedSchema(db);
    const QString damagePrefix = QStringLiteral("damaged: ");
    try {
      requireIntactCopy(db, QStringLiteral("The staged copy"), damagePrefix,
                        IntegrityCheckDepth::full);
    } catch (const StateError& error) {
      if (error.message().startsWith(damagePrefix))
        throw StateError(damagedBackupSentence(shownName));
      throw StateError(unreadableStagedCopySentence(folderPath));
    }
    std::set<std::string> tables;
    for (const StagedSchemaObject& object : objects) {
      if (object.type == "table") tables.insert(object.name);
    }
    for (const std::string& table : requiredShopTables()) {
      if (!tables.contains(table)) {
        throw StateError(notAVelmorantBackupSentence(
            shownName, QStringLiteral("it is a database, but not a Velmorant shop's")));
      }
    }
    const std::int64_t version = readUserVersion(db);
    if (version > kLocalSchemaVersion) {
      throw StateError(QStringLiteral("The backup ") + shownName +
                       QStringLiteral(" was made by a newer Velmorant (schema version ") +
                       QString::number(version) +
                       QStringLiteral("); this Velmorant reads schema version ") +
                       QString::number(kLocalSchemaVersion) +
                       QStringLiteral(" and older. Update Velmorant on this computer, then "
                                      "restore the backup."));
    }
    requireOwnObjects(objects, shownName);
    // A copy may carry a remembered check that its schema does not match:
    // without it the opening reads the whole schema.
    if (tables.contains(std::string(kSchemaCheckTable))) {
      db.exec("DELETE FROM " + std::string(kSchemaCheckTable));
    }
    return version;
  } catch (const SQLite::Exception& error) {
    refuseForSqliteFailure(error, shownName, folderPath);
  }
}

void requireOnlyOwnSchemaObjects(SQLite::Database& db, const QString& shownName) {
  requireOwnObjects(readStagedSchema(db), shownName);
}

bool clearTerminalIdentity(SqliteLocalStore& store) {
  bool needed = false;
  store.runInImmediateTransaction([&] {
    SQLite::Database& db = store.connection();
    // What an export leaves behind, an export's copy no longer holds.
    needed = db.execAndGet(
                   "SELECT EXISTS (SELECT 1 FROM terminal_profile) OR "
                   "EXISTS (SELECT 1 FROM support_bundle_intake_records) OR "
                   "EXISTS (SELECT 1 FROM stores WHERE device_id IS NOT NULL) OR "
                   "EXISTS (SELECT 1 FROM sync_tasks WHERE requires_manager_review = 0 OR "
                   "entity_type = 'terminalProfile')")
                 .getInt() != 0;
    if (needed) stripTerminalIdentity(db);
  });
  return needed;
}

}  // namespace velmorant
