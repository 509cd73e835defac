/*
 * Builds the stock side of a trade: a lot from a prepared buy, or a depletion request from a
 * prepared sale. Both paths check the id first, then copy party and source details from the
 * draft's input, take the money figures from its calculation, and convert the gross weight from a
 * double to an exact decimal. They share the id check and the weight conversion, so both
 * directions follow the same rules.
 */
#include "gold_domain/inventory/gold_inventory_lot_rules.h"

#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"

#include <cmath>

namespace velmorant {

namespace {

constexpr int kLotWeightScale = 4;

// The label leads the error message, so one check serves both ids. Spaces alone count as empty,
// while an id such as " A1 " passes and is stored with its spaces.
void requireIdentifier(const QString& label, const QString& identifier) {
  if (trimText(identifier).isEmpty()) {
    throw StateError(label +
                     QStringLiteral(" must not be empty for V3D-01 lot/depletion contract."));
  }
}

// The double is written with 4 decimals and that text is parsed, so the stored weight is the
// decimal a reader would see: 12.34567 becomes 12.3457. Infinity and NaN are stopped beforehand,
// with the label and value in the message.
GoldSafeDecimal weightFromLegacyDouble(const QString& label, double value) {
  if (!std::isfinite(value)) {
    throw StateError(QStringLiteral("Gold inventory lot rule received a non-finite value for ") +
                     label + QStringLiteral(": ") + doubleToText(value));
  }
  return GoldSafeDecimal::parse(doubleToFixedText(value, kLotWeightScale), kLotWeightScale);
}

}  // namespace

// The weight is the one figure converted here; purity, effective value and amount stay the doubles
// that the draft's calculation holds.
GoldInventoryBuyLot GoldInventoryLotRules::createBuyLotFromBuyingDraft(
    const GoldBuyingTransactionDraft& draft, const QString& lotId) {
  requireIdentifier(QStringLiteral("lotId"), lotId);
  const GoldBuyingInput& input = draft.input();
  const GoldBuyingTransactionTypeFields& type = input.typeFields();
  // The origin test names a single buying type, and anything else becomes ordinaryCustomerGold. A
  // further buying type would silently fall into that branch, so it needs its own case here and in
  // the origin enum.
  return GoldInventoryBuyLot{
      .lotId = lotId,
      .origin = input.transactionType() == GoldBuyingTransactionType::customerGold
                    ? GoldInventoryLotOrigin::customerGold
                    : GoldInventoryLotOrigin::ordinaryCustomerGold,
      .legacyTransactionTable = type.legacyTransactionTable,
      .sourceForm = type.sourceForm,
      .legacyPartyCode = input.legacyPartyCode(),
      .partyDisplayName = input.partyDisplayName(),
      .acquiredAt = input.transactionAtText(),
      .grossWeightGrams =
          weightFromLegacyDouble(QStringLiteral("grossWeightGrams"), input.grossWeightGrams()),
      .pureCaratValue = draft.calculation().pureCaratValue(),
      .effectiveGoldValue = draft.calculation().effectiveGoldValue(),
      .amount = draft.calculation().amount(),
      .legacyReceiptRefNo = input.legacyReceiptRefNo(),
  };
}

GoldInventorySellDepletionRequest GoldInventoryLotRules::createSellDepletionRequestFromSellingDraft(
    const GoldSellingTransactionDraft& draft, const QString& sellTransactionId) {
  requireIdentifier(QStringLiteral("sellTransactionId"), sellTransactionId);
  const GoldSellingInput& input = draft.input();
  const GoldSellingTransactionTypeFields& type = input.typeFields();
  // As with lots, a selling type other than supplierGold is taken as ordinarySupplierGold. The
  // request carries the grams asked for and does not name the lots that they come from.
  return GoldInventorySellDepletionRequest{
      .sellTransactionId = sellTransactionId,
      .origin = input.transactionType() == GoldSellingTransactionType::supplierGold
                    ? GoldInventoryDepletionOrigin::supplierGold
                    : GoldInventoryDepletionOrigin::ordinarySupplierGold,
      .legacyTransactionTable = type.legacyTransactionTable,
      .sourceForm = type.sourceForm,
      .legacySupplierCode = input.legacySupplierCode(),
      .partyDisplayName = input.partyDisplayName(),
      .soldAt = input.transactionAtText(),
      .requestedGrossWeightGrams =
          weightFromLegacyDouble(QStringLiteral("grossWeightGrams"), input.grossWeightGrams()),
      .sellingAmount = draft.calculation().amount(),
  };
}

}  // namespace velmorant
