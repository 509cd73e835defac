// The owner's sales report over a year of a busy counter: 100,000 sales with
// one to five lines and one or two payments each (one in fifty refunded),
// 2,000 catalogue products, 500 customers and a shift a day with its cash
// movements, all in memory, newest first. Measures the summary itself beside
// a plain pass over the same records, and the seven CSV texts written from it.
#include "reports/sales_report_service.h"
#include "sales_year.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace velmorant;
using namespace velmorant::bench;

const Year& year() {
  static const Year built = buildYear();
  return built;
}

const SalesReportService kService;

// The summary of the whole year; the caller hands over sales it has just read,
// so the copy made for each run is not timed.
void BM_SalesReportOfAYear(benchmark::State& state) {
  const Year& data = year();
  const SalesReportFilter filter{.start = kYearStart, .end = kYearStart.addDays(kDays)};
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Sale> sales = data.sales;
    state.ResumeTiming();
    auto summary = std::make_unique<SalesReportSummary>(kService.buildSalesReport(
        std::move(sales), data.products, data.customers, data.shifts, data.movements, filter));
    benchmark::DoNotOptimize(summary->profit);
    state.PauseTiming();
    summary.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSales);
}
BENCHMARK(BM_SalesReportOfAYear)->Unit(benchmark::kMillisecond);

// The floor: one plain pass over the same fresh copy, reading the fields the
// report reads and summing them, with no grouping at all.
void BM_PlainPassOverAYear(benchmark::State& state) {
  const Year& data = year();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Sale> sales = data.sales;
    state.ResumeTiming();
    double sum = 0;
    qsizetype idLength = 0;
    for (const Sale& sale : sales) {
      sum += sale.totalAmount + sale.effectiveSubtotalAmount() + sale.discountAmount;
      idLength += sale.id.size() + sale.sessionId.value_or(QString()).size() +
                  sale.customerId.value_or(QString()).size();
      for (const SaleTaxLine& tax : sale.taxLines) sum += tax.amount + tax.code.size();
      for (const Payment& payment : sale.payments) sum += payment.amount;
      for (const SaleLine& line : sale.lines) {
        sum += static_cast<double>(line.quantity) * line.unitPrice;
        idLength += line.productId.size();
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(idLength);
    state.PauseTiming();
    sales.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSales);
}
BENCHMARK(BM_PlainPassOverAYear)->Unit(benchmark::kMillisecond);

// The seven CSV texts of that summary.
void BM_SalesReportCsvsOfAYear(benchmark::State& state) {
  const Year& data = year();
  const SalesReportSummary summary = kService.buildSalesReport(
      data.sales, data.products, data.customers, data.shifts, data.movements);
  for (auto _ : state) {
    qsizetype size = 0;
    size += kService.buildSummaryCsv(summary).size();
    size += kService.buildDetailedSalesCsv(summary).size();
    size += kService.buildProductPerformanceCsv(summary).size();
    size += kService.buildPaymentBreakdownCsv(summary).size();
    size += kService.buildTaxBreakdownCsv(summary).size();
    size += kService.buildCustomerReportCsv(summary).size();
    size += kService.buildShiftReportCsv(summary).size();
    benchmark::DoNotOptimize(size);
  }
  state.SetItemsProcessed(state.iterations() * kSales);
}
BENCHMARK(BM_SalesReportCsvsOfAYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
