/*
 * Computes the balance movement for a prepared buy or sale. Both entry points check the movement
 * id, pick the party and trade figures from the draft, and hand them to one shared helper. That
 * helper fixes the doubles to 4 decimals, replaces low karat and purity values, and then derives
 * the two weighted figures with whole-number arithmetic. The order matters, since the products
 * must use the replaced values that the movement also records.
 */
#include "gold_domain/inventory/gold_inventory_balance_rules.h"

#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"

#include <cmath>

namespace velmorant {

namespace {

constexpr int kBalanceWeightScale = 4;
constexpr int kKaratWeightedScale = 8;
// Equal to the value that normalizedCarat puts in for low purities, so such a trade counts its
// full gross weight as pure: 10.0000 × 23 ÷ 23 = 10.0000. Changing one 23 without the other breaks
// that.
constexpr std::int64_t kPureCaratDivisor = 23;

// Trimming serves the blank test alone; an id with outer spaces passes and keeps them.
void requireMovementId(const QString& movementId) {
  if (trimText(movementId).isEmpty()) {
    throw StateError(
        QStringLiteral("movementId must not be empty for V3D-02 inventory balance contract."));
  }
}

// Going through fixed text drops binary noise beyond the 4th decimal, so later arithmetic is on
// exact decimals. Infinity and NaN are refused first because they have no decimal form to parse.
GoldSafeDecimal fromLegacyDouble(const QString& label, double value) {
  if (!std::isfinite(value)) {
    throw StateError(
        QStringLiteral("Gold inventory balance rule received a non-finite value for ") + label +
        QStringLiteral(": ") + doubleToText(value));
  }
  return GoldSafeDecimal::parse(doubleToFixedText(value, kBalanceWeightScale), kBalanceWeightScale);
}

// The earlier stock sheets took a karat or purity below 10.51 as 23 carat;
// 10.51 itself stays.
GoldSafeDecimal normalizedCarat(const GoldSafeDecimal& value) {
  // Parsed at the value's own scale, as is the 23, so the result keeps that scale. The comparison
  // sees the already fixed value: 10.5099 becomes 23 and 10.5100 stays. Zero and negative values
  // also become 23.
  const GoldSafeDecimal threshold = GoldSafeDecimal::parse(QStringLiteral("10.51"), value.scale());
  if (value.compareTo(threshold) < 0) return GoldSafeDecimal::fromInt(23, value.scale());
  return value;
}

// Both callers fill this by position, so the order of the three doubles must stay in step with
// their braces; a swap would still compile.
struct TradeFigures {
  double grossWeightGrams;
  double karat;
  double pureCaratValue;
};

// Shared by buys and sales. The figures are not negated for a sale, so the kind alone tells which
// way the balance moves. Grams are converted first, then karat, then purity, which decides the
// non-finite value that gets reported.
GoldInventoryBalanceMovement movement(const QString& movementId,
                                      GoldInventoryBalanceMovementKind kind,
                                      const QString& legacyTransactionTable,
                                      const QString& sourceForm, const QString& partyCode,
                                      const QString& partyName, const QString& transactionAt,
                                      const TradeFigures& figures) {
  const GoldSafeDecimal grams =
      fromLegacyDouble(QStringLiteral("grossWeightGrams"), figures.grossWeightGrams);
  // Karat and purity are replaced independently: a karat of 9 with a purity of 22 gives 23 and 22.
  const GoldSafeDecimal karat =
      normalizedCarat(fromLegacyDouble(QStringLiteral("karatValue"), figures.karat));
  const GoldSafeDecimal purity =
      normalizedCarat(fromLegacyDouble(QStringLiteral("pureCaratValue"), figures.pureCaratValue));
  return GoldInventoryBalanceMovement{
      .movementId = movementId,
      .kind = kind,
      .legacyTransactionTable = legacyTransactionTable,
      .sourceForm = sourceForm,
      .legacyPartyCode = partyCode,
      .partyDisplayName = partyName,
      .transactionAt = transactionAt,
      .grossWeightGrams = grams,
      .karat = karat,
      .pureCaratValue = purity,
      .karatWeightedGramUnits = GoldInventoryBalanceRules::multiply(grams, karat),
      .pureWeightGrams = GoldInventoryBalanceRules::multiplyThenDivideByInt(grams, purity),
  };
}

}  // namespace

GoldInventoryBalanceMovement GoldInventoryBalanceRules::createBuyMovementFromBuyingDraft(
    const GoldBuyingTransactionDraft& draft, const QString& movementId) {
  requireMovementId(movementId);
  const GoldBuyingInput& input = draft.input();
  const GoldBuyingTransactionTypeFields& type = input.typeFields();
  return movement(movementId, GoldInventoryBalanceMovementKind::buyIncrease,
                  type.legacyTransactionTable, type.sourceForm, input.legacyPartyCode(),
                  input.partyDisplayName(), input.transactionAtText(),
                  {input.grossWeightGrams(), draft.calculation().karat(),
                   draft.calculation().pureCaratValue()});
}

GoldInventoryBalanceMovement GoldInventoryBalanceRules::createSellMovementFromSellingDraft(
    const GoldSellingTransactionDraft& draft, const QString& movementId) {
  requireMovementId(movementId);
  const GoldSellingInput& input = draft.input();
  const GoldSellingTransactionTypeFields& type = input.typeFields();
  return movement(movementId, GoldInventoryBalanceMovementKind::sellDecrease,
                  type.legacyTransactionTable, type.sourceForm, input.legacySupplierCode(),
                  input.partyDisplayName(), input.transactionAtText(),
                  {input.grossWeightGrams(), draft.calculation().karat(),
                   draft.calculation().pureCaratValue()});
}

// Multiplying minor units and adding the scales gives the exact product before the rescale:
// 10.0000 × 22.0000 is 100000 × 220000 = 22000000000 at scale 8, or 220.00000000.
GoldSafeDecimal GoldInventoryBalanceRules::multiply(const GoldSafeDecimal& a,
                                                    const GoldSafeDecimal& b) {
  return GoldSafeDecimal::fromMinorUnits(a.minorUnits() * b.minorUnits(), a.scale() + b.scale())
      .rescale(kKaratWeightedScale, GoldDecimalRoundingMode::halfAwayFromZero);
}

GoldSafeDecimal GoldInventoryBalanceRules::multiplyThenDivideByInt(const GoldSafeDecimal& a,
                                                                   const GoldSafeDecimal& b) {
  const int excessScale = a.scale() + b.scale() - kBalanceWeightScale;
  GoldBigInt numerator = a.minorUnits() * b.minorUnits();
  GoldBigInt denominator = kPureCaratDivisor;
  // When the operands' scales add up to less than 4, the numerator is scaled up instead, which
  // keeps the power of ten's exponent positive.
  if (excessScale < 0) {
    numerator = numerator * GoldBigInt::pow10(-excessScale);
  } else {
    denominator = denominator * GoldBigInt::pow10(excessScale);
  }
  return GoldSafeDecimal::fromMinorUnits(divideHalfAwayFromZero(numerator, denominator),
                                         kBalanceWeightScale);
}

GoldBigInt GoldInventoryBalanceRules::divideHalfAwayFromZero(const GoldBigInt& numerator,
                                                             const GoldBigInt& denominator) {
  const GoldBigInt divisor = denominator.abs();
  GoldBigInt::Division division = numerator.abs().divideWithRemainder(divisor);
  GoldBigInt magnitude = std::move(division.quotient);
  // Works on magnitudes, so ties move away from zero for both signs: 7 ÷ 2 leaves 3 remainder 1,
  // and 1 × 2 >= 2 lifts it to 4; -7 ÷ 2 gives -4. Doubling the remainder avoids halving an odd
  // divisor.
  if (division.remainder * GoldBigInt(2) >= divisor) magnitude = magnitude + GoldBigInt(1);
  return numerator.isNegative() != denominator.isNegative() ? -magnitude : magnitude;
}

}  // namespace velmorant
