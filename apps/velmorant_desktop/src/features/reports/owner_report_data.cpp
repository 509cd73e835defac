/*
 * Resolves a date range into local-day bounds, fetches the sales reports for it and condenses
 * them, with the stock figures, into one value. compute drives the rest: it takes today's date
 * once from inputs.now, derives label and bounds from it, asks the source for the range's report
 * and then for today's, and sums up receipts and stock. Both reports are dereferenced right away,
 * so the source must not return null.
 */
#include "features/reports/owner_report_data.h"

#include "core_domain/text_utils.h"
#include "data_local/gold/gold_exact_amount.h"

namespace velmorant {
namespace {

constexpr qsizetype kShiftLabelLength = 18;

QString monthDayText(const QDate& date) { return date.toString(QStringLiteral("MM/dd")); }

}  // namespace

QString reportsDateRangeName(ReportsDateRange range) {
  switch (range) {
    case ReportsDateRange::all:
      return QStringLiteral("all");
    case ReportsDateRange::today:
      return QStringLiteral("today");
    case ReportsDateRange::yesterday:
      return QStringLiteral("yesterday");
    case ReportsDateRange::week:
      return QStringLiteral("week");
    case ReportsDateRange::month:
      return QStringLiteral("month");
    case ReportsDateRange::custom:
      return QStringLiteral("custom");
  }
  // Reached only by a value outside the enumerators; it gets the same name as the open range.
  return QStringLiteral("all");
}

ReportsRangeBounds reportsRangeBounds(ReportsDateRange range, const QDate& today,
                                      const std::optional<ReportsCustomRange>& custom) {
  const auto days = [](const QDate& first, const QDate& last) {
    const SalesReportPeriod period = localDaysPeriod(first, last);
    return ReportsRangeBounds{period.start, period.end};
  };
  switch (range) {
    case ReportsDateRange::all:
      return {};
    case ReportsDateRange::today:
      return days(today, today);
    case ReportsDateRange::yesterday:
      return days(today.addDays(-1), today.addDays(-1));
    case ReportsDateRange::week:
      // dayOfWeek counts Monday as 1 and Sunday as 7: on a Wednesday (3) this goes back 2 days, on
      // a Monday 0.
      return days(today.addDays(1 - today.dayOfWeek()), today);
    case ReportsDateRange::month: {
      const QDate first(today.year(), today.month(), 1);
      // One day before the next month's 1st, so month lengths need no table: February 1 goes to
      // March 1 and back to the 28th or 29th. Unlike the week, the end may lie after today.
      return days(first, first.addMonths(1).addDays(-1));
    }
    case ReportsDateRange::custom:
      if (!custom) return {};
      return days(custom->start, custom->end);
  }
  return {};
}

QString reportsRangeLabel(ReportsDateRange range, const std::optional<ReportsCustomRange>& custom) {
  switch (range) {
    case ReportsDateRange::all:
      return QStringLiteral("All history");
    case ReportsDateRange::today:
      return QStringLiteral("Today");
    case ReportsDateRange::yesterday:
      return QStringLiteral("Yesterday");
    case ReportsDateRange::week:
      return QStringLiteral("This week");
    case ReportsDateRange::month:
      return QStringLiteral("This month");
    case ReportsDateRange::custom:
      if (!custom) return QStringLiteral("Custom range");
      return monthDayText(custom->start) + QStringLiteral(" - ") + monthDayText(custom->end);
  }
  return {};
}

QString reportsShiftFilterLabel(const QString& sessionId) {
  if (sessionId.size() <= kShiftLabelLength) return sessionId;
  // A cut label is 19 characters long, the ellipsis included.
  return sessionId.left(kShiftLabelLength) + QChar(0x2026);
}

std::int64_t StockReportSummary::reviewCount() const {
  // This adds up findings, not products: one product that is low, expired and without a photo
  // counts three times.
  return lowStockCount + outOfStockCount + expiringCount + expiredCount + missingPhotoCount +
         unavailableCount;
}

StockReportSummary StockReportSummary::fromProducts(const std::vector<Product>& products,
                                                    const UtcDateTime& now,
                                                    std::int64_t expiryWarningDays) {
  StockReportSummary summary;
  // Each line's value as it reads, summed exactly.
  FigureSum saleValue;
  FigureSum costValue;
  FigureSum profitValue;
  for (const Product& product : products) {
    if (!product.affectsInventory()) continue;
    // A product is either out or low, never both: stock 0 with reorder level 5 is out, stock 5
    // with level 5 is low.
    if (product.stockOnHand < 1) {
      ++summary.outOfStockCount;
    } else if (product.reorderLevel >= product.stockOnHand) {
      ++summary.lowStockCount;
    }
    // Expired is tested first, so an expired product is not counted as expiring too.
    if (product.isExpired(now)) {
      ++summary.expiredCount;
    } else if (product.isExpiringWithin(now, expiryWarningDays)) {
      ++summary.expiringCount;
    }
    // An absent image URL and one of blanks alone count the same.
    if (trimText(product.imageUrl.value_or(QString())).isEmpty()) ++summary.missingPhotoCount;
    if (!product.isAvailable) ++summary.unavailableCount;
    const auto stock = static_cast<double>(product.stockOnHand);
    saleValue.add(product.unitPrice * stock);
    costValue.add(product.costPrice * stock);
    // Price and cost go in as two terms, the same ones the other sums take: 4 in stock at price 5
    // and cost 3 add 20 and -12, a profit of 8.
    profitValue.add(product.unitPrice * stock);
    profitValue.add(-(product.costPrice * stock));
  }
  summary.saleValue = saleValue.value();
  summary.costValue = costValue.value();
  summary.profitValue = profitValue.value();
  return summary;
}

const std::vector<Product>& OwnerReportData::products() const {
  // Static, so the returned reference stays valid after the call when there is no list.
  static const std::vector<Product> none;
  return productList ? *productList : none;
}

OwnerReportData OwnerReportData::compute(OwnerReportInputs inputs,
                                         const OwnerSalesReportSource& source) {
  OwnerReportData data;
  const QDate today = inputs.now.toQDateTime().toLocalTime().date();
  data.range = inputs.range;
  data.rangeLabel = reportsRangeLabel(inputs.range, inputs.customRange);
  data.bounds = reportsRangeBounds(inputs.range, today, inputs.customRange);
  data.report = source(SalesReportFilter{.start = data.bounds.start,
                                         .end = data.bounds.end,
                                         .customerId = inputs.filters.customerId,
                                         .paymentMethod = inputs.filters.paymentMethod,
                                         .sessionId = inputs.filters.sessionId});
  const SalesReportPeriod todayPeriod = localDaysPeriod(today, today);
  data.todayReport = source(SalesReportFilter{.start = todayPeriod.start, .end = todayPeriod.end});
  // Must come before the stock summary: data.products() reads productList, and inputs.products is
  // null after the move.
  data.productList = std::move(inputs.products);
  data.receipts = SalesHistorySummary::fromReport(*data.report);
  data.today = SalesHistorySummary::fromReport(*data.todayReport);
  data.stock =
      StockReportSummary::fromProducts(data.products(), inputs.now, inputs.expiryWarningDays);
  data.openSession = std::move(inputs.openSession);
  return data;
}

}  // namespace velmorant
