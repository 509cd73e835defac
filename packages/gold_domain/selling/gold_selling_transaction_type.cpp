/*
 * Holds the constant attributes of the two selling types and converts between a type and its name.
 * Lookup by name goes through the same function that produces names, so both directions agree.
 */
#include "gold_domain/selling/gold_selling_transaction_type.h"

#include "core_domain/text_utils.h"

namespace velmorant {

const GoldSellingTransactionTypeFields& goldSellingTransactionTypeFields(
    GoldSellingTransactionType type) {
  // The enumerator's value is the index, so rows must stand in the order the enumerators are
  // declared. The table is built on the first call and lives until the program ends, which keeps
  // the returned reference valid.
  static const std::array<GoldSellingTransactionTypeFields, 2> table = {{
      {QStringLiteral("SupplierGold"), QStringLiteral("frmSuppliersGold.frm"),
       QStringLiteral("Supplier gold selling workflow"), GoldCalculationFlow::supplierSelling, true,
       true, false},
      {QStringLiteral("OrdinarySupplierGold"), QStringLiteral("frmOrdinarySupp.frm"),
       QStringLiteral("Ordinary supplier gold selling workflow"),
       GoldCalculationFlow::ordinarySupplierSelling, false, false, true},
  }};
  return table[static_cast<std::size_t>(type)];
}

QString goldSellingTransactionTypeName(GoldSellingTransactionType type) {
  switch (type) {
    case GoldSellingTransactionType::supplierGold:
      return QStringLiteral("supplierGold");
    case GoldSellingTransactionType::ordinarySupplierGold:
      return QStringLiteral("ordinarySupplierGold");
  }
  // Reached only by a value outside the declared enumerators.
  return QString::number(static_cast<int>(type));
}

QString goldSellingTransactionTypeText(GoldSellingTransactionType type) {
  return enumValueText(u"GoldSellingTransactionType", goldSellingTransactionTypeName(type));
}

std::optional<GoldSellingTransactionType> goldSellingTransactionTypeFromName(const QString& name) {
  for (GoldSellingTransactionType type : kGoldSellingTransactionTypes) {
    if (goldSellingTransactionTypeName(type) == name) return type;
  }
  return std::nullopt;
}

}  // namespace velmorant
