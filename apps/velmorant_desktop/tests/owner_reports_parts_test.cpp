// The owner reports' parts that need no shop: the receipt figures of a list
// of sales, the date ranges on a local calendar with clock changes, the two
// chart cards, the seven tab bodies built from hand-made report data and
// the export texts with their formula guard and file names.

#include "design_system/components/empty_state_view.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/sales_history_summary.h"
#include "features/reports/close_shift_dialog.h"
#include "features/reports/owner_report_components.h"
#include "features/reports/owner_report_data.h"
#include "features/reports/owner_report_exports.h"
#include "features/reports/owner_report_tabs.h"
#include "features/reports/payment_mix_card.h"
#include "features/reports/sales_trend_card.h"
#include "reports/sales_report_service.h"

#include "support/fixed_clock.h"
#include "support/local_zone.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;

// Central European time: clocks go forward on 29 March 2026 (02:00 → 03:00)
// and back on 25 October 2026.
constexpr const char* kEuropeanZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// The texts end in Z, so the instants stay the same in any local zone a test sets, and a wrong
// local conversion in the tested code shows up as a difference.
UtcDateTime reportUtc(const char* text) { return UtcDateTime::parse(QString::fromLatin1(text)); }

// The status is completed even for a negative total, so a refund is told apart by its sign alone.
// createdAt and syncedAt stay unset; a sale without syncedAt counts as queued, so a test that
// needs a synced one sets that field afterwards.
Sale saleOf(const QString& id, double total, std::vector<Payment> payments,
            std::vector<SaleLine> lines = {}) {
  return Sale{.id = id,
              .lines = std::move(lines),
              .payments = std::move(payments),
              .totalAmount = total,
              .status = SaleStatus::completed};
}

Payment pay(PaymentMethod method, double amount) {
  return Payment{.method = method, .amount = amount};
}

// A returned item is a line with a negative quantity and a positive price, so the sign sits on the
// quantity as it sits on the total in saleOf.
SaleLine reportLine(const QString& productId, const QString& name, std::int64_t quantity, double price) {
  return SaleLine{
      .productId = productId, .productName = name, .quantity = quantity, .unitPrice = price};
}

// ---- Receipt figures ------------------------------------------------------------

TEST(SalesHistorySummaryTest, SalesRefundsAndPaymentsAddUpByKind) {
  struct Case {
    const char* name;
    std::vector<Sale> sales;
    SalesHistorySummary expected;
  };
  // Built ahead of the table because saleOf has no parameter for syncedAt. Its total of 0 is not
  // below zero, so it must count as a sale with 2 items and not as a refund.
  Sale synced = saleOf("s0", 0, {}, {reportLine("p", "P", 2, 0)});
  synced.syncedAt = reportUtc("2026-03-02T10:00:00Z");
  // In the mixed case gross takes the sale of 100, refunds give 30 as a positive figure, and net
  // is 100 - 30 = 70. Payments keep their sign, so cash is 60 - 30 = 30, and items are 3 - 1 = 2.
  // Without payments the sale totals go to other, 50 - 20 = 30. Bank transfer has no figure of its
  // own and joins other, 40 + 20 = 60.
  forEachCase<Case>(
      {{"nothing", {}, {}},
       {"a sale of 100 paid 60 cash and 40 MoMo, a refund of -30 paid back in cash",
        {saleOf("s1", 100, {pay(PaymentMethod::cash, 60), pay(PaymentMethod::mobileMoney, 40)},
                {reportLine("p", "P", 3, 33.34)}),
         saleOf("r1", -30, {pay(PaymentMethod::cash, -30)}, {reportLine("p", "P", -1, 30)})},
        {.receiptCount = 2,
         .grossTotal = 100,
         .netTotal = 70,
         .refundTotal = 30,
         .cashTotal = 30,
         .mobileMoneyTotal = 40,
         .itemCount = 2,
         .queuedCount = 2}},
       {"a sale and a refund without payments count as other",
        {saleOf("s2", 50, {}), saleOf("r2", -20, {})},
        {.receiptCount = 2,
         .grossTotal = 50,
         .netTotal = 30,
         .refundTotal = 20,
         .otherTotal = 30,
         .queuedCount = 2}},
       {"bank transfer, other and card",
        {saleOf("s3", 90,
                {pay(PaymentMethod::bankTransfer, 40), pay(PaymentMethod::other, 20),
                 pay(PaymentMethod::card, 30)})},
        {.receiptCount = 1,
         .grossTotal = 90,
         .netTotal = 90,
         .cardTotal = 30,
         .otherTotal = 60,
         .queuedCount = 1}},
       {"a sale of 0 counts as a synced sale",
        {synced},
        {.receiptCount = 1, .itemCount = 2, .syncedCount = 1}}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // The whole struct is compared, so a figure that a case leaves out is checked too, against
        // its default. A new field in the summary is therefore covered here as soon as the
        // comparison includes it.
        EXPECT_EQ(SalesHistorySummary::fromSales(c.sales), c.expected);
      });
}

