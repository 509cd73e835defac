/*
 * Gives the gold snapshots one reading of an account movement: its type tells the direction, and
 * two amounts of its draft input tell the size. Callers use both to add a movement to either
 * payments or debits.
 */
#include "providers/gold/gold_snapshot_rules.h"

#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include "core_domain/number_text.h"

namespace velmorant {

QString goldCurrentCapitalLabel(const std::optional<double>& currentCapital) {
  // Tests for a missing value, so a capital of 0 still shows as a figure.
  if (!currentCapital) return QStringLiteral("Current capital not set");
  return QStringLiteral("Current capital ") + figureText(*currentCapital);
}

bool isGoldPaymentMovement(const GoldAccountMovementLocalRecord& record) {
  const GoldAccountMovementType type = record.draft.input().movementType();
  return type == GoldAccountMovementType::customerPayment ||
         type == GoldAccountMovementType::supplierPaymentReceived;
}

double goldMovementValue(const GoldAccountMovementLocalRecord& record) {
  const GoldAccountMovementInput& input = record.draft.input();
  return goldExactTotal({input.movementAmount(), input.transferAmount()});
}

}  // namespace velmorant
