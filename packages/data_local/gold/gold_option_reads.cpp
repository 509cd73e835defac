// The reads behind the gold forms' choice lists (gold_option_reads.h): the
// distinct stored values of a field, the first row of the scope for each in
// the full list's order, and those rows read whole by row key.

#include "data_local/gold/gold_option_reads.h"
#include "data_local/store/sqlite_support.h"

#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace velmorant {

namespace {

struct OptionReadValueCloser {
  void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using OptionReadValue = std::unique_ptr<sqlite3_value, OptionReadValueCloser>;

// One field the choice lists are made from: its table; its index (the
// scope, the value, then the full list's order); the value's SQL, written
// exactly as in the index so that SQLite seeks it; the row's own date
// column.
struct OptionReadField {
  const char* table;
  const char* index;
  const char* value;
  const char* dateColumn;
};

// The payment mode of a buy's or a sale's stored input, behind the guard
// the finds use: a draft SQLite does not take as JSON gives none.
constexpr const char* kOptionReadDraftPaymentModeSql =
    "CASE WHEN json_valid(domain_draft_json) THEN json_extract(domain_draft_json, "
    "'$.input.paymentMode') END";

// Steps `statement` to its end, handing each row to `take`.
template <typename Take>
void stepOptionRead(sqlite3* db, sqlite3_stmt* statement, Take take) {
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) take(statement);
  if (step != SQLITE_DONE) throw SQLite::Exception(db, step);
}

std::string optionReadOrderSql(const OptionReadField& field) {
  return std::string("created_at DESC, ") + field.dateColumn + " DESC, updated_at DESC, rowid ASC";
}

// The distinct non-null values of the field in the rows of the tenant and
// store (by seeking the index from one value to the next), or, when the
// scope does not give both, in the rows of the scope.
std::vector<OptionReadValue> distinctOptionValues(sqlite3* db, const StoreScopeFilter& scope,
                                                  const OptionReadField& field, bool seek) {
  const std::string value = field.value;
  std::string sql;
  if (seek) {
    const std::string from = std::string(" FROM ") + field.table + " INDEXED BY " + field.index +
                             " WHERE tenant_id = ?1 AND store_id = ?2 AND ";
    sql = "WITH RECURSIVE option_values(stored) AS (SELECT (SELECT " + value + from + value +
          " IS NOT NULL ORDER BY " + value + " LIMIT 1) UNION ALL SELECT (SELECT " + value + from +
          value + " > option_values.stored ORDER BY " + value +
          " LIMIT 1) FROM option_values WHERE option_values.stored IS NOT NULL) SELECT stored FROM "
          "option_values WHERE stored IS NOT NULL";
  } else {
    sql = gold_reads::selectSql("DISTINCT " + value + " AS stored", field.table, scope,
                                (value + " IS NOT NULL").c_str(), "stored");
  }
  const RawStatement statement = prepareRawStatement(db, sql);
  gold_reads::bindScopeIds(statement.get(), scope);
  std::vector<OptionReadValue> values;
  stepOptionRead(db, statement.get(), [&](sqlite3_stmt* row) {
    sqlite3_value* copy = sqlite3_value_dup(sqlite3_column_value(row, 0));
    if (copy == nullptr) throw SQLite::Exception("out of memory", SQLITE_NOMEM);
    values.emplace_back(copy);
  });
  return values;
}

// The row keys of the first row of the scope holding each distinct value
// of the field (none counting as a value of its own), in the full list's
// order.
std::vector<std::int64_t> firstOptionRowKeys(SqliteLocalStore& store,
                                             const StoreScopeFilter& scope,
                                             const OptionReadField& field) {
  sqlite3* db = store.connection().getHandle();
  const bool seek = scope.tenantId.has_value() && scope.storeId.has_value();
  const std::vector<OptionReadValue> values = distinctOptionValues(db, scope, field, seek);
  const std::string source =
      seek ? std::string(field.table) + " INDEXED BY " + field.index : std::string(field.table);
  const std::string order = optionReadOrderSql(field);
  const RawStatement first = prepareRawStatement(
      db, gold_reads::selectSql(std::string("rowid"), source.c_str(), scope,
                                (std::string(field.value) + " IS ?5").c_str(), order.c_str(),
                                true));
  std::string keys = "[";
  bool any = false;
  const auto firstOf = [&](sqlite3_value* value) {
    sqlite3_reset(first.get());
    gold_reads::bindScopeIds(first.get(), scope);
    if (value == nullptr) {
      sqlite3_bind_null(first.get(), 5);
    } else {
      sqlite3_bind_value(first.get(), 5, value);
    }
    stepOptionRead(db, first.get(), [&](sqlite3_stmt* row) {
      keys += (any ? "," : "") + std::to_string(sqlite3_column_int64(row, 0));
      any = true;
    });
  };
  firstOf(nullptr);
  for (const OptionReadValue& value : values) firstOf(value.get());
  keys += ']';
  std::vector<std::int64_t> ordered;
  if (!any) return ordered;
  const RawStatement inOrder = prepareRawStatement(
      db, std::string("SELECT rowid FROM ") + field.table +
              " WHERE rowid IN (SELECT value FROM json_each(?1)) ORDER BY " + order);
  sqlite3_bind_text(inOrder.get(), 1, keys.c_str(), static_cast<int>(keys.size()),
                    SQLITE_TRANSIENT);
  stepOptionRead(db, inOrder.get(),
                 [&](sqlite3_stmt* row) { ordered.push_back(sqlite3_column_int64(row, 0)); });
  return ordered;
}

template <typename ReadByKeys>
auto firstOptionRecords(SqliteLocalStore& store, const StoreScopeFilter& scope,
                        const OptionReadField& field, ReadByKeys readByKeys) {
  const std::vector<std::int64_t> keys = firstOptionRowKeys(store, scope, field);
  return gold_reads::recordsInKeyOrder(keys, readByKeys(keys));
}

}  // namespace

