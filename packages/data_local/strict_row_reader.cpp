/*
 * Checks the storage class SQLite reports for a single value before turning it into text, a
 * number, a flag or a time. The class belongs to the value and not to the column's declaration, so
 * rows of one query can pass or fail differently. Mismatches go through fail(), except in
 * textIfText. The time readers build on the text readers, and doubleOr on requireDouble. Nothing
 * here steps the statement, so it must already stand on a row.
 */
#include "data_local/strict_row_reader.h"

#include "core_domain/errors.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cmath>

namespace velmorant {

namespace {

const char* storageName(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "an integer";
    case SQLITE_FLOAT:
      return "a real number";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "a blob";
    default:
      return "NULL";
  }
}

QString columnText(const SQLite::Column& value) { return QString::fromStdString(value.getString()); }

}  // namespace

void StrictRowReader::fail(const char* column, const char* expected, int foundType) const {
  // All four texts go into one arg() call, so a percent sign inside a name is not taken for a
  // further placeholder.
  throw FormatError(QStringLiteral("Column %1.%2 holds %3 where %4 is required.")
                        .arg(QString::fromUtf8(m_table), QString::fromUtf8(column),
                             QString::fromUtf8(storageName(foundType)),
                             QString::fromUtf8(expected)));
}

QString StrictRowReader::requireText(const char* column) const {
  const SQLite::Column value = m_row.getColumn(column);
  if (value.getType() != SQLITE_TEXT) fail(column, "text", value.getType());
  return columnText(value);
}

std::optional<QString> StrictRowReader::optionalText(const char* column) const {
  const SQLite::Column value = m_row.getColumn(column);
  if (value.isNull()) return std::nullopt;
  if (value.getType() != SQLITE_TEXT) fail(column, "text", value.getType());
  return columnText(value);
}

double StrictRowReader::requireDouble(const char* column) const {
  const SQLite::Column value = m_row.getColumn(column);
  const int type = value.getType();
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) fail(column, "a number", type);
  return type == SQLITE_INTEGER ? static_cast<double>(value.getInt64()) : value.getDouble();
}

double StrictRowReader::doubleOr(const char* column, double whenNull) const {
  if (m_row.getColumn(column).isNull()) return whenNull;
  return requireDouble(column);
}

std::int64_t StrictRowReader::requireInteger(const char* column) const {
  const SQLite::Column value = m_row.getColumn(column);
  const int type = value.getType();
  if (type == SQLITE_INTEGER) return value.getInt64();
  if (type != SQLITE_FLOAT) fail(column, "a number", type);
  // Cutting comes before the range test, so the test sees the value that is converted: 2.9 becomes
  // 2 and -2.9 becomes -2.
  const double number = std::trunc(value.getDouble());
  // Outside the range of a 64-bit integer (or not a number) nothing can be cut.
  if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
    // NaN lands here because each comparison with it is false and the whole test is negated. The
    // upper bound is exclusive: 2^63 exists as a double but is one more than the largest 64-bit
    // integer.
    fail(column, "a number within the range of an integer", type);
  }
  return static_cast<std::int64_t>(number);
}

// Numbers other than 1, such as 2 or -1, read as false without an error; text and blobs fail.
bool StrictRowReader::flag(const char* column, bool whenNull) const {
  const SQLite::Column value = m_row.getColumn(column);
  switch (value.getType()) {
    case SQLITE_NULL:
      return whenNull;
    case SQLITE_INTEGER:
      return value.getInt64() == 1;
    case SQLITE_FLOAT:
      return value.getDouble() == 1.0;
    default:
      fail(column, "a number", value.getType());
  }
}

UtcDateTime StrictRowReader::requireTime(const char* column) const {
  return UtcDateTime::parse(requireText(column));
}

std::optional<UtcDateTime> StrictRowReader::optionalTime(const char* column) const {
  const std::optional<QString> text = optionalText(column);
  if (!text) return std::nullopt;
  return UtcDateTime::parse(*text);
}

std::optional<QString> StrictRowReader::textIfText(const char* column) const {
  const SQLite::Column value = m_row.getColumn(column);
  if (value.getType() != SQLITE_TEXT) return std::nullopt;
  return columnText(value);
}

}  // namespace velmorant
