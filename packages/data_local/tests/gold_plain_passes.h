/*
 * Works out expected history pages, party accounts, stock totals and capital figures from full
 * record lists, keeping no state between calls. The history page maps five kinds of record into
 * one list, then filters, sorts and cuts it. Customer and supplier accounts share one template,
 * which walks trades and movements separately and lets the later recorded event give the current
 * balance. Stock and capital drop reversed records before counting or summing, while the history
 * and the party accounts take the DAO lists as they come. Date comparison, exact summing, entry
 * mapping and name sorting are borrowed from the gold headers.
 */
#pragma once

// The history, the party accounts and the stock and capital summaries told
// the plain way: every record of the scope read through the DAOs and
// mapped, filtered, sorted, walked and summed in memory. The services reach
// the same figures by narrow passes; the tests hold them to these.

#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/gold/gold_report_summary_helpers.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_transaction_history.h"
#include "data_local/pos_repository.h"

#include <algorithm>
#include <numeric>

namespace velmorant::testing {

// Entries are gathered in a fixed order: buys, sells, account movements, expenses, capital states.
// The stable sort leaves entries that compare equal in that order, so moving one of these loops
// can change which row lands on which page.
inline GoldTransactionHistoryPage plainHistoryPage(const PosRepository& repository,
                                                   const GoldTransactionHistoryQuery& query) {
  const StoreScopeFilter scope{query.tenantId, query.storeId, query.branchId, query.deviceId};
  std::vector<GoldTransactionHistoryEntry> entries;
  for (const auto& r : repository.goldTransactionDao().listBuyingTransactions(scope)) {
    entries.push_back(goldHistoryEntryFromBuying(r));
  }
  for (const auto& r : repository.goldTransactionDao().listSellingTransactions(scope)) {
    entries.push_back(goldHistoryEntryFromSelling(r));
  }
  for (const auto& r : repository.goldAccountMovementDao().listAccountMovements(scope)) {
    entries.push_back(goldHistoryEntryFromAccountMovement(r));
  }
  for (const auto& r : repository.goldExpenseCapitalDao().listExpenses(scope)) {
    entries.push_back(goldHistoryEntryFromExpense(r));
  }
  // The capital entries come from the capital states; the separate capital movements list takes no
  // part in the history.
  for (const auto& r : repository.goldExpenseCapitalDao().listCapitalStates(scope)) {
    entries.push_back(goldHistoryEntryFromCapitalMovement(r));
  }
  GoldTransactionHistoryPage page;
  // Taken before the filter, so it counts what was read and not what matched: 30 entries with 4
  // matches give 30 scanned rows and a total count of 4. The budget is only passed through and
  // does not stop the walk.
  page.performanceCheck = {.scannedRows = static_cast<std::int64_t>(entries.size()),
                           .rowBudget = query.rowBudget};
  std::vector<GoldTransactionHistoryEntry> matches;
  for (auto& entry : entries) {
    if (goldHistoryEntryMatchesQuery(entry, query)) matches.push_back(entry);
  }
  // The comparison is three-way, so testing for below zero turns it into the strict ordering that
  // the sort requires; accepting zero as well would break that requirement.
  std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
    return compareGoldHistoryEntries(a, b) < 0;
  });
  page.totalCount = static_cast<std::int64_t>(matches.size());
  // Both bounds are needed for a short last page: offset 4 and size 3 over 6 matches give rows 4
  // and 5. An offset at or past the total gives no rows.
  for (std::int64_t i = query.pageOffset;
       i < page.totalCount && i < query.pageOffset + query.pageSize; ++i) {
    page.rows.push_back(matches[static_cast<std::size_t>(i)]);
  }
  // Uses the rows really taken, not the page size. With 7 matches, offset 0 and 3 rows give 3 < 7,
  // so more follow; offset 6 and 1 row give 7 < 7, so none do.
  page.hasMore = query.pageOffset + static_cast<std::int64_t>(page.rows.size()) < page.totalCount;
  return page;
}

