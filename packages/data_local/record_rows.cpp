/*
 * Moves records between C++ values and SQLite rows. RecordRowReader maps column names to positions
 * once, then checks each value's stored type before converting it, since SQLite would otherwise
 * convert silently. RecordRowBinder fills parameters through a running position, so calls must
 * follow the order of the placeholders. wholeRecordUpsertSql gives one placeholder per column in
 * list order, which is the order its values must be bound in.
 */
#include "data_local/record_rows.h"

#include "core_domain/errors.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cmath>
#include <string_view>

namespace velmorant {

namespace {

const char* kindName(int type) {
  if (type == SQLite::INTEGER || type == SQLite::FLOAT) return "a number";
  if (type == SQLite::TEXT) return "text";
  if (type == SQLite::BLOB) return "a blob";
  return "NULL";
}

bool isNumber(int type) { return type == SQLite::INTEGER || type == SQLite::FLOAT; }

}  // namespace

// The table name is kept as a bare pointer for error texts, so it must outlive the reader; a
// string literal does.
RecordRowReader::RecordRowReader(SQLite::Statement& statement, const char* table)
    : m_statement(statement), m_table(table) {
  const int count = statement.getColumnCount();
  // emplace keeps the first position if two result columns share a name.
  for (int i = 0; i < count; ++i) m_indexes.emplace(statement.getColumnName(i), i);
}

SQLite::Column RecordRowReader::column(const char* name) const {
  const auto found = m_indexes.find(name);
  if (found == m_indexes.end()) {
    throw FormatError(QStringLiteral("A row of %1 could not be read: it has no column %2.")
                          .arg(QLatin1String(m_table), QLatin1String(name)));
  }
  return m_statement.getColumn(found->second);
}

void RecordRowReader::wrongKind(const char* column, const char* found, const char* wanted) const {
  throw FormatError(
      QStringLiteral("A row of %1 could not be read: column %2 holds %3 where %4 is required.")
          .arg(QLatin1String(m_table), QLatin1String(column), QLatin1String(found),
               QLatin1String(wanted)));
}

std::optional<QString> RecordRowReader::optionalText(const char* name) const {
  const SQLite::Column value = column(name);
  const int type = value.getType();
  // NULL is told apart before the kind check, so only a real value of another kind is an error
  // here.
  if (type == SQLite::Null) return std::nullopt;
  if (type != SQLite::TEXT) wrongKind(name, kindName(type), "text");
  const char* utf8 = value.getText();  // before its length, as SQLite asks
  // The explicit byte count keeps text that contains a zero character whole.
  return QString::fromUtf8(utf8, value.getBytes());
}

QString RecordRowReader::requiredText(const char* name) const {
  std::optional<QString> text = optionalText(name);
  if (!text) wrongKind(name, "NULL", "text");
  return *std::move(text);
}

std::optional<UtcDateTime> RecordRowReader::optionalTime(const char* name) const {
  const std::optional<QString> text = optionalText(name);
  if (!text) return std::nullopt;
  return UtcDateTime::parse(*text);
}

UtcDateTime RecordRowReader::requiredTime(const char* name) const {
  return UtcDateTime::parse(requiredText(name));
}

std::optional<double> RecordRowReader::optionalNumber(const char* name) const {
  const SQLite::Column value = column(name);
  const int type = value.getType();
  if (type == SQLite::Null) return std::nullopt;
  if (!isNumber(type)) wrongKind(name, kindName(type), "a number");
  return value.getDouble();
}

double RecordRowReader::requiredNumber(const char* name) const {
  const std::optional<double> number = optionalNumber(name);
  if (!number) wrongKind(name, "NULL", "a number");
  return *number;
}

std::optional<std::int64_t> RecordRowReader::optionalInteger(const char* name) const {
  const SQLite::Column value = column(name);
  const int type = value.getType();
  if (type == SQLite::Null) return std::nullopt;
  // Stored integers are returned directly, since going through a double would lose exactness above
  // 2^53.
  if (type == SQLite::INTEGER) return value.getInt64();
  if (type != SQLite::FLOAT) wrongKind(name, kindName(type), "a number");
  const double real = value.getDouble();
  // A real beyond the integers (or not a number) cannot be meant as one.
  if (!std::isfinite(real) || std::fabs(real) >= 9.2e18)
    wrongKind(name, "a real out of range", "an integer");
  return static_cast<std::int64_t>(std::trunc(real));
}

RecordRowBinder& RecordRowBinder::text(const QString& value) {
  m_statement.bind(m_next++, value.toStdString());
  return *this;
}

RecordRowBinder& RecordRowBinder::text(const std::optional<QString>& value) {
  return value ? text(*value) : null();
}

RecordRowBinder& RecordRowBinder::time(const UtcDateTime& value) {
  return text(value.toIsoString());
}

RecordRowBinder& RecordRowBinder::time(const std::optional<UtcDateTime>& value) {
  return value ? time(*value) : null();
}

RecordRowBinder& RecordRowBinder::integer(const std::optional<std::int64_t>& value) {
  if (!value) return null();
  m_statement.bind(m_next++, *value);
  return *this;
}

RecordRowBinder& RecordRowBinder::number(double value) {
  m_statement.bind(m_next++, value);
  return *this;
}

RecordRowBinder& RecordRowBinder::flag(bool value) { return integer(value ? 1 : 0); }

// Binding a position without a value sets NULL. The position still advances, so an absent value
// does not shift the ones after it.
RecordRowBinder& RecordRowBinder::null() {
  m_statement.bind(m_next++);
  return *this;
}

// Columns id and name with key id give "INSERT INTO t (id, name) VALUES (?, ?) ON CONFLICT(id) DO
// UPDATE SET name = excluded.name". The key must have a unique or primary key constraint for
// SQLite to accept it as conflict target, and the list must hold at least one other column, as SET
// needs an assignment.
std::string wholeRecordUpsertSql(const char* table, const std::vector<const char*>& columns,
                                 const char* conflictKey) {
  std::string names;
  std::string placeholders;
  std::string updates;
  for (const char* column : columns) {
    if (!names.empty()) {
      names += ", ";
      placeholders += ", ";
    }
    names += column;
    placeholders += "?";
    if (std::string_view(column) == conflictKey) continue;
    // The update list tests its own emptiness, because a skipped key in first place leaves it
    // empty while the names are not.
    if (!updates.empty()) updates += ", ";
    updates += std::string(column) + " = excluded." + column;
  }
  return std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + placeholders +
         ") ON CONFLICT(" + conflictKey + ") DO UPDATE SET " + updates;
}

}  // namespace velmorant
