#include "data_local/gold/gold_stock_capital_report_summary_service.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_ledger_scan.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"
#include "gold_domain/calculation/gold_calculation_kernel.h"
#include "gold_domain/expenses/gold_expense_capital_domain_service.h"

#include <bit>
#include <cstring>
#include <unordered_map>

// The stock and capital summaries take their figures in one narrow pass per
// table and add them in the order of the record reads (newest date text
// first, then newest update), so every sum adds the same values in the same
// order as summing the records would. The calculated amount of a trade comes from
// the calculation kernel as its record read would prepare it, once for
// each distinct calculation input of the call; the capital after the
// latest state from that one state's record.

namespace velmorant {

namespace {

using gold_scan::ScanRows;

// The calculated amounts of one call, by calculation input.
class Amounts {
 public:
  double of(const GoldCalculationInput& input) {
    std::array<std::uint64_t, 6> key = {
        static_cast<std::uint64_t>(input.flow),
        std::bit_cast<std::uint64_t>(input.grossWeightGrams),
        std::bit_cast<std::uint64_t>(input.waterDeduction),
        std::bit_cast<std::uint64_t>(input.rateAt23Carat),
        std::bit_cast<std::uint64_t>(input.particleCount),
        std::bit_cast<std::uint64_t>(input.transferOrPaymentAmount)};
    const auto found = m_amounts.find(key);
    if (found != m_amounts.end()) return found->second;
    // The input the record read would build checks these figures first.
    input.validate();
    const double amount = GoldCalculationKernel::calculate(input).amount();
    m_amounts.emplace(key, amount);
    return amount;
  }

 private:
  struct KeyHash {
    std::size_t operator()(const std::array<std::uint64_t, 6>& key) const {
      std::size_t hash = 0;
      for (const std::uint64_t part : key)
        hash = hash * 1000003u ^ std::hash<std::uint64_t>{}(part);
      return hash;
    }
  };
  std::unordered_map<std::array<std::uint64_t, 6>, double, KeyHash> m_amounts;
};

// The type whose name the stored text is exactly, else the first type (as
// the record reads take it).
template <typename Type, std::size_t N>
Type typeOfStoredName(std::string_view stored, const std::array<Type, N>& types,
                      QString (*nameOf)(Type)) {
  static const std::array<std::string, N> names = [&] {
    std::array<std::string, N> list;
    for (std::size_t i = 0; i < N; ++i) list[i] = nameOf(types[i]).toStdString();
    return list;
  }();
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == stored) return types[i];
  }
  return types.front();
}

// The totals of the buys or the sales that are not reversed, and the
// newest of their transaction texts.
struct TradeTotals {
  std::int64_t count = 0;
  double grossWeightGrams = 0.0;
  double amount = 0.0;
  double transferOrPayment = 0.0;
  gold_scan::FirstNewest latest;
};

// One trade's figures, summed in the reads' order.
struct TradeFigures {
  gold_scan::ReadOrderKey order;
  double grossWeightGrams;
  double amount;
  double transferOrPayment;
};

constexpr const char* kBuyingTable = "gold_buying_transactions";
constexpr const char* kSellingTable = "gold_selling_transactions";

// Columns: row key, type, gross weight, particles (buys only), water
// deduction, rate, transfer, transaction text, reversal, update text.
TradeTotals readTrades(SqliteLocalStore& store, const StoreScopeFilter& scope, bool buying,
                       Amounts& amounts, std::string& arena) {
  const char* table = buying ? kBuyingTable : kSellingTable;
  const std::string select =
      buying ? "rowid, transaction_type, gross_weight_grams, particle_count, water_deduction,"
               " buy_rate, transfer_or_payment_amount, transaction_at, is_reversed, updated_at"
             : "rowid, transaction_type, gross_weight_grams, NULL, water_deduction, sell_rate,"
               " transfer_or_payment_amount, transaction_at, is_reversed, updated_at";
  ScanRows rows(store, gold_reads::selectSql(select, table, scope, nullptr, "rowid"), scope);
  TradeTotals totals;
  std::vector<TradeFigures> figures;
  while (rows.step()) {
    if (rows.flag(8, table)) continue;
    const GoldCalculationFlow flow =
        buying ? goldBuyingTransactionTypeFields(typeOfStoredName(rows.utf8(1),
                                                                  kGoldBuyingTransactionTypes,
                                                                  &goldBuyingTransactionTypeName))
                     .calculationFlow
               : goldSellingTransactionTypeFields(typeOfStoredName(rows.utf8(1),
                                                                   kGoldSellingTransactionTypes,
                                                                   &goldSellingTransactionTypeName))
                     .calculationFlow;
    const GoldCalculationInput input{
        .flow = flow,
        .grossWeightGrams = rows.requiredDouble(2),
        .waterDeduction = rows.requiredDouble(4),
        .rateAt23Carat = rows.requiredDouble(5),
        .particleCount = buying ? rows.optionalDouble(3).value_or(0) : 0,
        .transferOrPaymentAmount = rows.requiredDouble(6)};
    const gold_scan::ReadOrderKey order(rows.utf8(7), rows.utf8(9), rows.integer(0), arena);
    figures.push_back(TradeFigures{order, input.grossWeightGrams, amounts.of(input),
                                   input.transferOrPaymentAmount});
    totals.latest.offer(GoldDateText(gold_scan::trimmedText(rows, 7, table)), order, arena);
  }
  std::sort(figures.begin(), figures.end(), [&](const TradeFigures& a, const TradeFigures& b) {
    return gold_scan::ReadOrderKey::before(a.order, b.order, arena);
  });
  totals.count = static_cast<std::int64_t>(figures.size());
  for (const TradeFigures& trade : figures) {
    totals.grossWeightGrams += trade.grossWeightGrams;
    totals.amount += trade.amount;
    totals.transferOrPayment += trade.transferOrPayment;
  }
  return totals;
}

