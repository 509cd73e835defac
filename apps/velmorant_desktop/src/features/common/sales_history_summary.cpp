#include "features/common/sales_history_summary.h"

#include <cmath>

namespace velmorant {

SalesHistorySummary SalesHistorySummary::fromSales(const std::vector<Sale>& sales) {
  SalesHistorySummary summary;
  for (const Sale& sale : sales) {
    const double amount = std::abs(sale.totalAmount);
    const bool refund = sale.totalAmount < 0;
    for (const SaleLine& line : sale.lines) summary.itemCount += line.quantity;
    if (sale.syncedAt) {
      ++summary.syncedCount;
    } else {
      ++summary.queuedCount;
    }
    for (const Payment& payment : sale.payments) {
      switch (payment.method) {
        case PaymentMethod::cash:
          summary.cashTotal += payment.amount;
          break;
        case PaymentMethod::mobileMoney:
          summary.mobileMoneyTotal += payment.amount;
          break;
        case PaymentMethod::card:
          summary.cardTotal += payment.amount;
          break;
        case PaymentMethod::bankTransfer:
        case PaymentMethod::other:
          summary.otherTotal += payment.amount;
          break;
      }
    }
    if (sale.payments.empty()) summary.otherTotal += refund ? -amount : amount;
    if (refund) {
      summary.refundTotal += amount;
      summary.netTotal -= amount;
    } else {
      summary.grossTotal += amount;
      summary.netTotal += amount;
    }
  }
  summary.receiptCount = static_cast<std::int64_t>(sales.size());
  return summary;
}

}  // namespace velmorant
