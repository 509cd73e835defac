/*
 * Decides whether a gold write becomes a cash ledger entry candidate and works out its cash
 * effect. The three draft methods let GoldCashMovementRules classify the draft, add the source
 * table and entry kind, and hand over to fromClassification. There the amount text is parsed back
 * into a decimal, so signing it is decimal arithmetic and not double arithmetic. The movement
 * type's direction alone picks the sign and the status.
 */
#include "gold_domain/cash/gold_cash_entry_connection_rules.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "gold_domain/cash/gold_cash_movement_rules.h"
#include "gold_domain/payments/gold_account_movement_draft.h"
#include "gold_domain/value_objects/gold_safe_decimal.h"

namespace velmorant {

namespace {

// Matches the 4 decimals GoldCashMovementRules writes, so its amount text can be parsed at this
// scale.
constexpr int kConnectionCashScale = 4;

const QString& globalAccountMovementsTable() {
  static const QString table = QStringLiteral("gold_global_account_movements");
  return table;
}

void requireNonBlank(const char* label, const QString& value) {
  if (isBlank(value)) {
    throw StateError("Gold cash entry connection requires non-empty " + QString::fromUtf8(label) +
                     ".");
  }
}

}  // namespace

GoldCashEntryConnection GoldCashEntryConnectionRules::fromBuyingDraft(
    const GoldBuyingTransactionDraft& draft) {
  // The table text repeats the contractTables of the buyingPaymentOut movement type; a change to
  // one needs the same change in the other.
  return fromClassification(
      GoldCashMovementRules::fromBuyingDraft(draft),
      QStringLiteral("gold_buying_transactions; gold_customer_ledger_entries"),
      QStringLiteral("buying_transaction_and_customer_ledger_draft"));
}

GoldCashEntryConnection GoldCashEntryConnectionRules::fromSellingDraft(
    const GoldSellingTransactionDraft& draft) {
  // Repeats the contractTables of sellingPaymentIn in the same way.
  return fromClassification(
      GoldCashMovementRules::fromSellingDraft(draft),
      QStringLiteral("gold_selling_transactions; gold_supplier_ledger_entries"),
      QStringLiteral("selling_transaction_and_supplier_ledger_draft"));
}

GoldCashEntryConnection GoldCashEntryConnectionRules::fromAccountMovementDraft(
    const GoldAccountMovementDraft& draft) {
  const GoldAccountMovementTypeFields& type = draft.input().typeFields();
  const QString table = type.writesPartyLedger ? type.contractTable + QStringLiteral("; ") +
                                                     globalAccountMovementsTable()
                                               : globalAccountMovementsTable();
  return fromClassification(GoldCashMovementRules::fromAccountMovementDraft(draft), table,
                            QStringLiteral("payment_debit_application_plan"));
}

GoldCashEntryConnection GoldCashEntryConnectionRules::fromClassification(
    const GoldCashMovementClassification& classification, const QString& sourceEntryContractTable,
    const QString& sourceEntryKind) {
  // The texts are checked before the amount is parsed, so a blank reference is reported even when
  // the amount text is bad too.
  requireNonBlank("sourceEntryKind", sourceEntryKind);
  requireNonBlank("sourceEntryContractTable", sourceEntryContractTable);
  requireNonBlank("sourceReference", classification.sourceReference);

  const GoldSafeDecimal amount =
      GoldSafeDecimal::parse(classification.sourceAmountDisplay, kConnectionCashScale);
  // A negative amount would turn the direction round: a cash-out of -5 would give an effect of 0 -
  // (-5) = +5.
  if (amount.minorUnits().isNegative()) {
    throw StateError(QStringLiteral(
        "Cash entry connections expect non-negative source amounts; direction supplies the sign."));
  }
  const GoldSafeDecimal zero = GoldSafeDecimal::fromInt(0, kConnectionCashScale);
  const GoldCashMovementDirection direction =
      goldCashMovementTypeFields(classification.movementType).direction;

  // Starting from zero keeps signedEffect equal to cashIn minus cashOut in the cases below, and
  // leaves "0.0000" in all three texts for a balance-only write.
  GoldSafeDecimal signedEffect = zero;
  GoldSafeDecimal cashIn = zero;
  GoldSafeDecimal cashOut = zero;
  // A cash-in or cash-out of 0 stays a candidate, since the amount has no part in the status.
  GoldCashEntryConnectionStatus status = GoldCashEntryConnectionStatus::cashLedgerEntryCandidate;
  switch (direction) {
    case GoldCashMovementDirection::cashIn:
      signedEffect = amount;
      cashIn = amount;
      break;
    case GoldCashMovementDirection::cashOut:
      // 1000.0000 paid out gives 0 - 1000.0000 = -1000.0000, while cashOut keeps the unsigned
      // amount.
      signedEffect = zero.minus(amount);
      cashOut = amount;
      break;
    case GoldCashMovementDirection::balanceOnly:
      status = GoldCashEntryConnectionStatus::balanceOnlyNoCashLedgerEntry;
      break;
  }
  return GoldCashEntryConnection(classification, status, sourceEntryKind, sourceEntryContractTable,
                                 signedEffect.toFixedString(), cashIn.toFixedString(),
                                 cashOut.toFixedString());
}

}  // namespace velmorant
