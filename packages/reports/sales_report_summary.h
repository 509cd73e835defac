#pragma once

#include "core_domain/sales/payment_method.h"
#include "core_domain/sales/sale.h"
#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// The sales a breakdown row counts, each once, in report order; its size is
// the row's transaction count.
using SaleIdSet = QStringList;

// Takings of one payment method (refund payouts subtract).
struct PaymentBreakdown {
  PaymentMethod method = PaymentMethod::cash;
  double amount = 0;
  SaleIdSet saleIds{};

  qsizetype transactionCount() const { return saleIds.size(); }
  friend bool operator==(const PaymentBreakdown&, const PaymentBreakdown&) = default;
};

// One tax (code, label and rate together) over the period.
struct TaxBreakdown {
  QString code{};
  QString label{};
  double ratePercent = 0;
  double taxableSales = 0;  // subtotal less discount of the sales carrying the tax
  double taxAmount = 0;
  SaleIdSet saleIds{};

  qsizetype transactionCount() const { return saleIds.size(); }
  friend bool operator==(const TaxBreakdown&, const TaxBreakdown&) = default;
};

// One product's sales over the period; refunds subtract.
struct ProductPerformance {
  QString productId{};
  QString productName{};
  std::optional<QString> sku{};  // absent when the product left the catalogue
  std::int64_t quantity = 0;
  double revenue = 0;
  double cost = 0;

  double profit() const { return revenue - cost; }
  friend bool operator==(const ProductPerformance&, const ProductPerformance&) = default;
};

// One customer's (or the walk-in counter's) net takings over the period.
struct CustomerReportTotal {
  std::optional<QString> customerId{};  // absent for walk-in sales
  QString customerName{};
  double netSales = 0;
  SaleIdSet saleIds{};

  qsizetype transactionCount() const { return saleIds.size(); }
  friend bool operator==(const CustomerReportTotal&, const CustomerReportTotal&) = default;
};

// One shift of the scope with its cash and its takings over the period.
struct ShiftReportTotal {
  QString shiftId{};
  QString operatorId{};
  UtcDateTime openedAt{};
  std::optional<UtcDateTime> closedAt{};  // absent while open
  double openingCash = 0;
  double expectedCash = 0;
  std::optional<double> countedCash{};  // absent while open
  std::optional<double> difference{};   // counted less expected; absent while open
  double cashMovements = 0;
  double netSales = 0;

  friend bool operator==(const ShiftReportTotal&, const ShiftReportTotal&) = default;
};

// The owner's sales report of a period. Amounts are signed where refunds
// take away: a refund sale carries negative totals, lines and payments.
struct SalesReportSummary {
  std::vector<Sale> sales{};  // the period's counted sales, newest first
  double grossSales = 0;      // totals of the sales (total 0 or more)
  double netSales = 0;        // grossSales less refunds; tax included
  double refunds = 0;         // totals of the refund sales, as a positive amount
  double subtotalSales = 0;   // effective subtotals, before discount and tax
  double discounts = 0;
  double tax = 0;
  double costOfGoodsSold = 0;
  // What the goods earned: subtotals less discounts less their cost. Tax is
  // collected for the authorities and is no part of it.
  double profit = 0;
  std::int64_t itemCount = 0;  // line quantities; refund lines subtract

  std::vector<PaymentBreakdown> paymentBreakdown{};      // by method name
  std::vector<TaxBreakdown> taxBreakdown{};              // by code
  std::vector<ProductPerformance> productPerformance{};  // by revenue, highest first
  std::vector<CustomerReportTotal> customerTotals{};     // by net sales, highest first
  std::vector<ShiftReportTotal> shiftTotals{};           // by opening time, newest first

  qsizetype transactionCount() const { return static_cast<qsizetype>(sales.size()); }
  // netSales per counted sale (refund sales count), 0 without sales.
  double averageSaleValue() const;
};

}  // namespace velmorant
