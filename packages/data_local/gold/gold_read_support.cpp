#include "data_local/gold/gold_read_support.h"

#include "data_local/gold/gold_row_values.h"

namespace velmorant::gold_reads {

namespace {

// kScopeFilterNullBranchOrDevicePassesSql with the tenant and the store given.
constexpr const char* kGivenTenantAndStoreSql =
    "tenant_id = ?1 AND store_id = ?2"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL)"
    " AND (?4 IS NULL OR device_id = ?4 OR device_id IS NULL)";

}  // namespace

std::string selectSql(const std::vector<const char*>& columns, const char* table,
                      const StoreScopeFilter& scope, const char* condition, const char* order,
                      bool firstOnly) {
  const bool seek = scope.tenantId.has_value() && scope.storeId.has_value();
  std::string sql = "SELECT " + columnListSql(columns) + " FROM " + table + " WHERE " +
                    (seek ? kGivenTenantAndStoreSql : kScopeFilterNullBranchOrDevicePassesSql);
  if (condition != nullptr) sql += std::string(" AND ") + condition;
  sql += std::string(" ORDER BY ") + order;
  if (firstOnly) sql += " LIMIT 1";
  return sql;
}

std::vector<const char*> columnsOf(std::vector<const char*> base,
                                   const std::vector<std::vector<const char*>>& more) {
  for (const auto& list : more) base.insert(base.end(), list.begin(), list.end());
  return base;
}

RowScope readScope(const RecordRowReader& row) {
  return RowScope{.id = row.requiredText("id"),
                  .tenantId = row.requiredText("tenant_id"),
                  .storeId = row.requiredText("store_id"),
                  .branchId = row.optionalText("branch_id"),
                  .deviceId = row.optionalText("device_id")};
}

TradeMetadata readTradeMetadata(const RecordRowReader& row) {
  return TradeMetadata{.legacySourceRowHash = row.optionalText("legacy_source_row_hash"),
                       .idempotencyKey = row.optionalText("idempotency_key"),
                       .auditIntentId = row.optionalText("audit_intent_id"),
                       .correctionId = row.optionalText("correction_id"),
                       .originalRecordId = row.optionalText("original_record_id"),
                       .reversalId = row.optionalText("reversal_id"),
                       .isReversed = readOneFlag(row, "is_reversed"),
                       .businessDate = row.optionalText("business_date"),
                       .createdAt = row.requiredTime("created_at"),
                       .updatedAt = row.requiredTime("updated_at")};
}

bool readOneFlag(const RecordRowReader& row, const char* column) {
  return row.optionalInteger(column).value_or(0) == 1;
}

JsonMap readDomainDraft(const RecordRowReader& row) {
  return gold_row_values::jsonMap(row.optionalText("domain_draft_json"));
}

const JsonMap& objectEntry(const JsonMap& map, const char* key) {
  static const JsonMap empty = JsonMap::object();
  if (!map.is_object()) return empty;
  const auto it = map.find(key);
  return it != map.end() && it->is_object() ? *it : empty;
}

const JsonMap& entry(const JsonMap& map, const char* key) {
  static const JsonMap null;
  if (!map.is_object()) return null;
  const auto it = map.find(key);
  return it != map.end() ? *it : null;
}

JsonMap takeObjectEntry(JsonMap& map, const char* key) {
  if (map.is_object()) {
    const auto it = map.find(key);
    if (it != map.end() && it->is_object()) return std::move(*it);
  }
  return JsonMap::object();
}

}  // namespace velmorant::gold_reads
