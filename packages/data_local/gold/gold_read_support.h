#pragma once

// What the gold reads of the store share (used by gold/*_reads.cpp only):
// their SQL, the columns every gold row has and the JSON look-ups of the
// hydrators.

#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/statement_cache.h"
#include "data_local/store/store_scope_filter.h"

#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <SQLiteCpp/Statement.h>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace SQLite {
class Database;
}

namespace velmorant::gold_reads {

// "SELECT <columns> FROM <table> WHERE <scope>[ AND <condition>] ORDER BY
// <order>[ LIMIT 1]", the scope ids bound to ?1 to ?4 (RecordRowBinder::scope)
// and further parameters from ?5 on. A row without a branch or device passes
// a given one. With tenant and store both given (as every terminal asks) the
// two are written as plain equalities, so SQLite seeks the table's
// (tenant_id, store_id, ...) index instead of scanning every scope;
// otherwise kScopeFilterNullBranchOrDevicePassesSql keeps every row when an
// id is absent. Built from fixed texts only, never from values.
std::string selectSql(const std::vector<const char*>& columns, const char* table,
                      const StoreScopeFilter& scope, const char* condition, const char* order,
                      bool firstOnly = false);
// The same with a select list of its own ("<column>, <expression> AS <name>").
std::string selectSql(const std::string& selectList, const char* table,
                      const StoreScopeFilter& scope, const char* condition, const char* order,
                      bool firstOnly = false);

// The columns every gold row has, in the order of the records.
inline const std::vector<const char*>& scopeColumns() {
  static const std::vector<const char*> columns = {"id", "tenant_id", "store_id", "branch_id",
                                                   "device_id"};
  return columns;
}
// The write metadata of the transaction tables.
inline const std::vector<const char*>& tradeMetadataColumns() {
  static const std::vector<const char*> columns = {"legacy_source_row_hash",
                                                   "idempotency_key",
                                                   "audit_intent_id",
                                                   "correction_id",
                                                   "original_record_id",
                                                   "reversal_id",
                                                   "is_reversed",
                                                   "business_date",
                                                   "created_at",
                                                   "updated_at"};
  return columns;
}
// `base` followed by every list of `more`.
std::vector<const char*> columnsOf(std::vector<const char*> base,
                                   const std::vector<std::vector<const char*>>& more);

// Runs a read of `sql` on `db`: the scope bound to ?1 to ?4, then
// `bindMore(binder)` from ?5 on; every row made by `read(reader)`.
template <typename Read, typename BindMore>
auto readScoped(SQLite::Database& db, const std::string& sql, const char* table,
                const StoreScopeFilter& scope, Read read, BindMore bindMore) {
  SQLite::Statement query(db, sql);
  RecordRowBinder binder(query);
  binder.scope(scope);
  bindMore(binder);
  return RecordRowReader(query, table).readAll(read);
}
template <typename Read>
auto readScoped(SQLite::Database& db, const std::string& sql, const char* table,
                const StoreScopeFilter& scope, Read read) {
  return readScoped(db, sql, table, scope, read, [](RecordRowBinder&) {});
}

// The rows of the scope whose SQLite row keys are given, each made by
// `read(reader)` and paired with its key ("rowid AS row_key" leads the
// select list; the keys are bound as one JSON array). With a cache the
// statement is kept there: the finds and the choice lists run these reads
// on every search, and the select lists are long.
template <typename Read>
auto readByRowKeys(SQLite::Database& db, StatementCache* cache, const std::string& selectList,
                   const char* table, const StoreScopeFilter& scope,
                   const std::vector<std::int64_t>& rowKeys, Read read) {
  std::string keys = "[";
  for (std::size_t i = 0; i < rowKeys.size(); ++i) {
    if (i > 0) keys += ',';
    keys += std::to_string(rowKeys[i]);
  }
  keys += ']';
  // By row key only: an index of the scope would walk every row of it.
  const std::string source = std::string(table) + " NOT INDEXED";
  const std::string sql = selectSql("rowid AS row_key, " + selectList, source.c_str(), scope,
                                    "rowid IN (SELECT value FROM json_each(?5))", "rowid");
  const StatementUse query(db, cache, sql);
  RecordRowBinder binder(*query);
  binder.scope(scope);
  binder.value(SqlValue(keys));
  return RecordRowReader(*query, table)
      .readAll(
          [&](const RecordRowReader& row) {
            return std::pair(row.requiredInteger("row_key"), read(row));
          },
          rowKeys.size());
}
template <typename Read>
auto readByRowKeys(SQLite::Database& db, const std::string& selectList, const char* table,
                   const StoreScopeFilter& scope, const std::vector<std::int64_t>& rowKeys,
                   Read read) {
  return readByRowKeys(db, nullptr, selectList, table, scope, rowKeys, read);
}

// The rows of `table` (of every scope) whose row keys come after `after`,
// at most `limit` of them, by row key: each made by `read(reader)` and
// paired with its key ("rowid AS row_key" leads the select list).
template <typename Read>
auto readAfterRowKey(SQLite::Database& db, const std::string& selectList, const char* table,
                     std::int64_t after, int limit, Read read) {
  SQLite::Statement query(db, "SELECT rowid AS row_key, " + selectList + " FROM " + table +
                                  " WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
  query.bind(1, static_cast<std::int64_t>(after));
  query.bind(2, limit);
  return RecordRowReader(query, table).readAll([&](const RecordRowReader& row) {
    return std::pair(row.requiredInteger("row_key"), read(row));
  });
}

// The id and scope of a row: id, tenant and store required texts, branch and
// device optional texts.
struct RowScope {
  QString id;
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
};
RowScope readScope(const RecordRowReader& row);

// The write metadata of a transaction row.
struct TradeMetadata {
  std::optional<QString> legacySourceRowHash;
  std::optional<QString> idempotencyKey;
  std::optional<QString> auditIntentId;
  std::optional<QString> correctionId;
  std::optional<QString> originalRecordId;
  std::optional<QString> reversalId;
  bool isReversed = false;
  std::optional<QString> businessDate;
  UtcDateTime createdAt;
  UtcDateTime updatedAt;
};
TradeMetadata readTradeMetadata(const RecordRowReader& row);

// A transaction record of the row's scope, prepared draft, metadata and
// side-effect envelope.
template <typename Draft>
GoldTransactionLocalRecord<Draft> transactionRecord(RowScope scope, Draft draft, TradeMetadata meta,
                                                    DeferredJsonMap envelope) {
  return GoldTransactionLocalRecord<Draft>{
      .id = std::move(scope.id),
      .tenantId = std::move(scope.tenantId),
      .storeId = std::move(scope.storeId),
      .branchId = std::move(scope.branchId),
      .deviceId = std::move(scope.deviceId),
      .draft = std::move(draft),
      .legacySourceRowHash = std::move(meta.legacySourceRowHash),
      .idempotencyKey = std::move(meta.idempotencyKey),
      .auditIntentId = std::move(meta.auditIntentId),
      .correctionId = std::move(meta.correctionId),
      .originalRecordId = std::move(meta.originalRecordId),
      .reversalId = std::move(meta.reversalId),
      .isReversed = meta.isReversed,
      .businessDate = std::move(meta.businessDate),
      .sideEffectEnvelope = std::move(envelope),
      .createdAt = meta.createdAt,
      .updatedAt = meta.updatedAt};
}

// A number column (or NULL) read as a flag: true when the value, 0 for NULL,
// cut to a whole number, is 1 (so 1.0 is set and 0 and NULL are not).
bool readOneFlag(const RecordRowReader& row, const char* column);

// The two parts of a row's domain_draft_json that the reads use: the entries
// of its "input" map that the hydrator names, and its side-effect envelope.
// The text (several kilobytes a row) is decoded inside SQLite, whose JSON
// reader is many times quicker than building the whole map here: the select
// list gets draftPartsSql's two expressions, and readDraftParts rebuilds
// the parts from them. The envelope, most of the text and shown by no list,
// is handed over as its JSON text, decoded when something looks at it. A
// text SQLite does not take as JSON is decoded here after all
// (gold_row_values::jsonMap), so a blank text still reads as an empty map
// and a malformed one fails with the decoder's FormatError.
class DraftParts {
 public:
  // The input entry `key` (one of the keys the read named), or a JSON null
  // when the input has none or is no map.
  const JsonMap& input(const char* key) const;
  // The envelope map; empty when the draft has none or it is no map.
  DeferredJsonMap envelope = JsonMap::object();

 private:
  friend DraftParts readDraftParts(const RecordRowReader& row, const char* envelopeKey,
                                   const std::vector<const char*>& inputKeys);
  const std::vector<const char*>* m_inputKeys = nullptr;
  // The values SQLite extracted, in the order of the paths; null when the
  // draft was decoded here instead, into m_inputMap.
  JsonMap m_extracted;
  JsonMap m_inputMap = JsonMap::object();
};
std::string draftPartsSql(const char* envelopeKey, const std::vector<const char*>& inputKeys);
DraftParts readDraftParts(const RecordRowReader& row, const char* envelopeKey,
                          const std::vector<const char*>& inputKeys);
// The entry `key` of `map` when it is an object, else a shared empty object.
const JsonMap& objectEntry(const JsonMap& map, const char* key);
// The entry `key` of `map`, or a shared JSON null.
const JsonMap& entry(const JsonMap& map, const char* key);

// The scope's tenant, store, branch and device ids bound to ?1 to ?4 of a
// statement prepared through SQLite's own calls, as far as it has them (NULL
// for an id not set).
void bindScopeIds(sqlite3_stmt* statement, const StoreScopeFilter& scope);

// The records read by row key (`read`: each key with its record, in any
// order) put in the order of `keys`; a key not read is left out.
template <typename Record>
std::vector<Record> recordsInKeyOrder(const std::vector<std::int64_t>& keys,
                                      std::vector<std::pair<std::int64_t, Record>> read) {
  std::map<std::int64_t, Record*> byKey;
  for (auto& [key, record] : read) byKey.emplace(key, &record);
  std::vector<Record> records;
  records.reserve(keys.size());
  for (const std::int64_t key : keys) {
    const auto found = byKey.find(key);
    if (found != byKey.end()) records.push_back(std::move(*found->second));
  }
  return records;
}

}  // namespace velmorant::gold_reads
