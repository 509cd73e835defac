#pragma once

// Reads of a few business days of the gold ledger for a reader that tells
// a record's day by a rule of its own (the dashboard's local calendar day,
// say): the records that are not reversed and whose stored business date is
// one of the dates asked for, found through the business-date indexes, with
// every record that stores no business date (few: the start-up migration
// gives one to every row whose text starts with a date), in the order of
// the store's full read (getGoldBuyingTransactions, ...). The reader keeps
// the records its rule puts on its day; a read costs what those days hold,
// whatever the ledger's length.

#include "data_local/gold/gold_local_records_fwd.h"

#include <QStringList>

#include <vector>

namespace velmorant {

class SqliteLocalStore;
struct StoreScopeFilter;

std::vector<GoldBuyingTransactionLocalRecord> goldBuyingTransactionsOfBusinessDatesOrUndated(
    SqliteLocalStore& store, const QStringList& businessDates, const StoreScopeFilter& scope);
std::vector<GoldSellingTransactionLocalRecord> goldSellingTransactionsOfBusinessDatesOrUndated(
    SqliteLocalStore& store, const QStringList& businessDates, const StoreScopeFilter& scope);
std::vector<GoldAccountMovementLocalRecord> goldAccountMovementsOfBusinessDatesOrUndated(
    SqliteLocalStore& store, const QStringList& businessDates, const StoreScopeFilter& scope);

}  // namespace velmorant
