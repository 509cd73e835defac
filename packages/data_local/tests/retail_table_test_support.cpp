/*
 * Builds a looser copy of a table from the column names SQLite reports, so that tests can store
 * what the declared schema refuses.
 */
#include "retail_table_test_support.h"

#include <SQLiteCpp/Statement.h>

#include <vector>

namespace velmorant::testing {

void recreateLooseTable(SQLite::Database& db, const std::string& table) {
  std::vector<std::string> columns;
  {
    SQLite::Statement info(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    info.bind(1, table);
    while (info.executeStep()) columns.push_back(info.getColumn(0).getString());
  }
  std::string sql = "CREATE TABLE " + table + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    sql += (i == 0 ? "" : ", ") + columns[i] + (i == 0 ? " PRIMARY KEY" : "");
  }
  // Comes after the names are read, since a dropped table reports no columns.
  db.exec("DROP TABLE " + table);
  db.exec(sql + ")");
}

}  // namespace velmorant::testing
