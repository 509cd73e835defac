#pragma once

#include "data_local/store/sqlite_support.h"

#include "core_domain/json_map_fwd.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SQLite {
class Column;
class Statement;
}  // namespace SQLite

namespace velmorant {

struct StoreScopeFilter;

// Strict reading of the current row of a statement into a record, by column
// name. A required column that is NULL or of the wrong kind (text where a
// number is meant, a number where text is meant, any blob), an optional one
// of the wrong kind, a time that is not a date-time text, an enum name that
// is not exact and a real number beyond the 64-bit integers all fail the read
// with a FormatError naming the table and the column. Nothing is repaired and
// no row is skipped: one unreadable row fails the whole read.
class RecordRowReader {
 public:
  // What a column that the statement does not return fails with.
  enum class MissingColumn {
    formatError,  // a FormatError naming the table and the column
    sqliteError,  // SQLite's own error for an unknown column name
  };

  // Reads the statement's column names once; build it before the first step.
  RecordRowReader(SQLite::Statement& statement, const char* table,
                  MissingColumn missing = MissingColumn::formatError);

  // Steps to the next row; false after the last one.
  bool step();

  // Every remaining row, each made by `hydrate(reader)`; room for
  // `expected` rows is made at once (a read that knows how many rows it
  // asks for moves no record as the list grows).
  template <typename Hydrate>
  auto readAll(Hydrate hydrate, std::size_t expected = 0) {
    std::vector<std::decay_t<std::invoke_result_t<Hydrate&, const RecordRowReader&>>> records;
    records.reserve(expected);
    while (step()) records.push_back(hydrate(*this));
    return records;
  }
  // The next row made by `hydrate(reader)`; absent when there is none.
  template <typename Hydrate>
  auto readFirst(Hydrate hydrate)
      -> std::optional<std::decay_t<std::invoke_result_t<Hydrate&, const RecordRowReader&>>> {
    if (!step()) return std::nullopt;
    return hydrate(*this);
  }

  QString requiredText(const char* column) const;
  std::optional<QString> optionalText(const char* column) const;
  // The text of a TEXT value; absent for NULL and for every other kind. For
  // columns (JSON lists, for one) whose reader never fails.
  std::optional<QString> textIfText(const char* column) const;

  UtcDateTime requiredTime(const char* column) const;
  std::optional<UtcDateTime> optionalTime(const char* column) const;

  // Any numeric value, as a double.
  double requiredNumber(const char* column) const;
  std::optional<double> optionalNumber(const char* column) const;
  // Any numeric value, a real one cut towards zero.
  std::int64_t requiredInteger(const char* column) const;
  std::optional<std::int64_t> optionalInteger(const char* column) const;
  // Integer storage only: a real number fails too.
  std::int64_t requiredStoredInteger(const char* column) const;

  // True exactly when the stored number equals 1; NULL gives `whenNull`.
  bool flag(const char* column, bool whenNull) const;

  // The enum value whose name the text is exactly: `fromExactName(text)`
  // gives it or nothing; `wanted` names what was expected in the error
  // ("an operation").
  template <typename FromExactName>
  auto exactEnum(const char* column, FromExactName fromExactName, const char* wanted) const {
    const QString text = requiredText(column);
    auto value = fromExactName(text);
    if (!value) unreadableText(column, text, wanted);
    return *value;
  }

  // The value as it is stored, of any kind.
  SqlValue value(const char* column) const;

  // The UTF-8 bytes of a TEXT value as SQLite holds them, valid until the
  // next step; absent for NULL and for every other kind. For hot reads
  // that decode the text themselves without a copy.
  std::optional<std::string_view> textView(const char* column) const;

 private:
  SQLite::Column column(const char* name) const;
  [[noreturn]] void fail(const char* column, const QString& found, const char* wanted) const;
  [[noreturn]] void wrongKind(const char* column, int type, const char* wanted) const;
  [[noreturn]] void unreadableText(const char* column, const QString& text,
                                   const char* wanted) const;

