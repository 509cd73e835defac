#pragma once

#include "core_domain/utc_date_time.h"
#include "data_local/store_scope_filter.h"

#include <QString>

#include <optional>

namespace SQLite {
class Statement;
}

namespace velmorant {

// Binding of record values to the parameters of a prepared statement, as the
// retail tables store them: texts as UTF-8 text, absent values as NULL,
// times as their ISO-8601 text, flags as 1 and 0.
void bindText(SQLite::Statement& statement, int index, const QString& value);
void bindOptionalText(SQLite::Statement& statement, int index,
                      const std::optional<QString>& value);
void bindTime(SQLite::Statement& statement, int index, const UtcDateTime& value);
void bindOptionalTime(SQLite::Statement& statement, int index,
                      const std::optional<UtcDateTime>& value);
void bindFlag(SQLite::Statement& statement, int index, bool value);

// Binds a scope filter to the parameters ?1 (tenant), ?2 (store), ?3 (branch)
// and ?4 (device) of a statement whose filters read "(?1 IS NULL OR
// tenant_id = ?1)" and so on: an absent filter is bound as NULL and keeps
// every row.
void bindScopeFilter(SQLite::Statement& statement, const StoreScopeFilter& scope);

}  // namespace velmorant
