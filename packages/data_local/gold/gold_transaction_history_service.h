#pragma once

#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_history_read_models.h"
#include "data_local/gold/gold_transaction_history.h"

namespace velmorant {

// One page of the shop's saved gold work for the history tab: buys, sales,
// payments and debits, expenses and capital merged into one list, filtered
// by the search text, newest first. It only reads. The controller builds
// one over new DAOs of its store for each search:
//
//   GoldTransactionHistoryService history(repository.goldTransactionDao(),
//                                         repository.goldAccountMovementDao(),
//                                         repository.goldExpenseCapitalDao());
//   const GoldTransactionHistoryPage page = history.searchTransactionHistoryPage(query);
class GoldTransactionHistoryService {
 public:
  GoldTransactionHistoryService(GoldTransactionDao transactionDao,
                                GoldAccountMovementDao accountMovementDao,
                                GoldExpenseCapitalDao expenseCapitalDao);

  // The page of the query: the matching entries (reversed ones only when
  // the query includes them), sorted by compareGoldHistoryEntries, from the
  // query's offset on, at most its page size of them; the number of
  // matching entries; whether more lie beyond the page; and the number of
  // entries of the scope read against the budget. A blank tenant or store
  // fails with validateGoldHistoryScope's error and a negative page size or
  // offset with an ArgumentError, before anything is read; a failing read
  // passes its error on and no page is returned. Rows are read whole (and
  // checked as the record reads check them) only for the page.
  //
  // The page comes from the figures the gold writes keep
  // (gold_ledger_figures.h): the newest entries of each kind and type, a
  // search's matches through the trigram index of their texts (a needle of
  // fewer than three characters reads the texts), and the entries whose
  // date text is not in the system's form ordered the plain way among them.
  // While the figures cannot answer, a search reads every row of the scope
  // once, narrowly (about 1 s for a million rows): then only the page and
  // the few rows a search cannot judge from their stored texts are read
  // whole, a row the records would refuse to read failing a search that
  // reads it whole.
  GoldTransactionHistoryPage searchTransactionHistoryPage(
      const GoldTransactionHistoryQuery& query) const;

  // Whether the entry's receipt may be printed again
  // (GoldReceiptReprintFromHistoryReadModel::fromEntry); reads nothing.
  GoldReceiptReprintFromHistoryReadModel buildReceiptReprintFromHistory(
      const GoldReceiptReprintFromHistoryCommand& command, const GoldTransactionHistoryEntry& entry,
      const GoldPermissionDecision& permissionDecision,
      const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors,
      const std::optional<AuditEvent>& auditEvent = std::nullopt) const;

 private:
  GoldTransactionDao m_transactionDao;
  GoldAccountMovementDao m_accountMovementDao;
  GoldExpenseCapitalDao m_expenseCapitalDao;
};

}  // namespace velmorant
