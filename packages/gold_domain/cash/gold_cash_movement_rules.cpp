/*
 * Reduces a buying, selling or account movement draft to its meaning for the shop's cash. Buying
 * and selling have one fixed movement type each, while an account movement is mapped from its own
 * type. The amount passes through the drift guard to become a text with 4 decimals, and the
 * balance after is taken from the draft without recalculation. The result carries no sign;
 * GoldCashEntryConnectionRules adds it later from the type's direction.
 */
#include "gold_domain/cash/gold_cash_movement_rules.h"

#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/payments/gold_account_movement_draft.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"
#include "gold_domain/value_objects/gold_balance_drift_guard.h"

namespace velmorant {

namespace {

// GoldCashEntryConnectionRules parses the amount text at the same scale, so the two constants
// belong together.
constexpr int kMovementCashScale = 4;

// The label tells the drift guard which amount it is handling.
QString amountDisplay(const char* label, double amount) {
  return GoldBalanceDriftGuard::legacyDoubleDisplay(QString::fromUtf8(label), kMovementCashScale,
                                                    amount);
}

// The colon is added even when the value is empty, so the result is not blank in that case either.
QString reference(const QString& prefix, const QString& value) { return prefix + u':' + value; }

// Only the two payments map to types that move cash. The debits and the edit map to balance-only
// types, whose amount is recorded but produces no cash effect.
GoldCashMovementType movementTypeFor(GoldAccountMovementType accountMovementType) {
  switch (accountMovementType) {
    case GoldAccountMovementType::customerPayment:
      return GoldCashMovementType::customerPaymentIn;
    case GoldAccountMovementType::customerDebit:
      return GoldCashMovementType::customerDebitBalanceOnly;
    case GoldAccountMovementType::customerCreditEditOrDebitEdit:
      return GoldCashMovementType::customerEditBalanceOnly;
    case GoldAccountMovementType::supplierPaymentReceived:
      return GoldCashMovementType::supplierPaymentIn;
    case GoldAccountMovementType::supplierDebit:
      return GoldCashMovementType::supplierDebitBalanceOnly;
    case GoldAccountMovementType::supplierStandaloneDebit:
      return GoldCashMovementType::supplierStandaloneDebitBalanceOnly;
  }
  // Only reachable through a cast of an out-of-range value.
  return GoldCashMovementType::customerPaymentIn;
}

}  // namespace

GoldCashMovementClassification GoldCashMovementRules::fromBuyingDraft(
    const GoldBuyingTransactionDraft& draft) {
  const GoldBuyingInput& input = draft.input();
  // Designated initialisers have to follow the declaration order of the struct's fields, so moving
  // a field there means moving it here and in the two methods below.
  return GoldCashMovementClassification{
      .movementType = GoldCashMovementType::buyingPaymentOut,
      .sourceAmountDisplay =
          amountDisplay("buying.transferOrPaymentAmount", input.transferOrPaymentAmount()),
      .sourceReference =
          reference(input.typeFields().legacyTransactionTable, input.legacyReceiptRefNo()),
      .balanceDisplayAfter = draft.customerBalanceAfterText(),
  };
}

GoldCashMovementClassification GoldCashMovementRules::fromSellingDraft(
    const GoldSellingTransactionDraft& draft) {
  const GoldSellingInput& input = draft.input();
  // The reference is built from the supplier code, where buying uses the receipt reference. Two
  // sales with the same table and supplier code therefore share one reference, and it cannot serve
  // as a unique key.
  return GoldCashMovementClassification{
      .movementType = GoldCashMovementType::sellingPaymentIn,
      .sourceAmountDisplay =
          amountDisplay("selling.transferOrPaymentAmount", input.transferOrPaymentAmount()),
      .sourceReference =
          reference(input.typeFields().legacyTransactionTable, input.legacySupplierCode()),
      .balanceDisplayAfter = draft.supplierBalanceAfterText(),
  };
}

GoldCashMovementClassification GoldCashMovementRules::fromAccountMovementDraft(
    const GoldAccountMovementDraft& draft) {
  // The sign of the amount is not checked here; a negative one is refused when fromClassification
  // builds the connection.
  const GoldAccountMovementInput& input = draft.input();
  // The credit/debit edit also takes its source amount from the movement
  // amount, although its balance after is the stated one.
  return GoldCashMovementClassification{
      .movementType = movementTypeFor(input.movementType()),
      .sourceAmountDisplay =
          amountDisplay("accountMovement.movementAmount", input.movementAmount()),
      .sourceReference =
          reference(goldAccountMovementTypeName(input.movementType()), input.legacyPartyCode()),
      .balanceDisplayAfter = draft.balanceAfterText(),
  };
}

}  // namespace velmorant
