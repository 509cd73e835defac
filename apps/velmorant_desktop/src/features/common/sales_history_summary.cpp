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

SalesHistorySummary SalesHistorySummary::fromReport(const SalesReportSummary& report) {
  SalesHistorySummary summary;
  for (const PaymentBreakdown& row : report.paymentBreakdown) {
    switch (row.method) {
      case PaymentMethod::cash:
        summary.cashTotal = row.amount;
        break;
      case PaymentMethod::mobileMoney:
        summary.mobileMoneyTotal = row.amount;
        break;
      case PaymentMethod::card:
        summary.cardTotal = row.amount;
        break;
      case PaymentMethod::bankTransfer:
      case PaymentMethod::other:
        break;
    }
  }
  // Bank transfers and other means, in the order fromSales meets them.
  double otherPayments = 0;
  for (const PaymentBreakdown& row : report.paymentBreakdown) {
    if (row.method == PaymentMethod::bankTransfer) otherPayments = row.amount;
  }
  for (const PaymentBreakdown& row : report.paymentBreakdown) {
    if (row.method == PaymentMethod::other) otherPayments += row.amount;
  }
  double withoutPayments = 0;
  for (const Sale& sale : report.sales) {
    const double amount = std::abs(sale.totalAmount);
    const bool refund = sale.totalAmount < 0;
    if (sale.syncedAt) {
      ++summary.syncedCount;
    } else {
      ++summary.queuedCount;
    }
    if (sale.payments.empty()) withoutPayments += refund ? -amount : amount;
    if (refund) {
      summary.refundTotal += amount;
      summary.netTotal -= amount;
    } else {
      summary.grossTotal += amount;
      summary.netTotal += amount;
    }
  }
  summary.otherTotal = otherPayments + withoutPayments;
  summary.itemCount = report.itemCount;
  summary.receiptCount = static_cast<std::int64_t>(report.sales.size());
  return summary;
}

}  // namespace velmorant
