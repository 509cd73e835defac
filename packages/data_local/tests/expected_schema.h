#pragma once

#include <vector>

namespace velmorant::testing {

// The shop database's layout as a newly created file must have it: every
// table with its columns in order, each as "name TYPE[ PRIMARY KEY][ NOT
// NULL][ DEFAULT value]" (the form PRAGMA table_info gives back), and the
// indexes of each table as "[UNIQUE ]name(column[ COLLATE c][ DESC], ...)[ WHERE]"
// (a key on an expression written "<expression>"),
// unique table constraints as "UNIQUE CONSTRAINT(columns)".
struct ExpectedTable {
  const char* name;
  std::vector<const char*> columns;
};

struct ExpectedIndexes {
  const char* table;
  std::vector<const char*> indexes;
};

const std::vector<ExpectedTable>& expectedTables();
const std::vector<ExpectedIndexes>& expectedIndexes();

}  // namespace velmorant::testing