// The same figures are reached in two ways, from the totals of a finished report and by adding up
// its sales again. A change to the rules for refunds, payments or items has to be made on both
// ways, or this test fails.
TEST(SalesHistorySummaryTest, FromTheReportGivesTheFiguresOfItsSales) {
  std::vector<Sale> sales;
  const PaymentMethod methods[] = {PaymentMethod::cash, PaymentMethod::mobileMoney,
                                   PaymentMethod::card, PaymentMethod::bankTransfer,
                                   PaymentMethod::other};
  // The steps 7, 5, 3 and 4 share no factor, so refunds, payment methods, second payments and sync
  // state fall together in many different ways over the 60 sales.
  for (int i = 0; i < 60; ++i) {
    // Amounts such as 10.1 + 3 * 3.37 = 20.21 have no exact binary form, so the sums carry
    // rounding errors. Sale 3 is the first refund, with -20.21.
    const double total = (i % 7 == 3 ? -1 : 1) * (10.1 + i * 3.37);
    std::vector<Payment> payments;
    // The first payment covers 70 percent and is left out when i % 5 is 4, the second adds 30
    // percent when i divides by 3. Sale 0 is paid in full by cash and card, sale 1 lacks 30
    // percent, sale 9 has the 30 percent alone and sale 4 has no payment at all. The method other
    // comes in through second payments, first at sale 12.
    if (i % 5 != 4) payments.push_back(pay(methods[i % 5], total * 0.7));
    if (i % 3 == 0) payments.push_back(pay(methods[(i + 2) % 5], total * 0.3));
    Sale sale = saleOf(QStringLiteral("s%1").arg(i), total, payments,
                       {reportLine("p", "P", total < 0 ? -2 : 3, 1.5)});
    sale.createdAt = reportUtc("2026-03-02T08:00:00Z").addSeconds(60 * i);
    // Sales 0, 4, 8 and so on are synced, 15 of the 60, which leaves 45 queued.
    if (i % 4 == 0) sale.syncedAt = sale.createdAt;
    sales.push_back(sale);
  }
  const SalesReportSummary report = SalesReportService().buildSalesReport(sales, {}, {}, {}, {});
  // The direct way adds up report.sales and not the local list, so both sides rest on the sales
  // the report holds, in the order it holds them. Doubles added in another order can differ in
  // their last bits, and the checks below compare most sums exactly.
  const SalesHistorySummary direct = SalesHistorySummary::fromSales(report.sales);
  const SalesHistorySummary fromReport = SalesHistorySummary::fromReport(report);
  EXPECT_EQ(fromReport.receiptCount, direct.receiptCount);
  EXPECT_EQ(fromReport.itemCount, direct.itemCount);
  EXPECT_EQ(fromReport.queuedCount, direct.queuedCount);
  EXPECT_EQ(fromReport.syncedCount, direct.syncedCount);
  EXPECT_EQ(fromReport.grossTotal, direct.grossTotal);
  EXPECT_EQ(fromReport.netTotal, direct.netTotal);
  EXPECT_EQ(fromReport.refundTotal, direct.refundTotal);
  EXPECT_EQ(fromReport.cashTotal, direct.cashTotal);
  EXPECT_EQ(fromReport.mobileMoneyTotal, direct.mobileMoneyTotal);
  EXPECT_EQ(fromReport.cardTotal, direct.cardTotal);
  // The other total is the one figure given room for rounding. EXPECT_DOUBLE_EQ accepts a distance
  // of up to four representable values, where EXPECT_EQ on the sums above accepts none.
  EXPECT_DOUBLE_EQ(fromReport.otherTotal, direct.otherTotal);
  // A report without sales must give the plain default summary.
  EXPECT_EQ(SalesHistorySummary::fromReport({}), SalesHistorySummary{});
}

// ---- Date ranges ------------------------------------------------------------------

TEST(ReportsRangeTest, RangesAreWholeLocalCalendarDaysAlsoWhenTheClocksChange) {
  // Held to the end of the test, so that local midnights follow this zone's rules and not those of
  // the machine that runs it.
  const LocalZone zone(kEuropeanZone);
  struct Case {
    const char* name;
    QDate today;
    ReportsDateRange range;
    // Empty for the fixed ranges and also for a custom range whose dates are not picked yet, which
    // is a case of its own below.
    std::optional<ReportsCustomRange> custom;
    // A default value stands for a range open at both ends, as all history has.
    ReportsRangeBounds bounds;
    QString label;
  };
  // Both ends belong to the range, so the end is the last microsecond before the next local
  // midnight. In winter, one hour ahead of UTC, 2 March runs from 23:00 UTC on the 1st to
  // 22:59:59.999999 on the 2nd.
  const auto bounds = [](const char* start, const char* end) {
    return ReportsRangeBounds{reportUtc(start), reportUtc(end)};
  };
  using R = ReportsDateRange;
  // On 29 March the day starts at UTC+1 and ends at UTC+2, so it runs from 23:00 to
  // 21:59:59.999999 UTC, 23 hours. On 25 October it is the other way round, with 25 hours. Each
  // midnight has to be found from the calendar date, since adding 24 hours would miss by one. The
  // week ends with today, while the month runs on to its last day.
  forEachCase<Case>(
      {{"on a Monday this week is today", QDate(2026, 3, 2), R::week, std::nullopt,
        bounds("2026-03-01T23:00:00Z", "2026-03-02T22:59:59.999999Z"), "This week"},
       {"on a Wednesday this week starts on Monday", QDate(2026, 3, 4), R::week, std::nullopt,
        bounds("2026-03-01T23:00:00Z", "2026-03-04T22:59:59.999999Z"), "This week"},
       {"on the 1st this month starts today and runs to the month's end", QDate(2026, 4, 1),
        R::month, std::nullopt, bounds("2026-03-31T22:00:00Z", "2026-04-30T21:59:59.999999Z"),
        "This month"},
       {"on 31 December this month ends that night", QDate(2026, 12, 31), R::month, std::nullopt,
        bounds("2026-11-30T23:00:00Z", "2026-12-31T22:59:59.999999Z"), "This month"},
       {"yesterday on 1 January is the last day of the year before", QDate(2027, 1, 1),
        R::yesterday, std::nullopt, bounds("2026-12-30T23:00:00Z", "2026-12-31T22:59:59.999999Z"),
        "Yesterday"},
       {"a one-day custom range covers that whole day", QDate(2026, 7, 1), R::custom,
        ReportsCustomRange{QDate(2026, 6, 15), QDate(2026, 6, 15)},
        bounds("2026-06-14T22:00:00Z", "2026-06-15T21:59:59.999999Z"), "06/15 - 06/15"},
       {"the day the clocks go forward has 23 hours", QDate(2026, 3, 29), R::today, std::nullopt,
        bounds("2026-03-28T23:00:00Z", "2026-03-29T21:59:59.999999Z"), "Today"},
       {"the day after it, yesterday is that short day", QDate(2026, 3, 30), R::yesterday,
        std::nullopt, bounds("2026-03-28T23:00:00Z", "2026-03-29T21:59:59.999999Z"), "Yesterday"},
       {"the week across it starts at Monday's local midnight", QDate(2026, 3, 29), R::week,
        std::nullopt, bounds("2026-03-22T23:00:00Z", "2026-03-29T21:59:59.999999Z"), "This week"},
       {"the day the clocks go back has 25 hours", QDate(2026, 10, 25), R::today, std::nullopt,
        bounds("2026-10-24T22:00:00Z", "2026-10-25T22:59:59.999999Z"), "Today"},
       {"all history is open", QDate(2026, 3, 2), R::all, std::nullopt, {}, "All history"},
       {"a custom range not yet picked is open",
        QDate(2026, 3, 2),
        R::custom,
        std::nullopt,
        {},
        "Custom range"},
       {"a custom range across the year's end", QDate(2027, 1, 5), R::custom,
        ReportsCustomRange{QDate(2026, 12, 28), QDate(2027, 1, 3)},
        bounds("2026-12-27T23:00:00Z", "2027-01-03T22:59:59.999999Z"), "12/28 - 01/03"}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportsRangeBounds(c.range, c.today, c.custom), c.bounds);
        // The label needs no current date. A custom range is written as month/day without the
        // year, so one across New Year reads 12/28 - 01/03, and it falls back to a fixed text
        // until its dates are picked.
        EXPECT_EQ(reportsRangeLabel(c.range, c.custom), c.label);
      });
  EXPECT_EQ(reportsDateRangeName(R::week), QStringLiteral("week"));
  // Eighteen characters still fit uncut. The nineteenth makes the label keep the first eighteen
  // and end in an ellipsis.
  EXPECT_EQ(reportsShiftFilterLabel(QStringLiteral("abcdefghijklmnopqr")),
            QStringLiteral("abcdefghijklmnopqr"));
  EXPECT_EQ(reportsShiftFilterLabel(QStringLiteral("abcdefghijklmnopqrs")),
            QStringLiteral("abcdefghijklmnopqr\u2026"));
}