std::vector<GoldBuyingTransactionLocalRecord> firstGoldBuyingTransactionsByPaymentMode(
    SqliteLocalStore& store, const StoreScopeFilter& scope) {
  return firstOptionRecords(
      store, scope,
      {"gold_buying_transactions", "idx_gold_buying_transactions_payment_mode",
       kOptionReadDraftPaymentModeSql, "transaction_at"},
      [&](const auto& keys) { return store.getGoldBuyingTransactionsByRowKeys(keys, scope); });
}

std::vector<GoldSellingTransactionLocalRecord> firstGoldSellingTransactionsByPaymentMode(
    SqliteLocalStore& store, const StoreScopeFilter& scope) {
  return firstOptionRecords(
      store, scope,
      {"gold_selling_transactions", "idx_gold_selling_transactions_payment_mode",
       kOptionReadDraftPaymentModeSql, "transaction_at"},
      [&](const auto& keys) { return store.getGoldSellingTransactionsByRowKeys(keys, scope); });
}

std::vector<GoldAccountMovementLocalRecord> firstGoldAccountMovementsByPaymentMode(
    SqliteLocalStore& store, const StoreScopeFilter& scope) {
  return firstOptionRecords(
      store, scope,
      {"gold_account_movements", "idx_gold_account_movements_payment_mode", "payment_mode",
       "movement_at"},
      [&](const auto& keys) { return store.getGoldAccountMovementsByRowKeys(keys, scope); });
}

std::vector<GoldExpenseLocalRecord> firstGoldExpensesByMonthLabel(SqliteLocalStore& store,
                                                                  const StoreScopeFilter& scope) {
  return firstOptionRecords(
      store, scope,
      {"gold_expenses", "idx_gold_expenses_month_label", "legacy_month_label", "expense_date"},
      [&](const auto& keys) { return store.getGoldExpensesByRowKeys(keys, scope); });
}

std::vector<GoldExpenseLocalRecord> firstGoldExpensesByRecordedBy(SqliteLocalStore& store,
                                                                  const StoreScopeFilter& scope) {
  return firstOptionRecords(
      store, scope,
      {"gold_expenses", "idx_gold_expenses_recorded_by", "created_by_legacy_user", "expense_date"},
      [&](const auto& keys) { return store.getGoldExpensesByRowKeys(keys, scope); });
}

std::vector<GoldCapitalMovementLocalRecord> firstGoldCapitalMovementsByMonthLabel(
    SqliteLocalStore& store, const StoreScopeFilter& scope) {
  return firstOptionRecords(
      store, scope,
      {"gold_capital_movements", "idx_gold_capital_movements_month_label", "legacy_month_label",
       "movement_date"},
      [&](const auto& keys) { return store.getGoldCapitalMovementsByRowKeys(keys, scope); });
}

std::vector<GoldCapitalMovementLocalRecord> firstGoldCapitalMovementsByYear(
    SqliteLocalStore& store, const StoreScopeFilter& scope) {
  return firstOptionRecords(
      store, scope,
      {"gold_capital_movements", "idx_gold_capital_movements_year", "legacy_year",
       "movement_date"},
      [&](const auto& keys) { return store.getGoldCapitalMovementsByRowKeys(keys, scope); });
}

}  // namespace velmorant
