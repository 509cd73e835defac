/*
 * Keeps in one row of the database the outcome of the last schema check that passed, and tells
 * later whether it still holds. A stamp taken before the check goes to the writer once the check
 * has passed; a later call compares the row with the file's present numbers in a single query. The
 * check table must exist before the stamp is taken, since creating it raises the cookie and the
 * row would then name an outdated one.
 */
#include "data_local/store/schema_check_record.h"

#include "data_local/store/sqlite_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace velmorant {

// The CHECK on the primary key keeps the table to one row, whose id is 1.
const std::string& schemaCheckTableStatement() {
  static const std::string statement = "CREATE TABLE IF NOT EXISTS " +
                                       std::string(kSchemaCheckTable) +
                                       " (\n"
                                       "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
                                       "  schema_cookie INTEGER NOT NULL,\n"
                                       "  user_version INTEGER NOT NULL,\n"
                                       "  expected_schema TEXT NOT NULL\n"
                                       ");";
  return statement;
}

SchemaStamp readSchemaStamp(SQLite::Database& db) {
  SQLite::Statement read(db,
                         "SELECT (SELECT schema_version FROM pragma_schema_version), "
                         "(SELECT user_version FROM pragma_user_version)");
  if (!read.executeStep()) return {};
  return SchemaStamp{read.getColumn(0).getInt64(), read.getColumn(1).getInt64()};
}

bool schemaCheckStillHolds(SQLite::Database& db, std::string_view expectedSchema) {
  // Prepared through SQLite's own call: a file without the table (one
  // written before it existed) answers no, not with an exception.
  static const std::string sql =
      "SELECT schema_cookie = (SELECT schema_version FROM pragma_schema_version) AND "
      "user_version = (SELECT user_version FROM pragma_user_version) AND expected_schema = ?1 "
      "FROM " +
      std::string(kSchemaCheckTable) + " WHERE id = 1";
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(db.getHandle(), sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
    sqlite3_finalize(prepared);
    return false;
  }
  const RawStatement statement(prepared);
  sqlite3_bind_text(prepared, 1, expectedSchema.data(), static_cast<int>(expectedSchema.size()),
                    SQLITE_STATIC);
  const int result = sqlite3_step(prepared);
  // The comparison yields 1 or 0: a stored cookie of 12 against a present 13 gives 0, so false.
  if (result == SQLITE_ROW) return sqlite3_column_int(prepared, 0) == 1;
  // No row at all is a plain no; a busy or unreadable file throws instead.
  if (result != SQLITE_DONE) throw SQLite::Exception(db.getHandle(), result);
  return false;
}

// Stores the stamp as given, not read afresh: if the cookie went from 7 to 8 during the check, the
// stored 7 fails the next comparison.
void recordSchemaCheck(SQLite::Database& db, const SchemaStamp& stamp,
                       std::string_view expectedSchema) {
  SQLite::Statement record(db, "INSERT OR REPLACE INTO " + std::string(kSchemaCheckTable) +
                                   " (id, schema_cookie, user_version, expected_schema) VALUES "
                                   "(1, ?1, ?2, ?3)");
  record.bind(1, stamp.cookie);
  record.bind(2, stamp.userVersion);
  record.bind(3, std::string(expectedSchema));
  record.exec();
}

}  // namespace velmorant