TEST(StockReportSummaryTest, CountsOnlyStockedGoodsAndValuesTheirStock) {
  // A fixed time keeps the two expiry dates below at ten days ahead and three days past on any day
  // the test runs.
  const testing::FixedClock clock(QStringLiteral("2026-03-02T09:15:00.000Z"));
  const UtcDateTime now = clock.now();
  // The products sit on the edges of the rules: stock equal to the reorder level is low, stock
  // below zero is out, and an image address of blanks counts as no photo. The service and the
  // untracked item have no stock and no photo either, yet they add to none of the counts and
  // values.
  const std::vector<Product> products = {
      {.id = "low",
       .name = "Low",
       .unitPrice = 10,
       .stockOnHand = 3,
       .imageUrl = QStringLiteral("  "),
       .costPrice = 6,
       .reorderLevel = 3},
      {.id = "out",
       .name = "Out",
       .unitPrice = 10,
       .stockOnHand = 0,
       .imageUrl = QStringLiteral("/img/out.png"),
       .costPrice = 6,
       .isAvailable = false},
      {.id = "ok",
       .name = "Ok",
       .unitPrice = 5,
       .stockOnHand = 10,
       .imageUrl = QStringLiteral("/img/ok.png"),
       .costPrice = 2,
       .reorderLevel = 2,
       .expiryDate = now.addDays(10)},
      {.id = "gone",
       .name = "Gone",
       .unitPrice = 4,
       .stockOnHand = -2,
       .imageUrl = QStringLiteral("/img/g.png"),
       .costPrice = 1,
       .expiryDate = now.addDays(-3)},
      {.id = "svc",
       .name = "Service",
       .unitPrice = 50,
       .stockOnHand = 0,
       .unitType = ProductUnitType::service},
      {.id = "loose", .name = "Loose", .unitPrice = 50, .stockOnHand = 0, .isStockTracked = false}};
  const StockReportSummary summary = StockReportSummary::fromProducts(products, now, 30);
  // The values are stock times price. Cost is 3 * 6 = 18 for low, 10 * 2 = 20 for ok and -2 * 1 =
  // -2 for gone, 36 together. Selling value is 30 + 50 - 8 = 72. Stock below zero is taken off and
  // not cut to zero, and profit is the difference of the two sums.
  EXPECT_EQ(summary, (StockReportSummary{.lowStockCount = 1,
                                         .outOfStockCount = 2,
                                         .expiringCount = 1,
                                         .expiredCount = 1,
                                         .missingPhotoCount = 1,
                                         .unavailableCount = 1,
                                         .costValue = 18 + 20 - 2,
                                         .saleValue = 30 + 50 - 8,
                                         .profitValue = 72 - 36}));
  // The review count adds the six counts, 1 + 2 + 1 + 1 + 1 + 1 = 7, so a product with two
  // problems counts twice. Four products make up the 7 here; out, for example, is both out of
  // stock and unavailable.
  EXPECT_EQ(summary.reviewCount(), 7);
}

// ---- Chart cards ------------------------------------------------------------------

TEST(ReportChartCardsTest, KeyPartsAndBarSizes) {
  // Letters become lower case, and a run of other characters turns into one underscore, with none
  // at either end. The accented e is not kept as a letter: together with the blank after it, it
  // gives the single underscore in caf_latte. A text with nothing left falls back to row, so a
  // widget name built from it has no empty part.
  forEachCase<std::pair<QString, QString>>(
      {{"Cash / MoMo", "cash_momo"},
       {"", "row"},
       {"Cash", "cash"},
       {"Mobile Money (MoMo)", "mobile_money_momo"},
       {"  --Card!!", "card"},
       {"!?", "row"},
       {QStringLiteral("Caf\u00e9 Latte"), "caf_latte"}},
      [](const auto& c) { EXPECT_EQ(reportKeyPart(c.first), c.second) << c.first.toStdString(); });
  EXPECT_EQ(paymentMixBarFraction(50, 100), 0.5);
  // A largest value of 0 must give an empty bar and not the result of 0 / 0, which is NaN in
  // doubles.
  EXPECT_EQ(paymentMixBarFraction(0, 0), 0);
  // The height is 16 plus a share of 120, so 50 of 100 gives 16 + 60 = 76 and the largest gives
  // 136. A negative value stays at the base height of 16.
  forEachCase<std::pair<double, double>>(
      {{0, 16}, {50, 76}, {100, 136}, {-5, 16}},
      [](const auto& c) { EXPECT_EQ(salesTrendBarHeight(c.first, 100), c.second); });
  EXPECT_EQ(salesTrendBarHeight(0, 0), 16);
  // The amounts are rounded to whole cedis. A half goes up, 12.5 to 13, which rounding halves to
  // the even number would make 12.
  EXPECT_EQ(salesTrendValueText(12.5), QStringLiteral("GHS 13"));
  EXPECT_EQ(salesTrendValueText(1234.4), QStringLiteral("GHS 1234"));
  // Without points the largest value is 1 and not 0, so it can be used as a divisor.
  EXPECT_EQ(largestTrendValue({}), 1);
}

