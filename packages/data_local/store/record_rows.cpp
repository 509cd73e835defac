/*
 * Moves record values between SQLite rows, statement parameters and JSON, checking their kind on
 * the way. For reading, RecordRowReader finds a column by name and looks at the storage class
 * SQLite reports; its strict readers throw a FormatError naming the table and column when the kind
 * is wrong. For writing, the value helpers turn application types into SqlValue, and
 * RecordRowBinder binds them by position, in the order of the column list given to the SQL
 * builders. The JSON helpers share the reader's rule for cutting real numbers to whole ones. A row
 * has to be fetched with step() before its columns are read.
 */
#include "data_local/store/record_rows.h"

#include "data_local/store/store_scope_filter.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace velmorant {

namespace {

const char* kindName(int type) {
  if (type == SQLite::INTEGER) return "an integer";
  if (type == SQLite::FLOAT) return "a real number";
  if (type == SQLite::TEXT) return "text";
  if (type == SQLite::BLOB) return "a blob";
  return "NULL";
}

bool isNumber(int type) { return type == SQLite::INTEGER || type == SQLite::FLOAT; }

QString textOf(const SQLite::Column& value) {
  const char* utf8 = value.getText();  // before its length, as SQLite asks
  return QString::fromUtf8(utf8, value.getBytes());
}

// A real number taken as a whole one: cut towards zero; nothing when it is
// not finite or lies outside the 64-bit integers (2^63 itself is outside).
std::optional<std::int64_t> integerPartOf(double real) {
  // NaN fails both comparisons, and the negated test turns that into the empty result, so the cast
  // below gets only values it can hold. For example, 12.9 gives 12, -12.9 gives -12 and 1e19 gives
  // nothing.
  const double cut = std::trunc(real);
  if (!(cut >= -9223372036854775808.0 && cut < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(cut);
}

}  // namespace

// ---- RecordRowReader ----

RecordRowReader::RecordRowReader(SQLite::Statement& statement, const char* table,
                                 MissingColumn missing)
    : m_statement(statement), m_table(table), m_missing(missing) {
  const int count = statement.getColumnCount();
  m_names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) m_names.emplace_back(statement.getColumnName(i));
}

bool RecordRowReader::step() { return m_statement.executeStep(); }

// Remembers where earlier names were found, keyed by the address of the name passed in. Rows read
// in a fixed order hit at once: after a, b and c were looked up for the first row, the next row
// finds them at positions 0, 1 and 2, and the search start wraps back to 0.
SQLite::Column RecordRowReader::column(const char* name) const {
  const std::size_t seenCount = m_seen.size();
  for (std::size_t k = 0, i = m_nextSeen; k < seenCount; ++k, i = i + 1 == seenCount ? 0 : i + 1) {
    const SeenColumn& seen = m_seen[i];
    // The address alone is not proof, since the same buffer may later hold another name; the text
    // is compared too, and a mismatch falls through to the full search.
    if (seen.address == name && m_names[static_cast<std::size_t>(seen.index)] == name) {
      m_nextSeen = i + 1 == seenCount ? 0 : i + 1;
      return m_statement.getColumn(seen.index);
    }
  }
  // The first column of the name, as SQLite's own lookup by name finds it.
  const auto found = std::find(m_names.begin(), m_names.end(), name);
  if (found != m_names.end()) {
    const int index = static_cast<int>(found - m_names.begin());
    m_seen.push_back(SeenColumn{name, index});
    // A new name is met mostly during the first row, so the search restarts at the first entry,
    // ready for the next row.
    m_nextSeen = 0;
    return m_statement.getColumn(index);
  }
  if (m_missing == MissingColumn::sqliteError) return m_statement.getColumn(name);  // throws
  throw FormatError(QStringLiteral("A row of %1 could not be read: it has no column %2.")
                        .arg(QLatin1String(m_table), QLatin1String(name)));
}

void RecordRowReader::fail(const char* column, const QString& found, const char* wanted) const {
  throw FormatError(
      QStringLiteral("A row of %1 could not be read: column %2 holds %3 where %4 is required.")
          .arg(QLatin1String(m_table), QLatin1String(column), found, QLatin1String(wanted)));
}

void RecordRowReader::wrongKind(const char* column, int type, const char* wanted) const {
  fail(column, QLatin1String(kindName(type)), wanted);
}

void RecordRowReader::unreadableText(const char* column, const QString& text,
                                     const char* wanted) const {
  fail(column, QLatin1Char('"') + text + QLatin1Char('"'), wanted);
}

// Only NULL counts as absent. A number or blob raises an error instead of being converted to text,
// which is why the type is checked before the text is fetched.
std::optional<QString> RecordRowReader::optionalText(const char* name) const {
  const SQLite::Column value = column(name);
  const int type = value.getType();
  if (type == SQLite::Null) return std::nullopt;
  if (type != SQLite::TEXT) wrongKind(name, type, "text");
  return textOf(value);
}

QString RecordRowReader::requiredText(const char* name) const {
  std::optional<QString> text = optionalText(name);
  if (!text) wrongKind(name, SQLite::Null, "text");
  return *std::move(text);
}

// The lenient counterpart of optionalText: NULL, numbers and blobs all give nothing. A missing
// column still raises an error through column().
std::optional<QString> RecordRowReader::textIfText(const char* name) const {
  const SQLite::Column value = column(name);
  if (value.getType() != SQLite::TEXT) return std::nullopt;
  return textOf(value);
}

std::optional<UtcDateTime> RecordRowReader::optionalTime(const char* name) const {
  const std::optional<QString> text = optionalText(name);
  if (!text) return std::nullopt;
  if (std::optional<UtcDateTime> time = UtcDateTime::tryParse(*text)) return time;
  // Text that is present but does not parse is an error, not an absent time; this call throws, so
  // the function does not run off its end.
  unreadableText(name, *text, "a date-time");
}

UtcDateTime RecordRowReader::requiredTime(const char* name) const {
  const std::optional<UtcDateTime> time = optionalTime(name);
  if (!time) wrongKind(name, SQLite::Null, "text");
  return *time;
}

// Accepts both integer and real storage. Stored integers pass through a double, so beyond 2^53
// they may be rounded; optionalInteger keeps them exact.
std::optional<double> RecordRowReader::optionalNumber(const char* name) const {
  const SQLite::Column value = column(name);
  const int type = value.getType();
  if (type == SQLite::Null) return std::nullopt;
  if (!isNumber(type)) wrongKind(name, type, "a number");
  return value.getDouble();
}

double RecordRowReader::requiredNumber(const char* name) const {
  const std::optional<double> number = optionalNumber(name);
  if (!number) wrongKind(name, SQLite::Null, "a number");
  return *number;
}

std::optional<std::int64_t> RecordRowReader::optionalInteger(const char* name) const {
  const SQLite::Column value = column(name);
  const int type = value.getType();
  if (type == SQLite::Null) return std::nullopt;
  // Stored integers are returned directly, without the detour through a double; only reals are
  // cut, so 7.8 reads as 7.
  if (type == SQLite::INTEGER) return value.getInt64();
  if (type != SQLite::FLOAT) wrongKind(name, type, "a number");
  const std::optional<std::int64_t> whole = integerPartOf(value.getDouble());
  if (!whole) fail(name, QStringLiteral("a real out of range"), "an integer");
  return whole;
}

std::int64_t RecordRowReader::requiredInteger(const char* name) const {
  const std::optional<std::int64_t> number = optionalInteger(name);
  if (!number) wrongKind(name, SQLite::Null, "a number");
  return *number;
}

// Stricter than requiredInteger: a real is refused even when it is whole, such as 3.0.
std::int64_t RecordRowReader::requiredStoredInteger(const char* name) const {
  const SQLite::Column value = column(name);
  if (value.getType() != SQLite::INTEGER) wrongKind(name, value.getType(), "an integer");
  return value.getInt64();
}

// Only a value equal to 1 is true, so 1 and 1.0 are true while 0 and 2 are false. NULL gives the
// caller's default, and text or a blob throws.
bool RecordRowReader::flag(const char* name, bool whenNull) const {
  const std::optional<double> number = optionalNumber(name);
  return number ? *number == 1.0 : whenNull;
}

SqlValue RecordRowReader::value(const char* name) const { return readSqlValue(column(name)); }

// The view points into memory SQLite owns: it holds only until the statement is stepped, reset or
// finalized, or the column is converted to another type. Copy it to keep it longer.
std::optional<std::string_view> RecordRowReader::textView(const char* name) const {
  const SQLite::Column value = column(name);
  if (value.getType() != SQLite::TEXT) return std::nullopt;
  const char* utf8 = value.getText();  // before its length, as SQLite asks
  return std::string_view(utf8, static_cast<std::size_t>(value.getBytes()));
}

// ---- Values and RecordRowBinder ----

SqlValue textValue(const QString& text) { return SqlValue(text.toStdString()); }

// An absent text becomes the same value null() binds, while an empty text stays a text.
SqlValue textValue(const std::optional<QString>& text) {
  return text ? textValue(*text) : SqlValue();
}

SqlValue timeValue(const UtcDateTime& time) { return textValue(time.toIsoString()); }

SqlValue timeValue(const std::optional<UtcDateTime>& time) {
  return time ? timeValue(*time) : SqlValue();
}

SqlValue integerValue(const std::optional<std::int64_t>& value) {
  return value ? SqlValue(*value) : SqlValue();
}

// Each call takes the next parameter position, so calls have to follow the order of the
// placeholders, and an absent value still needs its call or all later values shift by one.
RecordRowBinder& RecordRowBinder::value(const SqlValue& value) {
  bindSqlValue(m_statement, m_next++, value);
  return *this;
}

// Text is bound without a copy, so the string inside the given value must stay alive and unchanged
// until the statement has run or the parameter is bound again. Other kinds take the ordinary path.
RecordRowBinder& RecordRowBinder::valueInPlace(const SqlValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    m_statement.bindNoCopy(m_next++, *text);
    return *this;
  }
  return this->value(value);
}

