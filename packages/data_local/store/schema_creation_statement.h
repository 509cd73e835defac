#pragma once

#include <string_view>

namespace velmorant {

// One creation text of the shop database: a "CREATE TABLE IF NOT EXISTS"
// statement followed by the table's own "CREATE [UNIQUE] INDEX IF NOT EXISTS"
// statements, executed as one script. Running it again changes nothing.
struct SchemaCreationStatement {
  std::string_view table;  // the table it creates (the first one, for a text that creates several)
  std::string_view sql;
};

}  // namespace velmorant