TEST(ReportChartCardsTest, PaymentMixBarsFillToTheirShareAndRowsSwitchAt300) {
  PaymentMixCard card({{"Cash", 50, StatusTone::success},
                       {"MoMo", 100, StatusTone::info},
                       {"Card", 0, StatusTone::warning},
                       {"Refund", -20, StatusTone::neutral}});
  card.resize(500, 400);
  // Widths come from the layout, so the card has to be shown and the pending events handled before
  // a bar is measured.
  card.show();
  QApplication::processEvents();
  ASSERT_EQ(card.rows().size(), 4);
  const double barWidth = card.rows()[0]->bar()->width();
  // The largest entry, MoMo with 100, sets the scale, not the sum of the entries. Cash with 50
  // therefore fills half of its bar and MoMo all of it.
  EXPECT_DOUBLE_EQ(card.rows()[0]->bar()->filledWidth(), barWidth / 2);
  EXPECT_DOUBLE_EQ(card.rows()[1]->bar()->filledWidth(), barWidth);
  EXPECT_EQ(card.rows()[2]->bar()->filledWidth(), 0);
  // A negative amount leaves the bar empty, as 0 does, and has no influence on the scale.
  EXPECT_EQ(card.rows()[3]->bar()->filledWidth(), 0);
  EXPECT_EQ(card.rows()[0]->amount()->text(), QStringLiteral("GHS 50.00"));
  // The middle of the name is the title run through reportKeyPart, MoMo to momo. The ending tells
  // which layout the header has now, and the checks below use it to see the switch.
  EXPECT_EQ(card.rows()[1]->header()->objectName(),
            QStringLiteral("payment_mix_row_momo_split_row"));
  // A row alone is as wide as its header.
  PaymentMixRow row(QStringLiteral("Mobile Money"), 10, StatusTone::info, 10,
                    QStringLiteral("payment_mix_row"));
  row.show();
  // The two widths lie on either side of the limit: 299 still stacks title and amount, 300 already
  // puts them in one row.
  for (const auto& [width, key] :
       std::vector<std::pair<int, QString>>{{299, "payment_mix_row_mobile_money_compact_stack"},
                                            {300, "payment_mix_row_mobile_money_split_row"}}) {
    row.resize(width, 80);
    // The header is looked at after the resize has been worked through, as its name changes
    // together with its layout.
    QApplication::processEvents();
    EXPECT_EQ(row.header()->objectName(), key) << width;
  }

  // Entries that are all 0 still get their rows, with empty bars and the amount written out. The
  // empty state belongs to a card without entries, tested after this.
  PaymentMixCard zeros({{"Cash", 0, StatusTone::success},
                        {"MoMo", 0, StatusTone::info},
                        {"Card", 0, StatusTone::warning},
                        {"Other", 0, StatusTone::neutral}});
  ASSERT_EQ(zeros.rows().size(), 4);
  for (PaymentMixRow* zero : zeros.rows()) {
    // This card is never shown, so the fraction is checked and not a width in pixels, which would
    // need a finished layout.
    EXPECT_EQ(zero->bar()->fraction(), 0);
    EXPECT_EQ(zero->amount()->text(), QStringLiteral("GHS 0.00"));
  }
  PaymentMixCard empty({});
  EXPECT_TRUE(empty.rows().isEmpty());
  ASSERT_NE(empty.findChild<EmptyStateView*>(), nullptr);
}

TEST(ReportChartCardsTest, TrendBarsScaleToTheLargestAndTheHeaderSwitchesAt360) {
  SalesTrendCard card(QStringLiteral("Recent income pattern"), QStringLiteral("Last 3 receipt(s)"),
                      {{"03/01", 0, StatusTone::info},
                       {"03/02", 50, StatusTone::info},
                       {"03/03", 100, StatusTone::info}});
  card.resize(600, 260);
  card.show();
  QApplication::processEvents();
  ASSERT_NE(card.chart(), nullptr);
  // The largest value is 100, so the wanted heights follow 16 + 120 * value / 100: 16, 76 and 136.
  EXPECT_EQ(card.chart()->barHeight(0), 16);
  EXPECT_EQ(card.chart()->barHeight(1), 76);
  EXPECT_EQ(card.chart()->barHeight(2), 136);
  // The tallest bar leaves room for its value and its label.
  EXPECT_LT(card.chart()->drawnBarHeight(2), 136);
  // A bar that fits is drawn at its wanted height. The cut concerns the tall bar and does not
  // scale the others down with it.
  EXPECT_EQ(card.chart()->drawnBarHeight(1), 76);
  EXPECT_EQ(card.chart()->height(), 164);
  EXPECT_EQ(card.badge()->label(), QStringLiteral("3 points"));
  // The limit is on the header's width, not the card's, so the card is made 387 and then 388 wide
  // to give the header 359 and 360.
  for (const auto& [width, key] : std::vector<std::pair<int, QString>>{
           {359, "sales_trend_header_compact_stack"}, {360, "sales_trend_header_split_row"}}) {
    card.resize(width + 28, 260);  // 14 px inside each side
    QApplication::processEvents();
    EXPECT_EQ(card.header()->objectName(), key) << width;
  }
  // With nothing but zeros the bars keep their base height of 16, so the chart is still there and
  // not replaced by the empty state.
  SalesTrendCard zeros({}, {}, {{"a", 0, StatusTone::info}, {"b", 0, StatusTone::info}});
  EXPECT_EQ(zeros.chart()->barHeight(0), 16);
  EXPECT_EQ(zeros.chart()->barHeight(1), 16);
  SalesTrendCard empty({}, {}, {});
  // Without points no chart is built and chart() gives null, so a caller has to test it before
  // use. The badge is still there and says 0 points.
  EXPECT_EQ(empty.chart(), nullptr);
  EXPECT_EQ(empty.badge()->label(), QStringLiteral("0 points"));
  ASSERT_NE(empty.findChild<EmptyStateView*>(), nullptr);
}

// ---- Tabs ---------------------------------------------------------------------------

OwnerReportData reportData(SalesReportSummary report, std::vector<Product> products = {}) {
  // Fills the parts of the data that the tabs read. Range and today share the same receipts and
  // the same report, so a test sees its sales in figures for either. Fields not set here, such as
  // those for a shift now open, keep their defaults.
  OwnerReportData data;
  data.rangeLabel = QStringLiteral("This week");
  // The receipts have to be added up before report is moved into its shared pointer two steps on;
  // after that its sales can no longer be relied on. The stock summary and the product list keep
  // the same order.
  data.receipts = SalesHistorySummary::fromSales(report.sales);
  data.today = data.receipts;
  data.report = std::make_shared<const SalesReportSummary>(std::move(report));
  data.todayReport = data.report;
  // This uses the real clock, so products passed in should carry no expiry date, or the expiry
  // counts would change with the day of the run.
  data.stock = StockReportSummary::fromProducts(products, Clock::now(), 30);
  data.productList = std::make_shared<const std::vector<Product>>(std::move(products));
  return data;
}