  SQLite::Statement& m_statement;
  const char* m_table;
  MissingColumn m_missing;
  // The statement's column names, by index. Most reads are of a row or a
  // few, so the names are kept as they come and searched in order: cheaper
  // than hashing every name of every read.
  std::vector<std::string> m_names;
  // Columns already looked up, by the address of the name's text (checked
  // against the name itself): readers name columns with literals, so every
  // later row finds them without searching the names again.
  struct SeenColumn {
    const char* address;
    int index;
  };
  mutable std::vector<SeenColumn> m_seen;
  // Where the next look-up starts: a reader asks for the columns in the same
  // order on every row, so the next one is usually the entry after the last.
  mutable std::size_t m_nextSeen = 0;
};

// Values as they are stored and bound: texts as UTF-8 text, times as their
// ISO-8601 text, absent values as NULL. Rows written by a store are compared
// in this form too.
SqlValue textValue(const QString& text);
SqlValue textValue(const std::optional<QString>& text);
SqlValue timeValue(const UtcDateTime& time);
SqlValue timeValue(const std::optional<UtcDateTime>& time);
SqlValue integerValue(const std::optional<std::int64_t>& value);

// Binds a statement's parameters in order, from `firstIndex` on: texts as
// UTF-8, times as their ISO-8601 text, flags as 1 or 0, absent values as NULL.
class RecordRowBinder {
 public:
  explicit RecordRowBinder(SQLite::Statement& statement, int firstIndex = 1)
      : m_statement(statement), m_next(firstIndex) {}

  RecordRowBinder& text(const QString& value);
  RecordRowBinder& text(const std::optional<QString>& value);
  RecordRowBinder& time(const UtcDateTime& value);
  RecordRowBinder& time(const std::optional<UtcDateTime>& value);
  RecordRowBinder& integer(const std::optional<std::int64_t>& value);
  RecordRowBinder& number(double value);
  RecordRowBinder& flag(bool value);
  RecordRowBinder& null();
  RecordRowBinder& value(const SqlValue& value);
  // The same, a text bound where it is, without a copy: the value must stay
  // alive and unchanged until the statement has run and its bindings are
  // cleared (for the long JSON texts of a write).
  RecordRowBinder& valueInPlace(const SqlValue& value);
  // The four scope ids in the order tenant, store, branch, device, for the
  // filters below: an absent id is bound as NULL and keeps every row.
  RecordRowBinder& scope(const StoreScopeFilter& scope);

 private:
  SQLite::Statement& m_statement;
  int m_next;
};

// Scope filters on the ids that RecordRowBinder::scope binds to ?1 (tenant),
// ?2 (store), ?3 (branch) and ?4 (device). Every given id equals its column:
inline constexpr const char* kScopeFilterSql =
    "(?1 IS NULL OR tenant_id = ?1) AND (?2 IS NULL OR store_id = ?2)"
    " AND (?3 IS NULL OR branch_id = ?3) AND (?4 IS NULL OR device_id = ?4)";
// The same, except that a row without a branch passes a given branch:
inline constexpr const char* kScopeFilterNullBranchPassesSql =
    "(?1 IS NULL OR tenant_id = ?1) AND (?2 IS NULL OR store_id = ?2)"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL) AND (?4 IS NULL OR device_id = ?4)";
// The same, except that a row without a branch or a device passes a given one:
inline constexpr const char* kScopeFilterNullBranchOrDevicePassesSql =
    "(?1 IS NULL OR tenant_id = ?1) AND (?2 IS NULL OR store_id = ?2)"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL)"
    " AND (?4 IS NULL OR device_id = ?4 OR device_id IS NULL)";

// SQL built from fixed column names only, never from values.
// "<column>, <column>, ...".
std::string columnListSql(const std::vector<const char*>& columns);
// "INSERT INTO <table> (<columns>) VALUES (?, ...) ON CONFLICT(<key>) DO
// UPDATE SET <column> = excluded.<column>, ..." for every column but the
// key: the whole-record upsert.
std::string wholeRecordUpsertSql(const char* table, const std::vector<const char*>& columns,
                                 const char* conflictKey);
// "INSERT INTO <table> (<columns>) VALUES (?, ...) ON CONFLICT(<key>) DO
// NOTHING": a row already stored under the key stays as it is.
std::string insertOrKeepSql(const char* table, const std::vector<const char*>& columns,
                            const char* conflictKey);

// A reader of `query` whose missing columns fail with SQLite's own error.
RecordRowReader sqliteColumnRows(SQLite::Statement& query, const char* table);

// Whole numbers in the JSON files the system reads (backup manifests,
// support bundles): any JSON number is taken as a 64-bit integer (a fraction
// is cut off, as for stored rows); another kind of value, or a number outside
// the 64-bit range, fails with the FormatError "Expected a number for
// \"<key>\".".

// The value itself (`key` only names it in the error).
std::int64_t jsonNumberAsInteger(const JsonMap& value, const char* key);
// An entry of an object: absent or null gives nothing.
std::optional<std::int64_t> optionalJsonInteger(const JsonMap& map, const char* key);
// An entry of an object that must be present.
std::int64_t requireJsonInteger(const JsonMap& map, const char* key);

}  // namespace velmorant
