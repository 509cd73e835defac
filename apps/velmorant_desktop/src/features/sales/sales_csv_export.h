#pragma once

#include "common/csv_text.h"
#include "core_domain/sales/sale.h"

#include <QString>

#include <vector>

namespace velmorant {

// The receipts file that the receipts workspace saves for the receipts it
// shows: the header line
// "receipt,dateTime,customerId,customerName,paymentMethod,itemCount,
// subtotalAmount,discount,tax,taxBreakdown,totalAmount,refundState,
// syncState,operatorLabel" and one line of 14 quoted cells per sale, every
// line ending with a line feed (no byte-order mark, no carriage return).
class SalesCsvExport {
 public:
  SalesCsvExport() = delete;

  // The whole text for `sales`, in the order given; reads nothing else.
  // Amounts have two decimals (a refund's are negative, its item count
  // positive); the time is the stored UTC time in the system's form; the
  // tax breakdown lists the stored tax lines, or one "Tax" line for an
  // effective tax of at least 0.01, as "VAT 15% on 100.00 = 15.00", joined
  // by " | "; the operator is its friendly label.
  static QString fromSales(const std::vector<Sale>& sales);
};

// One receipts cell: the content between double quotes with every inner
// double quote doubled; a text cell that a spreadsheet would run as a
// formula gets a leading "'" first, a value cell ("-25.00") never.
QString posCsvCell(const QString& content, CsvCellKind kind);

// A tax rate in percent as the breakdown writes it: a whole number without
// decimals (15), else two decimals without trailing zeros or point (12.5,
// 7.25, 13 for 12.999).
QString formatReportRate(double ratePercent);

}  // namespace velmorant