// The rows of the report card titled `title`.
QList<PosOwnerReportProductRow*> productRowsOf(QWidget* tab, const QString& title) {
  for (SectionCard* card : tab->findChildren<SectionCard*>()) {
    // The search takes the first card with that name and goes through all levels below it, so rows
    // nested in inner layouts are found as well.
    if (card->accessibleName() == title) return card->findChildren<PosOwnerReportProductRow*>();
  }
  // The failure does not stop the test and the caller gets an empty list. A test should therefore
  // assert the size before it takes a row by its index.
  ADD_FAILURE() << "no card " << title.toStdString();
  return {};
}

QStringList titlesOf(const QList<PosOwnerReportProductRow*>& rows) {
  QStringList titles;
  for (const PosOwnerReportProductRow* row : rows) titles << row->title();
  return titles;
}

// Label and value are joined into one text, so comparing a single list checks the number, the
// order and the wording of the tiles. The tab must contain a MetricWrap, as the pointer is used
// without a test.
QStringList metricsOf(QWidget* tab) {
  QStringList metrics;
  for (const CompactMetricTile* tile : tab->findChild<MetricWrap*>()->tiles()) {
    metrics << tile->data().label + QStringLiteral(" = ") + tile->data().value;
  }
  return metrics;
}

TEST(OwnerReportTabsTest, TopItemsGroupBlankNamesByIdAndCountRefundsUnsoldMatchesNamesInAnyCase) {
  const std::vector<Sale> sales = {
      saleOf("s1", 0, {}, {reportLine("rice", "Rice", 2, 10), reportLine("x1", "  ", 1, 7)}),
      saleOf("r1", 0, {}, {reportLine("rice", "Rice", -1, 10), reportLine("x1", "", -2, 7)}),
      saleOf("s2", 0, {}, {reportLine("oil-old", "PALM OIL", 3, 40)})};
  // Quantities are added without their sign, so a return counts like a sale. Rice is 2 + 1 = 3
  // units and 30 received; the unnamed lines are grouped under their product id as 1 + 2 = 3 units
  // and 21. With all three at 3 units, the list runs from the highest amount to the lowest.
  EXPECT_EQ(topProducts(sales),
            (std::vector<TopProductStat>{{"PALM OIL", 3, 120}, {"Rice", 3, 30}, {"x1", 3, 21}}));

  std::vector<Product> products;
  for (const char* name : {"Palm oil", "Rice", "Beans", "Corn", "Eggs", "Flour", "Garri", "Honey",
                           "Ink", "Jam", "Kenkey"}) {
    products.push_back({.id = QString::fromLatin1(name).toLower(), .name = name});
  }
  products.push_back({.id = "x1", .name = "Mystery"});
  const std::vector<Product> unsold = unsoldProducts(sales, products);
  QStringList names;
  for (const Product& product : unsold) names << product.name;
  // Palm oil is missing although its id differs from the one sold, since the sold name PALM OIL
  // matches in any case. The list keeps the order of the products and stops at eight, so Kenkey,
  // also unsold, is cut off.
  EXPECT_EQ(names, (QStringList{"Beans", "Corn", "Eggs", "Flour", "Garri", "Honey", "Ink", "Jam"}));

  // The tab is built without a parent, so the unique_ptr owns it and deletes it together with its
  // child widgets.
  std::unique_ptr<QWidget> tab(buildOwnerReportTab(3, reportData({.sales = sales}, products)));
  const QList<PosOwnerReportProductRow*> top = productRowsOf(tab.get(), "Top selling items");
  ASSERT_EQ(top.size(), 3);
  EXPECT_EQ(top[0]->subtitle(), QStringLiteral("3 sold | GHS 120.00 received"));
  EXPECT_EQ(top[0]->badge()->label(), QStringLiteral("3"));
  const QList<PosOwnerReportProductRow*> slow = productRowsOf(tab.get(), "Slow or unsold items");
  ASSERT_EQ(slow.size(), 8);
  EXPECT_EQ(slow[0]->badge()->label(), QStringLiteral("No sale"));
  EXPECT_EQ(slow[0]->badge()->tone(), StatusTone::warning);

  std::unique_ptr<QWidget> empty(buildOwnerReportTab(3, reportData({})));
  // With neither sales nor products there are two lists with nothing to show, and both have their
  // own empty state.
  EXPECT_EQ(empty->findChildren<EmptyStateView*>().size(), 2);
}

TEST(OwnerReportTabsTest, TaxRatesAreWrittenShortAndOnlyTheFirstTwoBecomeMetrics) {
  // The total is given by hand and matches the three taxes below, 15 + 10 + 5 = 30.
  SalesReportSummary report{.tax = 30};
  report.taxBreakdown = {{.code = "A",
                          .label = "VAT",
                          .ratePercent = 15,
                          .taxableSales = 100,
                          .taxAmount = 15,
                          .saleIds = {"s1", "s2"}},
                         {.code = "B",
                          .label = "NHIL",
                          .ratePercent = 12.5,
                          .taxableSales = 80,
                          .taxAmount = 10,
                          .saleIds = {"s1"}},
                         {.code = "C",
                          .label = "Levy",
                          .ratePercent = 0,
                          .taxableSales = 50,
                          .taxAmount = 5,
                          .saleIds = {"s2"}}};
  const OwnerReportData data = reportData(report);
  std::unique_ptr<QWidget> summary(buildOwnerReportTab(0, data));
  // Levy is the third tax, so it gets no tile here, yet its 5.00 is still within the tax total of
  // 30.00. The rates drop zeros they do not need, 15% and 12.5%. The report has no sales, which
  // leaves the other figures at zero.
  EXPECT_EQ(metricsOf(summary.get()),
            (QStringList{"Today sales = GHS 0.00", "Before refund/reversal = GHS 0.00",
                         "Received money = GHS 0.00", "Tax total = GHS 30.00",
                         "VAT 15% = GHS 15.00", "NHIL 12.5% = GHS 10.00", "Cash total = GHS 0.00",
                         "MoMo total = GHS 0.00", "Item count = 0"}));
  std::unique_ptr<QWidget> sales(buildOwnerReportTab(1, data));
  const QList<PosOwnerReportProductRow*> tax = productRowsOf(sales.get(), "Tax summary");
  // The table on the sales tab has no limit of two and shows Levy as well. Its rate is 0, so the
  // title leaves out the brackets.
  EXPECT_EQ(titlesOf(tax), (QStringList{"VAT (15%)", "NHIL (12.5%)", "Levy"}));
  // The number of receipts is the number of sale ids listed for the tax, two for VAT.
  EXPECT_EQ(tax[0]->subtitle(), QStringLiteral("Base GHS 100.00 across 2 receipt(s)"));
  EXPECT_EQ(tax[2]->badge()->label(), QStringLiteral("GHS 5.00"));
}

