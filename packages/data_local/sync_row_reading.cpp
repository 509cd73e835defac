/*
 * Turns loosely typed database values into the strict types of the sync rows, and back into values
 * for binding. An optional reader answers nothing for NULL and passes other values to its required
 * counterpart, so both share one set of checks. Times, operations and states are first read as
 * text and then interpreted. A value that does not fit ends in one throwing helper, so a caller
 * gets either a usable result or an exception.
 */
#include "data_local/sync_row_reading.h"

#include "core_domain/errors.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cmath>

namespace velmorant::sync_rows {

namespace {

QString fromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Being noreturn lets callers dereference their result right after the check, without an else
// branch.
[[noreturn]] void fail(std::string_view table, std::string_view column, const QString& reason) {
  throw FormatError(QStringLiteral("Stored %1 row cannot be read: column %2 %3.")
                        .arg(fromView(table), fromView(column), reason));
}

// Blobs are caught before valueText, so their bytes stay out of the message. NULL in a text column
// gives "is NULL instead of a text".
QString describe(const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return QStringLiteral("is NULL");
  if (std::holds_alternative<SqlBlob>(value)) return QStringLiteral("holds a blob");
  return QStringLiteral("holds \"%1\"").arg(valueText(value));
}

std::optional<std::int64_t> numberAsInteger(const SqlValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) {
    // Cutting goes toward zero: 6.9 gives 6 and -6.9 gives -6. The checks must come before the
    // cast, because casting NaN or an out-of-range double to an integer is undefined behaviour.
    const double cut = std::trunc(*real);
    // Within the 64-bit range (2^63 itself is already outside).
    if (std::isfinite(cut) && cut >= -9223372036854775808.0 && cut < 9223372036854775808.0) {
      return static_cast<std::int64_t>(cut);
    }
  }
  // NULL, blobs and texts end here too; a text of digits such as "12" is not parsed.
  return std::nullopt;
}

}  // namespace

SqlValue column(const SQLite::Statement& row, const char* name) {
  return readSqlValue(row.getColumn(name));
}

QString requiredText(std::string_view table, std::string_view column, const SqlValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) fail(table, column, describe(value) + QStringLiteral(" instead of a text"));
  return QString::fromStdString(*text);
}

std::optional<QString> optionalText(std::string_view table, std::string_view column,
                                    const SqlValue& value) {
  // Absent means NULL alone: an empty text is returned as a present, empty string.
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  return requiredText(table, column, value);
}

std::int64_t requiredInteger(std::string_view table, std::string_view column,
                             const SqlValue& value) {
  const auto number = numberAsInteger(value);
  if (!number) fail(table, column, describe(value) + QStringLiteral(" instead of a number"));
  return *number;
}

std::optional<std::int64_t> optionalInteger(std::string_view table, std::string_view column,
                                            const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  return requiredInteger(table, column, value);
}

UtcDateTime requiredTime(std::string_view table, std::string_view column, const SqlValue& value) {
  // A number in a time column already fails here, reported as not being a text rather than not
  // being a date-time.
  const QString text = requiredText(table, column, value);
  const auto time = UtcDateTime::tryParse(text);
  if (!time) fail(table, column, describe(value) + QStringLiteral(" instead of a date-time"));
  return *time;
}

std::optional<UtcDateTime> optionalTime(std::string_view table, std::string_view column,
                                        const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  return requiredTime(table, column, value);
}

SyncOperation exactOperation(std::string_view table, std::string_view column,
                             const SqlValue& value) {
  const auto operation = syncOperationFromExactName(requiredText(table, column, value));
  if (!operation) fail(table, column, describe(value) + QStringLiteral(" instead of an operation"));
  return *operation;
}

SyncState exactState(std::string_view table, std::string_view column, const SqlValue& value) {
  const QString name = requiredText(table, column, value);
  // A state can be read back only if kSyncStates lists it, and its name must match exactly,
  // including case.
  for (const SyncState state : kSyncStates) {
    if (syncStateName(state) == name) return state;
  }
  fail(table, column, describe(value) + QStringLiteral(" instead of a sync state"));
}

SqlValue textValue(const QString& text) { return SqlValue(text.toStdString()); }

// Presence decides, not content: an empty string is bound as an empty text, not as NULL.
SqlValue textValue(const std::optional<QString>& text) {
  return text ? textValue(*text) : SqlValue();
}

SqlValue timeValue(const UtcDateTime& time) { return textValue(time.toIsoString()); }

SqlValue timeValue(const std::optional<UtcDateTime>& time) {
  return time ? timeValue(*time) : SqlValue();
}

SqlValue integerValue(std::int64_t value) { return SqlValue(value); }

SqlValue integerValue(const std::optional<std::int64_t>& value) {
  return value ? SqlValue(*value) : SqlValue();
}

QString valueText(const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return QStringLiteral("null");
  return QString::fromStdString(sqlValueText(value));
}

}  // namespace velmorant::sync_rows
