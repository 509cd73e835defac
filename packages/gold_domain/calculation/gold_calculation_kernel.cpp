#include "gold_domain/calculation/gold_calculation_kernel.h"

#include "core_domain/number_text.h"
#include "gold_domain/calculation/gold_legacy_precision_contract.h"

namespace velmorant {

namespace {

// A display text read back as the nearest double; a text cut right after its
// point ("1234.") reads as the whole number before it.
double parseLegacyNumber(const QString& text) { return parseDoubleText(text.trimmed()); }

}  // namespace

GoldCalculationResult GoldCalculationKernel::calculate(const GoldCalculationInput& input) {
  input.validate();
  using Contract = GoldLegacyPrecisionContract;
  const GoldCalculationFlow flow = input.flow;

  GoldCalculationResult result;
  result.m_flow = flow;
  result.m_weightSourceForPounds =
      input.grossWeightGrams + (flowFields(flow).includesParticles ? input.particleCount : 0.0);

  result.m_weightPoundsDisplay = Contract::weightPoundsDisplay(result.m_weightSourceForPounds);
  result.m_weightPounds = parseLegacyNumber(result.m_weightPoundsDisplay);

  // The karat comes from the gross weight alone; particles stay out of it.
  result.m_karatDisplay =
      Contract::karatDisplay(flow, input.grossWeightGrams, input.waterDeduction);
  result.m_karat = parseLegacyNumber(result.m_karatDisplay);

  result.m_pureCaratDisplay = Contract::pureCaratDisplay(flow, result.m_karat);
  result.m_pureCaratValue = parseLegacyNumber(result.m_pureCaratDisplay);

  result.m_effectiveValueDisplay =
      Contract::effectiveRateDisplay(result.m_pureCaratValue, input.rateAt23Carat);
  result.m_effectiveGoldValue = parseLegacyNumber(result.m_effectiveValueDisplay);

  result.m_amountDisplay =
      Contract::amountDisplay(flow, result.m_effectiveGoldValue, result.m_weightPounds);
  result.m_amount = parseLegacyNumber(result.m_amountDisplay);

  // Computed for every flow, also where the earlier form had it commented out.
  result.m_remainingCashBalanceDisplay =
      Contract::transferBalanceDisplay(flow, result.m_amount, input.transferOrPaymentAmount);
  result.m_remainingCashBalance = parseLegacyNumber(result.m_remainingCashBalanceDisplay);
  return result;
}

}  // namespace velmorant
