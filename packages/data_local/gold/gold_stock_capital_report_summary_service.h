#pragma once

#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_ledger_scope.h"
#include "data_local/gold/gold_report_summary_helpers.h"
#include "data_local/gold/gold_stock_capital_reports.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

// The gold trade of a scope in figures: buys and sales that are not
// reversed, and the gold snapshots of buys and payments.
struct GoldStockSummary {
  QString tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::int64_t buyingTransactionCount = 0;
  std::int64_t sellingTransactionCount = 0;
  // Payments and debits that carry a gold grams or gold volume snapshot.
  std::int64_t goldSnapshotMovementCount = 0;
  double buyGrossWeightGramsTotal = 0;
  double sellGrossWeightGramsTotal = 0;
  // The calculated amounts.
  double buyAmountTotal = 0;
  double sellAmountTotal = 0;
  double buyTransferOrPaymentTotal = 0;
  double sellTransferOrPaymentTotal = 0;
  // The date text of the newest gold snapshot (gold_summary::latestGoldSnapshot).
  std::optional<QString> latestGoldSnapshotAtText{};
  // The newest transaction text of the buys, then the sales.
  std::optional<QString> latestTransactionAtText{};

  friend bool operator==(const GoldStockSummary&, const GoldStockSummary&) = default;
};

// The capital and expenses of a scope: records that are not reversed.
struct GoldCapitalSummary {
  std::int64_t capitalStateCount = 0;
  std::int64_t capitalMovementCount = 0;
  std::int64_t expenseCount = 0;
  double expenseTotal = 0;
  // The capital after the newest capital state; none without a state.
  std::optional<double> currentCapital{};
  std::optional<QString> latestCapitalStateAtText{};
  std::optional<QString> latestExpenseAtText{};
  // The newest of the capital states' and the expenses' date texts.
  std::optional<QString> latestActivityAtText{};

  friend bool operator==(const GoldCapitalSummary&, const GoldCapitalSummary&) = default;
};

// The receipt and report catalogue of a scope.
struct GoldReportSummary {
  std::int64_t outputDescriptorCount = 0;
  std::int64_t printCapableOutputCount = 0;
  std::int64_t previewCapableOutputCount = 0;
  // Exception dispositions not to be built without follow-up.
  std::int64_t blockedExceptionCount = 0;

  friend bool operator==(const GoldReportSummary&, const GoldReportSummary&) = default;
};

// Both summaries of one read, and, when the figures answered, the scope's
// day figures added up once for them (the counts and sums the dashboard's
// cash totals read too); none when they took the plain pass.
struct GoldStockCapitalSummaries {
  GoldStockSummary stock;
  GoldCapitalSummary capital;
  std::optional<gold_figures::DayFigures> totals;
};

// The two reports of the latest trading day, made from one read of its
// buys and sales.
struct GoldTradeDayReports {
  VelmorantGoldStockInventoryProfitReport stock;
  VelmorantDailyBuyingSellingBusinessReport trading;
};

// Read-only figures of a scope's gold records: the stock, capital and
// catalogue summaries (and, beside them, the gold reports). It writes and
// keeps nothing; the controller builds one over new DAOs of its store for
// every request:
//
//   GoldStockCapitalReportSummaryService summaries(
//       repository.goldTransactionDao(), repository.goldAccountMovementDao(),
//       repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
//   const GoldStockSummary stock = summaries.summarizeGoldStock(scope);
//
// Every operation checks the scope first (gold_summary::validateSummaryScope:
// a blank tenant or store, nothing read) and reads the scope's rows as they
// are now; a failing read passes its error on and nothing is returned. A
// scope without records is no failure: counts and totals are 0, the latest
// values none.
//
// The stock and capital summaries answer from the figures the gold writes
// keep (gold_ledger_figures.h): the counts and sums of every business day
// of the scope, and the newest dated rows of each kind, merged with the rows
// whose date text is not in the system's form. While the figures cannot
// answer they read each table once, narrowly, and take the calculated
// amount of a trade from the calculation kernel once per distinct
// calculation input, the capital after from the latest state's record.
// Either way the figures are those of the prepared records, and a total is
// the exact sum of the amounts (each as its shortest decimal text) rounded
// to a double once, the same whatever order the rows come in; the texts a
// figure does not use are not checked row by row.
class GoldStockCapitalReportSummaryService {
 public:
  GoldStockCapitalReportSummaryService(GoldTransactionDao transactionDao,
                                       GoldAccountMovementDao accountMovementDao,
                                       GoldExpenseCapitalDao expenseCapitalDao,
                                       GoldReceiptReportDao receiptReportDao);

  GoldStockSummary summarizeGoldStock(const GoldLedgerScope& scope) const;
  GoldCapitalSummary summarizeCapital(const GoldLedgerScope& scope) const;
  // What summarizeGoldStock and summarizeCapital give, the figures' sums
  // added up once for both.
  GoldStockCapitalSummaries summarizeGoldStockAndCapital(const GoldLedgerScope& scope) const;
  GoldReportSummary summarizeReports(const GoldLedgerScope& scope) const;

  // The gold reports of the scope, for the report dialogs. The three dated
  // reports are of the scope's latest business date: the greatest business
  // date (gold_summary::recordBusinessDate, the date each write derived) of
  // a buy or sale, or of a capital state, capital movement, expense or
  // payment or debit, that is not reversed; today's UTC date when there is
  // none. Only that date's rows are read whole (the store's business-day
  // reads); the outputs are the scope's receipt and report catalogue. The
  // daily business report is made from summarizeGoldStock and
  // summarizeCapital. A blank tenant or store fails before anything is read.
  VelmorantGoldStockInventoryProfitReport buildGoldStockInventoryProfitReport(
      const GoldLedgerScope& scope) const;
  VelmorantCapitalCashExpenseReport buildCapitalCashExpenseReport(
      const GoldLedgerScope& scope) const;
  VelmorantDailyBuyingSellingBusinessReport buildDailyBuyingSellingBusinessReport(
      const GoldLedgerScope& scope) const;
  GoldDailyBusinessReportReadModel buildDailyBusinessReport(const GoldLedgerScope& scope) const;
  // The stock, inventory and profit report and the daily buying and selling
  // report, as the two builds above give them, the day's rows read once.
  GoldTradeDayReports buildTradeDayReports(const GoldLedgerScope& scope) const;

 private:
  GoldTransactionDao m_transactionDao;
  GoldAccountMovementDao m_accountMovementDao;
  GoldExpenseCapitalDao m_expenseCapitalDao;
  GoldReceiptReportDao m_receiptReportDao;
};

}  // namespace velmorant
