#pragma once

#include "gold_domain/payments/gold_account_movement_draft.h"

namespace velmorant {

// Prepares a payment or debit: the party's balance after by the type's
// balance operation and the party balance rules, at 4 decimals. Static and
// stateless; the store prepares a stored input again the same way when it
// reads the record back.
class GoldPaymentDebitDomainService {
 public:
  GoldPaymentDebitDomainService() = delete;

  // subtractAmount: opening - movement amount; addAmount: opening + movement
  // amount; explicitBalanceAfter: the stated balance after (a StateError
  // "explicitBalanceAfter is required for <type name>"
  // when it is absent). The transfer amount and the gold snapshots never
  // enter the balance.
  static GoldAccountMovementDraft prepare(const GoldAccountMovementInput& input);
};

}  // namespace velmorant