namespace plain_detail {

// The first newest of a walk in read order (newest updated first).
struct Latest {
  // Empty until the first offer, which is how a walk over no records is told from one that ended
  // on a balance of 0.
  std::optional<QString> at;
  double balanceAfter = 0;
  QString updatedAt;
  // Only a strictly newer date replaces the held one, so of equal dates the first offered stays.
  // Offering 100 and then 80 for the same date keeps 100, which is the most recently updated
  // record when the list is in read order.
  void offer(const QString& date, double balance, const QString& updated) {
    if (!at || compareGoldDateTexts(date, *at) > 0) {
      at = date;
      balanceAfter = balance;
      updatedAt = updated;
    }
  }
  // The later recorded of a trade (this) and a payment or debit: the
  // payment or debit when it is newer, or of the same date and updated
  // later.
  const Latest& laterRecorded(const Latest& movement) const {
    // With no movement the trade side is returned even if it is empty too, so the caller must
    // still test the date. The result refers to one of the two operands and is valid only as long
    // as they are.
    if (!movement.at) return *this;
    if (!at) return movement;
    // On equal dates the update texts decide, and a full tie stays with the trade. A trade and a
    // payment of one date, updated at 10:00 and 10:05, give the payment.
    const int byDate = compareGoldDateTexts(*movement.at, *at);
    return byDate > 0 || (byDate == 0 && movement.updatedAt > updatedAt) ? movement : *this;
  }
};

// Shared by both party kinds: the caller passes the trades of its side and a function that reads
// the party's balance from one of them. Reversal is not looked at here, so every record handed in
// takes part.
template <typename Master, typename Trades, typename TradeBalance>
GoldPartyAccountSummary summaryOf(const Master& master, const QString& code, const Trades& trades,
                                  TradeBalance tradeBalance,
                                  const std::vector<GoldAccountMovementLocalRecord>& movements,
                                  GoldAccountMovementPartyKind kind) {
  // Missing legacy amounts become 0. The transaction count covers trades only; payments and debits
  // are not added to it.
  GoldPartyAccountSummary summary{.legacyPartyCode = code,
                                  .displayName = master.displayName(),
                                  .openingBalance = master.legacyBalanceAmount().value_or(0),
                                  .legacyDebitAmount = master.legacyDebitAmount().value_or(0),
                                  .legacyCreditAmount = master.legacyCreditAmount().value_or(0),
                                  .transactionCount = static_cast<std::int64_t>(trades.size())};
  Latest latestTrade;
  for (const auto& trade : trades) {
    latestTrade.offer(trade.draft.input().transactionAtText(), tradeBalance(trade),
                      trade.updatedAt.toIsoString());
  }
  Latest latestMovement;
  std::vector<double> payments;
  std::vector<double> debits;
  for (const auto& movement : movements) {
    const GoldAccountMovementInput& input = movement.draft.input();
    // The movements are fetched by party code alone, so a customer and a supplier with the same
    // code would otherwise share payments, debits and balance.
    if (input.typeFields().partyKind != kind) continue;
    // A movement with neither of these operations adds to no total, yet it is still offered below
    // and can set the current balance.
    if (input.typeFields().balanceOperation == GoldAccountBalanceOperation::subtractAmount) {
      payments.push_back(input.movementAmount());
    } else if (input.typeFields().balanceOperation == GoldAccountBalanceOperation::addAmount) {
      debits.push_back(input.movementAmount());
    }
    latestMovement.offer(input.movementAtText(), movement.draft.balanceAfter(),
                         movement.updatedAt.toIsoString());
  }
  // Binds to one of the two locals above without a copy, so both have to stay in place until the
  // summary is filled.
  const Latest& latest = latestTrade.laterRecorded(latestMovement);
  const auto itself = [](double amount) { return amount; };
  summary.paymentTotal = gold_summary::exactSumOf(payments, itself);
  summary.debitTotal = gold_summary::exactSumOf(debits, itself);
  // The balance is read from the latest event, never recomputed from the totals. A legacy balance
  // of 500 followed by a payment of 200 recorded with 300 after it gives 300; with no event at all
  // it stays 500.
  summary.currentBalance =
      latest.at ? latest.balanceAfter : master.legacyBalanceAmount().value_or(0);
  summary.latestEventAt = latest.at;
  return summary;
}

}  // namespace plain_detail

