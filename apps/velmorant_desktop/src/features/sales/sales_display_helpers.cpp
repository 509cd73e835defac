/*
 * Labels a receipt by its sale's creation time, turned into the computer's local time before it is
 * formatted.
 */
#include "features/sales/sales_display_helpers.h"

#include "features/common/desktop_date_time_formatters.h"

namespace velmorant {

QString saleLocalTimeText(const Sale& sale) {
  return desktopDateTimeText(sale.createdAt.toQDateTime().toLocalTime());
}

QString receiptLabelFor(const Sale& sale) {
  return QStringLiteral("Receipt ") + saleLocalTimeText(sale);
}

}  // namespace velmorant