std::optional<QString> textOf(const gold_scan::FirstNewest* newest) {
  return newest != nullptr ? std::optional(newest->date().text()) : std::nullopt;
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
  SqliteLocalStore& store = m_transactionDao.store();

  Amounts amounts;
  std::string arena;
  const TradeTotals buys = readTrades(store, filter, true, amounts, arena);
  const TradeTotals sales = readTrades(store, filter, false, amounts, arena);

  // Every buy carries a gold snapshot; a payment or debit only when it has
  // a gold grams or gold volume snapshot. The buys are met first.
  constexpr const char* movements = "gold_account_movements";
  std::int64_t snapshotMovements = 0;
  gold_scan::FirstNewest latestMovementSnapshot;
  ScanRows rows(store,
                gold_reads::selectSql("rowid, movement_at, gold_grams_snapshot,"
                                      " gold_volume_snapshot, is_reversed, updated_at",
                                      movements, filter, nullptr, "rowid"),
                filter);
  while (rows.step()) {
    if (rows.flag(4, movements)) continue;
    if (!rows.optionalDouble(2) && !rows.optionalDouble(3)) continue;
    ++snapshotMovements;
    latestMovementSnapshot.offer(
        GoldDateText(gold_scan::trimmedText(rows, 1, movements)),
        gold_scan::ReadOrderKey(rows.utf8(1), rows.utf8(5), rows.integer(0), arena), arena);
  }

  return GoldStockSummary{
      .tenantId = scope.tenantId,
      .storeId = scope.storeId,
      .branchId = scope.branchId,
      .deviceId = scope.deviceId,
      .buyingTransactionCount = buys.count,
      .sellingTransactionCount = sales.count,
      .goldSnapshotMovementCount = snapshotMovements,
      .buyGrossWeightGramsTotal = buys.grossWeightGrams,
      .sellGrossWeightGramsTotal = sales.grossWeightGrams,
      .buyAmountTotal = buys.amount,
      .sellAmountTotal = sales.amount,
      .buyTransferOrPaymentTotal = buys.transferOrPayment,
      .sellTransferOrPaymentTotal = sales.transferOrPayment,
      .latestGoldSnapshotAtText =
          textOf(gold_scan::FirstNewest::ofWalk(buys.latest, latestMovementSnapshot)),
      .latestTransactionAtText = textOf(gold_scan::FirstNewest::ofWalk(buys.latest, sales.latest))};
}