TEST(OwnerReportTabsTest, MoreThanEightSalesListTheNewestEightAndTrendTheNewestSeven) {
  const LocalZone zone(kEuropeanZone);
  // The ten sales below add up to 468, not 432. The badge checked further down shows 432.00, so it
  // has to come from this field and not from a new sum.
  SalesReportSummary report{.netSales = 432};
  for (int i = 0; i < 10; ++i) {
    // Newest first; the third one a refund.
    Sale sale = saleOf(QStringLiteral("sale_%1").arg(i), i == 2 ? -25.0 : 50.0 + i, {},
                       {reportLine("rice", "Rice", i == 2 ? -1 : 2, 10)});
    // 23:30 UTC is 00:30 on the next day in this zone, so a date taken in UTC would be a day
    // early. Going back one day with each step keeps the list newest first, the order the tabs
    // take it in.
    sale.createdAt = reportUtc("2026-03-10T23:30:00Z").addDays(-i);
    report.sales.push_back(sale);
  }
  const OwnerReportData data = reportData(report);
  std::unique_ptr<QWidget> sales(buildOwnerReportTab(1, data));
  const QList<PosOwnerReportProductRow*> rows = productRowsOf(sales.get(), "Income summary for owner");
  // Three rows of totals come first and then eight receipts, so the receipt with index i is row 3
  // + i. The refund is row 5, and the last row is sale_7.
  ASSERT_EQ(rows.size(), 3 + 8);
  // The text counts all ten sales, although just eight of them are listed.
  EXPECT_EQ(rows[0]->subtitle(), QStringLiteral("10 receipt(s) after refunds and reversals"));
  EXPECT_EQ(rows[0]->badge()->label(), QStringLiteral("GHS 432.00"));
  EXPECT_EQ(rows[2]->badge()->tone(), StatusTone::warning);  // refunds of 25.00
  EXPECT_EQ(rows[3]->title(), QStringLiteral("sale_0"));
  EXPECT_EQ(rows[3]->subtitle(), QStringLiteral("2 item(s) | 11/03/2026 00:30"));
  EXPECT_EQ(rows[5]->badge()->label(), QStringLiteral("GHS -25.00"));
  EXPECT_EQ(rows[5]->badge()->tone(), StatusTone::warning);
  // The refund line has a quantity of -1, but the number of items is shown without its sign; the
  // minus appears on the amount.
  EXPECT_EQ(rows[5]->subtitle().left(9), QStringLiteral("1 item(s)"));
  EXPECT_EQ(rows.back()->title(), QStringLiteral("sale_7"));

  std::unique_ptr<QWidget> summary(buildOwnerReportTab(0, data));
  auto* trend = summary->findChild<SalesTrendCard*>();
  ASSERT_NE(trend, nullptr);
  ASSERT_NE(trend->chart(), nullptr);
  // The trend takes fewer sales than the list, the first seven, and keeps them newest first.
  ASSERT_EQ(trend->chart()->points().size(), 7);
  EXPECT_EQ(trend->chart()->points()[0].label, QStringLiteral("03/11"));
  // The refund of -25 enters the trend as 25, so it gets a bar by its size and is not flattened to
  // the base height.
  EXPECT_EQ(trend->chart()->points()[2].value, 25);
  EXPECT_EQ(trend->badge()->label(), QStringLiteral("7 points"));
}

TEST(OwnerReportTabsTest, ShiftsCustomersAndStockAttention) {
  const LocalZone zone(kEuropeanZone);
  SalesReportSummary report;
  // Four states of a shift: still open without a count, closed 10 short, closed even, and closed
  // with a difference that is just rounding from adding doubles.
  report.shiftTotals = {{.shiftId = "shift_open",
                         .operatorId = "cashier_kofi",
                         .openedAt = reportUtc("2026-03-02T08:00:00Z"),
                         .openingCash = 100,
                         .expectedCash = 160,
                         .netSales = 60},
                        {.shiftId = "shift_short",
                         .operatorId = "",
                         .openedAt = reportUtc("2026-03-01T08:00:00Z"),
                         .closedAt = reportUtc("2026-03-01T17:00:00Z"),
                         .openingCash = 100,
                         .expectedCash = 150,
                         .countedCash = 140,
                         .difference = -10,
                         .netSales = 50},
                        {.shiftId = "shift_even",
                         .operatorId = "owner_ama",
                         .openedAt = reportUtc("2026-02-28T08:00:00Z"),
                         .closedAt = reportUtc("2026-02-28T17:00:00Z"),
                         .expectedCash = 20,
                         .countedCash = 20,
                         .difference = 0},
                        // Closed with its expected cash summed as doubles.
                        {.shiftId = "shift_hair",
                         .operatorId = "owner_ama",
                         .openedAt = reportUtc("2026-02-27T08:00:00Z"),
                         .closedAt = reportUtc("2026-02-27T17:00:00Z"),
                         .expectedCash = 253.17000000000002,
                         .countedCash = 253.17,
                         .difference = -2e-14}};
  // The walk-in customer has no id and must still be listed under its name.
  report.customerTotals = {
      {.customerId = "c1", .customerName = "Ama", .netSales = 80, .saleIds = {"s1", "s2"}},
      {.customerName = "Walk-in", .netSales = 20, .saleIds = {"s3"}}};
  const OwnerReportData data = reportData(
      report, {{.id = "p1", .name = "Rice", .unitPrice = 10, .stockOnHand = 3, .reorderLevel = 5}});

  std::unique_ptr<QWidget> shifts(buildOwnerReportTab(5, data));
  const QList<PosOwnerReportProductRow*> rows = productRowsOf(shifts.get(), "Staff shift cash check");
  ASSERT_EQ(rows.size(), 4);
  // The title takes its role from the start of the operator id, cashier_kofi giving Cashier and
  // owner_ama giving Owner. With an empty operator id the shift id is shown in its place.
  EXPECT_EQ(titlesOf(rows), (QStringList{"Staff shift for Cashier", "Staff shift shift_short",
                                         "Staff shift for Owner", "Staff shift for Owner"}));
  // An open shift writes words where the count and the difference would be, and its tone is
  // success, not warning. The opening time is local, 08:00 UTC shown as 09:00.
  EXPECT_EQ(rows[0]->subtitle(),
            QStringLiteral("Opened 02/03/2026 09:00 - Opening GHS 100.00 - Expected GHS 160.00 - "
                           "Counted not closed yet - Difference open"));
  EXPECT_EQ(rows[0]->badge()->tone(), StatusTone::success);
  // 42 is the length of the expected ending, so it has to change together with that text. The same
  // goes for the 62 further down.
  EXPECT_EQ(rows[1]->subtitle().right(42),
            QStringLiteral("Counted GHS 140.00 - Difference GHS -10.00"));
  EXPECT_EQ(rows[1]->badge()->tone(), StatusTone::warning);
  EXPECT_EQ(rows[2]->badge()->tone(), StatusTone::success);
  EXPECT_EQ(rows[3]->subtitle().right(62),
            QStringLiteral("Expected GHS 253.17 - Counted GHS 253.17 - Difference GHS 0.00"));
  // A difference of -2e-14 must not turn the row into a warning, nor be written as -0.00. It is
  // treated like an even shift, while the 10 missing above does give a warning.
  EXPECT_EQ(rows[3]->badge()->tone(), StatusTone::success);

  std::unique_ptr<QWidget> customers(buildOwnerReportTab(4, data));
  const QList<PosOwnerReportProductRow*> people = productRowsOf(customers.get(), "Customer balances");
  EXPECT_EQ(titlesOf(people), (QStringList{"Ama", "Walk-in"}));
  EXPECT_EQ(people[0]->subtitle(), QStringLiteral("2 receipt(s)"));

  std::unique_ptr<QWidget> stock(buildOwnerReportTab(6, data));
  EXPECT_EQ(metricsOf(stock.get()).first(), QStringLiteral("Low stock = 1"));
  EXPECT_EQ(stock->findChild<MetricWrap*>()->tiles().first()->data().tone, StatusTone::warning);
  const QList<PosOwnerReportProductRow*> attention = productRowsOf(stock.get(), "Stock attention");
  EXPECT_EQ(attention[0]->badge()->label(), QStringLiteral("1"));  // no photo
  // Three units at a price of 10 make 30.00.
  EXPECT_EQ(attention[2]->badge()->label(), QStringLiteral("GHS 30.00"));

  std::unique_ptr<QWidget> board(buildOwnerReportTab(0, data));
  QStringList tiles;
  for (const PosOwnerAttentionTile* tile : board->findChildren<PosOwnerAttentionTile*>()) {
    tiles << tile->subtitle() + QStringLiteral(" / ") + tile->badge()->label();
  }
  // The first tile says Closed although the report lists shift_open without a closing time. An
  // entry in shiftTotals alone does not count as the shift now open.
  EXPECT_EQ(tiles, (QStringList{"No cash shift is currently open. / Closed",
                                "1 low | 0 out | 0 expiring | 0 expired / Review"}));
}

