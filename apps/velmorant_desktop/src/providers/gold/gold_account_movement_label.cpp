/*
 * Maps a gold account movement type to its fixed English label through one switch.
 */
#include "providers/gold/gold_account_movement_label.h"

namespace velmorant {

QString goldAccountMovementTypeLabel(GoldAccountMovementType type) {
  switch (type) {
    case GoldAccountMovementType::customerPayment:
      return QStringLiteral("Customer payment");
    case GoldAccountMovementType::customerDebit:
      return QStringLiteral("Customer debit");
    case GoldAccountMovementType::customerCreditEditOrDebitEdit:
      return QStringLiteral("Customer balance correction");
    case GoldAccountMovementType::supplierPaymentReceived:
      return QStringLiteral("Supplier payment");
    case GoldAccountMovementType::supplierDebit:
      return QStringLiteral("Supplier debit");
    // Leaves the switch for the return below, which also answers a value outside the enumerators;
    // without a default case, compilers can warn about a new enumerator.
    case GoldAccountMovementType::supplierStandaloneDebit:
      break;
  }
  return QStringLiteral("Supplier balance correction");
}

}  // namespace velmorant
