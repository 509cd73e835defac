#include "gold_domain/selling/gold_selling_domain_service.h"

#include "gold_domain/calculation/gold_calculation_kernel.h"
#include "gold_domain/party/gold_supplier_balance_rules.h"

namespace velmorant {

GoldSellingTransactionDraft GoldSellingDomainService::prepare(const GoldSellingInput& input) {
  GoldCalculationResult calculation = GoldCalculationKernel::calculate(input.toCalculationInput());
  const int scale = flowFields(calculation.flow()).amountDigits;
  // The regular supplier's legacy form added the sale to the master balance
  // and left the transfer out of it; shops compare this figure with their
  // old books.
  const GoldSupplierBalanceRuleResult balance =
      input.typeFields().persistsTransferAndBalanceOnTransaction
          ? GoldSupplierBalanceRules::applyOrdinarySupplierSellingTransactionBalanceAfter(
                scale, calculation.amount(), input.transferOrPaymentAmount())
          : GoldSupplierBalanceRules::applySupplierSellingMasterBalanceAfter(
                scale, input.openingSupplierBalance(), calculation.amount());
  return GoldSellingTransactionDraft(input, std::move(calculation), balance.result.legacyDouble(),
                                     balance.result.display());
}

}  // namespace velmorant
