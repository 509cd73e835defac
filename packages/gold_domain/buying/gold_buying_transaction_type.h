#pragma once

#include "gold_domain/calculation/gold_calculation_flow.h"

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// The two kinds of gold buy. They differ only in their calculation flow and
// their legacy names; both count particles and both post to the customer
// ledger.
enum class GoldBuyingTransactionType { customerGold, ordinaryCustomerGold };

inline constexpr std::array<GoldBuyingTransactionType, 2> kGoldBuyingTransactionTypes{
    GoldBuyingTransactionType::customerGold, GoldBuyingTransactionType::ordinaryCustomerGold};

// The constant fields of one buying type.
struct GoldBuyingTransactionTypeFields {
  QString legacyTransactionTable;  // "CustomerGold", "OrdinaryCustomerGold"
  QString sourceForm;              // "frmCustomersGold.frm", "frmOrdinaryCust.frm"
  QString workflowName;
  GoldCalculationFlow calculationFlow;
};

const GoldBuyingTransactionTypeFields& goldBuyingTransactionTypeFields(
    GoldBuyingTransactionType type);

// "customerGold", "ordinaryCustomerGold": the name that maps carry.
QString goldBuyingTransactionTypeName(GoldBuyingTransactionType type);
// "GoldBuyingTransactionType.customerGold".
QString goldBuyingTransactionTypeText(GoldBuyingTransactionType type);
// The type whose name equals the text exactly, or none.
std::optional<GoldBuyingTransactionType> goldBuyingTransactionTypeFromName(const QString& name);

}  // namespace velmorant