TEST(CloseShiftDialogTest, OnlyAFiniteNumberIsCountedCash) {
  // Blanks around the number are dropped, but a text of blanks is no value, which is not the same
  // as a count of 0. A decimal comma or a word after the number rejects the whole text and does
  // not keep its first part. NaN, Infinity and 1e400, which is too large for a double, are refused
  // as not finite, while a negative number is accepted.
  forEachCase<std::pair<QString, std::optional<double>>>(
      {{" 60.00 ", 60},
       {"12.5", 12.5},
       {"-5", -5},
       {"+7", 7},
       {"0", 0},
       {"abc", std::nullopt},
       {"12,5", std::nullopt},
       {"", std::nullopt},
       {"   ", std::nullopt},
       {"NaN", std::nullopt},
       {"Infinity", std::nullopt},
       {"1e400", std::nullopt},
       {"5 cedis", std::nullopt}},
      [](const auto& c) {
        EXPECT_EQ(countedCashValue(c.first), c.second) << c.first.toStdString();
      });
}

// ---- Exports ------------------------------------------------------------------------

TEST(OwnerReportExportsTest, StockAttentionQuotesEveryCellAndGuardsFormulas) {
  const std::vector<Product> products = {{.id = "a",
                                          .sku = "SKU-1",
                                          .name = "Tray \"large\", steel",
                                          .unitPrice = 12.5,
                                          .stockOnHand = 5,
                                          .imageUrl = QStringLiteral("/img/a.png"),
                                          .costPrice = 8,
                                          .reorderLevel = 5,
                                          .expiryDate = reportUtc("2026-09-01T00:00:00Z")},
                                         {.id = "b",
                                          .sku = "=1+1",
                                          .name = "@cmd",
                                          .unitPrice = 3,
                                          .stockOnHand = 5,
                                          .reorderLevel = 4,
                                          .isAvailable = false},
                                         {.id = "c",
                                          .sku = "-2",
                                          .name = "Loose tea",
                                          .unitPrice = 3,
                                          .stockOnHand = 0,
                                          .isStockTracked = false},
                                         {.id = "d",
                                          .sku = "S-4",
                                          .name = "Delivery",
                                          .unitPrice = 20,
                                          .stockOnHand = 1,
                                          .reorderLevel = 9,
                                          .unitType = ProductUnitType::service},
                                         {.id = "e",
                                          .sku = "FREE",
                                          .name = "Sample",
                                          .stockOnHand = -2}};
  // Stock 5 at reorder level 5 is low, with values 5 * 8 = 40.00 and 5 * 12.5 = 62.50. Unlike in
  // StockReportSummary, the untracked tea with no stock is out_of_stock here, and the service
  // shows a missing photo; the service stays healthy below its reorder level. The sku -2 gets the
  // guard, but the stock of -2 stays a number. With no price, that stock is worth 0.00 without a
  // minus sign.
  EXPECT_EQ(ReportCsvExport::stockRisk(products),
            QStringLiteral(
                "sku,name,stockOnHand,reorderLevel,status,costValue,sellingValue,expiryDate,"
                "imageState,availability\n"
                "\"SKU-1\",\"Tray \"\"large\"\", steel\",\"5\",\"5\",\"low_stock\",\"40.00\","
                "\"62.50\",\"2026-09-01T00:00:00.000Z\",\"ready\",\"available\"\n"
                "\"'=1+1\",\"'@cmd\",\"5\",\"4\",\"healthy\",\"0.00\",\"15.00\",\"\",\"missing\","
                "\"unavailable\"\n"
                "\"'-2\",\"Loose tea\",\"0\",\"0\",\"out_of_stock\",\"0.00\",\"0.00\",\"\","
                "\"missing\",\"available\"\n"
                "\"S-4\",\"Delivery\",\"1\",\"9\",\"healthy\",\"0.00\",\"20.00\",\"\",\"missing\","
                "\"available\"\n"
                "\"FREE\",\"Sample\",\"-2\",\"0\",\"out_of_stock\",\"0.00\",\"0.00\",\"\","
                "\"missing\",\"available\"\n"));
  // The guard on a text column, with a number beside it that stays one.
  forEachCase<std::pair<QString, QString>>(
      {{"=SUM(A1)", "'=SUM(A1)"},
       {"+1", "'+1"},
       {"-x", "'-x"},
       {"@a", "'@a"},
       {"\tx", "'\tx"},
       {"\rx", "'\rx"},
       {"a=1", "a=1"},
       {"", ""},
       // One more "'" before a formula already behind one, so reading the
       // file back gives the name as typed.
       {"'=1", "''=1"},
       {"'x", "'x"}},
      [](const auto& c) {
        QString cell = c.first;
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // The guard picks its columns by the names in the header row, so -1 under qty stays as it
        // is. The cell is quoted, so the carriage return case must remain inside its cell and not
        // end the row.
        EXPECT_EQ(guardCsvTextColumns(QStringLiteral("\"name\",\"qty\"\n\"") + cell +
                                          QStringLiteral("\",\"-1\""),
                                      {QStringLiteral("name")}),
                  QStringLiteral("\"name\",\"qty\"\n\"") + c.second + QStringLiteral("\",\"-1\""));
      });
}

