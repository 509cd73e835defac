#pragma once

#include "gold_domain/cash/gold_cash_movement_classification.h"

namespace velmorant {

class GoldBuyingTransactionDraft;
class GoldSellingTransactionDraft;
class GoldAccountMovementDraft;

// Classifies what a prepared gold write means for the shop's cash: its cash
// movement type, the source amount at 4 decimals, a source reference and the
// party balance after. Pure; a non-finite amount fails with the drift guard's
// StateError.
class GoldCashMovementRules {
 public:
  GoldCashMovementRules() = delete;

  // buyingPaymentOut: the transfer/payment amount, "<legacy table>:<receipt
  // ref>", the customer balance after.
  static GoldCashMovementClassification fromBuyingDraft(const GoldBuyingTransactionDraft& draft);
  // sellingPaymentIn: the transfer/payment amount, "<legacy table>:<supplier
  // code>", the supplier balance after.
  static GoldCashMovementClassification fromSellingDraft(const GoldSellingTransactionDraft& draft);
  // The payments take cash in (customerPayment -> customerPaymentIn,
  // supplierPaymentReceived -> supplierPaymentIn); the debits and the
  // customer credit/debit edit only move a balance. The movement amount,
  // "<movement type name>:<party code>", the balance after.
  static GoldCashMovementClassification fromAccountMovementDraft(
      const GoldAccountMovementDraft& draft);
};

}  // namespace velmorant
