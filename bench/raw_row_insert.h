#pragma once

// The raw SQLite side of a write benchmark: rows that a real write stored,
// read back column by column, and inserted again by one prepared statement
// per table, with the texts that must differ from write to write (ids,
// keys) replaced on each run.
//
//   const TemplateRow row = rowsOf(db, "SELECT * FROM gold_buying_transactions").front();
//   RawInsert insert(db.getHandle(), "gold_buying_transactions", row);
//   insert.run({{row.indexOf("id"), &newId}});

#include "data_local/store/sqlite_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmorant::bench {

// One stored row: its columns and values, as the write left them.
struct TemplateRow {
  std::vector<std::string> columns;
  std::vector<SqlValue> values;

  std::string insertSql(const std::string& table) const {
    std::string names;
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      names += (i ? ", " : "") + columns[i];
      marks += i ? ", ?" : "?";
    }
    return "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
  }
  int indexOf(const std::string& column) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] == column) return static_cast<int>(i);
    }
    return -1;
  }
};

// The rows `sql` selects, every column of each.
inline std::vector<TemplateRow> rowsOf(SQLite::Database& db, const std::string& sql) {
  std::vector<TemplateRow> rows;
  SQLite::Statement query(db, sql);
  while (query.executeStep()) {
    TemplateRow row;
    for (int i = 0; i < query.getColumnCount(); ++i) {
      row.columns.emplace_back(query.getColumnName(i));
      row.values.push_back(readSqlValue(query.getColumn(i)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A prepared insert of one template row whose listed text columns are
// replaced per write.
class RawInsert {
 public:
  RawInsert(sqlite3* db, const std::string& table, const TemplateRow& row) : m_row(row) {
    sqlite3_prepare_v3(db, row.insertSql(table).c_str(), -1, SQLITE_PREPARE_PERSISTENT,
                       &m_statement, nullptr);
  }
  ~RawInsert() { sqlite3_finalize(m_statement); }
  RawInsert(const RawInsert&) = delete;
  RawInsert& operator=(const RawInsert&) = delete;

  // Binds the template's values, `replaced` columns (index, text) instead.
  bool run(const std::vector<std::pair<int, const std::string*>>& replaced) {
    sqlite3_reset(m_statement);
    for (std::size_t i = 0; i < m_row.values.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      const std::string* text = nullptr;
      for (const auto& [column, value] : replaced) {
        if (column == static_cast<int>(i)) text = value;
      }
      if (text) {
        sqlite3_bind_text(m_statement, index, text->data(), static_cast<int>(text->size()),
                          SQLITE_STATIC);
        continue;
      }
      const SqlValue& value = m_row.values[i];
      if (const auto* v = std::get_if<std::int64_t>(&value)) {
        sqlite3_bind_int64(m_statement, index, *v);
      } else if (const auto* d = std::get_if<double>(&value)) {
        sqlite3_bind_double(m_statement, index, *d);
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        sqlite3_bind_text(m_statement, index, s->data(), static_cast<int>(s->size()),
                          SQLITE_STATIC);
      } else {
        sqlite3_bind_null(m_statement, index);
      }
    }
    return sqlite3_step(m_statement) == SQLITE_DONE;
  }

 private:
  const TemplateRow& m_row;
  sqlite3_stmt* m_statement = nullptr;
};

}  // namespace velmorant::bench
