#pragma once

#include "core_domain/identity/store_profile.h"
#include "core_domain/sales/sale.h"
#include "core_domain/settings/system_settings.h"
#include "core_domain/staff/user_account.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

// What a receipt shows besides the sale, as it stands when the receipt is
// rendered (a reprint shows the shop, labels and printer of that moment).
struct SaleReceiptContext {
  // Name, phone, address, footer, and the country and tax name that choose
  // the tax lines of a sale stored without any.
  StoreProfile storeProfile{};
  // The terminal profile's label; the device id stands in when it is blank.
  QString terminalLabel{};
  QString deviceId{};
  // Payment method labels, tax rate and receipt printer.
  SystemSettings settings{};
  // Every staff account of the scope, inactive ones included, so that a
  // cashier who has left still has a name on old sales.
  std::vector<UserAccount> staff{};
  // The signed-in user's name; the cashier shown when the sale's operator is
  // not among the staff ("Store Owner" when nobody is signed in either).
  std::optional<QString> signedInDisplayName{};
};

// "RCP-" + the UTC date of the sale (yyyymmdd) + "-" + the last eleven
// characters of its id upper-cased (the whole id when shorter). Sale ids end
// in a microsecond stamp, so two sales of one terminal never share a number.
QString receiptNumberFor(const Sale& sale);

// The receipt text of a sale: the refund receipt for a refunded sale whose
// original is given, else the sale receipt. Every line ends with "\n".
QString renderSaleReceipt(const Sale& sale, const std::optional<Sale>& originalSale,
                          const SaleReceiptContext& context);

// The sale receipt: shop, receipt number, cashier, terminal, shift and
// customer, the item lines, subtotal, discount, taxes, any rounding
// adjustment, total, payment, printer, creation time (local clock), notes
// and footer. Runs of empty lines left by a missing phone or address shrink
// to one.
QString renderReceipt(const Sale& sale, const SaleReceiptContext& context);

// The refund receipt: shop, receipt number, refund and original ids, what
// was refunded (the effective subtotal, discount and taxes, and the sale's
// rounding adjustment given back, "Adjustment refunded" or "Adjustment
// discount reversed", so that the printed lines add up to the printed
// amount) and the (negative) amount paid out.
QString renderRefundReceipt(const Sale& refund, const Sale& original,
                            const SaleReceiptContext& context);

}  // namespace velmorant
