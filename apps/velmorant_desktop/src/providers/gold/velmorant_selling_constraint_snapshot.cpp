#include "providers/gold/velmorant_selling_constraint_snapshot.h"

#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "data_local/gold/gold_exact_amount.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"

#include <cmath>

namespace velmorant {

namespace {

// Grams are weighed, stated and compared at three decimals.
constexpr int kSellingGramsScale = 3;

// Grams at three decimals, rounded half away from zero from the figure's
// shortest decimal text: the figure the stock message shows.
GoldSafeDecimal statedGrams(double grams) {
  return GoldExactAmount::ofDouble(grams).toDecimal(kSellingGramsScale);
}

}  // namespace

QString VelmorantSellingConstraintCheck::operatorMessage() const {
  if (m_messages.isEmpty()) {
    return QStringLiteral(
        "Requested WGrms is covered by observed stock and capital state is valid.");
  }
  return m_messages.join(u' ');
}

VelmorantSellingConstraintSnapshot VelmorantSellingConstraintSnapshot::fromLocalReadModels(
    const GoldCapitalSummaryFigures& capitalSummary, const GoldStockSummaryFigures& stockSummary) {
  // Bought minus sold, subtracted exactly (each total as its decimal text):
  // 685.18 - 344.14 is 341.04, not the 341.03999999999996 of two doubles.
  return VelmorantSellingConstraintSnapshot(
      Fields{.buyingRowCount = stockSummary.buyingTransactionCount,
             .availableObservedGrams = goldExactTotal({stockSummary.buyGrossWeightGramsTotal,
                                                       -stockSummary.sellGrossWeightGramsTotal}),
             .currentCapital = capitalSummary.currentCapital,
             .capitalStateCount = capitalSummary.capitalStateCount});
}

VelmorantSellingConstraintCheck VelmorantSellingConstraintSnapshot::evaluateDraft(
    const GoldSellingTransactionDraft& draft) const {
  const double requestedGrams = draft.input().grossWeightGrams();
  QStringList messages;
  if (m_fields.buyingRowCount < 1) {
    messages << QStringLiteral(
        "Cannot save selling before at least one buying inventory source row exists.");
  }
  // Both at the three decimals the message states them with, compared
  // exactly: asking for what the stock shows passes.
  if (std::isfinite(requestedGrams) && std::isfinite(m_fields.availableObservedGrams)) {
    const GoldSafeDecimal requested = statedGrams(requestedGrams);
    const GoldSafeDecimal available = statedGrams(m_fields.availableObservedGrams);
    if (requested.compareTo(available) > 0) {
      messages << QStringLiteral("Requested WGrms ") + requested.toFixedString() +
                      QStringLiteral(" exceeds available observed stock ") +
                      available.toFixedString() + u'.';
    }
  } else if (requestedGrams > m_fields.availableObservedGrams) {
    // An infinite figure; NaN compares false and adds nothing.
    messages << QStringLiteral("Requested WGrms ") + doubleToFixedText(requestedGrams, 3) +
                    QStringLiteral(" exceeds available observed stock ") +
                    doubleToFixedText(m_fields.availableObservedGrams, 3) + u'.';
  }
  if (m_fields.capitalStateCount < 1 || !m_fields.currentCapital) {
    messages << QStringLiteral("Capital state is not initialized before selling.");
  }
  if (m_fields.currentCapital) {
    const double current = *m_fields.currentCapital;
    if (current < 0) {
      messages << QStringLiteral("Current capital ") + figureText(current) +
                      QStringLiteral(" is already negative before selling.");
    }
    const double projected = goldExactTotal({current, draft.input().transferOrPaymentAmount()});
    if (projected < 0) {
      messages << QStringLiteral("Projected capital ") + figureText(projected) +
                      QStringLiteral(" would be negative after selling payment-in.");
    }
  }
  return VelmorantSellingConstraintCheck(messages);
}

void VelmorantSellingConstraintSnapshot::requireDraftAllowed(
    const GoldSellingTransactionDraft& draft) const {
  const VelmorantSellingConstraintCheck check = evaluateDraft(draft);
  if (!check.blocked()) return;
  throw StateError(QStringLiteral("Velmorant selling stock/capital validation failed: ") +
                   check.messages().join(u' '));
}

}  // namespace velmorant
