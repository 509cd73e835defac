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
#include "data_local/store/sql_tokens.h"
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
#include <span>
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

bool isVirtualTableDefinition(const std::vector<SqlToken>& tokens) {
  return tokens.size() >= 2 && isSqlKeywordToken(tokens[0], "create") &&
         isSqlKeywordToken(tokens[1], "virtual");
}

// An object of a file this version makes, with the key of its text's
// tokens.
struct OwnSchemaObject {
  std::string table;
  std::string sql;
  std::string key;
  bool isVirtualTable = false;
};

// Every object of a file this version makes, by type and name: made once,
// in memory, by the start-up migration itself.
using StagedSchemaKey = std::pair<std::string, std::string>;
const std::map<StagedSchemaKey, OwnSchemaObject>& freshSchemaObjects() {
  static const std::map<StagedSchemaKey, OwnSchemaObject> objects = [] {
    SQLite::Database fresh(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const MigrationSafetySnapshot nothingToCopy{
        0, kLocalSchemaVersion, std::nullopt, MigrationSafetySnapshot::kNotRequired, Clock::now()};
    StartupMigration(fresh, QString()).run(nothingToCopy);
    std::map<StagedSchemaKey, OwnSchemaObject> byName;
    for (StagedSchemaObject& object : readStagedSchema(fresh)) {
      const std::vector<SqlToken> tokens =
          readSqlTokens(object.sql).value_or(std::vector<SqlToken>{});
      StagedSchemaKey key{std::move(object.type), std::move(object.name)};
      byName.emplace(std::move(key),
                     OwnSchemaObject{std::move(object.table), std::move(object.sql),
                                     sqlTokensKey(tokens), isVirtualTableDefinition(tokens)});
    }
    return byName;
  }();
  return objects;
}

constexpr std::string_view kTableConstraintKeywords[] = {"constraint", "primary", "unique", "check",
                                                         "foreign"};

// The key of one item of a table's column list. A column is known to the
// program by its name as written (its columns are looked up so), so the
// name a column definition begins with counts with its case; a table
// constraint begins with a keyword of its own.
std::string tableItemKey(const std::vector<SqlToken>& item) {
  if (item.empty()) return {};
  const SqlToken& first = item.front();
  const bool beginsConstraint =
      std::any_of(std::begin(kTableConstraintKeywords), std::end(kTableConstraintKeywords),
                  [&](std::string_view word) { return isSqlKeywordToken(first, word); });
  const bool beginsWithName =
      first.kind == SqlToken::Kind::name || first.kind == SqlToken::Kind::keyword;
  if (beginsConstraint || !beginsWithName) return sqlTokensKey(item);
  // The column's name, its case kept (no name holds a NUL).
  std::string key = "c" + first.text;
  key.push_back('\0');
  return key + sqlTokensKey(std::span(item).subspan(1));
}

// A table's tokens taken apart at the top level (see splitTableDefinition).
std::optional<TableDefinitionTokens> splitTableTokens(std::vector<SqlToken> tokens) {
  TableDefinitionTokens parts;
  int depth = 0;
  std::vector<SqlToken>* into = &parts.head;
  for (SqlToken& token : tokens) {
    const bool isSymbol = token.kind == SqlToken::Kind::symbol;
    if (isSymbol && token.text == "(") {
      if (depth++ == 0 && into == &parts.head) {
        into = &parts.items.emplace_back();
        continue;
      }
    } else if (isSymbol && token.text == "," && depth == 1 && into != &parts.tail) {
      into = &parts.items.emplace_back();
      continue;
    } else if (isSymbol && token.text == ")") {
      if (depth == 0) return std::nullopt;
      if (--depth == 0 && into != &parts.tail) {
        into = &parts.tail;
        continue;
      }
    }
    into->push_back(std::move(token));
  }
  if (depth != 0 || into != &parts.tail) return std::nullopt;
  return parts;
}

// The name a column definition begins with (a table constraint's first
// keyword for a constraint).
const std::string& leadingName(const std::vector<SqlToken>& item) {
  static const std::string none;
  return item.empty() ? none : item.front().text;
}

// What a table of the program's may hold, as this version stores it and as
// an earlier version's file holds it, each part as the key of its tokens.
struct OwnTableForm {
  std::string head;
  std::string tail;
  std::set<std::string, std::less<>> allowed;   // every item it may hold
  std::set<std::string, std::less<>> required;  // the items it must hold
};

// The columns the upgrade adds to a table of an earlier version, each as
// the ALTER TABLE that adds it writes it into the table's text.
std::map<std::string, std::vector<std::vector<SqlToken>>, std::less<>> columnsTheUpgradeAdds() {
  std::map<std::string, std::vector<std::vector<SqlToken>>, std::less<>> added;
  const auto add = [&](std::string_view table, std::string_view column,
                       std::string_view definition) {
    std::optional<std::vector<SqlToken>> tokens =
        readSqlTokens(std::string(column) + " " + std::string(definition));
    if (tokens) added[std::string(table)].push_back(std::move(*tokens));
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
      if (key.first != "table" || object.isVirtualTable) continue;
      const std::optional<TableDefinitionTokens> parts =
          splitTableTokens(readSqlTokens(object.sql).value_or(std::vector<SqlToken>{}));
      if (!parts) continue;
      const auto addedHere = added.find(key.second);
      std::set<std::string_view> addedNames;
      if (addedHere != added.end()) {
        for (const std::vector<SqlToken>& item : addedHere->second)
          addedNames.insert(leadingName(item));
      }
      OwnTableForm form{sqlTokensKey(parts->head), sqlTokensKey(parts->tail), {}, {}};
      for (const std::vector<SqlToken>& item : parts->items) {
        if (!addedNames.contains(leadingName(item))) form.required.insert(tableItemKey(item));
        form.allowed.insert(tableItemKey(item));
      }
      if (addedHere != added.end()) {
        for (const std::vector<SqlToken>& item : addedHere->second)
          form.allowed.insert(tableItemKey(item));
      }
      byName.emplace(key.second, std::move(form));
    }
    return byName;
  }();
  return forms;
}

