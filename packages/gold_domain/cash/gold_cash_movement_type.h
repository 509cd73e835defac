#pragma once

#include <QString>

#include <array>

namespace velmorant {

// Whether a gold write brings money in, pays it out or only moves a party
// balance.
enum class GoldCashMovementDirection { cashIn, cashOut, balanceOnly };

// "cashIn", "cashOut", "balanceOnly".
QString goldCashMovementDirectionName(GoldCashMovementDirection direction);

// The gold workflow a cash movement comes from.
enum class GoldCashMovementSourceArea { buying, selling, customerAccount, supplierAccount };

// "buying", "selling", "customerAccount", "supplierAccount".
QString goldCashMovementSourceAreaName(GoldCashMovementSourceArea area);

// What a buy, a sale or a payment/debit means for the shop's cash.
enum class GoldCashMovementType {
  buyingPaymentOut,
  sellingPaymentIn,
  customerPaymentIn,
  customerDebitBalanceOnly,
  customerEditBalanceOnly,
  supplierPaymentIn,
  supplierDebitBalanceOnly,
  supplierStandaloneDebitBalanceOnly,
};

inline constexpr std::array<GoldCashMovementType, 8> kGoldCashMovementTypes{
    GoldCashMovementType::buyingPaymentOut,
    GoldCashMovementType::sellingPaymentIn,
    GoldCashMovementType::customerPaymentIn,
    GoldCashMovementType::customerDebitBalanceOnly,
    GoldCashMovementType::customerEditBalanceOnly,
    GoldCashMovementType::supplierPaymentIn,
    GoldCashMovementType::supplierDebitBalanceOnly,
    GoldCashMovementType::supplierStandaloneDebitBalanceOnly,
};

// The constant attributes of one cash movement type.
struct GoldCashMovementTypeFields {
  QString movementRuleId;  // "V3E01-CASH-BUYING-PAYMENT-OUT", ...
  GoldCashMovementSourceArea sourceArea;
  GoldCashMovementDirection direction;
  QString phase;           // "3D", "3E", "3F" or "3G"
  QString workflow;        // "Customer payment workflow", ...
  QString legacyTables;    // "; "-separated
  QString contractTables;  // "; "-separated
  QString amountSource;    // where the source amount comes from
  int legacySourceCode;    // the legacy SRC
};

const GoldCashMovementTypeFields& goldCashMovementTypeFields(GoldCashMovementType type);

// The value's name, as maps carry it: "buyingPaymentOut".
QString goldCashMovementTypeName(GoldCashMovementType type);

}  // namespace velmorant
