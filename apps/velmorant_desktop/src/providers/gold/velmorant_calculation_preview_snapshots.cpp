#include "providers/gold/velmorant_calculation_preview_snapshots.h"

#include "core_domain/number_text.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"

#include <utility>

namespace velmorant {
namespace {

VelmorantCalculationPreviewTexts previewTexts(QString workflowLabel,
                                              const GoldCalculationResult& calculation,
                                              double amountPaid, QString partyBalanceAfterText) {
  return VelmorantCalculationPreviewTexts{
      .workflowLabel = std::move(workflowLabel),
      .weightPoundsText = calculation.weightPoundsDisplay(),
      .karatText = calculation.karatDisplay(),
      .pureGoldText = calculation.pureCaratDisplay(),
      .effectiveRateText = calculation.effectiveValueDisplay(),
      .amountText = calculation.amountDisplay(),
      .amountPaidText = doubleToText(amountPaid),
      .cashBalanceText = calculation.remainingCashBalanceDisplay(),
      .partyBalanceAfterText = std::move(partyBalanceAfterText)};
}

}  // namespace

VelmorantBuyingCalculationPreviewSnapshot VelmorantBuyingCalculationPreviewSnapshot::fromDraft(
    const GoldBuyingTransactionDraft& draft) {
  const GoldBuyingInput& input = draft.input();
  QString label = input.transactionType() == GoldBuyingTransactionType::customerGold
                      ? QStringLiteral("Customer gold purchase")
                      : QStringLiteral("Ordinary customer gold purchase");
  return VelmorantBuyingCalculationPreviewSnapshot(
      previewTexts(std::move(label), draft.calculation(), input.transferOrPaymentAmount(),
                   draft.customerBalanceAfterText()));
}

VelmorantSellingCalculationPreviewSnapshot VelmorantSellingCalculationPreviewSnapshot::fromDraft(
    const GoldSellingTransactionDraft& draft) {
  const GoldSellingInput& input = draft.input();
  QString label = input.transactionType() == GoldSellingTransactionType::supplierGold
                      ? QStringLiteral("Supplier gold sale")
                      : QStringLiteral("Ordinary supplier gold sale");
  return VelmorantSellingCalculationPreviewSnapshot(
      previewTexts(std::move(label), draft.calculation(), input.transferOrPaymentAmount(),
                   draft.supplierBalanceAfterText()));
}

}  // namespace velmorant
