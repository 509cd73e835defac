#pragma once

// What the owner reports page shows, computed afresh on every build from
// the controller's records: the chosen date range as local calendar days,
// the sales report of that range and filters, the receipt figures of the
// range and of today, the stock summary and the open cash shift. Nothing
// here touches a widget, so it can be checked and timed on its own.

#include "core_domain/catalog/product.h"
#include "core_domain/sales/payment_method.h"
#include "core_domain/staff/session_record.h"
#include "core_domain/utc_date_time.h"
#include "features/common/sales_history_summary.h"
#include "reports/sales_report_service.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmorant {

// The page's date ranges, in chip order; their value names are part of the
// export file names.
enum class ReportsDateRange { all, today, yesterday, week, month, custom };

inline constexpr std::array<ReportsDateRange, 5> kReportsRangeChips = {
    ReportsDateRange::all, ReportsDateRange::today, ReportsDateRange::yesterday,
    ReportsDateRange::week, ReportsDateRange::month};

// "all", "today", "yesterday", "week", "month", "custom".
QString reportsDateRangeName(ReportsDateRange range);

// A picked run of calendar days, both included.
struct ReportsCustomRange {
  QDate start;
  QDate end;

  friend bool operator==(const ReportsCustomRange&, const ReportsCustomRange&) = default;
};

// The first and last moment a range covers; an absent bound is open.
struct ReportsRangeBounds {
  std::optional<UtcDateTime> start;
  std::optional<UtcDateTime> end;

  friend bool operator==(const ReportsRangeBounds&, const ReportsRangeBounds&) = default;
};

// The bounds of a range on the local calendar of `today`: whole local days
// from their first to their last moment, so a day on which the clocks
// change is still one whole day. "This week" runs from Monday to today,
// "This month" from the 1st to the month's last day; a custom range without
// a pick, and "All history", are open on both sides.
ReportsRangeBounds reportsRangeBounds(ReportsDateRange range, const QDate& today,
                                      const std::optional<ReportsCustomRange>& custom);

// "All history", "Today", "Yesterday", "This week", "This month"; a picked
// custom range as "MM/DD - MM/DD", else "Custom range".
QString reportsRangeLabel(ReportsDateRange range, const std::optional<ReportsCustomRange>& custom);

// The shift filter's text of a cash session id: the id, or its first 18
// characters and "…" when it is longer.
QString reportsShiftFilterLabel(const QString& sessionId);

// Stock figures over the products that affect inventory (stock-tracked and
// not a service); the others are skipped.
struct StockReportSummary {
  std::int64_t lowStockCount = 0;
  std::int64_t outOfStockCount = 0;
  std::int64_t expiringCount = 0;
  std::int64_t expiredCount = 0;
  std::int64_t missingPhotoCount = 0;
  std::int64_t unavailableCount = 0;
  double costValue = 0;
  double saleValue = 0;
  double profitValue = 0;

  // The six counts together.
  std::int64_t reviewCount() const;
  // Any count above 0.
  bool needsReview() const { return reviewCount() > 0; }

  static StockReportSummary fromProducts(const std::vector<Product>& products,
                                         const UtcDateTime& now, std::int64_t expiryWarningDays);

  friend bool operator==(const StockReportSummary&, const StockReportSummary&) = default;
};

// The payment, customer and shift filters; absent = all.
struct OwnerReportFilters {
  std::optional<PaymentMethod> paymentMethod;
  std::optional<QString> customerId;
  std::optional<QString> sessionId;

  bool any() const { return paymentMethod || customerId || sessionId; }
  friend bool operator==(const OwnerReportFilters&, const OwnerReportFilters&) = default;
};

// Where the page gets a sales report: the controller's buildSalesReport,
// shared so a build's report is never copied.
using OwnerSalesReportSource =
    std::function<std::shared_ptr<const SalesReportSummary>(const SalesReportFilter&)>;

// The scope's products, favourites first, then by name; shared between the
// builds that read them.
using OwnerReportProducts = std::shared_ptr<const std::vector<Product>>;

// What the page reads for one build besides the two sales reports.
struct OwnerReportInputs {
  ReportsDateRange range = ReportsDateRange::today;
  std::optional<ReportsCustomRange> customRange;
  OwnerReportFilters filters;
  UtcDateTime now;
  OwnerReportProducts products;
  std::int64_t expiryWarningDays = 30;
  std::optional<SessionRecord> openSession;
};

struct OwnerReportData {
  ReportsDateRange range = ReportsDateRange::today;
  QString rangeLabel;
  ReportsRangeBounds bounds;
  std::shared_ptr<const SalesReportSummary> report;       // the range with the filters
  std::shared_ptr<const SalesReportSummary> todayReport;  // today, no filters
  SalesHistorySummary receipts;                           // of the report's sales
  SalesHistorySummary today;                              // of today's sales
  StockReportSummary stock;
  OwnerReportProducts productList;
  std::optional<SessionRecord> openSession;

  // The report's sales, newest first.
  const std::vector<Sale>& sales() const { return report->sales; }
  // The scope's products (none when none were given).
  const std::vector<Product>& products() const;

  // Asks `source` for the range's report and today's, then sums them up.
  static OwnerReportData compute(OwnerReportInputs inputs, const OwnerSalesReportSource& source);
};

}  // namespace velmorant
