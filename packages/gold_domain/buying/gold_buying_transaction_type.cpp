/*
 * Gives each buying type its legacy names, its calculation flow and its name text, and finds a
 * type again from that name.
 */
#include "gold_domain/buying/gold_buying_transaction_type.h"

#include "core_domain/text_utils.h"

namespace velmorant {

const GoldBuyingTransactionTypeFields& goldBuyingTransactionTypeFields(
    GoldBuyingTransactionType type) {
  // The enum value is the row index, so the rows must stay in declaration order. The table is
  // built once, which keeps the returned reference valid after the call.
  static const std::array<GoldBuyingTransactionTypeFields, 2> table = {{
      {QStringLiteral("CustomerGold"), QStringLiteral("frmCustomersGold.frm"),
       QStringLiteral("Customer gold buying workflow"),
       GoldCalculationFlow::customerBuyingWithParticles},
      {QStringLiteral("OrdinaryCustomerGold"), QStringLiteral("frmOrdinaryCust.frm"),
       QStringLiteral("Ordinary customer gold buying workflow"),
       GoldCalculationFlow::ordinaryCustomerBuyingWithParticles},
  }};
  return table[static_cast<std::size_t>(type)];
}

QString goldBuyingTransactionTypeName(GoldBuyingTransactionType type) {
  switch (type) {
    case GoldBuyingTransactionType::customerGold:
      return QStringLiteral("customerGold");
    case GoldBuyingTransactionType::ordinaryCustomerGold:
      return QStringLiteral("ordinaryCustomerGold");
  }
  // Reached only by a value outside the enum: 7 gives "7".
  return QString::number(static_cast<int>(type));
}

QString goldBuyingTransactionTypeText(GoldBuyingTransactionType type) {
  return enumValueText(u"GoldBuyingTransactionType", goldBuyingTransactionTypeName(type));
}

// Compares with case, so "CustomerGold", the legacy table name, finds nothing while "customerGold"
// matches.
std::optional<GoldBuyingTransactionType> goldBuyingTransactionTypeFromName(const QString& name) {
  for (GoldBuyingTransactionType type : kGoldBuyingTransactionTypes) {
    if (goldBuyingTransactionTypeName(type) == name) return type;
  }
  return std::nullopt;
}

}  // namespace velmorant
