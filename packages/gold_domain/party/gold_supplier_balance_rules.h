#pragma once

#include "gold_domain/value_objects/gold_balance_drift_guard.h"

namespace velmorant {

struct GoldSupplierBalanceRuleResult {
  GoldBalanceDriftResult result;  // the rule's label and the exact balance

  friend bool operator==(const GoldSupplierBalanceRuleResult&,
                         const GoldSupplierBalanceRuleResult&) = default;
};

// The running balance of a gold supplier, exact at the rule's scale after each
// double operand is fixed to it (GoldBalanceDriftGuard). Only a non-finite
// operand fails (StateError).
class GoldSupplierBalanceRules {
 public:
  GoldSupplierBalanceRules() = delete;

  static constexpr int kMovementScale = 4;

  // opening - payment at scale 4.
  static GoldSupplierBalanceRuleResult applyPaymentSrc2(double openingBalance,
                                                        double paymentAmount);
  // opening + debit at scale 4.
  static GoldSupplierBalanceRuleResult applyDebitSrc4(double debitAmount, double openingBalance);
  // Selling to a regular supplier: opening + sale amount at the given scale.
  static GoldSupplierBalanceRuleResult applySupplierSellingMasterBalanceAfter(
      int scale, double openingSupplierBalance, double saleAmount);
  // Selling to an ordinary supplier: sale amount - transfer or payment at the
  // given scale.
  static GoldSupplierBalanceRuleResult applyOrdinarySupplierSellingTransactionBalanceAfter(
      int scale, double saleAmount, double transferOrPaymentAmount);
};

}  // namespace velmorant
