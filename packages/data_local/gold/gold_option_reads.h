#pragma once

// The reads behind the gold forms' choice lists (payment modes, business
// months and years, recorded-by names): for one stored field of a kind,
// the first record of each distinct stored value, in the order of the
// kind's full list, without reading the kind whole.
//
// The lists are made from the field's texts in the order of the full list
// (newest created first, then the row's own date and updated_at newest
// first, then the row's place in the table, as the finds walk them), each
// text kept once. A record's text follows from the stored value alone, so
// the first record of every distinct stored value carries every text the
// full list would give, and the earliest of those records that give one
// text is the full list's first record giving it: these records, in the
// full list's order, give exactly the list the full pass gives.
//
// With the tenant and the store given (as every terminal asks), the
// distinct values are found by seeking the field's index from one value to
// the next, and each value's first record of the scope by one more seek;
// otherwise the scope's rows are read for their values.
//
// The reads take every row of the scope, reversed ones too, as the full
// lists do.

#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/store/store_scope_filter.h"

#include <vector>

namespace velmorant {

class SqliteLocalStore;

// By the payment mode of the stored input (buys and sales keep it in their
// draft; a draft that holds none reads as "CASH").
std::vector<GoldBuyingTransactionLocalRecord> firstGoldBuyingTransactionsByPaymentMode(
    SqliteLocalStore& store, const StoreScopeFilter& scope);
std::vector<GoldSellingTransactionLocalRecord> firstGoldSellingTransactionsByPaymentMode(
    SqliteLocalStore& store, const StoreScopeFilter& scope);
std::vector<GoldAccountMovementLocalRecord> firstGoldAccountMovementsByPaymentMode(
    SqliteLocalStore& store, const StoreScopeFilter& scope);
// By the month label and by the recorded-by user.
std::vector<GoldExpenseLocalRecord> firstGoldExpensesByMonthLabel(SqliteLocalStore& store,
                                                                  const StoreScopeFilter& scope);
std::vector<GoldExpenseLocalRecord> firstGoldExpensesByRecordedBy(SqliteLocalStore& store,
                                                                  const StoreScopeFilter& scope);
// The capital-details rows, by month label and by year.
std::vector<GoldCapitalMovementLocalRecord> firstGoldCapitalMovementsByMonthLabel(
    SqliteLocalStore& store, const StoreScopeFilter& scope);
std::vector<GoldCapitalMovementLocalRecord> firstGoldCapitalMovementsByYear(
    SqliteLocalStore& store, const StoreScopeFilter& scope);

// The indexes these reads seek, one per field: the scope, the stored value
// (the draft's entry written as the reads write it), then the full list's
// order. Created with the schema's other indexes (local_schema.cpp).
inline constexpr const char* kGoldOptionIndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_payment_mode ON "
    "gold_buying_transactions(tenant_id, store_id, (CASE WHEN json_valid(domain_draft_json) THEN "
    "json_extract(domain_draft_json, '$.input.paymentMode') END), created_at DESC, "
    "transaction_at DESC, updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_payment_mode ON "
    "gold_selling_transactions(tenant_id, store_id, (CASE WHEN json_valid(domain_draft_json) THEN "
    "json_extract(domain_draft_json, '$.input.paymentMode') END), created_at DESC, "
    "transaction_at DESC, updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_account_movements_payment_mode ON "
    "gold_account_movements(tenant_id, store_id, payment_mode, created_at DESC, movement_at DESC, "
    "updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_expenses_month_label ON gold_expenses(tenant_id, "
    "store_id, legacy_month_label, created_at DESC, expense_date DESC, updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_expenses_recorded_by ON gold_expenses(tenant_id, "
    "store_id, created_by_legacy_user, created_at DESC, expense_date DESC, updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_month_label ON "
    "gold_capital_movements(tenant_id, store_id, legacy_month_label, created_at DESC, "
    "movement_date DESC, updated_at DESC);",
    "CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_year ON "
    "gold_capital_movements(tenant_id, store_id, legacy_year, created_at DESC, movement_date "
    "DESC, updated_at DESC);",
};

}  // namespace velmorant
