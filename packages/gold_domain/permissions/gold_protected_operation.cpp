/*
 * Maps an operation to the exact spelling of its enumerator, falling back to a number.
 */
#include "gold_domain/permissions/gold_protected_operation.h"

namespace velmorant {

QString goldProtectedOperationName(GoldProtectedOperation operation) {
  // With no default label, compilers that warn about unhandled enumerators can point here when one
  // is added. Without its own case, a seventh enumerator appended at the end would show as "6".
  switch (operation) {
    case GoldProtectedOperation::buyGold:
      return QStringLiteral("buyGold");
    case GoldProtectedOperation::sellGold:
      return QStringLiteral("sellGold");
    case GoldProtectedOperation::reverseTransaction:
      return QStringLiteral("reverseTransaction");
    case GoldProtectedOperation::editFinancialRecord:
      return QStringLiteral("editFinancialRecord");
    case GoldProtectedOperation::reprintReceipt:
      return QStringLiteral("reprintReceipt");
    case GoldProtectedOperation::exportReports:
      return QStringLiteral("exportReports");
  }
  // A value outside the enum (only reachable through a cast) shows its number.
  return QString::number(static_cast<int>(operation));
}

}  // namespace velmorant