RecordRowBinder& RecordRowBinder::text(const QString& value) {
  return this->value(textValue(value));
}

RecordRowBinder& RecordRowBinder::text(const std::optional<QString>& value) {
  return this->value(textValue(value));
}

RecordRowBinder& RecordRowBinder::time(const UtcDateTime& value) {
  return this->value(timeValue(value));
}

RecordRowBinder& RecordRowBinder::time(const std::optional<UtcDateTime>& value) {
  return this->value(timeValue(value));
}

RecordRowBinder& RecordRowBinder::integer(const std::optional<std::int64_t>& value) {
  return this->value(integerValue(value));
}

RecordRowBinder& RecordRowBinder::number(double value) { return this->value(SqlValue(value)); }

// Stored as 1 or 0, matching the comparison with 1 in RecordRowReader::flag.
RecordRowBinder& RecordRowBinder::flag(bool value) { return integer(value ? 1 : 0); }

RecordRowBinder& RecordRowBinder::null() { return value(SqlValue()); }

// Uses four positions, so the SQL needs its placeholders in the order tenant, store, branch,
// device.
RecordRowBinder& RecordRowBinder::scope(const StoreScopeFilter& scope) {
  return text(scope.tenantId).text(scope.storeId).text(scope.branchId).text(scope.deviceId);
}

