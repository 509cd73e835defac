#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// Whose running balance a payment or debit changes.
enum class GoldAccountMovementPartyKind { customer, supplier };

// "customer", "supplier".
QString goldAccountMovementPartyKindName(GoldAccountMovementPartyKind kind);

// How a payment or debit gives the balance after.
enum class GoldAccountBalanceOperation { addAmount, subtractAmount, explicitBalanceAfter };

// "addAmount", "subtractAmount", "explicitBalanceAfter".
QString goldAccountBalanceOperationName(GoldAccountBalanceOperation operation);

// The six payments and debits of the payments forms.
enum class GoldAccountMovementType {
  customerPayment,
  customerDebit,
  customerCreditEditOrDebitEdit,
  supplierPaymentReceived,
  supplierDebit,
  supplierStandaloneDebit,
};

inline constexpr std::array<GoldAccountMovementType, 6> kGoldAccountMovementTypes{
    GoldAccountMovementType::customerPayment,
    GoldAccountMovementType::customerDebit,
    GoldAccountMovementType::customerCreditEditOrDebitEdit,
    GoldAccountMovementType::supplierPaymentReceived,
    GoldAccountMovementType::supplierDebit,
    GoldAccountMovementType::supplierStandaloneDebit,
};

// The constant fields of one movement type.
struct GoldAccountMovementTypeFields {
  QString phase3Mapping;    // "3F" (customers) or "3G" (suppliers)
  QString sourceForm;       // "frmDebitCustAcc.frm", ...
  QString sourceProcedure;  // "MyPmt", "MyDebit", "SaveMe"
  QString workflowName;     // "Customer payment workflow", ...
  // "gold_customer_account_movements" or "gold_supplier_account_movements".
  QString contractTable;
  // "MasterFileCustomer", "MasterFileSupplier", or none (standalone supplier
  // debit).
  std::optional<QString> legacyPartyLedgerTable;
  GoldAccountMovementPartyKind partyKind;
  int legacySourceCode;  // the legacy SRC: 1, 3, 3, 2, 4, 4
  GoldAccountBalanceOperation balanceOperation;
  bool writesPartyLedger;
  bool requiresExplicitBalanceAfter;

  // "Customers" or "Suppliers".
  QString legacyPartyMasterTable() const;
  // "legacy_customer_code" or "legacy_supplier_code".
  QString partyCodeContractField() const;
  // "customer_display_name" or "supplier_display_name".
  QString partyDisplayNameContractField() const;
};

const GoldAccountMovementTypeFields& goldAccountMovementTypeFields(GoldAccountMovementType type);

// The value's name, as maps carry it: "customerPayment".
QString goldAccountMovementTypeName(GoldAccountMovementType type);
// The text form in messages: "GoldAccountMovementType.customerPayment".
QString goldAccountMovementTypeText(GoldAccountMovementType type);
// The type whose name equals the text exactly (case-sensitive, untrimmed), in
// declaration order; `customerPayment` when none does. This is how stored
// gold rows name their type.
GoldAccountMovementType goldAccountMovementTypeFromName(const std::optional<QString>& name);

}  // namespace velmorant
