#include "data_local/backup/restore_copy_checks.h"

#include "data_local/backup/backup_manifest.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_local/backup/terminal_identity_strip.h"
#include "data_local/gold/gold_schema.h"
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

#include <algorithm>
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

bool isSqlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The character that ends a quote opened by `c` ('...', "...", `...`,
// [...]); none when `c` opens none. A doubled quote inside one ('it''s')
// reads as the quote ending and another beginning, which splits nothing.
char quoteClosing(char c) {
  switch (c) {
    case '\'':
    case '"':
    case '`':
      return c;
    case '[':
      return ']';
    default:
      return 0;
  }
}

// `text` with each run of blanks outside quotes made one space, and none
// at either end.
std::string foldedBlanks(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  char closing = 0;
  bool blankBefore = false;
  for (const char c : text) {
    if (closing == 0 && isSqlBlank(c)) {
      blankBefore = !folded.empty();
      continue;
    }
    if (blankBefore) folded.push_back(' ');
    blankBefore = false;
    folded.push_back(c);
    if (closing != 0) {
      if (c == closing) closing = 0;
    } else {
      closing = quoteClosing(c);
    }
  }
  return folded;
}

// The name a column definition begins with (its first word).
std::string_view leadingWord(std::string_view item) {
  return item.substr(0, std::min(item.find(' '), item.size()));
}

// What a table of the program's may hold, as this version stores it and as
// an earlier version's file holds it.
struct OwnTableForm {
  std::string head;
  std::string tail;
  std::set<std::string, std::less<>> allowed;   // every item it may hold
  std::set<std::string, std::less<>> required;  // the items it must hold
};

// The columns the upgrade adds to a table of an earlier version, each as
// the ALTER TABLE that adds it writes it into the table's text.
std::map<std::string, std::set<std::string>, std::less<>> columnsTheUpgradeAdds() {
  std::map<std::string, std::set<std::string>, std::less<>> added;
  const auto add = [&](std::string_view table, std::string_view column,
                       std::string_view definition) {
    added[std::string(table)].insert(
        foldedBlanks(std::string(column) + " " + std::string(definition)));
  };
  for (const AddedColumn& column : localSchemaAddedColumns())
    add(column.table, column.column, column.definition);
  for (const GoldTradeHardeningTable& trade : goldTradeHardeningTables()) {
    for (const GoldHardeningColumn& column : goldTradeHardeningColumns())
      add(trade.table, column.column, column.definition);
  }
  for (std::string_view table : goldMasterHardeningTables())
    add(table, kGoldMasterIdempotencyColumn.column, kGoldMasterIdempotencyColumn.definition);
  return added;
}

// Every table of a file this version makes (but the virtual ones, which
// are compared whole), by name.
const std::map<std::string, OwnTableForm, std::less<>>& ownTableForms() {
  static const std::map<std::string, OwnTableForm, std::less<>> forms = [] {
    const auto added = columnsTheUpgradeAdds();
    std::map<std::string, OwnTableForm, std::less<>> byName;
    for (const auto& [key, object] : freshSchemaObjects()) {
      if (key.first != "table" || isVirtualTable(object.sql)) continue;
      std::optional<TableDefinitionText> parts = splitTableDefinition(object.sql);
      if (!parts) continue;
      const auto addedHere = added.find(key.second);
      std::set<std::string_view> addedNames;
      if (addedHere != added.end()) {
        for (const std::string& item : addedHere->second) addedNames.insert(leadingWord(item));
      }
      OwnTableForm form{std::move(parts->head), std::move(parts->tail), {}, {}};
      for (std::string& item : parts->items) {
        if (!addedNames.contains(leadingWord(item))) form.required.insert(item);
        form.allowed.insert(std::move(item));
      }
      if (addedHere != added.end())
        form.allowed.insert(addedHere->second.begin(), addedHere->second.end());
      byName.emplace(key.second, std::move(form));
    }
    return byName;
  }();
  return forms;
}

// Whether this program makes the object as it stands in a file it wrote
// (of this version or an earlier one).
bool isOwnSchemaObject(const StagedSchemaObject& object) {
  const auto& fresh = freshSchemaObjects();
  // SQLite's own index of a table's unique or primary key: it follows the
  // table's definition, which is checked with the table.
  if (object.type == "index" && object.sql.empty() &&
      object.name.rfind("sqlite_autoindex_", 0) == 0) {
    return fresh.contains({"table", object.table});
  }
  const auto own = fresh.find({object.type, object.name});
  if (own == fresh.end()) return false;
  if (object.type == "trigger")
    return object.sql == own->second.sql && object.table == own->second.table;
  if (object.type == "table") {
    // A virtual table is made whole and never altered.
    if (isVirtualTable(object.sql) || isVirtualTable(own->second.sql))
      return object.sql == own->second.sql;
    return object.table == object.name && isOwnTableDefinition(object.name, object.sql);
  }
  // An index made UNIQUE, on other columns or rows, stops the writes it
  // serves (or lets through what it should stop). Only this version's text
  // is accepted: an index whose text changes in a later version must have
  // its earlier text accepted here too, or older shops' backups are refused.
  if (object.type == "index") {
    return object.table == own->second.table &&
           foldedBlanks(object.sql) == foldedBlanks(own->second.sql);
  }
  return false;
}

// Whether the file holds a staff table of the program's own, as every shop
// file of an earlier version does (`users` before the scoped staff table,
// both after it).
bool holdsOwnStaffTable(const std::vector<StagedSchemaObject>& objects) {
  return std::any_of(objects.begin(), objects.end(), [](const StagedSchemaObject& object) {
    return object.type == "table" && (object.name == "users" || object.name == "scoped_users") &&
           isOwnSchemaObject(object);
  });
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

// A connection that runs nothing of the file's (distrustSchema), with cell
// sizes checked as pages are read. The schema stays trusted: the program's
// own indexes call SQLite's JSON functions, which the SQLite the program is
// built with does not mark harmless, so with an untrusted schema it refuses
// to read the program's own files.
void distrustFile(SQLite::Database& db) {
  sqlite3_extended_result_codes(db.getHandle(), 1);
  distrustSchema(db);
  db.exec("PRAGMA cell_size_check = ON;");
  db.exec("PRAGMA mmap_size = 0;");
  // The staging file is synced once, before it is put in place.
  db.exec("PRAGMA synchronous = OFF;");
}

// The shop's own tables, which every backup of this version holds.
const std::vector<std::string>& requiredShopTables() {
  static const std::vector<std::string> tables = [] {
    std::vector<std::string> names{"stores", "sales", "sync_tasks"};
    for (const QString& table : backupCoverageTables()) names.push_back(table.toStdString());
    return names;
  }();
  return tables;
}

bool holdsRequiredShopTables(const std::vector<StagedSchemaObject>& objects) {
  std::set<std::string_view> tables;
  for (const StagedSchemaObject& object : objects) {
    if (object.type == "table") tables.insert(object.name);
  }
  return std::all_of(requiredShopTables().begin(), requiredShopTables().end(),
                     [&](const std::string& table) { return tables.contains(table); });
}

QString notAShopsDatabaseSentence(const QString& shownName) {
  return notAVelmorantBackupSentence(
      shownName, QStringLiteral("it is a database, but not a Velmorant shop's"));
}

}  // namespace

std::optional<TableDefinitionText> splitTableDefinition(std::string_view sql) {
  TableDefinitionText parts;
  char closing = 0;
  int depth = 0;
  std::size_t itemBegin = 0;
  for (std::size_t at = 0; at < sql.size(); ++at) {
    const char c = sql[at];
    if (closing != 0) {
      if (c == closing) closing = 0;
      continue;
    }
    if ((closing = quoteClosing(c)) != 0) continue;
    if (c == '(') {
      if (depth++ == 0) {
        parts.head = foldedBlanks(sql.substr(0, at));
        itemBegin = at + 1;
      }
    } else if (c == ',' && depth == 1) {
      parts.items.push_back(foldedBlanks(sql.substr(itemBegin, at - itemBegin)));
      itemBegin = at + 1;
    } else if (c == ')') {
      if (depth == 0) return std::nullopt;
      if (--depth == 0) {
        parts.items.push_back(foldedBlanks(sql.substr(itemBegin, at - itemBegin)));
        parts.tail = foldedBlanks(sql.substr(at + 1));
        return parts;
      }
    }
  }
  return std::nullopt;
}

bool isOwnTableDefinition(const std::string& table, std::string_view sql) {
  const auto& forms = ownTableForms();
  const auto own = forms.find(table);
  if (own == forms.end()) return false;
  const OwnTableForm& form = own->second;
  const std::optional<TableDefinitionText> parts = splitTableDefinition(sql);
  if (!parts || parts->head != form.head || parts->tail != form.tail) return false;
  std::set<std::string_view> found;
  for (const std::string& item : parts->items) {
    if (!form.allowed.contains(item) || !found.insert(item).second) return false;
  }
  return std::all_of(form.required.begin(), form.required.end(),
                     [&](const std::string& item) { return found.contains(item); });
}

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
    const std::int64_t version = readUserVersion(db);
    if (version < kLocalSchemaVersion) {
      // An earlier version's file has the tables of its time, which the
      // opening upgrades: it is known by its staff table, and everything in
      // it must be the program's.
      if (version < 0 || !holdsOwnStaffTable(objects))
        throw StateError(notAShopsDatabaseSentence(shownName));
    } else if (!holdsRequiredShopTables(objects)) {
      throw StateError(notAShopsDatabaseSentence(shownName));
    }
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
    if (tableExists(db, kSchemaCheckTable))
      db.exec("DELETE FROM " + std::string(kSchemaCheckTable));
    return version;
  } catch (const SQLite::Exception& error) {
    refuseForSqliteFailure(error, shownName, folderPath);
  }
}

void requireOnlyOwnSchemaObjects(SQLite::Database& db, const QString& shownName) {
  const std::vector<StagedSchemaObject> objects = readStagedSchema(db);
  if (!holdsRequiredShopTables(objects)) throw StateError(notAShopsDatabaseSentence(shownName));
  requireOwnObjects(objects, shownName);
}

bool clearTerminalIdentity(SqliteLocalStore& store) {
  bool needed = false;
  store.runInImmediateTransaction([&] {
    SQLite::Database& db = store.connection();
    // What an export leaves behind, an export's copy no longer holds.
    needed = db.execAndGet(std::string("SELECT EXISTS (SELECT 1 FROM terminal_profile) OR "
                                       "EXISTS (SELECT 1 FROM support_bundle_intake_records) OR "
                                       "EXISTS (SELECT 1 FROM stores WHERE device_id IS NOT "
                                       "NULL) OR EXISTS (SELECT 1 FROM sync_tasks WHERE ") +
                           kSyncTaskNotHeldCondition + " OR entity_type = 'terminalProfile')")
                 .getInt() != 0;
    if (needed) stripTerminalIdentity(db);
  });
  return needed;
}

}  // namespace velmorant
