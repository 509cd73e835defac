#pragma once

#include "core_domain/sync/sync_context.h"

namespace SQLite {
class Database;
}

namespace velmorant::testing {

// A shop that has been trading for a while: `count` completed cash sales of
// the scope (one line of the first sample product, its payment and its stock
// movement each), spread over three months of 2025 and all synced, written
// straight into the store's tables in one transaction.
void fillSyncedSales(SQLite::Database& db, const SyncContext& scope, int count);

}  // namespace velmorant::testing
