// The five gold reports over the spread gold ledger of gold_bench_ledger.h:
// 1,000,000 gold rows of one scope lying evenly over 5,000 days (nearly
// fourteen years) of trading, so every day, the latest too, holds 80 buys,
// 40 sales, 50 payments and debits, 20 expenses and 10 capital writes
// (less the reversed rows and the writes that only state capital), with
// the receipt and report catalogue set up (every report is ready).
//
// Times each report as the controller builds it for its dialog: the stock,
// inventory and profit report, the capital, cash and expense report and the
// daily buying and selling report (the latest business date, then that
// day's rows), the daily business report (the stock and capital summaries
// of the whole scope) and the customer and supplier balances report (both
// party summary lists, the catalogue, the report); aim: each under 50 ms
// (the two whole-ledger reports answer from the figures the gold writes
// keep, made once from the ledger). The program ends with each best time
// against the aim and the rows each dated report holds. VELMORANT_BENCH_GOLD_ROWS and
// VELMORANT_BENCH_GOLD_DIR work as gold_bench_ledger.h says.
#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_party_account_summary_service.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include "best_time.h"
#include "gold_bench_ledger.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace velmorant;

constexpr int kSpreadDays = 5000;

const QStringList& reportContracts() {
  static const QStringList contracts = {"gold_customer_buying_receipt_output_contract",
                                        "gold_supplier_selling_output_contract",
                                        "gold_ordinary_supplier_selling_output_contract",
                                        "gold_profit_output_contract",
                                        "gold_capital_output_contract",
                                        "gold_expense_output_contract",
                                        "gold_customer_ledger_output_contract",
                                        "gold_customer_master_output_contract",
                                        "gold_supplier_ledger_output_contract",
                                        "gold_supplier_master_output_contract"};
  return contracts;
}

// The spread ledger with one output per report contract (the capital
// output in the report role), written once.
SqliteLocalStore& ledgerStore() {
  SqliteLocalStore& store = bench::goldBenchLedger(kSpreadDays);
  static const bool catalogue = [&] {
    SQLite::Statement count(store.connection(), "SELECT count(*) FROM gold_receipt_report_outputs");
    if (count.executeStep() && count.getColumn(0).getInt64() > 0) return true;
    testing::GoldLedgerFixture fixture(store);
    int n = 0;
    for (const QString& contract : reportContracts()) {
      GoldReceiptReportOutputDescriptor::Fields fields = testing::outputDescriptorFields(contract);
      if (contract == "gold_capital_output_contract") {
        fields.outputRole = GoldReceiptReportOutputRole::report;
      }
      fixture.insert(testing::goldOutputRecord(QStringLiteral("out-%1").arg(++n),
                                               bench::goldBenchTerminal(), fields,
                                               UtcDateTime::fromUtcFields(2024, 1, 1)));
    }
    return true;
  }();
  (void)catalogue;
  return store;
}

GoldStockCapitalReportSummaryService summaryService(const PosRepository& repository) {
  return GoldStockCapitalReportSummaryService(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
}

// What each dated report held, for the closing table.
std::map<std::string, std::string>& dayRows() {
  static std::map<std::string, std::string> rows;
  return rows;
}

void BM_StockInventoryProfitReport(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const auto report =
        summaryService(repository).buildGoldStockInventoryProfitReport(bench::goldBenchScope());
    if (!report.reportReady() || report.inventoryRows().empty()) state.SkipWithError("empty");
    benchmark::DoNotOptimize(report.summaryRows().data());
    dayRows()["StockInventoryProfitReport"] =
        report.businessDate().toStdString() + ": " +
        std::to_string(report.buyingTransactions().size()) + " buys, " +
        std::to_string(report.sellingTransactions().size()) + " sales";
  }
}
BENCHMARK(BM_StockInventoryProfitReport)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

void BM_CapitalCashExpenseReport(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const auto report =
        summaryService(repository).buildCapitalCashExpenseReport(bench::goldBenchScope());
    if (!report.reportReady() || report.capitalRows().empty()) state.SkipWithError("empty");
    benchmark::DoNotOptimize(report.summaryRows().data());
    dayRows()["CapitalCashExpenseReport"] =
        report.businessDate().toStdString() + ": " + std::to_string(report.capitalStates().size()) +
        " states, " + std::to_string(report.capitalMovements().size()) + " movements, " +
        std::to_string(report.expenses().size()) + " expenses, " +
        std::to_string(report.cashMovements().size()) + " payments/debits";
  }
}
BENCHMARK(BM_CapitalCashExpenseReport)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

void BM_DailyBuyingSellingReport(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const auto report =
        summaryService(repository).buildDailyBuyingSellingBusinessReport(bench::goldBenchScope());
    if (!report.reportReady() || report.buyingRows().empty()) state.SkipWithError("empty");
    benchmark::DoNotOptimize(report.summaryRows().data());
    dayRows()["DailyBuyingSellingReport"] = report.businessDate().toStdString() + ": " +
                                            std::to_string(report.buyingRows().size()) + " buys, " +
                                            std::to_string(report.sellingRows().size()) + " sales";
  }
}
BENCHMARK(BM_DailyBuyingSellingReport)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

void BM_DailyBusinessReport(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const auto report =
        summaryService(repository).buildDailyBusinessReport(bench::goldBenchScope());
    if (!report.reportReady()) state.SkipWithError("not ready");
    benchmark::DoNotOptimize(report.summaryRows().data());
  }
}
BENCHMARK(BM_DailyBusinessReport)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

void BM_CustomerSupplierBalancesReport(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  const GoldLedgerScope scope = bench::goldBenchScope();
  for (auto _ : state) {
    const GoldPartyAccountSummaryService summaries(repository.goldPartyDao(),
                                                   repository.goldTransactionDao(),
                                                   repository.goldAccountMovementDao());
    const auto report = VelmorantCustomerSupplierBalancesReport::fromSummaries(
        scope, summaries.listCustomerAccountSummaries(scope),
        summaries.listSupplierAccountSummaries(scope),
        repository.goldReceiptReportDao().listOutputDescriptors(scope.filter()));
    if (!report.reportReady() || report.partyCount() == 0) state.SkipWithError("empty");
    benchmark::DoNotOptimize(report.summaryRows().data());
  }
}
BENCHMARK(BM_CustomerSupplierBalancesReport)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// Keeps each benchmark's best time over its repetitions (the machine may be
// busy with other work) and closes with each report against the aim.
class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!bench::givesBestTime(run)) continue;
      const std::string name = run.run_name.function_name.substr(3);
      const double time = run.GetAdjustedRealTime();
      const auto known = m_times.find(name);
      if (known == m_times.end() || time < known->second) m_times[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printSummary() const {
    std::printf("\nBest of each over %d gold rows spread over %d days (aim: under 50 ms):\n",
                bench::goldBenchLedgerRows(), kSpreadDays);
    for (const auto& [name, time] : m_times) {
      const auto rows = dayRows().find(name);
      std::printf("  %-30s %8.1f ms %-10s %s\n", name.c_str(), time, time < 50 ? "" : "OVER AIM",
                  rows != dayRows().end() ? rows->second.c_str() : "whole scope");
    }
    if (const auto seconds = bench::goldBenchFiguresRebuildSeconds(kSpreadDays)) {
      std::printf("  figures made when the ledger was built: %.1f s\n", *seconds);
    }
  }

 private:
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
