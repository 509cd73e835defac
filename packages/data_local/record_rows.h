#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace SQLite {
class Column;
class Statement;
}  // namespace SQLite

namespace velmorant {

// Strict reading of the current row of a `SELECT *` statement into a record.
// A required column that is missing, NULL or of the wrong kind (text where a
// number is meant, a number where text is meant, any blob), and an optional
// one of the wrong kind, fail the read with a FormatError naming the table
// and the column; a time that does not parse fails with UtcDateTime's
// FormatError. Nothing is repaired and no row is skipped.
class RecordRowReader {
 public:
  // Reads the statement's column names once; build it before the first step.
  RecordRowReader(SQLite::Statement& statement, const char* table);

  QString requiredText(const char* column) const;
  std::optional<QString> optionalText(const char* column) const;

  UtcDateTime requiredTime(const char* column) const;
  std::optional<UtcDateTime> optionalTime(const char* column) const;

  // Any numeric value, as a double.
  double requiredNumber(const char* column) const;
  std::optional<double> optionalNumber(const char* column) const;
  // Any numeric value, a real one truncated towards zero.
  std::optional<std::int64_t> optionalInteger(const char* column) const;

 private:
  SQLite::Column column(const char* name) const;
  [[noreturn]] void wrongKind(const char* column, const char* found, const char* wanted) const;

  SQLite::Statement& m_statement;
  const char* m_table;
  std::unordered_map<std::string, int> m_indexes;
};

// Binds a statement's parameters in order, from 1: texts as UTF-8, times as
// their ISO-8601 text, flags as 1 or 0, absent values as NULL.
class RecordRowBinder {
 public:
  explicit RecordRowBinder(SQLite::Statement& statement) : m_statement(statement) {}

  RecordRowBinder& text(const QString& value);
  RecordRowBinder& text(const std::optional<QString>& value);
  RecordRowBinder& time(const UtcDateTime& value);
  RecordRowBinder& time(const std::optional<UtcDateTime>& value);
  RecordRowBinder& integer(const std::optional<std::int64_t>& value);
  RecordRowBinder& number(double value);
  RecordRowBinder& flag(bool value);
  RecordRowBinder& null();

 private:
  SQLite::Statement& m_statement;
  int m_next = 1;
};

// "INSERT INTO <table> (<columns>) VALUES (?, ...) ON CONFLICT(<key>) DO
// UPDATE SET <column> = excluded.<column>, ..." for every column but the
// key: the whole-record upsert. Built from the fixed column names only.
std::string wholeRecordUpsertSql(const char* table, const std::vector<const char*>& columns,
                                 const char* conflictKey);

}  // namespace velmorant
