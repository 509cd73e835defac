#include "gold_domain/buying/gold_buying_domain_service.h"

#include "gold_domain/calculation/gold_calculation_kernel.h"
#include "gold_domain/party/gold_customer_balance_rules.h"

namespace velmorant {

GoldBuyingTransactionDraft GoldBuyingDomainService::prepare(const GoldBuyingInput& input) {
  GoldCalculationResult calculation = GoldCalculationKernel::calculate(input.toCalculationInput());
  // The legacy form posted the customer balance at the amount's digits, not
  // at the two digits of the ordinary customer's remaining balance; shops
  // compare this figure with their old books.
  const int scale = flowFields(calculation.flow()).amountDigits;
  const GoldCustomerBalanceRuleResult balance = GoldCustomerBalanceRules::applyBuyingBalanceAfter(
      scale, input.openingCustomerBalance(), calculation.remainingCashBalance());
  return GoldBuyingTransactionDraft(input, std::move(calculation), balance.balanceAfter,
                                    balance.balanceAfterText);
}

}  // namespace velmorant
