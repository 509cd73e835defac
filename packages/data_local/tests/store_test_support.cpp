/*
 * Opens databases for the store tests, reads them back as text, describes their schema and builds
 * tables in an older shape. The plain readers go through queryRows, which queryText and queryInt
 * narrow to a single value; the column and index descriptions are strings made to be compared with
 * the expected schema. createOldTable cuts its statement out of table texts taken from an
 * in-memory database filled by the real migration, so it follows the program's definitions without
 * a copy of them.
 */
#include "store_test_support.h"

#include "core_domain/clock.h"
#include "data_local/backup/restore_copy_checks.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/migration_safety_snapshot.h"
#include "data_local/store/startup_migration.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QDir>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace velmorant::testing {

std::unique_ptr<SQLite::Database> openRaw(const QString& path) {
  return std::make_unique<SQLite::Database>(path.toStdString(),
                                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

void commitOnlyToTheLog(const QString& path, const std::string& sql) {
  const std::unique_ptr<SQLite::Database> db = openRaw(path);
  // SQLite copies the log into the file when the last connection closes, so this has to be set
  // before db goes at the end of the function. There is a log only if the file is already in WAL
  // mode or sql switches it.
  sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  db->exec(sql);
}

std::vector<TextRow> queryRows(SQLite::Database& db, const std::string& sql) {
  std::vector<TextRow> rows;
  SQLite::Statement query(db, sql);
  while (query.executeStep()) {
    TextRow row;
    for (int i = 0; i < query.getColumnCount(); ++i) {
      const SQLite::Column column = query.getColumn(i);
      row.push_back(column.isNull() ? std::nullopt
                                    : std::optional<std::string>(column.getString()));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> queryText(SQLite::Database& db, const std::string& sql) {
  const auto rows = queryRows(db, sql);
  // No row and a NULL in the first value both end as an absent value: the first here, the second
  // through queryRows.
  if (rows.empty() || rows.front().empty()) return std::nullopt;
  return rows.front().front();
}

long long queryInt(SQLite::Database& db, const std::string& sql) {
  // No row or NULL reads as 0. A text that does not begin with a number makes stoll throw instead
  // of passing for 0.
  return std::stoll(queryText(db, sql).value_or("0"));
}

std::vector<std::string> tableNames(SQLite::Database& db) {
  std::vector<std::string> names;
  for (const auto& row : queryRows(db,
                                   "SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                   "NOT LIKE 'sqlite_%' ORDER BY name")) {
    names.push_back(*row[0]);
  }
  return names;
}

std::vector<std::string> columnDescriptions(SQLite::Database& db, const std::string& table) {
  std::vector<std::string> columns;
  SQLite::Statement info(
      db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid");
  info.bind(1, table);
  while (info.executeStep()) {
    std::string text = info.getColumn(0).getString() + " " + info.getColumn(1).getString();
    // pk is the column's place in the primary key, counted from 1, so each column of a composite
    // key is marked. The order of the parts is fixed because the strings are compared whole, for
    // example id TEXT PRIMARY KEY NOT NULL.
    if (info.getColumn(4).getInt() != 0) text += " PRIMARY KEY";
    if (info.getColumn(2).getInt() != 0) text += " NOT NULL";
    if (!info.getColumn(3).isNull()) text += " DEFAULT " + info.getColumn(3).getString();
    columns.push_back(text);
  }
  return columns;
}

std::vector<std::string> indexDescriptions(SQLite::Database& db, const std::string& table) {
  std::vector<std::string> indexes;
  SQLite::Statement list(db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)");
  list.bind(1, table);
  while (list.executeStep()) {
    const std::string name = list.getColumn(0).getString();
    const bool unique = list.getColumn(1).getInt() != 0;
    const std::string origin = list.getColumn(2).getString();
    // The index behind a primary key is left out, since columnDescriptions already shows the key.
    if (origin == "pk") continue;
    std::vector<std::string> keys;
    // index_xinfo also lists the columns SQLite adds to find the row; key = 1 leaves just the
    // declared ones.
    SQLite::Statement xinfo(
        db, "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
    xinfo.bind(1, name);
    while (xinfo.executeStep()) {
      // A key on an expression has no column name.
      std::string key =
          xinfo.getColumn(0).isNull() ? "<expression>" : xinfo.getColumn(0).getString();
      if (xinfo.getColumn(2).getString() != "BINARY")
        key += " COLLATE " + xinfo.getColumn(2).getString();
      if (xinfo.getColumn(1).getInt() != 0) key += " DESC";
      keys.push_back(key);
    }
    std::string joined;
    for (const auto& key : keys) joined += (joined.empty() ? "" : ", ") + key;
    // SQLite makes up the name of a constraint's index, so its columns alone identify it. An index
    // created by name reads like UNIQUE ux(a, b DESC) WHERE; the last word says that it is
    // partial, not on what condition.
    if (origin == "u") {
      indexes.push_back("UNIQUE CONSTRAINT(" + joined + ")");
    } else {
      indexes.push_back(std::string(unique ? "UNIQUE " : "") + name + "(" + joined + ")" +
                        (list.getColumn(3).getInt() != 0 ? " WHERE" : ""));
    }
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

std::vector<std::string> expectedIndexesOf(const std::string& table) {
  std::vector<std::string> indexes;
  for (const auto& entry : expectedIndexes()) {
    if (table == entry.table) indexes.assign(entry.indexes.begin(), entry.indexes.end());
  }
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

const ExpectedTable& expectedTable(const std::string& name) {
  for (const auto& table : expectedTables()) {
    if (name == table.name) return table;
  }
  throw std::invalid_argument("no expected table " + name);
}

std::vector<TextRow> schemaDump(SQLite::Database& db) {
  return queryRows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
}

namespace {

// The stored text of every table of a file this version makes, by name.
const std::map<std::string, std::string>& freshTableTexts() {
  // Built at the first call and then kept, so the migration runs once however many tables are
  // made.
  static const std::map<std::string, std::string> texts = [] {
    SQLite::Database fresh(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    StartupMigration(fresh, QString())
        .run(MigrationSafetySnapshot{0, kLocalSchemaVersion, std::nullopt,
                                     MigrationSafetySnapshot::kNotRequired, Clock::now()});
    std::map<std::string, std::string> byName;
    for (const auto& row : queryRows(fresh,
                                     "SELECT name, sql FROM sqlite_master WHERE type = "
                                     "'table' AND sql IS NOT NULL")) {
      byName.emplace(*row[0], *row[1]);
    }
    return byName;
  }();
  return texts;
}

}  // namespace

void createOldTable(SQLite::Database& db, const std::string& table,
                    const std::set<std::string>& omitted, const std::string& tableConstraint) {
  const auto text = freshTableTexts().find(table);
  if (text == freshTableTexts().end()) throw std::invalid_argument("no table " + table);
  const std::string& stored = text->second;
  const std::optional<TableDefinitionTokens> parts = splitTableDefinition(stored);
  if (!parts) throw std::invalid_argument("no column list in the text of " + table);
  // The text of a run of tokens, as the stored text spells it.
  const auto spelled = [&](const std::vector<SqlToken>& run) {
    // Cutting from the start of the first token to the end of the last keeps the spacing between
    // them. An empty run has no first token, hence the check.
    return run.empty() ? std::string()
                       : stored.substr(run.front().begin, run.back().end - run.front().begin);
  };
  std::string sql = spelled(parts->head) + " (";
  bool first = true;
  for (const std::vector<SqlToken>& item : parts->items) {
    // An item is known by its first token: a column by its name, a table constraint by its leading
    // keyword. With note omitted, a column note TEXT is dropped, while a CHECK stays even if it
    // mentions note.
    if (omitted.count(item.front().text) != 0) continue;
    sql += (first ? "" : ", ") + spelled(item);
    first = false;
  }
  if (!tableConstraint.empty()) sql += ", " + tableConstraint;
  db.exec(sql + ")" + (parts->tail.empty() ? "" : " " + spelled(parts->tail)));
}

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

std::vector<std::string> preparedSql(SQLite::Database& db, const std::function<void()>& action) {
  std::vector<std::string> texts;
  sqlite3_trace_v2(
      db.getHandle(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) {
        // sqlite3_sql gives the text as prepared, with its ? marks and not the bound values.
        static_cast<std::vector<std::string>*>(context)->push_back(
            sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
      },
      &texts);
  action();
  sqlite3_trace_v2(db.getHandle(), 0, nullptr, nullptr);
  return texts;
}

}  // namespace velmorant::testing
