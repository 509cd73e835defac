#pragma once

#include "core_domain/sales/sale.h"

#include <QString>

namespace velmorant {

// "Receipt " and the sale's creation time in local time, as
// desktopDateTimeText writes it ("Receipt 05/03/2026 14:07").
QString receiptLabelFor(const Sale& sale);

// The sale's creation time in local time ("05/03/2026 14:07").
QString saleLocalTimeText(const Sale& sale);

// What the receipt screens call a payment method: "Cash", "Mobile money",
// "Card/POS", "Bank transfer", "Other/custom".
QString paymentMethodLabel(PaymentMethod method);

}  // namespace velmorant
