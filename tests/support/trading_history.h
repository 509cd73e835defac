#pragma once

#include "core_domain/sync/sync_context.h"

#include <string>

namespace SQLite {
class Database;
}

namespace velmorant::testing {

// A shop that has been trading for a while: `count` completed cash sales of
// the scope (one line of the first sample product, its payment and its stock
// movement each), spread over three months of 2025 and all synced, written
// straight into the store's tables in one transaction.
void fillSyncedSales(SQLite::Database& db, const SyncContext& scope, int count);

// The time text of sale `i` of that history ("sale_<i>", its stock movement
// "move_<i>").
std::string tradingSaleTime(int i);

}  // namespace velmorant::testing
