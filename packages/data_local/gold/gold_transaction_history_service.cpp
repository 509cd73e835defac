#include "data_local/gold/gold_transaction_history_service.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include "core_domain/errors.h"

#include <algorithm>
#include <numeric>

namespace velmorant {

namespace {

void checkPageArguments(const GoldTransactionHistoryQuery& query) {
  if (query.pageSize < 0) {
    throw ArgumentError(QStringLiteral("pageSize"), QStringLiteral("must not be negative"),
                        static_cast<long long>(query.pageSize));
  }
  if (query.pageOffset < 0) {
    throw ArgumentError(QStringLiteral("pageOffset"), QStringLiteral("must not be negative"),
                        static_cast<long long>(query.pageOffset));
  }
}

template <typename Record, typename ToEntry>
void appendEntries(std::vector<GoldTransactionHistoryEntry>& entries,
                   const std::vector<Record>& records, ToEntry toEntry) {
  for (const Record& record : records) entries.push_back(toEntry(record));
}

}  // namespace

GoldTransactionHistoryService::GoldTransactionHistoryService(
    GoldTransactionDao transactionDao, GoldAccountMovementDao accountMovementDao,
    GoldExpenseCapitalDao expenseCapitalDao)
    : m_transactionDao(transactionDao),
      m_accountMovementDao(accountMovementDao),
      m_expenseCapitalDao(expenseCapitalDao) {}

GoldTransactionHistoryPage GoldTransactionHistoryService::searchTransactionHistoryPage(
    const GoldTransactionHistoryQuery& query) const {
  validateGoldHistoryScope(query.tenantId, query.storeId);
  checkPageArguments(query);
  const StoreScopeFilter scope{query.tenantId, query.storeId, query.branchId, query.deviceId};

  std::vector<GoldTransactionHistoryEntry> entries;
  appendEntries(entries, m_transactionDao.listBuyingTransactions(scope),
                goldHistoryEntryFromBuying);
  appendEntries(entries, m_transactionDao.listSellingTransactions(scope),
                goldHistoryEntryFromSelling);
  appendEntries(entries, m_accountMovementDao.listAccountMovements(scope),
                goldHistoryEntryFromAccountMovement);
  appendEntries(entries, m_expenseCapitalDao.listExpenses(scope), goldHistoryEntryFromExpense);
  appendEntries(entries, m_expenseCapitalDao.listCapitalStates(scope),
                goldHistoryEntryFromCapitalMovement);
  const auto scanned = static_cast<std::int64_t>(entries.size());

  std::vector<GoldTransactionHistoryEntry> matches;
  for (auto& entry : entries) {
    if (goldHistoryEntryMatchesQuery(entry, query)) matches.push_back(std::move(entry));
  }
  // Each date is read once; the sort is stable, so entries equal in date,
  // update and id keep the order they were collected in.
  std::vector<GoldDateText> dates;
  dates.reserve(matches.size());
  for (const auto& entry : matches) dates.emplace_back(entry.eventDateText);
  std::vector<std::size_t> order(matches.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int byDate = dates[a].compare(dates[b]);
    if (byDate != 0) return byDate > 0;
    if (matches[a].updatedAt != matches[b].updatedAt) {
      return matches[b].updatedAt < matches[a].updatedAt;
    }
    return QString::compare(matches[a].id, matches[b].id, Qt::CaseSensitive) < 0;
  });

  GoldTransactionHistoryPage page;
  page.totalCount = static_cast<std::int64_t>(matches.size());
  const std::int64_t first = std::min(query.pageOffset, page.totalCount);
  const std::int64_t last = std::min(page.totalCount, first + query.pageSize);
  for (std::int64_t i = first; i < last; ++i) {
    page.rows.push_back(std::move(matches[order[static_cast<std::size_t>(i)]]));
  }
  page.hasMore = last < page.totalCount;
  page.performanceCheck = {.scannedRows = scanned, .rowBudget = query.rowBudget};
  return page;
}

}  // namespace velmorant
