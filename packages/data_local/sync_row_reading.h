#pragma once

#include "data_local/sqlite_support.h"

#include "core_domain/sync/sync_enums.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace SQLite {
class Statement;
}

namespace velmorant::sync_rows {

// Strict readers and writers of the sync queue, acknowledgement and archive
// rows. A required value that is NULL or of the wrong kind, or a time that is
// not a date-time text, fails with a FormatError naming the table and column,
// and with it the whole read.

// The value of the named column of the current row; an unknown column fails
// with SQLite's error.
SqlValue column(const SQLite::Statement& row, const char* name);

QString requiredText(std::string_view table, std::string_view column, const SqlValue& value);
std::optional<QString> optionalText(std::string_view table, std::string_view column,
                                    const SqlValue& value);
// Any number, taken as an integer (a fraction is cut off).
std::int64_t requiredInteger(std::string_view table, std::string_view column,
                             const SqlValue& value);
std::optional<std::int64_t> optionalInteger(std::string_view table, std::string_view column,
                                            const SqlValue& value);
UtcDateTime requiredTime(std::string_view table, std::string_view column, const SqlValue& value);
std::optional<UtcDateTime> optionalTime(std::string_view table, std::string_view column,
                                        const SqlValue& value);
SyncOperation exactOperation(std::string_view table, std::string_view column,
                             const SqlValue& value);
SyncState exactState(std::string_view table, std::string_view column, const SqlValue& value);

// Values as they are bound: NULL for absent, UTF-8 text, ISO text of a time.
SqlValue textValue(const QString& text);
SqlValue textValue(const std::optional<QString>& text);
SqlValue timeValue(const UtcDateTime& time);
SqlValue timeValue(const std::optional<UtcDateTime>& time);
SqlValue integerValue(std::int64_t value);
SqlValue integerValue(const std::optional<std::int64_t>& value);

// The SQL text of a value for messages: "null" for NULL.
QString valueText(const SqlValue& value);

}  // namespace velmorant::sync_rows
