#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/sales/payment_method.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// State of a retail sale; stored by value name.
enum class SaleStatus { draft, completed, voided, refunded };

QString saleStatusName(SaleStatus status);
// Exact value name only (letter case counts, nothing trimmed); absent for any
// other text. A stored sale with an unknown status cannot be read.
std::optional<SaleStatus> saleStatusFromName(const QString& text);

// One line of a sale. `productName` is the name at the time of sale; a
// refund sale holds negative quantities.
struct SaleLine {
  QString id{};
  QString saleId{};
  QString productId{};
  QString productName{};
  std::int64_t quantity = 0;
  double unitPrice = 0;

  // Keys "id", "saleId", "productId", "productName", "quantity", "unitPrice".
  JsonMap toMap() const;
  // Every key required; fails with a FormatError on a missing or mistyped one.
  static SaleLine fromMap(const JsonMap& map);

  friend bool operator==(const SaleLine&, const SaleLine&) = default;
};

// One payment of a sale; negative on a refund sale.
struct Payment {
  QString id{};
  QString saleId{};
  PaymentMethod method = PaymentMethod::cash;
  double amount = 0;
  std::optional<QString> reference{};
  std::optional<UtcDateTime> receivedAt{};

  // Keys "id", "saleId", "method" (value name), "amount", "reference", "receivedAt".
  JsonMap toMap() const;
  // The method is read leniently (unknown names give cash).
  static Payment fromMap(const JsonMap& map);

  friend bool operator==(const Payment&, const Payment&) = default;
};

// One tax of a sale, as printed on the receipt.
struct SaleTaxLine {
  QString code{};
  QString label{};
  double ratePercent = 0;
  double amount = 0;

  // Keys "code", "label", "ratePercent", "amount".
  JsonMap toMap() const;
  // Every key required; both numbers may be integers or doubles. Fails with a
  // FormatError on a missing or mistyped key.
  static SaleTaxLine fromMap(const JsonMap& map);

  friend bool operator==(const SaleTaxLine&, const SaleTaxLine&) = default;
};

// The values a Sale::copyWith replaces; a member left empty keeps the old
// value. `notes` holding an empty inner value clears the notes (note that
// `.notes = std::nullopt` means "keep").
struct SaleChanges {
  std::optional<SaleStatus> status{};
  std::optional<std::optional<QString>> notes{};
};

// A retail sale. A refund is a second sale with negated amounts whose
// `originalSaleId` names the refunded sale; the refunded sale is saved again
// with status `refunded` and a note.
struct Sale {
  QString id{};
  std::optional<QString> tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  QString operatorId{};
  std::vector<SaleLine> lines{};
  std::vector<Payment> payments{};
  double subtotalAmount = 0;
  double discountAmount = 0;
  double taxAmount = 0;
  std::vector<SaleTaxLine> taxLines{};
  double totalAmount = 0;
  UtcDateTime createdAt{};
  SaleStatus status = SaleStatus::draft;
  std::optional<QString> sessionId{};
  std::optional<QString> originalSaleId{};
  std::optional<QString> customerId{};
  std::optional<QString> customerName{};
  std::optional<QString> notes{};
  std::optional<UtcDateTime> syncedAt{};

  // Sum of unitPrice × quantity over the lines, in line order, from 0.
  double lineSubtotal() const;
  // The stored subtotal; when it is exactly 0 and the sale has lines, lineSubtotal().
  double effectiveSubtotalAmount() const;
  // The stored tax; when it is exactly 0, total − effective subtotal + discount.
  double effectiveTaxAmount() const;
  // Sum of the absolute line quantities (a refund counts its items positively).
  std::int64_t totalItems() const;

  Sale copyWith(const SaleChanges& changes) const;

  // The sync payload: 21 keys in field order, the stored (not the effective)
  // amounts, lists as lists of maps, absent values as null.
  JsonMap toMap() const;
  // Reads a map written by toMap(). The amounts and tax lines default when
  // absent; the status must be an exact SaleStatus name. Fails with a
  // FormatError on a missing or mistyped required key.
  static Sale fromMap(const JsonMap& map);

  friend bool operator==(const Sale&, const Sale&) = default;
};

}  // namespace velmorant
