#pragma once

#include <QString>

namespace velmorant {

struct GoldCustomerBalanceRuleResult {
  double balanceAfter = 0;   // balanceAfterText read back as a double
  QString balanceAfterText;  // exactly `scale` fraction digits
  int scale = 0;

  friend bool operator==(const GoldCustomerBalanceRuleResult&,
                         const GoldCustomerBalanceRuleResult&) = default;
};

// The running balance of a gold customer. Each double operand is first fixed
// to the rule's scale (half away from zero) and the sum or difference is then
// exact (GoldBalanceDriftGuard). Only a non-finite operand fails (StateError).
class GoldCustomerBalanceRules {
 public:
  GoldCustomerBalanceRules() = delete;

  static constexpr int kMovementScale = 4;

  // opening - payment at scale 4.
  static GoldCustomerBalanceRuleResult applyPaymentSrc1(double openingBalance,
                                                        double paymentAmount);
  // opening + debit at scale 4.
  static GoldCustomerBalanceRuleResult applyDebitSrc3(double debitAmount, double openingBalance);
  // The stated balance at scale 4; the opening balance is only checked.
  static GoldCustomerBalanceRuleResult applyEditExplicitBalanceAfter(double explicitBalanceAfter,
                                                                     double openingBalance);
  // opening + the purchase's remaining cash balance at the given scale.
  static GoldCustomerBalanceRuleResult applyBuyingBalanceAfter(int scale,
                                                               double openingCustomerBalance,
                                                               double remainingBalance);
};

}  // namespace velmorant