// Customers are the party of the buying transactions, so their balance is read from the buys.
// Trades and movements are read anew for each customer, and the name sort at the end replaces the
// order in which the DAO listed them.
inline std::vector<GoldPartyAccountSummary> plainCustomerSummaries(const PosRepository& repository,
                                                                   const StoreScopeFilter& scope) {
  std::vector<GoldPartyAccountSummary> summaries;
  for (const auto& record : repository.goldPartyDao().listCustomers(scope)) {
    const QString& code = record.customer.legacyCustomerCode();
    summaries.push_back(plain_detail::summaryOf(
        record.customer, code,
        repository.goldTransactionDao().listBuyingTransactionsForParty(code, scope),
        [](const auto& buy) { return buy.draft.customerBalanceAfter(); },
        repository.goldAccountMovementDao().listAccountMovementsForParty(code, scope),
        GoldAccountMovementPartyKind::customer));
  }
  gold_party_summary::sortByName(summaries);
  return summaries;
}

// The mirror of the customer pass: suppliers are matched with selling transactions, and the
// movement kind changes with them. Trades, balance reader and kind must be switched together or
// the totals and the balance would describe different parties.
inline std::vector<GoldPartyAccountSummary> plainSupplierSummaries(const PosRepository& repository,
                                                                   const StoreScopeFilter& scope) {
  std::vector<GoldPartyAccountSummary> summaries;
  for (const auto& record : repository.goldPartyDao().listSuppliers(scope)) {
    const QString& code = record.supplier.legacySupplierCode();
    summaries.push_back(plain_detail::summaryOf(
        record.supplier, code,
        repository.goldTransactionDao().listSellingTransactionsForSupplier(code, scope),
        [](const auto& sale) { return sale.draft.supplierBalanceAfter(); },
        repository.goldAccountMovementDao().listAccountMovementsForParty(code, scope),
        GoldAccountMovementPartyKind::supplier));
  }
  gold_party_summary::sortByName(summaries);
  return summaries;
}

// Takes the list by value, so a DAO result is moved in and trimmed in place. The remaining records
// keep their relative order.
template <typename Record>
std::vector<Record> withoutReversed(std::vector<Record> records) {
  std::erase_if(records, [](const Record& record) { return record.isReversed; });
  return records;
}

