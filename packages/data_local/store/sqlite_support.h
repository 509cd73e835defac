#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace SQLite {
class Column;
class Database;
class Statement;
}  // namespace SQLite

namespace velmorant {

// Small helpers over one SQLite connection, shared by the store's opening,
// migration and operations. Every value reaches SQL through a bound parameter.

// A statement prepared through SQLite's own calls, for reads that step many
// rows (a column object per value would cost more than the step itself);
// finalised when it goes.
struct RawStatementCloser {
  void operator()(sqlite3_stmt* statement) const;
};
using RawStatement = std::unique_ptr<sqlite3_stmt, RawStatementCloser>;

// Prepares `sql` on `db`; throws SQLite::Exception when it does not prepare.
RawStatement prepareRawStatement(sqlite3* db, const std::string& sql);

// The file name SQLite is given for a path (UTF-8).
std::string sqlitePath(const QString& path);

// "PRAGMA user_version;" (0 when absent).
std::int64_t readUserVersion(SQLite::Database& db);

// Whether the database holds any table of its own (outside SQLite's `sqlite_` tables).
bool hasApplicationTables(SQLite::Database& db);

// `text` between `quote`s, each quote in it doubled: an identifier with '"'
// ("name" of a table read from a file), a string literal with '\''.
std::string sqlQuoted(std::string_view text, char quote);

// Makes `db` run nothing of its file's own: no triggers, views, extensions
// or FTS3 tokenizers, and no schema edits (defensive mode). With triggers
// and views off, what a schema could still call (an index's, a check's or a
// default's expression) is one of SQLite's functions that only compute a
// value: the dangerous ones (extension loading, the FTS3 tokenizer) are
// never callable from a schema.
void distrustSchema(SQLite::Database& db);

bool tableExists(SQLite::Database& db, std::string_view table);
bool columnExists(SQLite::Database& db, std::string_view table, std::string_view column);

// A stored value copied as it is, with its storage class.
struct SqlBlob {
  std::string bytes;
  friend bool operator==(const SqlBlob&, const SqlBlob&) = default;
};
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob>;

SqlValue readSqlValue(const SQLite::Column& column);
void bindSqlValue(SQLite::Statement& statement, int index, const SqlValue& value);
bool isSqlNull(const SqlValue& value);
// The value's text as SQLite would give it; empty for NULL.
std::string sqlValueText(const SqlValue& value);

}  // namespace velmorant
