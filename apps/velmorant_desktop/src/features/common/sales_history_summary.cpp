/*
 * Totals sales into one summary of money, item, receipt and sync figures, either from raw sales or
 * from a report. Both paths collect money in a SummarySums, feeding it payments by method, the
 * totals of sales without payments and each sale's signed total, and copy the sums to the summary
 * only after the last amount is in. They differ in the source of payments and item count: the raw
 * path walks payments and lines, the report path takes ready figures.
 */
#include "features/common/sales_history_summary.h"

#include "data_local/gold/gold_exact_amount.h"

#include <cmath>

namespace velmorant {

namespace {

// The summary's money figures as exact sums of the amounts as they read
// (FigureSum), set on the summary at the end.
struct SummarySums {
  FigureSum gross;
  FigureSum net;
  FigureSum refunds;
  FigureSum cash;
  FigureSum mobileMoney;
  FigureSum card;
  FigureSum other;

  // A sale's total into gross or refunds and net.
  void addTotal(const Sale& sale) {
    // The sign picks the bucket and the magnitude is stored, so refunds stay positive: totals of
    // 100 and -30 give gross 100, refunds 30 and net 70.
    const FigureSum::Term amount(std::abs(sale.totalAmount));
    if (sale.totalAmount < 0) {
      refunds.add(amount);
      net.add(-amount);
    } else {
      gross.add(amount);
      net.add(amount);
    }
  }

  void setOn(SalesHistorySummary& summary) const {
    summary.grossTotal = gross.value();
    summary.netTotal = net.value();
    summary.refundTotal = refunds.value();
    summary.cashTotal = cash.value();
    summary.mobileMoneyTotal = mobileMoney.value();
    summary.cardTotal = card.value();
    summary.otherTotal = other.value();
  }
};

void countSync(const Sale& sale, SalesHistorySummary& summary) {
  if (sale.syncedAt) {
    ++summary.syncedCount;
  } else {
    ++summary.queuedCount;
  }
}

// A sale without payments counts its signed total as "other".
void addUnpaid(const Sale& sale, SummarySums& sums) {
  // Without this, a sale of 50 with no payment rows would raise the net total but no payment
  // figure.
  if (sale.payments.empty()) sums.other.add(sale.totalAmount);
}

}  // namespace

SalesHistorySummary SalesHistorySummary::fromSales(const std::vector<Sale>& sales) {
  SalesHistorySummary summary;
  SummarySums sums;
  for (const Sale& sale : sales) {
    for (const SaleLine& line : sale.lines) summary.itemCount += line.quantity;
    countSync(sale, summary);
    for (const Payment& payment : sale.payments) {
      switch (payment.method) {
        case PaymentMethod::cash:
          sums.cash.add(payment.amount);
          break;
        case PaymentMethod::mobileMoney:
          sums.mobileMoney.add(payment.amount);
          break;
        case PaymentMethod::card:
          sums.card.add(payment.amount);
          break;
        // Bank transfers have no figure of their own and share the other total.
        case PaymentMethod::bankTransfer:
        case PaymentMethod::other:
          sums.other.add(payment.amount);
          break;
      }
    }
    addUnpaid(sale, sums);
    sums.addTotal(sale);
  }
  sums.setOn(summary);
  summary.receiptCount = static_cast<std::int64_t>(sales.size());
  return summary;
}

SalesHistorySummary SalesHistorySummary::fromReport(const SalesReportSummary& report) {
  // The report's payment rows are exact sums already, each read back as the
  // decimal it holds.
  SummarySums sums;
  for (const PaymentBreakdown& row : report.paymentBreakdown) {
    switch (row.method) {
      case PaymentMethod::cash:
        sums.cash.add(row.amount);
        break;
      case PaymentMethod::mobileMoney:
        sums.mobileMoney.add(row.amount);
        break;
      case PaymentMethod::card:
        sums.card.add(row.amount);
        break;
      case PaymentMethod::bankTransfer:
      case PaymentMethod::other:
        sums.other.add(row.amount);
        break;
    }
  }
  SalesHistorySummary summary;
  for (const Sale& sale : report.sales) {
    countSync(sale, summary);
    // Correct only while the breakdown rows leave out sales without payments; a row already
    // holding them would count them twice.
    addUnpaid(sale, sums);
    sums.addTotal(sale);
  }
  sums.setOn(summary);
  summary.itemCount = report.itemCount;
  summary.receiptCount = static_cast<std::int64_t>(report.sales.size());
  return summary;
}

}  // namespace velmorant
