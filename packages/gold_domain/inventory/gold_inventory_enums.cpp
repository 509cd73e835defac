/*
 * Turns the three inventory enums into text. The name functions give the bare value name that the
 * lot, depletion and movement maps store, and the text functions put the enum's type name in front
 * by way of a shared helper. Renaming a string here therefore changes the contract maps.
 */
#include "gold_domain/inventory/gold_inventory_enums.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString goldInventoryLotOriginName(GoldInventoryLotOrigin origin) {
  switch (origin) {
    case GoldInventoryLotOrigin::customerGold:
      return QStringLiteral("customerGold");
    case GoldInventoryLotOrigin::ordinaryCustomerGold:
      return QStringLiteral("ordinaryCustomerGold");
  }
  // Reached by a value outside the enumerators, such as one cast from an integer; it yields the
  // number as text instead of failing. With no default label above, compilers that warn about
  // unhandled enumerators can point out a newly added one.
  return QString::number(static_cast<int>(origin));
}

QString goldInventoryDepletionOriginName(GoldInventoryDepletionOrigin origin) {
  switch (origin) {
    case GoldInventoryDepletionOrigin::supplierGold:
      return QStringLiteral("supplierGold");
    case GoldInventoryDepletionOrigin::ordinarySupplierGold:
      return QStringLiteral("ordinarySupplierGold");
  }
  return QString::number(static_cast<int>(origin));
}

QString goldInventoryBalanceMovementKindName(GoldInventoryBalanceMovementKind kind) {
  switch (kind) {
    case GoldInventoryBalanceMovementKind::buyIncrease:
      return QStringLiteral("buyIncrease");
    case GoldInventoryBalanceMovementKind::sellDecrease:
      return QStringLiteral("sellDecrease");
  }
  return QString::number(static_cast<int>(kind));
}

QString goldInventoryLotOriginText(GoldInventoryLotOrigin origin) {
  // Built on the name function, so an unlisted value shows its number here too.
  return enumValueText(u"GoldInventoryLotOrigin", goldInventoryLotOriginName(origin));
}

QString goldInventoryDepletionOriginText(GoldInventoryDepletionOrigin origin) {
  return enumValueText(u"GoldInventoryDepletionOrigin", goldInventoryDepletionOriginName(origin));
}

QString goldInventoryBalanceMovementKindText(GoldInventoryBalanceMovementKind kind) {
  return enumValueText(u"GoldInventoryBalanceMovementKind",
                       goldInventoryBalanceMovementKindName(kind));
}

}  // namespace velmorant