// Every figure here rests on the three trimmed lists, so a reversed buy leaves the count, the
// weight, the amount and the latest date together.
inline GoldStockSummary plainGoldStock(const PosRepository& repository,
                                       const GoldLedgerScope& scope) {
  const StoreScopeFilter filter = scope.filter();
  const auto buys = withoutReversed(repository.goldTransactionDao().listBuyingTransactions(filter));
  const auto sales =
      withoutReversed(repository.goldTransactionDao().listSellingTransactions(filter));
  const auto movements =
      withoutReversed(repository.goldAccountMovementDao().listAccountMovements(filter));
  GoldStockSummary summary{.tenantId = scope.tenantId,
                           .storeId = scope.storeId,
                           .branchId = scope.branchId,
                           .deviceId = scope.deviceId};
  summary.buyingTransactionCount = static_cast<std::int64_t>(buys.size());
  summary.sellingTransactionCount = static_cast<std::int64_t>(sales.size());
  // Either snapshot is enough, and a movement carrying both grams and volume still counts once.
  summary.goldSnapshotMovementCount = std::count_if(
      movements.begin(), movements.end(), [](const GoldAccountMovementLocalRecord& movement) {
        return movement.draft.input().goldGramsSnapshot() ||
               movement.draft.input().goldVolumeSnapshot();
      });
  // Whole-ledger totals are exact sums.
  const auto sumOf = [](const auto& records, auto valueOf) {
    return gold_summary::exactSumOf(records, valueOf);
  };
  summary.buyGrossWeightGramsTotal =
      sumOf(buys, [](const auto& r) { return r.draft.input().grossWeightGrams(); });
  summary.sellGrossWeightGramsTotal =
      sumOf(sales, [](const auto& r) { return r.draft.input().grossWeightGrams(); });
  summary.buyAmountTotal =
      sumOf(buys, [](const auto& r) { return r.draft.calculation().amount(); });
  summary.sellAmountTotal =
      sumOf(sales, [](const auto& r) { return r.draft.calculation().amount(); });
  summary.buyTransferOrPaymentTotal =
      sumOf(buys, [](const auto& r) { return r.draft.input().transferOrPaymentAmount(); });
  summary.sellTransferOrPaymentTotal =
      sumOf(sales, [](const auto& r) { return r.draft.input().transferOrPaymentAmount(); });
  // The snapshot is sought among buys and movements, not sales. When none is found the text keeps
  // its initial value.
  if (const auto snapshot = gold_summary::latestGoldSnapshot(buys, movements)) {
    summary.latestGoldSnapshotAtText = snapshot->atText;
  }
  // Only trades date the latest transaction; a newer account movement does not shift it. The texts
  // are wrapped as optionals to suit the helper that picks the latest.
  std::vector<std::optional<QString>> dates;
  for (const auto& r : buys) dates.emplace_back(r.draft.input().transactionAtText());
  for (const auto& r : sales) dates.emplace_back(r.draft.input().transactionAtText());
  summary.latestTransactionAtText = gold_summary::latestText(dates);
  return summary;
}

// States and movements are separate lists with separate roles: the latest state supplies the
// current capital, while the movements are only counted.
inline GoldCapitalSummary plainCapital(const PosRepository& repository,
                                       const GoldLedgerScope& scope) {
  const StoreScopeFilter filter = scope.filter();
  const auto states = withoutReversed(repository.goldExpenseCapitalDao().listCapitalStates(filter));
  const auto movements =
      withoutReversed(repository.goldExpenseCapitalDao().listCapitalMovements(filter));
  const auto expenses = withoutReversed(repository.goldExpenseCapitalDao().listExpenses(filter));
  GoldCapitalSummary summary;
  // Without an unreversed state, the capital and its date keep the values of a fresh summary.
  if (const auto latest = gold_summary::latestCapitalState(states)) {
    summary.currentCapital = latest->draft.currentCapitalAfter();
    summary.latestCapitalStateAtText = latest->draft.input().movementDateText();
  }
  summary.capitalStateCount = static_cast<std::int64_t>(states.size());
  summary.capitalMovementCount = static_cast<std::int64_t>(movements.size());
  summary.expenseCount = static_cast<std::int64_t>(expenses.size());
  summary.expenseTotal =
      gold_summary::exactSumOf(expenses, [](const auto& r) { return r.draft.amount(); });
  std::vector<std::optional<QString>> expenseDates;
  for (const auto& r : expenses) expenseDates.emplace_back(r.draft.input().expenseDateText());
  summary.latestExpenseAtText = gold_summary::latestText(expenseDates);
  // Activity joins state dates and expense dates, leaving capital movements out. A state of
  // 2024-03-04 and an expense of 2024-03-05 put the latest activity on the 5th while the latest
  // state stays on the 4th.
  std::vector<std::optional<QString>> activity;
  for (const auto& r : states) activity.emplace_back(r.draft.input().movementDateText());
  activity.insert(activity.end(), expenseDates.begin(), expenseDates.end());
  summary.latestActivityAtText = gold_summary::latestText(activity);
  return summary;
}

}  // namespace velmorant::testing
