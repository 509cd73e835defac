#pragma once

#include "gold_domain/cash/gold_cash_movement_type.h"

#include <QString>

namespace velmorant {

// What a prepared buy, sale or payment/debit means for the shop's cash, as
// GoldCashMovementRules works it out from the draft.
struct GoldCashMovementClassification {
  GoldCashMovementType movementType = GoldCashMovementType::buyingPaymentOut;
  // The source amount with exactly 4 decimals: "1000.0000".
  QString sourceAmountDisplay;
  // A prefix, ":" and a reference: "CustomerGold:R-1001", "customerPayment:C001".
  QString sourceReference;
  // The party balance after the write, as the draft holds it.
  QString balanceDisplayAfter;

  bool operator==(const GoldCashMovementClassification&) const = default;
};

}  // namespace velmorant
