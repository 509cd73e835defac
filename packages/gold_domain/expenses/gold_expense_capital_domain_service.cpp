/*
 * Prepares expense and capital movement drafts by bringing their amounts to a fixed number of
 * decimals and, for capital, working out the balance after the movement. Inputs arrive already
 * checked, and both methods return a draft without saving anything.
 */
#include "gold_domain/expenses/gold_expense_capital_domain_service.h"

#include "core_domain/number_text.h"
#include "gold_domain/value_objects/gold_balance_drift_guard.h"

namespace velmorant {

namespace {

// Shared by both methods, so expense amounts and capital balances round to the same number of
// decimals.
constexpr int kScale = 4;

}  // namespace

GoldExpenseDraft GoldExpenseCapitalDomainService::prepareExpense(const GoldExpenseInput& input) {
  // Rounds by going through text: 12.34567 becomes "12.3457" and is read back as 12.3457. The
  // draft's text is then made from that rounded number, so the two agree.
  const double amount = parseDoubleText(doubleToFixedText(input.amount(), kScale));
  return GoldExpenseDraft(input, amount, doubleToFixedText(amount, kScale));
}

GoldCapitalMovementDraft GoldExpenseCapitalDomainService::prepareCapitalMovement(
    const GoldCapitalMovementInput& input) {
  const QString field = QString::fromLatin1(kCurrentCapitalAfterField);
  const auto result = [&]() -> GoldBalanceDriftResult {
    switch (input.typeFields().balanceOperation) {
      // Replaces the balance outright; the opening current capital is not used.
      case GoldCapitalBalanceOperation::setInitialCapital:
        return GoldBalanceDriftGuard::setLegacyDouble(field, kScale, input.initialCapitalAmount(),
                                                      QStringLiteral("initialCapitalAmount"));
      // The empty list holds the additions and the next one the subtractions. An opening capital
      // of 7000 less 300, 150.25 and 50.25 gives "6499.5000".
      case GoldCapitalBalanceOperation::subtractPaymentBuyingExpense:
        return GoldBalanceDriftGuard::applyLegacyDoubles(
            field, kScale, input.openingCurrentCapital(), {},
            {input.paymentAmount(), input.buyingAmount(), input.expenseAmount()});
      case GoldCapitalBalanceOperation::addPaymentSellingProfit:
        return GoldBalanceDriftGuard::applyLegacyDoubles(
            field, kScale, input.openingCurrentCapital(),
            {input.paymentAmount(), input.sellingAmount(), input.profitAmount()});
    }
    // Unreachable for a declared balance operation.
    return GoldBalanceDriftGuard::setLegacyDouble(field, kScale, input.initialCapitalAmount(),
                                                  QStringLiteral("initialCapitalAmount"));
  }();
  // Number and text come from the same result, which keeps the draft's two forms of the balance
  // consistent.
  return GoldCapitalMovementDraft(input, result.legacyDouble(), result.display());
}

}  // namespace velmorant