// Whether a table's tokens are those of a table the program makes (see
// isOwnTableDefinition).
bool isOwnTableTokens(const std::string& table, std::vector<SqlToken> tokens) {
  const auto& forms = ownTableForms();
  const auto own = forms.find(table);
  if (own == forms.end()) return false;
  const OwnTableForm& form = own->second;
  const std::optional<TableDefinitionTokens> parts = splitTableTokens(std::move(tokens));
  if (!parts || sqlTokensKey(parts->head) != form.head || sqlTokensKey(parts->tail) != form.tail)
    return false;
  std::set<std::string, std::less<>> found;
  for (const std::vector<SqlToken>& item : parts->items) {
    std::string key = tableItemKey(item);
    if (!form.allowed.contains(key) || !found.insert(std::move(key)).second) return false;
  }
  return std::all_of(form.required.begin(), form.required.end(),
                     [&](const std::string& item) { return found.contains(item); });
}

// Whether this program makes the object as it stands in a file it wrote
// (of this version or an earlier one), its text compared by its tokens.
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
  // The text this version writes, as it writes it; any other is read by
  // its tokens.
  if (object.sql == own->second.sql && object.table == own->second.table) return true;
  std::optional<std::vector<SqlToken>> tokens = readSqlTokens(object.sql);
  if (!tokens) return false;
  if (object.type == "trigger")
    return object.table == own->second.table && sqlTokensKey(*tokens) == own->second.key;
  if (object.type == "table") {
    // A virtual table is made whole and never altered.
    if (isVirtualTableDefinition(*tokens) || own->second.isVirtualTable)
      return sqlTokensKey(*tokens) == own->second.key;
    return object.table == object.name && isOwnTableTokens(object.name, std::move(*tokens));
  }
  // An index made UNIQUE, on other columns or rows, stops the writes it
  // serves (or lets through what it should stop). Only this version's
  // definition is accepted: an index whose definition changes in a later
  // version must have its earlier one accepted here too, or older shops'
  // backups are refused.
  if (object.type == "index")
    return object.table == own->second.table && sqlTokensKey(*tokens) == own->second.key;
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

std::optional<TableDefinitionTokens> splitTableDefinition(std::string_view sql) {
  std::optional<std::vector<SqlToken>> tokens = readSqlTokens(sql);
  if (!tokens) return std::nullopt;
  return splitTableTokens(std::move(*tokens));
}

bool isOwnTableDefinition(const std::string& table, std::string_view sql) {
  std::optional<std::vector<SqlToken>> tokens = readSqlTokens(sql);
  return tokens && isOwnTableTokens(table, std::move(*tokens));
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
