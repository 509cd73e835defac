#pragma once

#include <SQLiteCpp/Database.h>

#include <string>

namespace velmorant::testing {

// Replaces `table` (its rows are dropped) by one with the same column names
// but no types, defaults or NOT NULL constraints, its first column the
// primary key: the kind of table an earlier program may have left behind,
// in which any value of any kind can stand in any column.
void recreateLooseTable(SQLite::Database& db, const std::string& table);

}  // namespace velmorant::testing
