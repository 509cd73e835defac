/*
 * Turns a prepared buying or selling draft into the labelled texts of its preview. Each fromDraft
 * picks a label from the transaction type, then hands the draft's calculation, the amount paid and
 * the party's balance text to one shared helper, so both previews format the kernel's figures
 * alike.
 */
#include "providers/gold/velmorant_calculation_preview_snapshots.h"

#include "core_domain/number_text.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/calculation/gold_legacy_precision_contract.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"

#include <utility>

namespace velmorant {
namespace {

// The kernel's texts as a person reads them (a cut never ends on a bare
// point).
VelmorantCalculationPreviewTexts previewTexts(QString workflowLabel,
                                              const GoldCalculationResult& calculation,
                                              double amountPaid, QString partyBalanceAfterText) {
  // Taking the address this way needs readableText to be a static, non-overloaded function.
  const auto shown = &GoldLegacyPrecisionContract::readableText;
  // Designated initializers must follow the order in which the struct declares its fields. The
  // amount paid comes from the input as a number, so it is formatted separately from the kernel's
  // display texts.
  return VelmorantCalculationPreviewTexts{
      .workflowLabel = std::move(workflowLabel),
      .weightPoundsText = shown(calculation.weightPoundsDisplay()),
      .karatText = shown(calculation.karatDisplay()),
      .pureGoldText = shown(calculation.pureCaratDisplay()),
      .effectiveRateText = shown(calculation.effectiveValueDisplay()),
      .amountText = shown(calculation.amountDisplay()),
      .amountPaidText = doubleToText(amountPaid),
      .cashBalanceText = shown(calculation.remainingCashBalanceDisplay()),
      .partyBalanceAfterText = std::move(partyBalanceAfterText)};
}

}  // namespace

VelmorantBuyingCalculationPreviewSnapshot VelmorantBuyingCalculationPreviewSnapshot::fromDraft(
    const GoldBuyingTransactionDraft& draft) {
  const GoldBuyingInput& input = draft.input();
  // Any type other than customerGold gets the ordinary label.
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
  // As with purchases, one type is tested and the rest share the ordinary label.
  QString label = input.transactionType() == GoldSellingTransactionType::supplierGold
                      ? QStringLiteral("Supplier gold sale")
                      : QStringLiteral("Ordinary supplier gold sale");
  // The supplier's balance text is taken from the draft as it stands, without passing through
  // readableText.
  return VelmorantSellingCalculationPreviewSnapshot(
      previewTexts(std::move(label), draft.calculation(), input.transferOrPaymentAmount(),
                   draft.supplierBalanceAfterText()));
}

}  // namespace velmorant
