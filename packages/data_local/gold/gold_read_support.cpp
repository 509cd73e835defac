#include "data_local/gold/gold_read_support.h"

#include "data_local/gold/gold_row_values.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace velmorant::gold_reads {

void bindScopeIds(sqlite3_stmt* statement, const StoreScopeFilter& scope) {
  const std::optional<QString>* ids[] = {&scope.tenantId, &scope.storeId, &scope.branchId,
                                         &scope.deviceId};
  const int count = std::min(4, sqlite3_bind_parameter_count(statement));
  for (int i = 0; i < count; ++i) {
    if (ids[i]->has_value()) {
      const QByteArray text = (*ids[i])->toUtf8();
      sqlite3_bind_text(statement, i + 1, text.constData(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(statement, i + 1);
    }
  }
}

namespace {

// What marks a draft text that SQLite does not take as JSON in the draft
// parts column.
constexpr const char* kRawDraftMark = "!";

// kScopeFilterNullBranchOrDevicePassesSql with the tenant and the store given.
constexpr const char* kGivenTenantAndStoreSql =
    "tenant_id = ?1 AND store_id = ?2"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL)"
    " AND (?4 IS NULL OR device_id = ?4 OR device_id IS NULL)";

}  // namespace

std::string selectSql(const std::vector<const char*>& columns, const char* table,
                      const StoreScopeFilter& scope, const char* condition, const char* order,
                      bool firstOnly) {
  return selectSql(columnListSql(columns), table, scope, condition, order, firstOnly);
}

std::string selectSql(const std::string& selectList, const char* table,
                      const StoreScopeFilter& scope, const char* condition, const char* order,
                      bool firstOnly) {
  const bool seek = scope.tenantId.has_value() && scope.storeId.has_value();
  std::string sql = "SELECT " + selectList + " FROM " + table + " WHERE " +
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

std::string draftPartsSql(const char* envelopeKey, const std::vector<const char*>& inputKeys) {
  // One json_extract of several paths gives a JSON array of their values,
  // each in its own JSON form (a missing one null); it runs only on a text
  // SQLite takes as JSON. Any other text is handed over behind a "!" (an
  // extracted array always starts with "["), other kinds unchanged, so one
  // expression tells both apart. An array needs two paths at least, so two
  // short entries lead even for a kind that reads no input entry.
  //
  // The envelope comes in a column of its own as its JSON text ("->" keeps
  // a text value quoted, so only a map starts with "{"), NULL when the draft
  // is not JSON. SQLite keeps the last texts it decoded as JSON, so the
  // draft is decoded once for both columns.
  std::string paths = "'$.microphase', '$.persistenceScope'";
  for (const char* key : inputKeys) paths += std::string(", '$.input.") + key + "'";
  return "CASE WHEN json_valid(domain_draft_json) THEN json_extract(domain_draft_json, " + paths +
         ") WHEN typeof(domain_draft_json) = 'text' THEN '" + kRawDraftMark +
         "' || domain_draft_json ELSE domain_draft_json END AS draft_json_parts, "
         "CASE WHEN json_valid(domain_draft_json) THEN domain_draft_json -> '$." +
         envelopeKey + "' END AS draft_envelope";
}

namespace {

// The extracted array: "microphase", "persistenceScope", then the input
// entries.
constexpr std::size_t kFirstInputValue = 2;

}  // namespace

DraftParts readDraftParts(const RecordRowReader& row, const char* envelopeKey,
                          const std::vector<const char*>& inputKeys) {
  DraftParts parts;
  parts.m_inputKeys = &inputKeys;
  const std::optional<std::string_view> text = row.textView("draft_json_parts");
  if (text && !text->empty() && text->front() == '[') {
    JsonMap values = JsonMap::parse(text->begin(), text->end(), nullptr, false);
    if (values.is_array() && values.size() == inputKeys.size() + kFirstInputValue) {
      const std::optional<std::string_view> envelope = row.textView("draft_envelope");
      if (envelope && !envelope->empty() && envelope->front() == '{') {
        parts.envelope = DeferredJsonMap::ofText(*envelope);
      }
      parts.m_extracted = std::move(values);
      return parts;
    }
  }
  const bool raw = text && !text->empty() && text->front() == kRawDraftMark[0];
  const JsonMap draft = gold_row_values::jsonMap(
      raw ? std::optional(
                QString::fromUtf8(text->data() + 1, static_cast<qsizetype>(text->size() - 1)))
          : row.optionalText("draft_json_parts"));
  parts.m_inputMap = objectEntry(draft, "input");
  parts.envelope = objectEntry(draft, envelopeKey);
  return parts;
}

const JsonMap& DraftParts::input(const char* key) const {
  if (!m_extracted.is_array()) return entry(m_inputMap, key);
  for (std::size_t i = 0; i < m_inputKeys->size(); ++i) {
    if (std::strcmp((*m_inputKeys)[i], key) == 0) return m_extracted[i + kFirstInputValue];
  }
  return entry(m_inputMap, key);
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

}  // namespace velmorant::gold_reads
