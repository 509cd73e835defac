/*
 * Computes supplier balances by handing legacy doubles to
 * GoldBalanceDriftGuard::applyLegacyDoubles, which takes a start value, a list to add and a list
 * to subtract. The public rules differ in which list carries the movement, which label goes on the
 * result and whether the scale is fixed or given by the caller. Each then passes its drift result
 * through finishSupplierResult, which wraps it. No state is kept between calls.
 */
#include "gold_domain/party/gold_supplier_balance_rules.h"

namespace velmorant {

namespace {

const QString kMasterFieldName = QStringLiteral("gold_supplier_master_balance_after");
const QString kTransactionFieldName = QStringLiteral("gold_supplier_transaction_balance_after");

// Both operands pass the drift guard once more; this only re-checks that they
// are finite.
GoldSupplierBalanceRuleResult finishSupplierResult(GoldBalanceDriftResult drift, int scale,
                                                   double opening, double movement) {
  // The label is read from drift here and below, so the std::move into the result has to stay
  // last.
  GoldBalanceDriftGuard::setLegacyDouble(drift.fieldName(), scale, opening,
                                         QStringLiteral("openingBalance"));
  GoldBalanceDriftGuard::setLegacyDouble(drift.fieldName(), scale, movement,
                                         QStringLiteral("movementAmount"));
  return GoldSupplierBalanceRuleResult{std::move(drift)};
}

}  // namespace

// The payment goes in the subtract list and nothing is added. A payment above the opening balance
// gives a negative balance: 10 less 25.5 is -15.5.
GoldSupplierBalanceRuleResult GoldSupplierBalanceRules::applyPaymentSrc2(double openingBalance,
                                                                         double paymentAmount) {
  return finishSupplierResult(
      GoldBalanceDriftGuard::applyLegacyDoubles(kMasterFieldName, kMovementScale, openingBalance,
                                                {}, {paymentAmount}),
      kMovementScale, openingBalance, paymentAmount);
}

// The debit comes first here, while applyPaymentSrc2 takes the opening balance first. Both are
// doubles, so a swapped call still compiles.
GoldSupplierBalanceRuleResult GoldSupplierBalanceRules::applyDebitSrc4(double debitAmount,
                                                                       double openingBalance) {
  return finishSupplierResult(GoldBalanceDriftGuard::applyLegacyDoubles(
                                  kMasterFieldName, kMovementScale, openingBalance, {debitAmount}),
                              kMovementScale, openingBalance, debitAmount);
}

// Operands are fixed to the scale before they are added, so at scale 2 an opening of 10.004 and a
// sale of 0.004 give 10.00, not 10.01.
GoldSupplierBalanceRuleResult GoldSupplierBalanceRules::applySupplierSellingMasterBalanceAfter(
    int scale, double openingSupplierBalance, double saleAmount) {
  return finishSupplierResult(GoldBalanceDriftGuard::applyLegacyDoubles(
                                  kMasterFieldName, scale, openingSupplierBalance, {saleAmount}),
                              scale, openingSupplierBalance, saleAmount);
}

// No earlier balance enters this rule: the sale amount takes the start position, so
// finishSupplierResult checks it under the label "openingBalance". A sale of 500 with a transfer
// of 120 gives 380, labelled as a transaction balance rather than a master balance.
GoldSupplierBalanceRuleResult
GoldSupplierBalanceRules::applyOrdinarySupplierSellingTransactionBalanceAfter(
    int scale, double saleAmount, double transferOrPaymentAmount) {
  return finishSupplierResult(
      GoldBalanceDriftGuard::applyLegacyDoubles(kTransactionFieldName, scale, saleAmount, {},
                                                {transferOrPaymentAmount}),
      scale, saleAmount, transferOrPaymentAmount);
}

}  // namespace velmorant
