/*
 * Fills one Year in memory through buildYear. Products and customers come first because the sales
 * pick from them; each day then gets a shift and two cash movements. Sales are made oldest first,
 * so a refund can copy the sale just before it, and are reversed at the end. Records refer to one
 * another by id strings, and all random choices come from one Draw.
 */
#pragma once

// A year of a busy counter for the report benchmarks: 100,000 sales with one
// to five lines and one or two payments each (one in fifty refunded), 2,000
// catalogue products, 500 customers and a shift a day with its cash
// movements, newest sale first. The same year on every run.

#include "core_domain/catalog/product.h"
#include "core_domain/sales/customer.h"
#include "core_domain/sales/sale.h"
#include "core_domain/staff/cash_movement.h"
#include "core_domain/staff/session_record.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmorant::bench {

// Counts refunds too: 98,000 sales and 2,000 refunds.
inline constexpr int kSales = 100000;
inline constexpr int kProducts = 2000;
inline constexpr int kCustomers = 500;
inline constexpr int kDays = 365;
// Shift openings and sale times are both offsets from this moment, so moving it keeps them
// aligned.
inline const UtcDateTime kYearStart = UtcDateTime::fromUtcFields(2025, 1, 1, 6);

struct Year {
  std::vector<Sale> sales;
  std::vector<Product> products;
  std::vector<Customer> customers;
  std::vector<SessionRecord> shifts;
  std::vector<CashMovement> movements;
};

// A small linear congruential generator: the same year on every run.
class Draw {
 public:
  // Gives 0 to bound - 1; bound must not be zero. The multiplication wraps modulo 2^64, and the
  // shift keeps the upper 31 bits because the low bits of such a generator repeat in short cycles.
  std::uint32_t next(std::uint32_t bound) {
    m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(m_state >> 33) % bound;
  }

 private:
  std::uint64_t m_state = 20260101;
};

