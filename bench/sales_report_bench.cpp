// The owner's sales report over a year of a busy counter: 100,000 sales with
// one to five lines and one or two payments each (one in fifty refunded),
// 2,000 catalogue products, 500 customers and a shift a day with its cash
// movements, all in memory, newest first. Measures the summary itself beside
// a plain pass over the same records, and the seven CSV texts written from it.
#include "reports/sales_report_service.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace velmorant;

constexpr int kSales = 100000;
constexpr int kProducts = 2000;
constexpr int kCustomers = 500;
constexpr int kDays = 365;
const UtcDateTime kYearStart = UtcDateTime::fromUtcFields(2025, 1, 1, 6);

struct Year {
  std::vector<Sale> sales;
  std::vector<Product> products;
  std::vector<Customer> customers;
  std::vector<SessionRecord> shifts;
  std::vector<CashMovement> movements;
};

// A small linear congruential generator: the same year on every run.
class Draw {
 public:
  std::uint32_t next(std::uint32_t bound) {
    m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(m_state >> 33) % bound;
  }

 private:
  std::uint64_t m_state = 20260101;
};

Year buildYear() {
  Year year;
  Draw draw;
  for (int i = 0; i < kProducts; ++i) {
    const double price = 1.0 + draw.next(20000) / 100.0;
    year.products.push_back(Product{.id = QStringLiteral("product_%1").arg(i),
                                    .sku = QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0')),
                                    .name = QStringLiteral("Product %1").arg(i),
                                    .categoryId = QStringLiteral("general"),
                                    .unitPrice = price,
                                    .costPrice = price * 0.6});
  }
  for (int i = 0; i < kCustomers; ++i) {
    year.customers.push_back(Customer{.id = QStringLiteral("customer_%1").arg(i),
                                      .storeId = QStringLiteral("store_1"),
                                      .name = QStringLiteral("Customer %1").arg(i)});
  }
  for (int day = 0; day < kDays; ++day) {
    const QString shiftId = QStringLiteral("shift_%1").arg(day);
    const UtcDateTime openedAt = kYearStart.addDays(day);
    const bool closed = day < kDays - 1;
    year.shifts.push_back(SessionRecord{
        .id = shiftId,
        .operatorId = QStringLiteral("cashier_%1").arg(day % 4),
        .openedAt = openedAt,
        .closedAt = closed ? std::optional(openedAt.addSeconds(12 * 3600)) : std::nullopt,
        .openingFloat = 200,
        .closingCash = closed ? 1500.0 : 0.0,
        .expectedCash = closed ? 1500.0 : 0.0});
    year.movements.push_back(CashMovement{.id = shiftId + QStringLiteral("_in"),
                                          .sessionId = shiftId,
                                          .type = CashMovementType::payIn,
                                          .amount = 50,
                                          .occurredAt = openedAt.addSeconds(3600)});
    year.movements.push_back(CashMovement{.id = shiftId + QStringLiteral("_exp"),
                                          .sessionId = shiftId,
                                          .type = CashMovementType::expense,
                                          .amount = 20,
                                          .occurredAt = openedAt.addSeconds(7200)});
  }
  constexpr std::int64_t kSpacingMicros = std::int64_t{kDays} * 12 * 3600 * 1000000 / kSales;
  for (int i = 0; i < kSales; ++i) {
    const QString id = QStringLiteral("sale_%1").arg(i);
    const int day = static_cast<int>(std::int64_t{i} * kDays / kSales);
    Sale sale{.id = id,
              .storeId = QStringLiteral("store_1"),
              .operatorId = QStringLiteral("cashier_%1").arg(day % 4)};
    const int lines = 1 + static_cast<int>(draw.next(5));
    for (int l = 0; l < lines; ++l) {
      const Product& product = year.products[draw.next(kProducts)];
      sale.lines.push_back(SaleLine{.id = id + QStringLiteral("_l%1").arg(l),
                                    .saleId = id,
                                    .productId = product.id,
                                    .productName = product.name,
                                    .quantity = 1 + draw.next(3),
                                    .unitPrice = product.unitPrice});
    }
    sale.subtotalAmount = sale.lineSubtotal();
    sale.discountAmount = draw.next(10) == 0 ? 1.0 : 0.0;
    const double taxable = sale.subtotalAmount - sale.discountAmount;
    sale.taxLines = {SaleTaxLine{.code = QStringLiteral("VAT"),
                                 .label = QStringLiteral("VAT"),
                                 .ratePercent = 15,
                                 .amount = taxable * 0.15}};
    sale.taxAmount = taxable * 0.15;
    sale.totalAmount = taxable + sale.taxAmount;
    if (draw.next(3) == 0) {
      sale.payments = {Payment{.id = id + QStringLiteral("_p1"),
                               .saleId = id,
                               .method = PaymentMethod::cash,
                               .amount = sale.totalAmount / 2},
                       Payment{.id = id + QStringLiteral("_p2"),
                               .saleId = id,
                               .method = PaymentMethod::mobileMoney,
                               .amount = sale.totalAmount / 2}};
    } else {
      sale.payments = {Payment{.id = id + QStringLiteral("_p1"),
                               .saleId = id,
                               .method = static_cast<PaymentMethod>(draw.next(5)),
                               .amount = sale.totalAmount}};
    }
    sale.createdAt = kYearStart.addDays(day).addMicroseconds((std::int64_t{i} * kSpacingMicros) %
                                                             (std::int64_t{12} * 3600 * 1000000));
    sale.status = SaleStatus::completed;
    sale.sessionId = QStringLiteral("shift_%1").arg(day);
    if (draw.next(3) == 0) sale.customerId = year.customers[draw.next(kCustomers)].id;
    if (i % 50 == 49) {
      Sale refund = year.sales.back();
      year.sales.back().status = SaleStatus::refunded;
      refund.id = id;
      refund.originalSaleId = year.sales.back().id;
      for (SaleLine& line : refund.lines) line.quantity = -line.quantity;
      for (Payment& payment : refund.payments) payment.amount = -payment.amount;
      for (SaleTaxLine& tax : refund.taxLines) tax.amount = -tax.amount;
      refund.subtotalAmount = -refund.subtotalAmount;
      refund.discountAmount = -refund.discountAmount;
      refund.taxAmount = -refund.taxAmount;
      refund.totalAmount = -refund.totalAmount;
      refund.createdAt = sale.createdAt;
      refund.status = SaleStatus::refunded;
      refund.sessionId = sale.sessionId;
      year.sales.push_back(std::move(refund));
      continue;
    }
    year.sales.push_back(std::move(sale));
  }
  // Newest first, as the controller's sales ledger hands them over.
  std::reverse(year.sales.begin(), year.sales.end());
  return year;
}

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
