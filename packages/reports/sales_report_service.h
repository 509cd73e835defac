#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/sales/customer.h"
#include "core_domain/staff/cash_movement.h"
#include "core_domain/staff/session_record.h"
#include "reports/sales_report_summary.h"

#include <QDate>

namespace velmorant {

// Which sales a report counts. Both bounds are included; an absent bound, a
// blank customer or shift id and an absent method do not narrow the report.
struct SalesReportFilter {
  std::optional<UtcDateTime> start{};
  std::optional<UtcDateTime> end{};
  std::optional<QString> customerId{};
  std::optional<PaymentMethod> paymentMethod{};
  std::optional<QString> sessionId{};
};

// The first and the last microsecond of a run of days on the local clock.
struct SalesReportPeriod {
  UtcDateTime start{};
  UtcDateTime end{};
};

// From the start of local day `first` to the end of local day `last`.
SalesReportPeriod localDaysPeriod(const QDate& first, const QDate& last);

// Builds the owner's sales report from the records it is handed and writes
// it as CSV texts. It keeps no state and reads nothing else, so one constant
// instance serves every caller.
class SalesReportService {
 public:
  // The completed and refunded sales that pass the filter, summarised. Every
  // given shift is listed in the shift totals, also those without sales in
  // the period; cash movements count whatever their date.
  SalesReportSummary buildSalesReport(std::vector<Sale> sales, const std::vector<Product>& products,
                                      const std::vector<Customer>& customers,
                                      const std::vector<SessionRecord>& shifts,
                                      const std::vector<CashMovement>& cashMovements,
                                      const SalesReportFilter& filter = {}) const;

  // CSV texts: every cell in double quotes (inner quotes doubled), cells
  // joined by ",", rows by "\n" with none after the last; amounts with two
  // decimals, times in the stored UTC form, missing values as empty cells.
  QString buildSummaryCsv(const SalesReportSummary& summary) const;
  QString buildDetailedSalesCsv(const SalesReportSummary& summary) const;
  QString buildProductPerformanceCsv(const SalesReportSummary& summary) const;
  QString buildPaymentBreakdownCsv(const SalesReportSummary& summary) const;
  QString buildTaxBreakdownCsv(const SalesReportSummary& summary) const;
  QString buildCustomerReportCsv(const SalesReportSummary& summary) const;
  QString buildShiftReportCsv(const SalesReportSummary& summary) const;
};

// A closed shift's counted cash less its expected cash, as an exact decimal
// difference: a count equal to the expected cash differs by exactly 0.
double shiftCashDifference(const SessionRecord& shift);

// The taxes a report shows for a sale: its own tax lines; without any, one
// line "TAX"/"Tax" at rate 0 for its effective tax when that is at least
// 0.01 either way; else none.
std::vector<SaleTaxLine> reportTaxLinesForSale(const Sale& sale);

// A tax rate as the report writes it: whole rates without decimals ("15"),
// others with at most two ("2.5", "12.25").
QString reportRateText(double ratePercent);

}  // namespace velmorant
