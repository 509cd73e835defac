/*
 * Works out a customer's balance after a payment, a debit, a manual edit or a purchase. Each rule
 * has the drift guard compute the new balance first, then passes that result and the raw operands
 * to finishCustomerResult, which packs the number, its text and the scale. Nothing is stored, so
 * the caller must supply the current opening balance each time.
 */
#include "gold_domain/party/gold_customer_balance_rules.h"

#include "gold_domain/value_objects/gold_balance_drift_guard.h"

namespace velmorant {

namespace {

const QString kFieldName = QStringLiteral("gold_customer_master_balance_after");

// Both operands pass the drift guard once more; this only re-checks that they
// are finite.
GoldCustomerBalanceRuleResult finishCustomerResult(const GoldBalanceDriftResult& drift, int scale,
                                                   double first, double second) {
  // The return values are dropped because only the throw matters. For the edit rule this is the
  // sole check of the opening balance, which its drift result never sees.
  GoldBalanceDriftGuard::setLegacyDouble(kFieldName, scale, first);
  GoldBalanceDriftGuard::setLegacyDouble(kFieldName, scale, second);
  const QString text = drift.display();
  return GoldCustomerBalanceRuleResult{drift.legacyDouble(), text, scale};
}

}  // namespace

GoldCustomerBalanceRuleResult GoldCustomerBalanceRules::applyPaymentSrc1(double openingBalance,
                                                                         double paymentAmount) {
  // The first list adds and the second subtracts, so the empty braces must stay: opening 100 and
  // payment 30.25 give 69.7500.
  const auto drift = GoldBalanceDriftGuard::applyLegacyDoubles(kFieldName, kMovementScale,
                                                               openingBalance, {}, {paymentAmount});
  return finishCustomerResult(drift, kMovementScale, openingBalance, paymentAmount);
}

GoldCustomerBalanceRuleResult GoldCustomerBalanceRules::applyDebitSrc3(double debitAmount,
                                                                       double openingBalance) {
  const auto drift = GoldBalanceDriftGuard::applyLegacyDoubles(kFieldName, kMovementScale,
                                                               openingBalance, {debitAmount});
  return finishCustomerResult(drift, kMovementScale, openingBalance, debitAmount);
}

GoldCustomerBalanceRuleResult GoldCustomerBalanceRules::applyEditExplicitBalanceAfter(
    double explicitBalanceAfter, double openingBalance) {
  const auto drift =
      GoldBalanceDriftGuard::setLegacyDouble(kFieldName, kMovementScale, explicitBalanceAfter);
  return finishCustomerResult(drift, kMovementScale, openingBalance, explicitBalanceAfter);
}

GoldCustomerBalanceRuleResult GoldCustomerBalanceRules::applyBuyingBalanceAfter(
    int scale, double openingCustomerBalance, double remainingBalance) {
  // Operands are rounded before adding, so the scale affects the sum: at scale 2, 10.126 and 5.126
  // become 10.13 + 5.13 = 15.26, not 15.25.
  const auto drift = GoldBalanceDriftGuard::applyLegacyDoubles(
      kFieldName, scale, openingCustomerBalance, {remainingBalance});
  return finishCustomerResult(drift, scale, openingCustomerBalance, remainingBalance);
}

}  // namespace velmorant