inline Year buildYear() {
  Year year;
  // Local, so each call starts from the same state. Adding, removing or reordering a draw changes
  // the data made after it.
  Draw draw;
  for (int i = 0; i < kProducts; ++i) {
    // From 1.00 to 200.99 in steps of a cent.
    const double price = 1.0 + draw.next(20000) / 100.0;
    year.products.push_back(Product{.id = QStringLiteral("product_%1").arg(i),
                                    .sku = QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0')),
                                    .name = QStringLiteral("Product %1").arg(i),
                                    .categoryId = QStringLiteral("general"),
                                    .unitPrice = price,
                                    .costPrice = price * 0.6});
  }
  for (int i = 0; i < kCustomers; ++i) {
    year.customers.push_back(Customer{.id = QStringLiteral("customer_%1").arg(i),
                                      .storeId = QStringLiteral("store_1"),
                                      .name = QStringLiteral("Customer %1").arg(i)});
  }
  for (int day = 0; day < kDays; ++day) {
    const QString shiftId = QStringLiteral("shift_%1").arg(day);
    const UtcDateTime openedAt = kYearStart.addDays(day);
    // The last shift stays open, with no closing time and zero closing and expected cash.
    const bool closed = day < kDays - 1;
    year.shifts.push_back(SessionRecord{
        .id = shiftId,
        .operatorId = QStringLiteral("cashier_%1").arg(day % 4),
        .openedAt = openedAt,
        .closedAt = closed ? std::optional(openedAt.addSeconds(12 * 3600)) : std::nullopt,
        .openingFloat = 200,
        .closingCash = closed ? 1500.0 : 0.0,
        .expectedCash = closed ? 1500.0 : 0.0});
    year.movements.push_back(CashMovement{.id = shiftId + QStringLiteral("_in"),
                                          .sessionId = shiftId,
                                          .type = CashMovementType::payIn,
                                          .amount = 50,
                                          .occurredAt = openedAt.addSeconds(3600)});
    year.movements.push_back(CashMovement{.id = shiftId + QStringLiteral("_exp"),
                                          .sessionId = shiftId,
                                          .type = CashMovementType::expense,
                                          .amount = 20,
                                          .occurredAt = openedAt.addSeconds(7200)});
  }
  // Spreads the sales over the 12 open hours of each day: 365 * 43,200 s / 100,000 = 157.68 s
  // apart. This divides exactly; counts that leave a remainder would let the times drift from the
  // day worked out below.
  constexpr std::int64_t kSpacingMicros = std::int64_t{kDays} * 12 * 3600 * 1000000 / kSales;
  for (int i = 0; i < kSales; ++i) {
    const QString id = QStringLiteral("sale_%1").arg(i);
    // Sale 273 falls on day 0 (99,645 / 100,000) and sale 274 on day 1 (100,010 / 100,000). The
    // last sale gives 364, so the day's shift exists.
    const int day = static_cast<int>(std::int64_t{i} * kDays / kSales);
    Sale sale{.id = id,
              .storeId = QStringLiteral("store_1"),
              .operatorId = QStringLiteral("cashier_%1").arg(day % 4)};
    const int lines = 1 + static_cast<int>(draw.next(5));
    for (int l = 0; l < lines; ++l) {
      // The reference stays valid because the catalogue no longer grows. Two lines may draw the
      // same product.
      const Product& product = year.products[draw.next(kProducts)];
      sale.lines.push_back(SaleLine{.id = id + QStringLiteral("_l%1").arg(l),
                                    .saleId = id,
                                    .productId = product.id,
                                    .productName = product.name,
                                    .quantity = 1 + draw.next(3),
                                    .unitPrice = product.unitPrice});
    }
    sale.subtotalAmount = sale.lineSubtotal();
    sale.discountAmount = draw.next(10) == 0 ? 1.0 : 0.0;
    // Tax is charged after the discount: 20.00 less 1.00 gives 19.00, tax 2.85 and total 21.85.
    // Nothing is rounded to cents.
    const double taxable = sale.subtotalAmount - sale.discountAmount;
    sale.taxLines = {SaleTaxLine{.code = QStringLiteral("VAT"),
                                 .label = QStringLiteral("VAT"),
                                 .ratePercent = 15,
                                 .amount = taxable * 0.15}};
    sale.taxAmount = taxable * 0.15;
    sale.totalAmount = taxable + sale.taxAmount;
    // One sale in three is split into equal halves, cash and mobile money.
    if (draw.next(3) == 0) {
      sale.payments = {Payment{.id = id + QStringLiteral("_p1"),
                               .saleId = id,
                               .method = PaymentMethod::cash,
                               .amount = sale.totalAmount / 2},
                       Payment{.id = id + QStringLiteral("_p2"),
                               .saleId = id,
                               .method = PaymentMethod::mobileMoney,
                               .amount = sale.totalAmount / 2}};
    } else {
      // The cast takes values 0 to 4, so renumbering PaymentMethod changes the mix.
      sale.payments = {Payment{.id = id + QStringLiteral("_p1"),
                               .saleId = id,
                               .method = static_cast<PaymentMethod>(draw.next(5)),
                               .amount = sale.totalAmount}};
    }
    // The remainder is the time into the shift: 43,046.64 s for sale 273, then 4.32 s into the
    // next day for sale 274. Times rise with i, which the final reversal relies on.
    sale.createdAt = kYearStart.addDays(day).addMicroseconds((std::int64_t{i} * kSpacingMicros) %
                                                             (std::int64_t{12} * 3600 * 1000000));
    sale.status = SaleStatus::completed;
    sale.sessionId = QStringLiteral("shift_%1").arg(day);
    if (draw.next(3) == 0) sale.customerId = year.customers[draw.next(kCustomers)].id;
    // Slots 49, 99 and so on become refunds. The sale just drawn is dropped except for its id,
    // time and shift; the slot before is never a refund itself.
    if (i % 50 == 49) {
      Sale refund = year.sales.back();
      year.sales.back().status = SaleStatus::refunded;
      refund.id = id;
      refund.originalSaleId = year.sales.back().id;
      // Unit prices stay positive; the negative quantities carry the sign.
      for (SaleLine& line : refund.lines) line.quantity = -line.quantity;
      for (Payment& payment : refund.payments) payment.amount = -payment.amount;
      for (SaleTaxLine& tax : refund.taxLines) tax.amount = -tax.amount;
      refund.subtotalAmount = -refund.subtotalAmount;
      refund.discountAmount = -refund.discountAmount;
      refund.taxAmount = -refund.taxAmount;
      refund.totalAmount = -refund.totalAmount;
      refund.createdAt = sale.createdAt;
      refund.status = SaleStatus::refunded;
      refund.sessionId = sale.sessionId;
      year.sales.push_back(std::move(refund));
      continue;
    }
    year.sales.push_back(std::move(sale));
  }
  // Newest first, as the controller's sales ledger hands them over.
  std::reverse(year.sales.begin(), year.sales.end());
  // Shifts and movements stay oldest first. The first sale is refund sale_99999, followed by its
  // original, sale_99998.
  return year;
}

}  // namespace velmorant::bench