TEST(OwnerReportExportsTest, ServiceTextsGuardTheirTextColumnsAndLeaveAmountsAsNumbers) {
  // The cells hold what a plain split at commas and line breaks would get wrong: doubled quotes, a
  // comma and a line break. The second line of Plain starts with an equals sign but gets no guard,
  // because the first character of the cell decides. The empty sku stays empty.
  const QString csv = QStringLiteral(
      "\"productId\",\"sku\",\"productName\",\"quantity\",\"revenue\"\n"
      "\"=id\",\"+sku\",\"@name \"\"x\"\", y\",\"-3\",\"-12.50\"\n"
      "\"p2\",\"\",\"Plain\n=two lines\",\"1\",\"2.00\"");
  EXPECT_EQ(guardCsvTextColumns(csv, {"productId", "sku", "productName"}),
            QStringLiteral("\"productId\",\"sku\",\"productName\",\"quantity\",\"revenue\"\n"
                           "\"'=id\",\"'+sku\",\"'@name \"\"x\"\", y\",\"-3\",\"-12.50\"\n"
                           "\"p2\",\"\",\"Plain\n=two lines\",\"1\",\"2.00\""));
  // A final line break stays; nothing else is added.
  EXPECT_EQ(guardCsvTextColumns(QStringLiteral("\"sku\"\n\"@x\"\n"), {"sku"}),
            QStringLiteral("\"sku\"\n\"'@x\"\n"));

  SalesReportSummary report;
  // A refund whose id, customer name and item name all start with a formula character, so guarded
  // texts and negative amounts end up in the same rows.
  Sale sale =
      saleOf("=HYPERLINK(1)", -12, {pay(PaymentMethod::cash, -12)}, {reportLine("p1", "-Tea", -1, 12)});
  sale.customerName = QStringLiteral("@Kofi");
  report.sales = {sale};
  // Product and customer totals are filled in by hand, since reportData does not work them out
  // from the sales.
  report.productPerformance = {
      {.productId = "p1", .productName = "-Tea", .quantity = -1, .revenue = -12}};
  report.customerTotals = {
      {.customerId = "+c", .customerName = "@Kofi", .netSales = -12, .saleIds = {"=HYPERLINK(1)"}}};
  const OwnerReportData data = reportData(report);
  const SalesReportService service;
  const QString products = ownerReportExportCsv(OwnerReportExportKind::products, data, service);
  // The row has a guard on the name, while quantity and revenue keep a bare minus, so a
  // spreadsheet can still add them up.
  EXPECT_TRUE(products.contains(QStringLiteral("\"p1\",\"\",\"'-Tea\",\"-1\",\"-12.00\"")))
      << products.toStdString();
  const QString sales = ownerReportExportCsv(OwnerReportExportKind::sales, data, service);
  EXPECT_TRUE(sales.contains(QStringLiteral("\"'=HYPERLINK(1)\""))) << sales.toStdString();
  EXPECT_TRUE(sales.contains(QStringLiteral("\"'@Kofi\""))) << sales.toStdString();
  // The last column is an amount, and the text ends without a line break, unlike the stock export,
  // which closes its last row with one.
  EXPECT_TRUE(sales.endsWith(QStringLiteral("\"-12.00\""))) << sales.toStdString();
  const QString customers = ownerReportExportCsv(OwnerReportExportKind::customers, data, service);
  EXPECT_TRUE(customers.endsWith(QStringLiteral("\"'+c\",\"'@Kofi\",\"-12.00\",\"1\"")))
      << customers.toStdString();
}

TEST(OwnerReportExportsTest, FileNamesCarryTheRangeButTheStockOneAndTheLocalTime) {
  const LocalZone zone(kEuropeanZone);
  const UtcDateTime now = reportUtc("2026-03-07T13:05:09.123456Z");
  // 13:05 UTC is 14:05 here in March and 15:05 in July, so the offset is that of the given date
  // and not a fixed one. Colons and the dot become hyphens, as Windows allows no colon in a file
  // name. The fraction has six digits for microseconds and three when milliseconds are enough.
  EXPECT_EQ(exportTimeText(now), QStringLiteral("2026-03-07T14-05-09-123456"));
  EXPECT_EQ(exportTimeText(reportUtc("2026-07-07T13:05:09.120Z")),
            QStringLiteral("2026-07-07T15-05-09-120"));
  struct Case {
    OwnerReportExportKind kind;
    ReportsDateRange range;
    QString name;
  };
  using K = OwnerReportExportKind;
  // The stock export has no range in its name even when one is passed, here month. The other seven
  // end in the name of their range.
  forEachCase<Case>(
      {{K::summary, ReportsDateRange::all, "velmorant-business-report-all"},
       {K::sales, ReportsDateRange::today, "velmorant-sales-summary-today"},
       {K::products, ReportsDateRange::week, "velmorant-item-performance-week"},
       {K::stock, ReportsDateRange::month, "velmorant-stock-attention"},
       {K::payments, ReportsDateRange::yesterday, "velmorant-cash-movement-yesterday"},
       {K::tax, ReportsDateRange::custom, "velmorant-tax-breakdown-custom"},
       {K::customers, ReportsDateRange::all, "velmorant-customer-report-all"},
       {K::shifts, ReportsDateRange::all, "velmorant-shift-report-all"}},
      [&](const Case& c) {
        EXPECT_EQ(exportFileName(ownerReportExportPrefix(c.kind, c.range), now),
                  c.name + QStringLiteral("_2026-03-07T14-05-09-123456.csv"));
      });
}

}  // namespace
}  // namespace velmorant
