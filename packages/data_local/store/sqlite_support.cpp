/*
 * Prepares statements, looks up what a database file contains, restricts what its schema may run,
 * and carries single values in and out of SQL. A value read from a column becomes the variant
 * alternative of its storage class, and binding that variant gives SQLite the same class back. The
 * functions share no state of their own; what they change lives in the connection or statement
 * passed in.
 */
#include "data_local/store/sqlite_support.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace velmorant {

void RawStatementCloser::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

RawStatement prepareRawStatement(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  const int prepared =
      sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
  // Takes ownership before the result is looked at, so the throw leaks nothing. Only the first
  // statement of the text is compiled, and a text of blanks or comments alone prepares without
  // error to an empty pointer.
  RawStatement statement(raw);
  if (prepared != SQLITE_OK) throw SQLite::Exception(db, prepared);
  return statement;
}

std::string sqlitePath(const QString& path) { return path.toStdString(); }

std::int64_t readUserVersion(SQLite::Database& db) {
  SQLite::Statement query(db, "PRAGMA user_version;");
  if (!query.executeStep()) return 0;
  const SQLite::Column value = query.getColumn("user_version");
  return value.isNull() ? 0 : value.getInt64();
}

bool hasApplicationTables(SQLite::Database& db) {
  SQLite::Statement query(
      db,
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' LIMIT 1");
  return query.executeStep();
}

// With '"' as the quote, a"b becomes "a""b"; an empty text becomes the two quotes alone.
std::string sqlQuoted(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (const char c : text) {
    quoted += c;
    if (c == quote) quoted += quote;
  }
  return quoted + quote;
}

// These switches belong to the connection, not the file, so each newly opened connection needs the
// call before it runs statements that could reach a trigger or view.
void distrustSchema(SQLite::Database& db) {
  sqlite3* handle = db.getHandle();
  for (const int option :
       {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW,
        SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER}) {
    sqlite3_db_config(handle, option, 0, nullptr);
  }
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

// The name is compared with regard to case, although SQLite treats table names in SQL without it:
// "Orders" is not found as "orders".
bool tableExists(SQLite::Database& db, std::string_view table) {
  SQLite::Statement query(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1");
  query.bind(1, std::string(table));
  return query.executeStep();
}

// A missing table lists no columns, so the answer is false and not an error.
bool columnExists(SQLite::Database& db, std::string_view table, std::string_view column) {
  SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?)");
  query.bind(1, std::string(table));
  while (query.executeStep()) {
    if (query.getColumn(0).getString() == column) return true;
  }
  return false;
}

// The storage class decides which getter runs, because SQLite would otherwise convert: asked for
// an integer, the text "12ab" would give 12.
SqlValue readSqlValue(const SQLite::Column& column) {
  switch (column.getType()) {
    case SQLITE_INTEGER:
      return SqlValue(std::int64_t{column.getInt64()});
    case SQLITE_FLOAT:
      return SqlValue(column.getDouble());
    case SQLITE_TEXT:
      return SqlValue(column.getString());
    case SQLITE_BLOB:
      return SqlValue(SqlBlob{column.getString()});
    default:
      return SqlValue();
  }
}

void bindSqlValue(SQLite::Statement& statement, int index, const SqlValue& value) {
  struct Binder {
    SQLite::Statement& statement;
    int index;
    void operator()(std::monostate) const { statement.bind(index); }
    void operator()(std::int64_t v) const { statement.bind(index, v); }
    void operator()(double v) const { statement.bind(index, v); }
    void operator()(const std::string& v) const { statement.bind(index, v); }
    // An empty blob still has a non-null data pointer, so it is bound as a blob of length zero; a
    // null pointer would bind NULL.
    void operator()(const SqlBlob& v) const {
      statement.bind(index, static_cast<const void*>(v.bytes.data()),
                     static_cast<int>(v.bytes.size()));
    }
  };
  std::visit(Binder{statement, index}, value);
}

bool isSqlNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }

// The kind is lost here: the integer 5 and the text "5" give the same result, as do NULL and an
// empty text.
std::string sqlValueText(const SqlValue& value) {
  struct Text {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    // The "!" keeps a decimal point, so 1.0 gives "1.0" and stays distinct from the integer's "1".
    std::string operator()(double v) const {
      // SQLite's own text of a REAL value.
      char* text = sqlite3_mprintf("%!.15g", v);
      std::string result(text ? text : "");
      sqlite3_free(text);
      return result;
    }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const SqlBlob& v) const { return v.bytes; }
  };
  return std::visit(Text{}, value);
}

}  // namespace velmorant
