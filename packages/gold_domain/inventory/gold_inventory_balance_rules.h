#pragma once

#include "gold_domain/inventory/gold_inventory_balance_movement.h"
#include "gold_domain/value_objects/gold_big_int.h"
#include "gold_domain/value_objects/gold_safe_decimal.h"

#include <QString>

namespace velmorant {

class GoldBuyingTransactionDraft;
class GoldSellingTransactionDraft;

// Turns a prepared buy or sale into the stock balance movement that its write
// carries: grams, karat and purity at 4 decimals, karat-weighted gram units
// at 8, pure grams at 4.
class GoldInventoryBalanceRules {
 public:
  GoldInventoryBalanceRules() = delete;

  // Both fail with a StateError when the movement id is blank; the id is
  // kept as given. Karat and purity below 10.51 are taken as 23, as the
  // earlier stock sheets did.
  static GoldInventoryBalanceMovement createBuyMovementFromBuyingDraft(
      const GoldBuyingTransactionDraft& draft, const QString& movementId);
  static GoldInventoryBalanceMovement createSellMovementFromSellingDraft(
      const GoldSellingTransactionDraft& draft, const QString& movementId);

  // a × b at scale 8, rounded half away from zero (exact for two scale-4
  // operands). The operands' scales must add up to 12 at most (RangeError).
  static GoldSafeDecimal multiply(const GoldSafeDecimal& a, const GoldSafeDecimal& b);
  // a × b ÷ 23 at scale 4, rounded half away from zero.
  static GoldSafeDecimal multiplyThenDivideByInt(const GoldSafeDecimal& a,
                                                 const GoldSafeDecimal& b);
  // numerator ÷ denominator rounded half away from zero; a zero denominator
  // fails with an ArgumentError.
  static GoldBigInt divideHalfAwayFromZero(const GoldBigInt& numerator,
                                           const GoldBigInt& denominator);
};

}  // namespace velmorant
