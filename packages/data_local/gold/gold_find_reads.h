#pragma once

// The gold finds' reads: the first few records of a kind, in the order of
// the kind's full list, that a filter keeps, without reading the kind whole.
//
// The full lists (getGoldBuyingTransactions and its siblings, newest
// created first in the controller) read every row of the scope and prepare
// each again. A find keeps at most 25, so these reads walk the scope's rows
// newest created first through an index of their own, hand each row's
// searched texts to the filter as they stand in the row, stop at the
// `limit`-th row kept, and read only the kept rows whole (by row key). The
// order is the full list's: created_at newest first, then the row's own
// date and updated_at newest first (the store's order of the full read),
// then the row's place in the table; so a find gives exactly the records,
// in the order, that filtering the full list would.
//
// A filter may be empty: it keeps every row (a blank search).

#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/store/store_scope_filter.h"

#include "gold_domain/buying/gold_buying_transaction_type.h"
#include "gold_domain/expenses/gold_capital_movement_type.h"
#include "gold_domain/payments/gold_account_movement_type.h"
#include "gold_domain/selling/gold_selling_transaction_type.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace velmorant {

class SqliteLocalStore;

// A stored row as a find sees it: the texts of its searched fields as UTF-8,
// untrimmed (the record trims them; a search for a trimmed text finds the
// same either way), an absent optional text as empty, and the type the
// record's read gives it. Valid during the filter's call only.
struct GoldBuyingFindRow {
  std::string_view partyCode;
  std::string_view partyName;
  std::string_view receiptReference;
  std::string_view paymentMode;  // "CASH" when the stored input holds none
  GoldBuyingTransactionType type;
};

struct GoldSellingFindRow {
  std::string_view supplierCode;
  std::string_view partyName;
  std::string_view paymentMode;  // "CASH" when the stored input holds none
  std::string_view chequeNo;
  std::string_view recipient;
  GoldSellingTransactionType type;
};

struct GoldAccountMovementFindRow {
  std::string_view partyCode;
  std::string_view partyName;
  std::string_view paymentMode;
  std::string_view chequeNo;
  std::string_view recipient;
  std::string_view description;
  std::string_view referenceNo;
  GoldAccountMovementType type;
};

struct GoldExpenseFindRow {
  std::string_view categoryName;
  std::string_view description;
  std::string_view expenseDate;
  std::string_view recordedBy;
  std::string_view monthLabel;
};

struct GoldCapitalMovementFindRow {
  std::string_view movementDate;
  std::string_view monthLabel;
  std::int64_t year;  // 0 when the row holds none
  GoldCapitalMovementType type;
};

template <typename Row>
using GoldFindFilter = std::function<bool(const Row& row)>;

std::vector<GoldBuyingTransactionLocalRecord> findNewestGoldBuyingTransactions(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldBuyingFindRow>& keep);
std::vector<GoldSellingTransactionLocalRecord> findNewestGoldSellingTransactions(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldSellingFindRow>& keep);
std::vector<GoldAccountMovementLocalRecord> findNewestGoldAccountMovements(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldAccountMovementFindRow>& keep);
std::vector<GoldExpenseLocalRecord> findNewestGoldExpenses(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldExpenseFindRow>& keep);
// The capital-details rows (additions and withdrawals).
std::vector<GoldCapitalMovementLocalRecord> findNewestGoldCapitalMovements(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldCapitalMovementFindRow>& keep);

// How many records the find of the same arguments gives, without reading
// them (a record's stored JSON can run to kilobytes).
std::size_t countNewestGoldAccountMovements(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldAccountMovementFindRow>& keep);
std::size_t countNewestGoldExpenses(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                    std::size_t limit,
                                    const GoldFindFilter<GoldExpenseFindRow>& keep);
std::size_t countNewestGoldCapitalMovements(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldCapitalMovementFindRow>& keep);

// The indexes the finds walk, one per kind: the scope, then the order
// above. Created with the schema's other indexes (local_schema.cpp).
inline constexpr const char* kGoldFindIndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_newest_created ON "
    "gold_buying_transactions(tenant_id, store_id, created_at DESC, transaction_at DESC, "
    "updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_newest_created ON "
    "gold_selling_transactions(tenant_id, store_id, created_at DESC, transaction_at DESC, "
    "updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_account_movements_newest_created ON "
    "gold_account_movements(tenant_id, store_id, created_at DESC, movement_at DESC, "
    "updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_expenses_newest_created ON "
    "gold_expenses(tenant_id, store_id, created_at DESC, expense_date DESC, updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_newest_created ON "
    "gold_capital_movements(tenant_id, store_id, created_at DESC, movement_date DESC, "
    "updated_at DESC);",
};

}  // namespace velmorant