GoldCapitalSummary GoldStockCapitalReportSummaryService::summarizeCapital(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_expenseCapitalDao.store();
  GoldCapitalSummary summary;
  std::string arena;

  // Capital states (never reversed): the latest is read whole for its
  // capital after.
  constexpr const char* states = "gold_capital_state";
  gold_scan::FirstNewest latestState;
  {
    ScanRows rows(
        store,
        gold_reads::selectSql("rowid, movement_date, updated_at", states, filter, nullptr, "rowid"),
        filter);
    while (rows.step()) {
      ++summary.capitalStateCount;
      latestState.offer(GoldDateText(gold_scan::trimmedText(rows, 1, states)),
                        gold_scan::ReadOrderKey(rows.utf8(1), rows.utf8(2), rows.integer(0), arena),
                        arena);
    }
  }
  if (!latestState.empty()) {
    const auto records = store.getGoldCapitalStatesByRowKeys({latestState.rowKey()}, filter);
    if (records.size() != 1) {
      throw StateError(QStringLiteral("A gold row changed while the capital was read."));
    }
    summary.currentCapital = records.front().second.draft.currentCapitalAfter();
    summary.latestCapitalStateAtText = records.front().second.draft.input().movementDateText();
  }

  constexpr const char* movements = "gold_capital_movements";
  {
    ScanRows rows(store, gold_reads::selectSql("is_reversed", movements, filter, nullptr, "rowid"),
                  filter);
    while (rows.step()) {
      if (!rows.flag(0, movements)) ++summary.capitalMovementCount;
    }
  }

  // Expenses: the prepared amount (fixed to its legacy precision) once per
  // distinct amount, from the input of the row that brought it; the total
  // in the reads' order.
  constexpr const char* expenses = "gold_expenses";
  gold_scan::FirstNewest latestExpense;
  std::unordered_map<std::uint64_t, double> preparedAmounts;
  std::vector<std::pair<gold_scan::ReadOrderKey, double>> amounts;
  ScanRows rows(store,
                gold_reads::selectSql("rowid, amount, expense_date, is_reversed, category_name,"
                                      " description, created_by_legacy_user, legacy_month_label,"
                                      " updated_at",
                                      expenses, filter, nullptr, "rowid"),
                filter);
  while (rows.step()) {
    if (rows.flag(3, expenses)) continue;
    const QString date = gold_scan::trimmedText(rows, 2, expenses);
    const double amount = rows.requiredDouble(1);
    const auto key = std::bit_cast<std::uint64_t>(amount);
    auto prepared = preparedAmounts.find(key);
    if (prepared == preparedAmounts.end()) {
      GoldExpenseInput::Fields fields;
      fields.amount = amount;
      fields.categoryName = rows.requiredText(4, expenses);
      fields.description = rows.requiredText(5, expenses);
      fields.expenseDateText = date;
      fields.currentUser = rows.requiredText(6, expenses);
      fields.legacyMonthLabel = rows.requiredText(7, expenses);
      const double preparedAmount =
          GoldExpenseCapitalDomainService::prepareExpense(GoldExpenseInput(fields)).amount();
      prepared = preparedAmounts.emplace(key, preparedAmount).first;
    }
    const gold_scan::ReadOrderKey order(rows.utf8(2), rows.utf8(8), rows.integer(0), arena);
    amounts.emplace_back(order, prepared->second);
    latestExpense.offer(GoldDateText(date), order, arena);
  }
  std::sort(amounts.begin(), amounts.end(), [&](const auto& a, const auto& b) {
    return gold_scan::ReadOrderKey::before(a.first, b.first, arena);
  });
  summary.expenseCount = static_cast<std::int64_t>(amounts.size());
  for (const auto& [order, amount] : amounts) summary.expenseTotal += amount;
  summary.latestExpenseAtText = textOf(latestExpense.empty() ? nullptr : &latestExpense);
  // The capital states are met before the expenses.
  summary.latestActivityAtText = textOf(gold_scan::FirstNewest::ofWalk(latestState, latestExpense));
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

// ---- Reports ----

VelmorantGoldStockInventoryProfitReport
GoldStockCapitalReportSummaryService::buildGoldStockInventoryProfitReport(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_transactionDao.store();
  const QString businessDate =
      store.getLatestGoldTradeBusinessDate(filter).value_or(gold_summary::todayUtcBusinessDate());
  return VelmorantGoldStockInventoryProfitReport::fromLocalRows(
      scope, businessDate, store.getGoldBuyingTransactionsOfBusinessDate(businessDate, filter),
      store.getGoldSellingTransactionsOfBusinessDate(businessDate, filter),
      m_receiptReportDao.listOutputDescriptors(filter));
}

VelmorantCapitalCashExpenseReport
GoldStockCapitalReportSummaryService::buildCapitalCashExpenseReport(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_expenseCapitalDao.store();
  const QString businessDate = store.getLatestGoldCapitalCashExpenseBusinessDate(filter).value_or(
      gold_summary::todayUtcBusinessDate());
  return VelmorantCapitalCashExpenseReport::fromLocalRows(
      scope, businessDate, store.getGoldCapitalStatesOfBusinessDate(businessDate, filter),
      store.getGoldCapitalMovementsOfBusinessDate(businessDate, filter),
      store.getGoldExpensesOfBusinessDate(businessDate, filter),
      store.getGoldAccountMovementsOfBusinessDate(businessDate, filter),
      m_receiptReportDao.listOutputDescriptors(filter));
}

VelmorantDailyBuyingSellingBusinessReport
GoldStockCapitalReportSummaryService::buildDailyBuyingSellingBusinessReport(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_transactionDao.store();
  const QString businessDate =
      store.getLatestGoldTradeBusinessDate(filter).value_or(gold_summary::todayUtcBusinessDate());
  return VelmorantDailyBuyingSellingBusinessReport::fromTransactions(
      scope, businessDate, store.getGoldBuyingTransactionsOfBusinessDate(businessDate, filter),
      store.getGoldSellingTransactionsOfBusinessDate(businessDate, filter),
      m_receiptReportDao.listOutputDescriptors(filter));
}

GoldDailyBusinessReportReadModel GoldStockCapitalReportSummaryService::buildDailyBusinessReport(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const GoldStockSummary stock = summarizeGoldStock(scope);
  const GoldCapitalSummary capital = summarizeCapital(scope);
  return GoldDailyBusinessReportReadModel::fromSummaries(
      stock, capital, m_receiptReportDao.listOutputDescriptors(scope.filter()));
}

}  // namespace velmorant
