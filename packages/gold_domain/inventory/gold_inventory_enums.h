#pragma once

#include <QString>

namespace velmorant {

// Where a buy lot came from: the buying type of the buy.
enum class GoldInventoryLotOrigin { customerGold, ordinaryCustomerGold };

// Which kind of sale asks for gold to leave the lots: the selling type.
enum class GoldInventoryDepletionOrigin { supplierGold, ordinarySupplierGold };

enum class GoldInventoryBalanceMovementKind { buyIncrease, sellDecrease };

// The value's name, as maps carry it ("customerGold", "buyIncrease", ...).
QString goldInventoryLotOriginName(GoldInventoryLotOrigin origin);
QString goldInventoryDepletionOriginName(GoldInventoryDepletionOrigin origin);
QString goldInventoryBalanceMovementKindName(GoldInventoryBalanceMovementKind kind);

// The text form: "GoldInventoryLotOrigin.customerGold", ...
QString goldInventoryLotOriginText(GoldInventoryLotOrigin origin);
QString goldInventoryDepletionOriginText(GoldInventoryDepletionOrigin origin);
QString goldInventoryBalanceMovementKindText(GoldInventoryBalanceMovementKind kind);

}  // namespace velmorant
