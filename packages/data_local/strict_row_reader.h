#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace SQLite {
class Statement;
}

namespace velmorant {

// Reads the columns of the current row of a query by name, strictly: a
// missing column, a required column that is NULL or a column holding a value
// of the wrong kind (text where a number is expected, a number where text is
// expected) fails with a FormatError naming the table and the column; a time
// that is not ISO-8601 text fails with the parser's FormatError. Callers
// therefore fail a whole read instead of skipping a row.
class StrictRowReader {
 public:
  StrictRowReader(const SQLite::Statement& row, const char* table) : m_row(row), m_table(table) {}

  QString requireText(const char* column) const;
  std::optional<QString> optionalText(const char* column) const;
  // Integer or real storage, as a double.
  double requireDouble(const char* column) const;
  double doubleOr(const char* column, double whenNull) const;
  // Integer storage, or real storage cut toward zero.
  std::int64_t requireInteger(const char* column) const;
  // True exactly when the stored number equals 1; NULL gives `whenNull`.
  bool flag(const char* column, bool whenNull) const;
  UtcDateTime requireTime(const char* column) const;
  std::optional<UtcDateTime> optionalTime(const char* column) const;
  // The text of a TEXT value; absent for NULL and every other storage class.
  std::optional<QString> textIfText(const char* column) const;

 private:
  [[noreturn]] void fail(const char* column, const char* expected, int foundType) const;

  const SQLite::Statement& m_row;
  const char* m_table;
};

}  // namespace velmorant
