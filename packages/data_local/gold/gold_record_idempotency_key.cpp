/*
 * Looks up the idempotency key stored with a gold record, given its entity type and id. The type
 * first selects a fixed SELECT from a table of literals, then the store's cached statement for
 * that text is bound to the id and stepped once. An unknown type ends the lookup before the
 * database is touched.
 */
#include "data_local/gold/gold_record_idempotency_key.h"

#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <array>
#include <utility>

namespace velmorant {

namespace {

// The statement reading the key of each gold entity type's record; none
// for a capital write that moves no capital row, whose state row keeps no
// key.
const char* keyOfRecordSql(const QString& entityType) {
  // The transaction, movement and expense types are listed in plural and singular form, both
  // reading the same table; customer, supplier and expense category have the singular only. The
  // array size must grow with each added entry, or the list does not compile.
  static constexpr std::array<std::pair<const char*, const char*>, 13> kStatements{{
      {"gold_buying_transactions",
       "SELECT idempotency_key FROM gold_buying_transactions WHERE id = ?1"},
      {"gold_buying_transaction",
       "SELECT idempotency_key FROM gold_buying_transactions WHERE id = ?1"},
      {"gold_selling_transactions",
       "SELECT idempotency_key FROM gold_selling_transactions WHERE id = ?1"},
      {"gold_selling_transaction",
       "SELECT idempotency_key FROM gold_selling_transactions WHERE id = ?1"},
      {"gold_account_movements",
       "SELECT idempotency_key FROM gold_account_movements WHERE id = ?1"},
      {"gold_account_movement", "SELECT idempotency_key FROM gold_account_movements WHERE id = ?1"},
      {"gold_expenses", "SELECT idempotency_key FROM gold_expenses WHERE id = ?1"},
      {"gold_expense", "SELECT idempotency_key FROM gold_expenses WHERE id = ?1"},
      {"gold_capital_movements",
       "SELECT idempotency_key FROM gold_capital_movements WHERE id = ?1"},
      {"gold_capital_movement", "SELECT idempotency_key FROM gold_capital_movements WHERE id = ?1"},
      {"gold_customer", "SELECT idempotency_key FROM gold_customers WHERE id = ?1"},
      {"gold_supplier", "SELECT idempotency_key FROM gold_suppliers WHERE id = ?1"},
      {"gold_expense_category",
       "SELECT idempotency_key FROM gold_expense_categories WHERE id = ?1"},
  }};
  for (const auto& [type, sql] : kStatements) {
    // The match is exact and case-sensitive, so "Gold_Expense" finds no statement.
    if (entityType == QLatin1String(type)) return sql;
  }
  return nullptr;
}

}  // namespace

std::optional<QString> goldRecordIdempotencyKey(SqliteLocalStore& store, const QString& entityType,
                                                const QString& entityId) {
  const char* sql = keyOfRecordSql(entityType);
  if (sql == nullptr) return std::nullopt;
  SQLite::Statement& query = store.cachedStatement(sql);
  query.bind(1, entityId.toStdString());
  std::optional<QString> key;
  // A NULL column is not text and so yields no key, just like a missing row. An empty text would
  // come back as a present, empty key.
  if (query.executeStep() && query.getColumn(0).isText()) {
    key = QString::fromStdString(query.getColumn(0).getString());
  }
  // The statement is shared through the cache, so it must be left ready for the next lookup:
  // SQLite refuses to bind a stepped statement that has not been reset. The key was already copied
  // out of the row above.
  query.reset();
  query.clearBindings();
  return key;
}

}  // namespace velmorant
