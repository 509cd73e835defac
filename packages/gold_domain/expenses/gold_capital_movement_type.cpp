/*
 * Holds the constant facts about each capital movement type and converts types and balance
 * operations to and from text. Other code asks goldCapitalMovementTypeFields for a type's rule,
 * target table and balance operation instead of branching on the type itself. Names are produced
 * in one place and parsing compares against them, so the two directions cannot drift apart.
 */
#include "gold_domain/expenses/gold_capital_movement_type.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString goldCapitalBalanceOperationName(GoldCapitalBalanceOperation operation) {
  switch (operation) {
    case GoldCapitalBalanceOperation::setInitialCapital:
      return QStringLiteral("setInitialCapital");
    case GoldCapitalBalanceOperation::subtractPaymentBuyingExpense:
      return QStringLiteral("subtractPaymentBuyingExpense");
    case GoldCapitalBalanceOperation::addPaymentSellingProfit:
      return QStringLiteral("addPaymentSellingProfit");
  }
  return QString::number(static_cast<int>(operation));
}

// Returns a reference to a function-local static, which is built once on first use and lives until
// the program ends, so callers may hold on to it.
const GoldCapitalMovementTypeFields& goldCapitalMovementTypeFields(GoldCapitalMovementType type) {
  // The initializers are positional and four of them are strings, so swapping two would still
  // compile. Their order must follow the struct's declaration.
  static const GoldCapitalMovementTypeFields initialization{
      QStringLiteral("3H-CAPITAL-INITIAL"),
      QStringLiteral("frmCapital.frm"),
      QStringLiteral("MyCapital"),
      QStringLiteral("gold_capital_state"),
      GoldCapitalBalanceOperation::setInitialCapital,
      false};
  static const GoldCapitalMovementTypeFields deduction{
      QStringLiteral("3H-CAPITAL-DEDUCTION"),
      QStringLiteral("frmCapital.frm"),
      QStringLiteral("MyDeduction"),
      QStringLiteral("gold_capital_movements"),
      GoldCapitalBalanceOperation::subtractPaymentBuyingExpense,
      true};
  static const GoldCapitalMovementTypeFields addition{
      QStringLiteral("3H-CAPITAL-ADDITION"),
      QStringLiteral("frmCapital.frm"),
      QStringLiteral("MyAddition"),
      QStringLiteral("gold_capital_movements"),
      GoldCapitalBalanceOperation::addPaymentSellingProfit,
      true};
  switch (type) {
    case GoldCapitalMovementType::initialization:
      return initialization;
    case GoldCapitalMovementType::deduction:
      return deduction;
    case GoldCapitalMovementType::addition:
      return addition;
  }
  // A cast value outside the enum gets the initialization fields, whose writesCapitalDetails is
  // false, so it leads to no details row.
  return initialization;
}

QString goldCapitalMovementTypeName(GoldCapitalMovementType type) {
  switch (type) {
    case GoldCapitalMovementType::initialization:
      return QStringLiteral("initialization");
    case GoldCapitalMovementType::deduction:
      return QStringLiteral("deduction");
    case GoldCapitalMovementType::addition:
      return QStringLiteral("addition");
  }
  return QString::number(static_cast<int>(type));
}

QString goldCapitalMovementTypeText(GoldCapitalMovementType type) {
  return enumValueText(u"GoldCapitalMovementType", goldCapitalMovementTypeName(type));
}

// Falls back instead of failing: a missing name, "Deduction" with a capital D and "deduction "
// with a trailing space all give initialization. A caller that must tell an unknown name from a
// real initialization has to check the text itself.
GoldCapitalMovementType goldCapitalMovementTypeFromName(const std::optional<QString>& name) {
  if (name) {
    // Searches kGoldCapitalMovementTypes, so a new type must be added to that array as well or its
    // name will not be recognised.
    for (GoldCapitalMovementType type : kGoldCapitalMovementTypes) {
      if (goldCapitalMovementTypeName(type) == *name) return type;
    }
  }
  return GoldCapitalMovementType::initialization;
}

}  // namespace velmorant
