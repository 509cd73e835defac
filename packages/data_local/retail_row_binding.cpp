/*
 * Turns record values into statement parameters, with the optional and time variants built on
 * bindText so that texts share one conversion.
 */
#include "data_local/retail_row_binding.h"

#include <SQLiteCpp/Statement.h>

#include <cstdint>

namespace velmorant {

// The temporary UTF-8 string may end with this line, since bind copies its text.
void bindText(SQLite::Statement& statement, int index, const QString& value) {
  statement.bind(index, value.toStdString());
}

void bindOptionalText(SQLite::Statement& statement, int index,
                      const std::optional<QString>& value) {
  if (value) {
    bindText(statement, index, *value);
  } else {
    // Bind without a value sets NULL.
    statement.bind(index);
  }
}

void bindTime(SQLite::Statement& statement, int index, const UtcDateTime& value) {
  bindText(statement, index, value.toIsoString());
}

void bindOptionalTime(SQLite::Statement& statement, int index,
                      const std::optional<UtcDateTime>& value) {
  if (value) {
    bindTime(statement, index, *value);
  } else {
    statement.bind(index);
  }
}

void bindFlag(SQLite::Statement& statement, int index, bool value) {
  statement.bind(index, std::int64_t{value ? 1 : 0});
}

// All four are bound even when absent, because a reused statement keeps its earlier bindings after
// a reset.
void bindScopeFilter(SQLite::Statement& statement, const StoreScopeFilter& scope) {
  bindOptionalText(statement, 1, scope.tenantId);
  bindOptionalText(statement, 2, scope.storeId);
  bindOptionalText(statement, 3, scope.branchId);
  bindOptionalText(statement, 4, scope.deviceId);
}

}  // namespace velmorant
