#pragma once

// The program's own definitions as another hand may have spelled them: an
// earlier version, or anyone who made the file again with another SQLite
// tool. The layout of the program's tables is fixed; the text SQLite keeps
// of them is not.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmorant::testing {

// One row of a file's sqlite_schema.
struct SchemaObjectText {
  std::string type;
  std::string name;
  std::string table;
  std::string sql;
};

// Every object of a file this version of the program makes, as SQLite lists
// them (made once, in memory, by the start-up migration).
const std::vector<SchemaObjectText>& programSchemaObjects();

// The program's object of `type` and `name`; a failure (and an empty
// object) when it makes none.
const SchemaObjectText& programSchemaObject(const std::string& type, const std::string& name);

// `sql`, one of the program's CREATE statements as SQLite keeps it,
// spelled otherwise with the same meaning: keywords in lower case, every
// name quoted (in turn "name", [name] and `name`), a blank before each
// opening bracket, each item of a list on a line of its own after a
// comment, other blanks made line breaks and tabs. String literals and
// numbers are left as they are. Columns named in `omitted` are left out of
// a table's column list, as an earlier version's table lacks them.
std::string respelledStatement(std::string_view sql, const std::set<std::string>& omitted = {});

// Makes the program's tables in `db` (those named in `only`, or every one),
// each spelled otherwise (respelledStatement) and without the columns that
// `omitted` names for it, then the program's indexes and triggers on them,
// spelled otherwise, but those that name such a column. The search index
// is made as its module makes it, with its own tables.
void writeRespelledSchema(SQLite::Database& db,
                          const std::map<std::string, std::set<std::string>>& omitted = {},
                          const std::set<std::string>& only = {});

}  // namespace velmorant::testing
