/*
 * Checks the sales report from end to end: small builders make sales, payments, refunds and
 * products, the report helper passes them through one shared service, and the tests compare the
 * summary's figures and the CSV texts built from it. The sale builder fills amounts from the
 * lines, so a test that changes a total, tax or payment does so afterwards, on its own copy.
 * Expected numbers are worked out by hand from the inputs. Sale times are offsets from one fixed
 * morning, because the order of the report depends on them.
 */
#include "reports/sales_report_service.h"
#include "core_domain/number_text.h"
#include "support/local_zone.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <ctime>

namespace velmorant {
namespace {

using testing::forEachCase;

// One constant instance serves all the tests, so no test can leave anything behind in it for the
// next.
const SalesReportService kService;
// A fixed UTC time keeps the expected CSV timestamps independent of the clock and zone of the
// machine running the tests.
const UtcDateTime kMorning = UtcDateTime::fromUtcFields(2026, 3, 2, 9, 0);

// The line id is derived from the product id, so two lines of one product in a sale share an id. A
// negative quantity makes a refund line; the unit price stays positive.
SaleLine line(const QString& productId, const QString& name, std::int64_t quantity,
              double unitPrice) {
  return SaleLine{.id = productId + "_line",
                  .productId = productId,
                  .productName = name,
                  .quantity = quantity,
                  .unitPrice = unitPrice};
}

// Payments share one id, so a test can tell them apart only by method and amount.
Payment pay(PaymentMethod method, double amount) {
  return Payment{.id = "pay", .method = method, .amount = amount};
}

// A completed sale of the given lines, paid in cash, with its amounts taken
// from the lines unless the test sets them.
Sale sale(const QString& id, std::vector<SaleLine> lines, UtcDateTime createdAt = kMorning) {
  // Sales built without a time share kMorning and therefore tie in the report's order. Tests rely
  // on that, or pass distinct times when the order matters.
  Sale sale{.id = id, .storeId = "store_1", .operatorId = "user_1"};
  sale.lines = std::move(lines);
  // Needs the lines in place first. The total and the single cash payment are then copied from
  // this figure, so changing the total later leaves the payment as it was.
  sale.subtotalAmount = sale.lineSubtotal();
  sale.totalAmount = sale.subtotalAmount;
  sale.payments = {pay(PaymentMethod::cash, sale.totalAmount)};
  sale.createdAt = createdAt;
  sale.status = SaleStatus::completed;
  return sale;
}

// The refund of `original`: negated lines, amounts and payments, a little
// later, stored as refunded like the sale it undoes.
Sale refundOf(const Sale& original, const QString& id) {
  // Starting from a full copy keeps the customer, shift, methods and tax codes of the original, so
  // the refund lands in the same breakdown rows and offsets them there.
  Sale refund = original;
  refund.id = id;
  refund.originalSaleId = original.id;
  // Only the quantity changes sign; negating the unit price as well would make the line amount
  // positive again.
  for (SaleLine& l : refund.lines) l.quantity = -l.quantity;
  for (Payment& p : refund.payments) p.amount = -p.amount;
  refund.subtotalAmount = -original.subtotalAmount;
  refund.discountAmount = -original.discountAmount;
  refund.taxAmount = -original.taxAmount;
  for (SaleTaxLine& t : refund.taxLines) t.amount = -t.amount;
  refund.totalAmount = -original.totalAmount;
  // One minute later puts the refund ahead of its original in a newest-first report.
  refund.createdAt = original.createdAt.addSeconds(60);
  refund.status = SaleStatus::refunded;
  return refund;
}

// The SKU is the upper-cased id behind a prefix, so "p1" gives "SKU-P1", which is what the CSV
// checks expect.
Product product(const QString& id, const QString& name, double costPrice) {
  return Product{.id = id, .sku = "SKU-" + id.toUpper(), .name = name, .costPrice = costPrice};
}

// Defaults let a test name only the inputs it is about. The arguments keep the service's order, so
// a test that needs a late one passes {} for those before it.
SalesReportSummary report(std::vector<Sale> sales, const std::vector<Product>& products = {},
                          const std::vector<Customer>& customers = {},
                          const std::vector<SessionRecord>& shifts = {},
                          const std::vector<CashMovement>& movements = {},
                          const SalesReportFilter& filter = {}) {
  return kService.buildSalesReport(std::move(sales), products, customers, shifts, movements,
                                   filter);
}

// Keeps the order of the summary, so comparing the result checks both which sales were counted and
// how they were sorted.
QStringList saleIds(const SalesReportSummary& summary) {
  QStringList ids;
  for (const Sale& s : summary.sales) ids.push_back(s.id);
  return ids;
}

using testing::LocalZone;

// Gross sales and refunds each keep their 100.00, while every netted figure falls to zero: 4 ×
// 15.00 of cost is added by the sale and taken away by the refund.
TEST(SalesReport, ASaleAndItsRefundCancelOut) {
  Sale original = sale("s1", {line("p1", "Bread", 4, 25.0)});
  original.status = SaleStatus::refunded;  // a refunded sale keeps counting; its refund offsets it
  const Sale refund = refundOf(original, "s1_refund");
  const auto summary = report({original, refund}, {product("p1", "Bread", 15.0)});

  EXPECT_EQ(saleIds(summary), QStringList({"s1_refund", "s1"}));
  EXPECT_DOUBLE_EQ(summary.grossSales, 100.0);
  EXPECT_DOUBLE_EQ(summary.refunds, 100.0);
  EXPECT_DOUBLE_EQ(summary.netSales, 0.0);
  EXPECT_DOUBLE_EQ(summary.averageSaleValue(), 0.0);
  EXPECT_DOUBLE_EQ(summary.costOfGoodsSold, 0.0);
  EXPECT_DOUBLE_EQ(summary.profit, 0.0);
  EXPECT_EQ(summary.itemCount, 0);
  // A refund is a transaction of its own, so the count is 2 although the money and quantities
  // cancel out.
  EXPECT_EQ(summary.transactionCount(), 2);

  ASSERT_EQ(summary.productPerformance.size(), 1u);
  EXPECT_EQ(summary.productPerformance[0].quantity, 0);
  EXPECT_DOUBLE_EQ(summary.productPerformance[0].revenue, 0.0);
  // A row whose amount nets to zero stays in the breakdown, still counting both sales.
  ASSERT_EQ(summary.paymentBreakdown.size(), 1u);
  EXPECT_DOUBLE_EQ(summary.paymentBreakdown[0].amount, 0.0);
  EXPECT_EQ(summary.paymentBreakdown[0].transactionCount(), 2);

  // Compares the whole text to pin the order of the metrics. Neither sale is taxed, so no "Tax"
  // rows stand between tax and netSales.
  EXPECT_EQ(kService.buildSummaryCsv(summary),
            "\"section\",\"metric\",\"value\"\n"
            "\"Sales\",\"grossSales\",\"100.00\"\n"
            "\"Sales\",\"subtotalSales\",\"0.00\"\n"
            "\"Sales\",\"discounts\",\"0.00\"\n"
            "\"Sales\",\"tax\",\"0.00\"\n"
            "\"Sales\",\"netSales\",\"0.00\"\n"
            "\"Sales\",\"refunds\",\"100.00\"\n"
            "\"Sales\",\"costOfGoodsSold\",\"0.00\"\n"
            "\"Sales\",\"profit\",\"0.00\"\n"
            "\"Sales\",\"averageSaleValue\",\"0.00\"\n"
            "\"Sales\",\"itemCount\",\"0\"\n"
            "\"Sales\",\"transactionCount\",\"2\"");
}

TEST(SalesReport, ProfitIsWhatTheGoodsEarnedNotTheTaxCollected) {
  // 100.00 of goods, 18.00 tax stored only in the total, goods costing 60.00.
  Sale taxed = sale("s1", {line("p1", "Kente cloth", 2, 50.0)});
  // Only the total is raised; taxAmount and the tax lines stay unset. The report has to derive the
  // tax as 118.00 − 100.00 = 18.00 and show it under the fallback code.
  taxed.totalAmount = 118.0;
  taxed.payments = {pay(PaymentMethod::mobileMoney, 118.0)};
  const auto summary = report({taxed}, {product("p1", "Kente cloth", 30.0)});

  EXPECT_DOUBLE_EQ(summary.netSales, 118.0);  // takings stay tax-inclusive
  EXPECT_DOUBLE_EQ(summary.tax, 18.0);
  EXPECT_DOUBLE_EQ(summary.costOfGoodsSold, 60.0);
  // 100.00 of goods less 60.00 of cost. Starting from the tax-inclusive 118.00 would give 58.00
  // instead.
  EXPECT_DOUBLE_EQ(summary.profit, 40.0);
  ASSERT_EQ(summary.taxBreakdown.size(), 1u);
  const TaxBreakdown& tax = summary.taxBreakdown[0];
  EXPECT_EQ(tax.code, "TAX");
  EXPECT_EQ(tax.label, "Tax");
  EXPECT_DOUBLE_EQ(tax.ratePercent, 0.0);
  EXPECT_DOUBLE_EQ(tax.taxableSales, 100.0);
  EXPECT_DOUBLE_EQ(tax.taxAmount, 18.0);

  const QString summaryCsv = kService.buildSummaryCsv(summary);
  // The text spans three rows, so it also checks that tax rows follow the tax total directly. The
  // label has no percentage because the fallback rate is 0.
  EXPECT_TRUE(
      summaryCsv.contains("\"Sales\",\"tax\",\"18.00\"\n\"Tax\",\"Tax\",\"18.00\"\n"
                          "\"Sales\",\"netSales\",\"118.00\""));
  EXPECT_TRUE(summaryCsv.contains("\"Sales\",\"profit\",\"40.00\""));
  // The sale has no customer or shift, hence the three empty cells. The items cell is the summed
  // quantity, 2, and not the number of lines, which is 1.
  EXPECT_EQ(kService.buildDetailedSalesCsv(summary),
            "\"saleId\",\"createdAt\",\"customerId\",\"customerName\",\"sessionId\",\"status\","
            "\"paymentMethods\",\"items\",\"subtotalAmount\",\"discountAmount\",\"taxAmount\","
            "\"taxBreakdown\",\"totalAmount\"\n"
            "\"s1\",\"2026-03-02T09:00:00.000Z\",\"\",\"\",\"\",\"completed\",\"mobileMoney\","
            "\"2\",\"100.00\",\"0.00\",\"18.00\",\"Tax on 100.00 = 18.00\",\"118.00\"");
  EXPECT_EQ(kService.buildProductPerformanceCsv(summary),
            "\"productId\",\"sku\",\"productName\",\"quantity\",\"revenue\",\"cost\",\"profit\"\n"
            "\"p1\",\"SKU-P1\",\"Kente cloth\",\"2\",\"100.00\",\"60.00\",\"40.00\"");
}

// Half of a discounted, taxed sale is returned. The sale is 200.00 − 20.00 = 180.00 taxable, plus
// 15% or 27.00, giving 207.00.
TEST(SalesReport, ProfitSubtractsDiscountsAndRefundsTakeTheirShareBack) {
  Sale discounted = sale("s1", {line("p1", "Rice 5kg", 2, 100.0)});  // 200.00 of goods
  discounted.discountAmount = 20.0;
  discounted.taxLines = {{"VAT", "VAT", 15, 27.0}};
  discounted.taxAmount = 27.0;
  discounted.totalAmount = 207.0;
  // refundOf negates the whole sale, so the amounts are then replaced by those for one of the two
  // bags: −100.00 + 10.00 − 13.50 = −103.50.
  Sale partialRefund = refundOf(discounted, "s1_r");
  partialRefund.lines = {line("p1", "Rice 5kg", -1, 100.0)};
  partialRefund.subtotalAmount = -100.0;
  partialRefund.discountAmount = -10.0;
  partialRefund.taxLines = {{"VAT", "VAT", 15, -13.5}};
  partialRefund.taxAmount = -13.5;
  partialRefund.totalAmount = -103.5;
  const auto summary = report({discounted, partialRefund}, {product("p1", "Rice 5kg", 70.0)});

  EXPECT_DOUBLE_EQ(summary.subtotalSales, 100.0);
  EXPECT_DOUBLE_EQ(summary.discounts, 10.0);
  // Cost follows the net quantity: (2 − 1) × 70.00.
  EXPECT_DOUBLE_EQ(summary.costOfGoodsSold, 70.0);
  EXPECT_DOUBLE_EQ(summary.profit, 20.0);  // 100 − 10 − 70
  EXPECT_DOUBLE_EQ(summary.netSales, 103.5);
  EXPECT_EQ(summary.itemCount, 1);
  ASSERT_EQ(summary.taxBreakdown.size(), 1u);
  EXPECT_DOUBLE_EQ(summary.taxBreakdown[0].taxableSales, 90.0);  // 180 − 90
  EXPECT_DOUBLE_EQ(summary.taxBreakdown[0].taxAmount, 13.5);
  // Sale and refund share code, label and rate, so they meet in one row that counts them both.
  EXPECT_EQ(summary.taxBreakdown[0].transactionCount(), 2);
}

TEST(SalesReport, AMonthOfFiguresOnHalfAPesewaAddsUpToTheDecimalTheyStandFor) {
  // 3,001 sales of 136.70 at the counter's 5 % off and 20 % tax: a discount
  // of 6.835 and a taxable amount of 129.865 (the double 129.86499999999998)
  // each. Added up as doubles they drift below the half: 20511.83 and
  // 389724.86.
  std::vector<Sale> month;
  // Computed rather than written as 6.835, so that the sales carry the same inexact double as a
  // discount worked out from a percentage.
  const double discount = 5.0 / 100 * 136.7;
  for (int i = 0; i < 3001; ++i) {
    // A second between sales gives each its own time and its own id.
    Sale s = sale(QStringLiteral("s%1").arg(i), {line("p1", "Lamp", 1, 136.7)},
                  kMorning.addSeconds(i));
    s.discountAmount = discount;
    s.taxAmount = 25.97;
    s.taxLines = {{.code = "TAX", .label = "VAT", .ratePercent = 20, .amount = 25.97}};
    // The stored total is what net sales must add up, not subtotal less discount plus tax: 3,001 ×
    // 155.83 = 467,645.83.
    s.totalAmount = 155.83;
    s.payments = {pay(PaymentMethod::cash, 155.83)};
    month.push_back(s);
  }
  const auto summary = report(month);
  const QString csv = kService.buildSummaryCsv(summary);
  // The exact sum is 3,001 × 6.835 = 20,511.835, which rounds up to .84. A sum that drifts even
  // slightly below the half prints .83.
  EXPECT_TRUE(csv.contains("\"Sales\",\"discounts\",\"20511.84\"")) << csv.toStdString();
  // No catalogue is given, so cost is 0 and profit is 3,001 × 129.865 = 389,724.865, again right
  // on the half.
  EXPECT_TRUE(csv.contains("\"Sales\",\"profit\",\"389724.87\"")) << csv.toStdString();
  EXPECT_TRUE(csv.contains("\"Sales\",\"netSales\",\"467645.83\"")) << csv.toStdString();
  EXPECT_EQ(kService.buildTaxBreakdownCsv(summary),
            "\"code\",\"label\",\"ratePercent\",\"taxableSales\",\"taxAmount\","
            "\"transactionCount\"\n"
            "\"TAX\",\"VAT\",\"20.00\",\"389724.87\",\"77935.97\",\"3001\"");
  ASSERT_EQ(summary.productPerformance.size(), 1u);
  // Compared as two-decimal text, the form in which the CSV shows it.
  EXPECT_EQ(figureText(summary.productPerformance[0].revenue), "410236.70");
  // A single sale must round the same way: 6.835 prints as 6.84, and 129.865 as 129.87 although
  // its double lies just below the half.
  EXPECT_TRUE(kService.buildDetailedSalesCsv(summary).contains(
      "\"136.70\",\"6.84\",\"25.97\",\"VAT 20% on 129.87 = 25.97\",\"155.83\""));
}

TEST(SalesReport, BothBoundsOfTheLocalDaysAreIncluded) {
  // POSIX zone strings count the offset westwards, so −14 here means ahead of UTC. The zone has to
  // be set before any local day is turned into UTC.
  LocalZone zone("<+14>-14");  // fourteen hours ahead of UTC
  // Makes sure Qt has picked up the zone; without it the bounds below would be checked against
  // some other offset.
  ASSERT_EQ(QDateTime(QDate(2026, 3, 1), QTime(0, 0)).offsetFromUtc(), 14 * 3600);

  const SalesReportPeriod period = localDaysPeriod(QDate(2026, 3, 1), QDate(2026, 3, 1));
  // Local midnight on 1 March is 14 hours earlier in UTC, which is 10:00 on 28 February. The
  // period ends one microsecond before the next local midnight.
  EXPECT_EQ(period.start.toIsoString(), "2026-02-28T10:00:00.000Z");
  EXPECT_EQ(period.end.toIsoString(), "2026-03-01T09:59:59.999999Z");

  // The outer two sales miss the period by one microsecond, so an exclusive or rounded bound would
  // change the result.
  const std::vector<Sale> sales = {
      sale("before", {line("p1", "Tea", 1, 1.0)}, period.start.addMicroseconds(-1)),
      sale("first", {line("p1", "Tea", 1, 1.0)}, period.start),
      sale("last", {line("p1", "Tea", 1, 1.0)}, period.end),
      sale("after", {line("p1", "Tea", 1, 1.0)}, period.end.addMicroseconds(1)),
  };
  const auto summary = report(sales, {}, {}, {}, {}, {.start = period.start, .end = period.end});
  EXPECT_EQ(saleIds(summary), QStringList({"last", "first"}));

  // With only an end given, the sale before the period comes back in and the one after it stays
  // out.
  EXPECT_EQ(saleIds(report(sales, {}, {}, {}, {}, {.end = period.end})),
            QStringList({"last", "first", "before"}));
  EXPECT_EQ(saleIds(report(sales)), QStringList({"after", "last", "first", "before"}));
}

// The "card" sale is split, 2.00 in cash and 3.00 by card, so it must match a filter on either
// method. Voided and draft sales stay out even with no filter set.
TEST(SalesReport, FiltersKeepOnlyCountedSalesOfTheChosenCustomerMethodAndShift) {
  Sale card = sale("card", {line("p1", "Tea", 1, 5.0)}, kMorning.addSeconds(1));
  card.payments = {pay(PaymentMethod::cash, 2.0), pay(PaymentMethod::card, 3.0)};
  card.customerId = "cust_1";
  card.sessionId = "shift_1";
  Sale cash = sale("cash", {line("p1", "Tea", 1, 5.0)}, kMorning.addSeconds(2));
  cash.sessionId = "shift_2";
  Sale voided = sale("voided", {line("p1", "Tea", 1, 5.0)}, kMorning.addSeconds(3));
  voided.status = SaleStatus::voided;
  Sale draft = sale("draft", {line("p1", "Tea", 1, 5.0)}, kMorning.addSeconds(4));
  draft.status = SaleStatus::draft;
  const std::vector<Sale> sales = {card, cash, voided, draft};

  struct Case {
    const char* name;
    SalesReportFilter filter;
    QStringList expected;
  };
  // Where two sales are expected, "cash" comes first because it is a second newer. In the last
  // case each condition matches a sale, but no sale meets both, so the result is empty.
  forEachCase<Case>(
      {
          {"no filter", {}, {"cash", "card"}},
          {"card payments", {.paymentMethod = PaymentMethod::card}, {"card"}},
          {"cash payments", {.paymentMethod = PaymentMethod::cash}, {"cash", "card"}},
          {"bank transfers", {.paymentMethod = PaymentMethod::bankTransfer}, {}},
          {"customer", {.customerId = "cust_1"}, {"card"}},
          {"blank customer", {.customerId = "  "}, {"cash", "card"}},
          {"shift", {.sessionId = "shift_2"}, {"cash"}},
          {"blank shift", {.sessionId = ""}, {"cash", "card"}},
          {"customer and shift", {.customerId = "cust_1", .sessionId = "shift_2"}, {}},
      },
      [&](const Case& c) {
        // Names the failing case in the test output, since all cases share the one check below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saleIds(report(sales, {}, {}, {}, {}, c.filter)), c.expected);
      });
}

// Two VAT rates must stay two rows, although code and label agree. The first sale also carries a
// second tax, so its 100.00 counts as taxable in both of its rows.
TEST(SalesReport, TaxesAreBrokenDownByCodeLabelAndRate) {
  Sale at15 = sale("s15", {line("p1", "Soap", 1, 100.0)});
  at15.taxLines = {{"VAT", "VAT", 15, 15.0}, {"NHIL", "Health levy", 2.5, 2.5}};
  at15.taxAmount = 17.5;
  at15.totalAmount = 117.5;
  Sale at16 = sale("s16", {line("p1", "Soap", 2, 100.0)}, kMorning.addSeconds(5));
  at16.taxLines = {{"VAT", "VAT", 16, 32.0}};
  at16.taxAmount = 32.0;
  at16.totalAmount = 232.0;
  Sale untaxed = sale("s0", {line("p1", "Soap", 1, 100.0)}, kMorning.addSeconds(9));
  untaxed.totalAmount = 100.004;  // less than a cent of tax is no tax line
  const auto summary = report({at15, at16, untaxed});

  // Three rows and not four: the 0.004 by which the untaxed sale's total exceeds its subtotal is
  // below the 0.01 threshold.
  ASSERT_EQ(summary.taxBreakdown.size(), 3u);
  EXPECT_EQ(summary.taxBreakdown[0].code, "NHIL");
  EXPECT_EQ(summary.taxBreakdown[1].code, "VAT");
  EXPECT_EQ(summary.taxBreakdown[2].code, "VAT");
  QList<double> vatRates = {summary.taxBreakdown[1].ratePercent,
                            summary.taxBreakdown[2].ratePercent};
  // Rows are ordered by code, and the two VAT rows tie on it. Sorting the rates keeps this check
  // from depending on which of them comes first.
  std::sort(vatRates.begin(), vatRates.end());
  EXPECT_EQ(vatRates, QList<double>({15.0, 16.0}));

  const QString csv = kService.buildSummaryCsv(summary);
  EXPECT_TRUE(csv.contains("\"Tax\",\"Health levy (2.5%)\",\"2.50\""));
  EXPECT_TRUE(csv.contains("\"Tax\",\"VAT (15%)\",\"15.00\""));
  EXPECT_TRUE(csv.contains("\"Tax\",\"VAT (16%)\",\"32.00\""));
  const QString taxCsv = kService.buildTaxBreakdownCsv(summary);
  // NHIL is the only row with its code, so its place right after the header is certain. The rate
  // column has two decimals, unlike the "2.5%" in labels.
  EXPECT_TRUE(
      taxCsv.startsWith("\"code\",\"label\",\"ratePercent\",\"taxableSales\","
                        "\"taxAmount\",\"transactionCount\"\n"
                        "\"NHIL\",\"Health levy\",\"2.50\",\"100.00\",\"2.50\",\"1\"\n"));
  EXPECT_TRUE(taxCsv.contains("\"VAT\",\"VAT\",\"16.00\",\"200.00\",\"32.00\",\"1\""));
  // Within a sale the taxes keep the order of its own lines, VAT before the levy, and are not
  // sorted by code.
  EXPECT_TRUE(kService.buildDetailedSalesCsv(summary).contains(
      "\"VAT 15% on 100.00 = 15.00 | Health levy 2.5% on 100.00 = 2.50\""));

  struct Rate {
    double rate;
    QString text;
  };
  // Rounding to two decimals comes before trailing zeros are dropped, so 12.001 becomes "12" while
  // 12.25 keeps both digits.
  forEachCase<Rate>({{15, "15"},
                     {0, "0"},
                     {2.5, "2.5"},
                     {12.25, "12.25"},
                     {12.001, "12"},
                     {0.1, "0.1"},
                     {-3, "-3"}},
                    [](const Rate& r) { EXPECT_EQ(reportRateText(r.rate), r.text); });
}

// Revenue sets the row order: 50.00 for the custom item, 30.00 for p1 and 8.00 for the
// discontinued product.
TEST(SalesReport, ProductsAreReadFromTheCatalogueWhileTheyAreInIt) {
  Sale first = sale("s1", {line("p1", "Old name", 3, 10.0), line("gone", "Discontinued", 2, 4.0),
                           line("", "Custom item", 1, 50.0)});
  const auto summary = report({first}, {product("p1", "Milo 400g", 6.0)});
  ASSERT_EQ(summary.productPerformance.size(), 3u);
  const ProductPerformance& custom = summary.productPerformance[0];
  EXPECT_EQ(custom.productId, "");
  EXPECT_EQ(custom.productName, "Custom item");
  const ProductPerformance& known = summary.productPerformance[1];
  // The catalogue's current name replaces the one stored on the line, and its cost price gives 3 ×
  // 6.00 = 18.00.
  EXPECT_EQ(known.productName, "Milo 400g");
  EXPECT_EQ(known.sku, "SKU-P1");
  EXPECT_DOUBLE_EQ(known.cost, 18.0);
  const ProductPerformance& gone = summary.productPerformance[2];
  // Without a catalogue entry the line's own name is used and the cost is 0, so the whole 8.00 of
  // revenue shows as profit.
  EXPECT_EQ(gone.productName, "Discontinued");
  EXPECT_FALSE(gone.sku.has_value());
  EXPECT_DOUBLE_EQ(gone.cost, 0.0);
  EXPECT_DOUBLE_EQ(gone.revenue, 8.0);
  EXPECT_DOUBLE_EQ(summary.costOfGoodsSold, 18.0);
  EXPECT_TRUE(kService.buildProductPerformanceCsv(summary).endsWith(
      "\n\"gone\",\"\",\"Discontinued\",\"2\",\"8.00\",\"0.00\",\"8.00\""));
}

TEST(SalesReport, CustomersAreGroupedByIdThenByTypedNameAndTheRestIsWalkIn) {
  const std::vector<Customer> customers = {
      Customer{.id = "cust_1", .storeId = "store_1", .name = "Ama \"Boss\" Mensah"}};
  const auto at = [](int second) { return kMorning.addSeconds(second); };
  std::vector<Sale> sales;
  const auto add = [&](const QString& id, double total, std::optional<QString> customerId,
                       std::optional<QString> customerName) {
    // The number of sales so far serves as the second, so each added sale is newer than the one
    // before.
    Sale s = sale(id, {line("p1", "Tea", 1, total)}, at(static_cast<int>(sales.size())));
    s.customerId = std::move(customerId);
    s.customerName = std::move(customerName);
    sales.push_back(s);
  };
  // Covers each way to name a customer: a known id uses the customer record over the typed name,
  // an unknown id stands in for its own name, and a typed name alone serves as both id and name.
  add("known", 300, "cust_1", "Typed at the till");
  add("known_again", 100, "cust_1", std::nullopt);
  add("unknown_id", 250, "cust_9", std::nullopt);
  add("named", 200, std::nullopt, "Kofi, \"the tailor\"");
  add("walk_in_1", 20, std::nullopt, std::nullopt);
  // Blank id and name count as missing, so this sale joins the other walk-in: 20 + 30 = 50.
  add("walk_in_2", 30, "  ", " ");
  const auto summary = report(sales, {}, customers);

  ASSERT_EQ(summary.customerTotals.size(), 4u);
  struct Row {
    std::optional<QString> id;
    QString name;
    double netSales;
    qsizetype count;
  };
  const std::vector<Row> expected = {{"cust_1", "Ama \"Boss\" Mensah", 400, 2},
                                     {"cust_9", "cust_9", 250, 1},
                                     {"Kofi, \"the tailor\"", "Kofi, \"the tailor\"", 200, 1},
                                     {std::nullopt, "Walk-in", 50, 2}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(summary.customerTotals[i].customerId, expected[i].id);
    EXPECT_EQ(summary.customerTotals[i].customerName, expected[i].name);
    EXPECT_DOUBLE_EQ(summary.customerTotals[i].netSales, expected[i].netSales);
    EXPECT_EQ(summary.customerTotals[i].transactionCount(), expected[i].count);
  }
  // Checks the quoting on real content: inner quotes are doubled, the comma in a name stays inside
  // its cell, and the absent walk-in id becomes an empty cell.
  EXPECT_EQ(kService.buildCustomerReportCsv(summary),
            "\"customerId\",\"customerName\",\"netSales\",\"transactionCount\"\n"
            "\"cust_1\",\"Ama \"\"Boss\"\" Mensah\",\"400.00\",\"2\"\n"
            "\"cust_9\",\"cust_9\",\"250.00\",\"1\"\n"
            "\"Kofi, \"\"the tailor\"\"\",\"Kofi, \"\"the tailor\"\"\",\"200.00\",\"1\"\n"
            "\"\",\"Walk-in\",\"50.00\",\"2\"");
}

TEST(SalesReport, ShiftsShowTheirCashWhetherOpenOrClosed) {
  // An open shift has no closing figures, so its expected cash has to be worked out from float,
  // cash sales and movements.
  const SessionRecord open{.id = "shift_open",
                           .operatorId = "user_1",
                           .openedAt = kMorning.addSeconds(-3600),
                           .openingFloat = 100.0};
  // The stored 82.50 differs on purpose from what a calculation would give, 50 + 40 − 7.5 + 2 =
  // 84.50, so the test can tell which one is reported.
  const SessionRecord closed{.id = "shift_closed",
                             .operatorId = "user_2",
                             .openedAt = kMorning.addDays(-1),
                             .closedAt = kMorning.addDays(-1).addSeconds(8 * 3600),
                             .openingFloat = 50.0,
                             .closingCash = 80.0,
                             .expectedCash = 82.5};
  const SessionRecord quiet{
      .id = "shift_quiet", .operatorId = "user_3", .openedAt = kMorning.addDays(-2)};
  std::vector<Sale> sales;
  const auto add = [&](const QString& id, const QString& shift, PaymentMethod method,
                       double amount) {
    Sale s = sale(id, {line("p1", "Tea", 1, amount)},
                  kMorning.addSeconds(static_cast<int>(sales.size())));
    // Replaces the builder's cash payment, since only cash takings belong in the drawer.
    s.payments = {pay(method, amount)};
    s.sessionId = shift;
    sales.push_back(s);
  };
  add("a", "shift_open", PaymentMethod::cash, 50.0);
  add("b", "shift_open", PaymentMethod::cash, 20.5);
  add("c", "shift_open", PaymentMethod::card, 30.0);
  add("d", "shift_closed", PaymentMethod::cash, 40.0);
  add("e", "shift_gone", PaymentMethod::cash, 7.0);  // its shift record is not in the list
  // A sale without a shift adds no row, which is why five rows are expected below and not six.
  Sale noShift = sale("f", {line("p1", "Tea", 1, 9.0)});
  sales.push_back(noShift);
  const std::vector<CashMovement> movements = {
      CashMovement{
          .id = "m1", .sessionId = "shift_open", .type = CashMovementType::payIn, .amount = 10.0},
      CashMovement{
          .id = "m2", .sessionId = "shift_open", .type = CashMovementType::payOut, .amount = 5.0},
      CashMovement{.id = "m3",
                   .sessionId = "shift_closed",
                   .type = CashMovementType::expense,
                   .amount = 7.5},
      CashMovement{.id = "m4",
                   .sessionId = "shift_closed",
                   .type = CashMovementType::drawerCorrection,
                   .amount = 2.0},
      CashMovement{
          .id = "m5", .sessionId = "shift_moved", .type = CashMovementType::payIn, .amount = 1.0},
  };
  // The shifts are handed over oldest first, so the newest-first order has to come from sorting.
  const auto summary = report(sales, {}, {}, {quiet, closed, open}, movements);

  ASSERT_EQ(summary.shiftTotals.size(), 5u);
  const ShiftReportTotal& openRow = summary.shiftTotals[0];
  EXPECT_EQ(openRow.shiftId, "shift_open");
  EXPECT_DOUBLE_EQ(openRow.expectedCash, 175.5);  // 100 + 50 + 20.5 + 10 − 5
  // Net sales include the 30.00 paid by card, 50 + 20.5 + 30, while expected cash leaves it out.
  EXPECT_DOUBLE_EQ(openRow.netSales, 100.5);
  EXPECT_DOUBLE_EQ(openRow.cashMovements, 5.0);
  EXPECT_FALSE(openRow.closedAt || openRow.countedCash || openRow.difference);
  const ShiftReportTotal& closedRow = summary.shiftTotals[1];
  EXPECT_EQ(closedRow.shiftId, "shift_closed");
  EXPECT_DOUBLE_EQ(closedRow.expectedCash, 82.5);  // as stored at closing
  EXPECT_EQ(closedRow.countedCash, 80.0);
  EXPECT_EQ(closedRow.difference, -2.5);
  // The expense takes 7.50 out and the correction adds 2.00.
  EXPECT_DOUBLE_EQ(closedRow.cashMovements, -5.5);
  EXPECT_EQ(summary.shiftTotals[2].shiftId, "shift_quiet");
  EXPECT_DOUBLE_EQ(summary.shiftTotals[2].netSales, 0.0);
  // Shifts known only from sales or movements come last, opened at the epoch.
  EXPECT_EQ(summary.shiftTotals[3].shiftId, "shift_gone");
  // With no record there is no float, so the expected cash is just the 7.00 cash sale.
  EXPECT_DOUBLE_EQ(summary.shiftTotals[3].expectedCash, 7.0);
  EXPECT_EQ(summary.shiftTotals[3].operatorId, "");
  EXPECT_EQ(summary.shiftTotals[4].shiftId, "shift_moved");
  EXPECT_DOUBLE_EQ(summary.shiftTotals[4].expectedCash, 1.0);

  // Splitting on line breaks works because no cell here contains one and the text does not end
  // with one: a header and five shifts make six rows.
  const QStringList rows = kService.buildShiftReportCsv(summary).split('\n');
  ASSERT_EQ(rows.size(), 6);
  EXPECT_EQ(rows[0],
            "\"shiftId\",\"operatorId\",\"openedAt\",\"closedAt\",\"openingCash\","
            "\"expectedCash\",\"countedCash\",\"difference\",\"cashMovements\",\"netSales\"");
  EXPECT_EQ(rows[1],
            "\"shift_open\",\"user_1\",\"2026-03-02T08:00:00.000Z\",\"\",\"100.00\",\"175.50\","
            "\"\",\"\",\"5.00\",\"100.50\"");
  EXPECT_EQ(rows[2],
            "\"shift_closed\",\"user_2\",\"2026-03-01T09:00:00.000Z\","
            "\"2026-03-01T17:00:00.000Z\",\"50.00\",\"82.50\",\"80.00\",\"-2.50\",\"-5.50\","
            "\"40.00\"");
  EXPECT_EQ(rows[4],
            "\"shift_gone\",\"\",\"1970-01-01T00:00:00.000Z\",\"\",\"0.00\",\"7.00\",\"\",\"\","
            "\"0.00\",\"7.00\"");
}

// The refund takes back 60.00 and 40.00 by the same methods, leaving both rows at zero with two
// transactions each. Row order is alphabetical by method name, whatever the amounts.
TEST(SalesReport, PaymentsAreListedByMethodNameWithRefundPayoutsSubtracted) {
  Sale mixed = sale("s1", {line("p1", "Tea", 1, 100.0)});
  mixed.payments = {pay(PaymentMethod::mobileMoney, 60.0), pay(PaymentMethod::cash, 40.0)};
  Sale byBank = sale("s2", {line("p1", "Tea", 1, 25.0)}, kMorning.addSeconds(1));
  byBank.payments = {pay(PaymentMethod::bankTransfer, 25.0)};
  const Sale refund = refundOf(mixed, "s1_r");
  const auto summary = report({mixed, byBank, refund});
  EXPECT_EQ(kService.buildPaymentBreakdownCsv(summary),
            "\"method\",\"amount\",\"transactionCount\"\n"
            "\"bankTransfer\",\"25.00\",\"1\"\n"
            "\"cash\",\"0.00\",\"2\"\n"
            "\"mobileMoney\",\"0.00\",\"2\"");
  // 100 + 25 − 100 leaves 25.00 net, shared over three transactions because the refund counts as
  // one.
  EXPECT_DOUBLE_EQ(summary.averageSaleValue(), 25.0 / 3.0);
}

TEST(SalesReport, SalesComeNewestFirstWithTiesInTheirGivenOrder) {
  struct Given {
    QString id;
    int minute;
    SaleStatus status;
  };
  // Two sales share minute 5 to test the tie. The voided sale has the latest time, so it would
  // lead the list if it were counted.
  const std::vector<Given> given = {
      {"m3", 3, SaleStatus::completed}, {"m1", 1, SaleStatus::completed},
      {"m5a", 5, SaleStatus::refunded}, {"void", 9, SaleStatus::voided},
      {"m2", 2, SaleStatus::completed}, {"m5b", 5, SaleStatus::completed},
      {"draft", 4, SaleStatus::draft},  {"m7", 7, SaleStatus::completed},
      {"m0", 0, SaleStatus::completed},
  };
  std::vector<Sale> sales;
  for (const Given& g : given) {
    // The quantity depends on the minute, so sales of different minutes differ in content and a
    // mix-up while sorting would show in the comparison below.
    Sale s = sale(g.id, {line("p1", "Tea", g.minute + 1, 1.0)}, kMorning.addSeconds(60 * g.minute));
    s.status = g.status;
    sales.push_back(s);
  }
  const auto summary = report(sales);
  EXPECT_EQ(saleIds(summary), QStringList({"m7", "m5a", "m5b", "m3", "m2", "m1", "m0"}));
  for (const Sale& s : summary.sales) {
    SCOPED_TRACE(s.id.toStdString());
    const auto original =
        std::find_if(sales.begin(), sales.end(), [&](const Sale& g) { return g.id == s.id; });
    // Stops before the iterator is dereferenced if the report holds an id that was not given.
    ASSERT_NE(original, sales.end());
    EXPECT_EQ(s, *original);  // each sale moved whole
  }
}

// Repeated methods, taxes and products within one sale must add up their amounts but count the
// sale once: cash is 20 + 10 + 5 = 35, over two transactions.
TEST(SalesReport, ASalePayingTwiceOneWayCountsAsOneTransaction) {
  Sale split = sale("s1", {line("p1", "Tea", 1, 10.0), line("p1", "Tea", 2, 10.0)});
  split.payments = {pay(PaymentMethod::cash, 20.0), pay(PaymentMethod::cash, 10.0)};
  split.taxLines = {{"VAT", "VAT", 15, 2.0}, {"VAT", "VAT", 15, 1.0}};
  const auto summary = report({split, sale("s2", {line("p1", "Tea", 1, 5.0)})});
  ASSERT_EQ(summary.paymentBreakdown.size(), 1u);
  EXPECT_DOUBLE_EQ(summary.paymentBreakdown[0].amount, 35.0);
  EXPECT_EQ(summary.paymentBreakdown[0].saleIds,
            QStringList({"s1", "s2"}));  // same time: given order
  ASSERT_EQ(summary.taxBreakdown.size(), 1u);
  EXPECT_DOUBLE_EQ(summary.taxBreakdown[0].taxAmount, 3.0);
  EXPECT_EQ(summary.taxBreakdown[0].transactionCount(), 1);
  ASSERT_EQ(summary.productPerformance.size(), 1u);
  // Lines of one product merge within and across sales: 1 + 2 + 1 items.
  EXPECT_EQ(summary.productPerformance[0].quantity, 4);
  EXPECT_DOUBLE_EQ(summary.productPerformance[0].revenue, 35.0);
}

TEST(SalesReport, AnEmptyPeriodGivesZerosAndHeaderOnlyTables) {
  const auto summary = report({});
  EXPECT_DOUBLE_EQ(summary.averageSaleValue(), 0.0);
  // Rows are joined by line breaks with none at the end, so a count of zero means the header
  // stands alone.
  EXPECT_EQ(kService.buildDetailedSalesCsv(summary).count('\n'), 0);
  EXPECT_EQ(kService.buildCustomerReportCsv(summary),
            "\"customerId\",\"customerName\",\"netSales\",\"transactionCount\"");
  EXPECT_TRUE(kService.buildSummaryCsv(summary).endsWith("\"Sales\",\"transactionCount\",\"0\""));
}

}  // namespace
}  // namespace velmorant
