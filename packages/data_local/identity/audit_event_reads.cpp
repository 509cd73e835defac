/*
 * Finds the row number of the newest audit event that matches a scope and a set of event types,
 * using one SQL query whose absent filter parts are bound as null and so drop out.
 */
#include "data_local/identity/audit_event_reads.h"

#include "core_domain/json_map.h"
#include "data_local/identity/shop_identity_tables.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace velmorant {

std::optional<std::int64_t> latestAuditEventRow(SqliteLocalStore& store,
                                                const AuditEventFilter& filter,
                                                const QStringList& eventTypes,
                                                std::optional<std::int64_t> after) {
  // Down the table's own row order from its end, to `after` at most.
  SQLite::Statement query(store.connection(),
                          "SELECT rowid FROM audit_events "
                          "WHERE (?1 IS NULL OR tenant_id = ?1) "
                          "AND (?2 IS NULL OR store_id = ?2) "
                          "AND (?3 IS NULL OR device_id = ?3) "
                          "AND event_type IN (SELECT value FROM json_each(?4)) "
                          "AND rowid > ?5 "
                          "ORDER BY rowid DESC LIMIT 1");
  // The types travel as one JSON array, so a list of any length fits a single parameter. An empty
  // list becomes "[]", which matches no event.
  JsonMap types = JsonMap::array();
  for (const QString& type : eventTypes) types.push_back(type.toStdString());
  // The chained calls fill ?1 to ?5 in turn, so their order must follow the query. Without
  // `after`, 0 is bound, below the row numbers SQLite normally assigns.
  RecordRowBinder(query)
      .text(filter.tenantId)
      .text(filter.storeId)
      .text(filter.deviceId)
      .text(QString::fromStdString(types.dump()))
      .integer(after.value_or(0));
  if (!query.executeStep()) return std::nullopt;
  return query.getColumn(0).getInt64();
}

}  // namespace velmorant
