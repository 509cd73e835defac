/*
 * Builds the text for a sale's local creation time, receipt label and payment method; the label
 * reuses the time text, so a change of format reaches both.
 */
#include "features/common/sales_display_helpers.h"

#include "features/common/desktop_date_time_formatters.h"

namespace velmorant {

QString saleLocalTimeText(const Sale& sale) {
  return desktopDateTimeText(sale.createdAt.toQDateTime().toLocalTime());
}

QString receiptLabelFor(const Sale& sale) {
  return QStringLiteral("Receipt ") + saleLocalTimeText(sale);
}

QString paymentMethodLabel(PaymentMethod method) {
  switch (method) {
    case PaymentMethod::cash:
      return QStringLiteral("Cash");
    case PaymentMethod::mobileMoney:
      return QStringLiteral("Mobile money");
    case PaymentMethod::card:
      return QStringLiteral("Card/POS");
    case PaymentMethod::bankTransfer:
      return QStringLiteral("Bank transfer");
    case PaymentMethod::other:
      return QStringLiteral("Other/custom");
  }
  // Reached only by a value that matches none of the cases above, such as one cast from an
  // integer.
  return QStringLiteral("Other/custom");
}

}  // namespace velmorant
