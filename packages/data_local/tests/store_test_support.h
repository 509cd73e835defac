#pragma once

#include "expected_schema.h"

#include "core_domain/errors.h"
#include "core_domain/utc_date_time.h"

#include <SQLiteCpp/Database.h>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmorant::testing {

// A plain connection of the test's own (fixtures and read-backs).
std::unique_ptr<SQLite::Database> openRaw(const QString& path);

// Runs `sql` on a connection of its own that closes without a checkpoint,
// as a program killed before any would leave it: what it commits lies in
// the file's log alone.
void commitOnlyToTheLog(const QString& path, const std::string& sql);

// Every row of a query, each value as text (absent for NULL).
using TextRow = std::vector<std::optional<std::string>>;
std::vector<TextRow> queryRows(SQLite::Database& db, const std::string& sql);
std::optional<std::string> queryText(SQLite::Database& db, const std::string& sql);
long long queryInt(SQLite::Database& db, const std::string& sql);

std::vector<std::string> tableNames(SQLite::Database& db);
// PRAGMA table_info of a table in the form of ExpectedTable::columns.
std::vector<std::string> columnDescriptions(SQLite::Database& db, const std::string& table);
// PRAGMA index_list / index_xinfo of a table in the form of ExpectedIndexes, sorted.
std::vector<std::string> indexDescriptions(SQLite::Database& db, const std::string& table);
std::vector<std::string> expectedIndexesOf(const std::string& table);  // sorted
const ExpectedTable& expectedTable(const std::string& name);
// Everything in sqlite_master, for "nothing changed" comparisons.
std::vector<TextRow> schemaDump(SQLite::Database& db);

// Creates `table` as an earlier version had it: the program's own
// definition of it (columns and table constraints, as a file of this
// version stores it) without the `omitted` columns, plus an optional table
// constraint the program does not make.
void createOldTable(SQLite::Database& db, const std::string& table,
                    const std::set<std::string>& omitted, const std::string& tableConstraint = {});

// The SQL texts of the statements run while `action` runs, in order (each
// time one starts, kept statements included).
std::vector<std::string> preparedSql(SQLite::Database& db, const std::function<void()>& action);

// Files in a folder (names), sorted.
QStringList filesIn(const QString& folder);

// The time of an ISO text.
inline UtcDateTime at(const char* iso) { return UtcDateTime::parse(QString::fromLatin1(iso)); }

// The message of the StateError that `action` raises ("<no state error>" when
// it raises none).
template <typename Action>
QString stateErrorMessageOf(Action action) {
  try {
    action();
  } catch (const StateError& error) {
    return error.message();
  }
  return QStringLiteral("<no state error>");
}

}  // namespace velmorant::testing
