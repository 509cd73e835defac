#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// How a capital movement changes the current capital.
enum class GoldCapitalBalanceOperation {
  setInitialCapital,
  subtractPaymentBuyingExpense,
  addPaymentSellingProfit,
};

// "setInitialCapital", "subtractPaymentBuyingExpense", "addPaymentSellingProfit".
QString goldCapitalBalanceOperationName(GoldCapitalBalanceOperation operation);

// The three capital movements of the capital form.
enum class GoldCapitalMovementType { initialization, deduction, addition };

inline constexpr std::array<GoldCapitalMovementType, 3> kGoldCapitalMovementTypes{
    GoldCapitalMovementType::initialization,
    GoldCapitalMovementType::deduction,
    GoldCapitalMovementType::addition,
};

// The constant fields of one capital movement type.
struct GoldCapitalMovementTypeFields {
  QString ruleId;           // "3H-CAPITAL-INITIAL", ...
  QString sourceForm;       // "frmCapital.frm"
  QString sourceProcedure;  // "MyCapital", "MyDeduction", "MyAddition"
  QString contractTable;    // "gold_capital_state" or "gold_capital_movements"
  GoldCapitalBalanceOperation balanceOperation;
  // Whether the movement writes a capital-details row (deduction, addition).
  bool writesCapitalDetails;
};

const GoldCapitalMovementTypeFields& goldCapitalMovementTypeFields(GoldCapitalMovementType type);

// The value's name, as maps carry it: "initialization".
QString goldCapitalMovementTypeName(GoldCapitalMovementType type);
// The text form: "GoldCapitalMovementType.initialization".
QString goldCapitalMovementTypeText(GoldCapitalMovementType type);
// The type whose name equals the text exactly (case-sensitive, untrimmed), in
// declaration order; `initialization` when none does. This is how stored gold
// rows name their type.
GoldCapitalMovementType goldCapitalMovementTypeFromName(const std::optional<QString>& name);

}  // namespace velmorant
