/*
 * Derives the summary's average from stored totals, avoiding division by zero.
 */
#include "reports/sales_report_summary.h"

namespace velmorant {

double SalesReportSummary::averageSaleValue() const {
  if (sales.empty()) return 0;
  return netSales / static_cast<double>(sales.size());
}

}  // namespace velmorant