std::string columnListSql(const std::vector<const char*>& columns) {
  std::string list;
  for (const char* column : columns) {
    if (!list.empty()) list += ", ";
    list += column;
  }
  return list;
}

namespace {

// "INSERT INTO <table> (<columns>) VALUES (?, ...) ON CONFLICT(<key>) DO ".
std::string insertOnConflictSql(const char* table, const std::vector<const char*>& columns,
                                const char* conflictKey) {
  std::string placeholders;
  for (std::size_t i = 0; i < columns.size(); ++i) placeholders += i == 0 ? "?" : ", ?";
  return std::string("INSERT INTO ") + table + " (" + columnListSql(columns) + ") VALUES (" +
         placeholders + ") ON CONFLICT(" + conflictKey + ") DO ";
}

}  // namespace

// With table t, columns id and name, and key id, the result is "INSERT INTO t (id, name) VALUES
// (?, ?) ON CONFLICT(id) DO UPDATE SET name = excluded.name". The list needs at least one column
// besides the key, or nothing follows SET. SQLite also requires a unique constraint or primary key
// matching the conflict key.
std::string wholeRecordUpsertSql(const char* table, const std::vector<const char*>& columns,
                                 const char* conflictKey) {
  std::string updates;
  for (const char* column : columns) {
    // The key is compared as one whole string: a key of several columns, such as "a, b", equals no
    // single name, so its columns are assigned as well.
    if (std::string_view(column) == conflictKey) continue;
    if (!updates.empty()) updates += ", ";
    updates += std::string(column) + " = excluded." + column;
  }
  return insertOnConflictSql(table, columns, conflictKey) + "UPDATE SET " + updates;
}

// A row already holding the key stays untouched. A clash with a different unique constraint still
// fails, because the clause covers only the named key.
std::string insertOrKeepSql(const char* table, const std::vector<const char*>& columns,
                            const char* conflictKey) {
  return insertOnConflictSql(table, columns, conflictKey) + "NOTHING";
}

// ---- Whole numbers in JSON ----

namespace {

[[noreturn]] void failJsonNumber(const char* key) {
  throw FormatError(QStringLiteral("Expected a number for \"%1\".").arg(QLatin1String(key)));
}

}  // namespace

std::int64_t jsonNumberAsInteger(const JsonMap& value, const char* key) {
  // Unsigned has to be tested first, because is_number_integer() is also true for unsigned values
  // and a large one would turn negative. 9223372036854775807 passes; one more is refused.
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      failJsonNumber(key);
    }
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    if (const auto whole = integerPartOf(value.get<double>())) return *whole;
  }
  failJsonNumber(key);
}

// A missing key and an explicit null both mean absent, whereas a value of another kind, such as
// the string "5", throws.
std::optional<std::int64_t> optionalJsonInteger(const JsonMap& map, const char* key) {
  if (!map.is_object()) failJsonNumber(key);
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  return jsonNumberAsInteger(*it, key);
}

std::int64_t requireJsonInteger(const JsonMap& map, const char* key) {
  if (auto value = optionalJsonInteger(map, key)) return *value;
  failJsonNumber(key);
}

// With this reader an unknown column name surfaces as SQLite's own exception instead of a
// FormatError, so callers have to catch that type.
RecordRowReader sqliteColumnRows(SQLite::Statement& query, const char* table) {
  return RecordRowReader(query, table, RecordRowReader::MissingColumn::sqliteError);
}

}  // namespace velmorant
