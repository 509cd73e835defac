#include "data_local/gold/gold_stock_capital_report_summary_service.h"

#include "data_local/gold/gold_transaction_local_record.h"

namespace velmorant {

namespace {

template <typename Record>
std::vector<Record> withoutReversed(std::vector<Record> records) {
  std::erase_if(records, [](const Record& record) { return record.isReversed; });
  return records;
}

template <typename Record, typename DateOf>
void appendDates(std::vector<std::optional<QString>>& dates, const std::vector<Record>& records,
                 DateOf dateOf) {
  for (const Record& record : records) dates.emplace_back(dateOf(record));
}

}  // namespace

GoldStockCapitalReportSummaryService::GoldStockCapitalReportSummaryService(
    GoldTransactionDao transactionDao, GoldAccountMovementDao accountMovementDao,
    GoldExpenseCapitalDao expenseCapitalDao, GoldReceiptReportDao receiptReportDao)
    : m_transactionDao(transactionDao),
      m_accountMovementDao(accountMovementDao),
      m_expenseCapitalDao(expenseCapitalDao),
      m_receiptReportDao(receiptReportDao) {}

GoldStockSummary GoldStockCapitalReportSummaryService::summarizeGoldStock(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  const auto buys = withoutReversed(m_transactionDao.listBuyingTransactions(filter));
  const auto sales = withoutReversed(m_transactionDao.listSellingTransactions(filter));
  const auto movements = withoutReversed(m_accountMovementDao.listAccountMovements(filter));

  GoldStockSummary summary{.tenantId = scope.tenantId,
                           .storeId = scope.storeId,
                           .branchId = scope.branchId,
                           .deviceId = scope.deviceId};
  summary.buyingTransactionCount = static_cast<std::int64_t>(buys.size());
  summary.sellingTransactionCount = static_cast<std::int64_t>(sales.size());
  for (const auto& movement : movements) {
    const GoldAccountMovementInput& input = movement.draft.input();
    if (input.goldGramsSnapshot() || input.goldVolumeSnapshot()) {
      ++summary.goldSnapshotMovementCount;
    }
  }
  summary.buyGrossWeightGramsTotal = gold_summary::sumOf(
      buys, [](const auto& buy) { return buy.draft.input().grossWeightGrams(); });
  summary.sellGrossWeightGramsTotal = gold_summary::sumOf(
      sales, [](const auto& sale) { return sale.draft.input().grossWeightGrams(); });
  summary.buyAmountTotal = gold_summary::sumOf(
      buys, [](const auto& buy) { return buy.draft.calculation().amount(); });
  summary.sellAmountTotal = gold_summary::sumOf(
      sales, [](const auto& sale) { return sale.draft.calculation().amount(); });
  summary.buyTransferOrPaymentTotal = gold_summary::sumOf(
      buys, [](const auto& buy) { return buy.draft.input().transferOrPaymentAmount(); });
  summary.sellTransferOrPaymentTotal = gold_summary::sumOf(
      sales, [](const auto& sale) { return sale.draft.input().transferOrPaymentAmount(); });
  if (const auto snapshot = gold_summary::latestGoldSnapshot(buys, movements)) {
    summary.latestGoldSnapshotAtText = snapshot->atText;
  }
  std::vector<std::optional<QString>> dates;
  appendDates(dates, buys, [](const auto& buy) { return buy.draft.input().transactionAtText(); });
  appendDates(dates, sales,
              [](const auto& sale) { return sale.draft.input().transactionAtText(); });
  summary.latestTransactionAtText = gold_summary::latestText(dates);
  return summary;
}

GoldCapitalSummary GoldStockCapitalReportSummaryService::summarizeCapital(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  const auto states = withoutReversed(m_expenseCapitalDao.listCapitalStates(filter));
  const auto capitalMovements = withoutReversed(m_expenseCapitalDao.listCapitalMovements(filter));
  const auto expenses = withoutReversed(m_expenseCapitalDao.listExpenses(filter));

  GoldCapitalSummary summary;
  if (const auto latest = gold_summary::latestCapitalState(states)) {
    summary.currentCapital = latest->draft.currentCapitalAfter();
    summary.latestCapitalStateAtText = latest->draft.input().movementDateText();
  }
  summary.capitalStateCount = static_cast<std::int64_t>(states.size());
  summary.capitalMovementCount = static_cast<std::int64_t>(capitalMovements.size());
  summary.expenseCount = static_cast<std::int64_t>(expenses.size());
  summary.expenseTotal =
      gold_summary::sumOf(expenses, [](const auto& expense) { return expense.draft.amount(); });
  std::vector<std::optional<QString>> expenseDates;
  appendDates(expenseDates, expenses,
              [](const auto& expense) { return expense.draft.input().expenseDateText(); });
  summary.latestExpenseAtText = gold_summary::latestText(expenseDates);
  std::vector<std::optional<QString>> activityDates;
  appendDates(activityDates, states,
              [](const auto& state) { return state.draft.input().movementDateText(); });
  activityDates.insert(activityDates.end(), expenseDates.begin(), expenseDates.end());
  summary.latestActivityAtText = gold_summary::latestText(activityDates);
  return summary;
}

GoldReportSummary GoldStockCapitalReportSummaryService::summarizeReports(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  const auto outputs = m_receiptReportDao.listOutputDescriptors(filter);
  const auto blocked = m_receiptReportDao.listExceptionDispositions(filter, true);
  GoldReportSummary summary;
  summary.outputDescriptorCount = static_cast<std::int64_t>(outputs.size());
  for (const auto& output : outputs) {
    if (output.descriptor.isPrintCapable()) ++summary.printCapableOutputCount;
    if (output.descriptor.isPreviewCapable()) ++summary.previewCapableOutputCount;
  }
  summary.blockedExceptionCount = static_cast<std::int64_t>(blocked.size());
  return summary;
}

}  // namespace velmorant
