#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace SQLite {
class Database;
}

namespace velmorant {

// The last passed check of the file's schema, in a row of the file itself:
// the file's schema cookie when the check began (PRAGMA schema_version,
// which SQLite raises with every change of the schema, whichever connection
// makes it, and with VACUUM), its user version, and a digest of the schema
// the check looked for. While the cookie and the user version are still
// those and the program looks for the same schema, the file's tables,
// columns and indexes are the ones the check found, and reading them again
// would find nothing new. Writing the row is no change of the schema.

inline constexpr std::string_view kSchemaCheckTable = "local_schema_check";

// The creation text of the table of that one row.
const std::string& schemaCheckTableStatement();

struct SchemaStamp {
  std::int64_t cookie = 0;
  std::int64_t userVersion = 0;
};

// Whether the row names the file's present cookie and user version and
// `expectedSchema`: one read, false without the table or the row.
bool schemaCheckStillHolds(SQLite::Database& db, std::string_view expectedSchema);

// The file's schema cookie and user version now, read before a check.
SchemaStamp readSchemaStamp(SQLite::Database& db);

// Writes the row for a check that passed on the file as `stamp` found it
// before the check read anything.
void recordSchemaCheck(SQLite::Database& db, const SchemaStamp& stamp,
                       std::string_view expectedSchema);

}  // namespace velmorant
