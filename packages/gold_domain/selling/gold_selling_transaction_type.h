#pragma once

#include "gold_domain/calculation/gold_calculation_flow.h"

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// The two kinds of gold sale. They differ in calculation flow, in whether a
// supplier ledger entry exists and in which balance is computed.
enum class GoldSellingTransactionType { supplierGold, ordinarySupplierGold };

inline constexpr std::array<GoldSellingTransactionType, 2> kGoldSellingTransactionTypes{
    GoldSellingTransactionType::supplierGold, GoldSellingTransactionType::ordinarySupplierGold};

// The constant fields of one selling type.
struct GoldSellingTransactionTypeFields {
  QString legacyTransactionTable;  // "SupplierGold", "OrdinarySupplierGold"
  QString sourceForm;              // "frmSuppliersGold.frm", "frmOrdinarySupp.frm"
  QString workflowName;
  GoldCalculationFlow calculationFlow;
  bool writesSupplierLedger;
  bool mutatesSupplierMasterBalance;
  // The ordinary supplier's sale keeps its transfer and balance on the
  // transaction row; the regular supplier's does not.
  bool persistsTransferAndBalanceOnTransaction;
};

const GoldSellingTransactionTypeFields& goldSellingTransactionTypeFields(
    GoldSellingTransactionType type);

// "supplierGold", "ordinarySupplierGold": the name that maps carry.
QString goldSellingTransactionTypeName(GoldSellingTransactionType type);
// "GoldSellingTransactionType.supplierGold".
QString goldSellingTransactionTypeText(GoldSellingTransactionType type);
// The type whose name equals the text exactly, or none.
std::optional<GoldSellingTransactionType> goldSellingTransactionTypeFromName(const QString& name);

}  // namespace velmorant
