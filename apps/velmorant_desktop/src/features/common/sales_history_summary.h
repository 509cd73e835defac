#pragma once

#include "core_domain/sales/sale.h"
#include "reports/sales_report_summary.h"

#include <cstdint>
#include <vector>

namespace velmorant {

// The receipt figures of a list of retail sales, as the receipts workspace
// and the owner reports show them. A sale whose total is below 0 is a
// refund. Payments count as stored, by method; a sale without payments
// counts its signed total as "other". Stored subtotals, discounts and taxes
// take no part. Each money figure is the exact sum of its amounts as they
// read (FigureSum).
struct SalesHistorySummary {
  std::int64_t receiptCount = 0;
  double grossTotal = 0;   // totals of the sales that are not refunds
  double netTotal = 0;     // sales less refunds
  double refundTotal = 0;  // sizes of the refund totals
  double cashTotal = 0;
  double mobileMoneyTotal = 0;
  double cardTotal = 0;
  double otherTotal = 0;         // bank transfers, other means, and sales without payments
  std::int64_t itemCount = 0;    // line quantities with their signs
  std::int64_t queuedCount = 0;  // not yet synced
  std::int64_t syncedCount = 0;

  // All zeros for an empty list.
  static SalesHistorySummary fromSales(const std::vector<Sale>& sales);
  // The figures of fromSales(report.sales), with the item count and the
  // payment sums the report has already added up taken from it: one pass
  // over the sales themselves instead of one over all their lines and
  // payments.
  static SalesHistorySummary fromReport(const SalesReportSummary& report);

  friend bool operator==(const SalesHistorySummary&, const SalesHistorySummary&) = default;
};

}  // namespace velmorant
