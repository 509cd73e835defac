/*
 * Maps each movement type to the constants that steer the rest of the payment code: forms, tables,
 * party kind, legacy source code and balance operation. Callers hold just the enum value and look
 * the record up when needed, and the party-dependent column and table names are derived from the
 * record's party kind. The name functions turn enum values into the text stored in maps, and
 * goldAccountMovementTypeFromName reverses that by comparing against the same names. Adding a type
 * therefore means extending the enum, kGoldAccountMovementTypes, the record lookup and the name
 * switch together.
 */
#include "gold_domain/payments/gold_account_movement_type.h"

#include "core_domain/text_utils.h"

namespace velmorant {

namespace {

using Kind = GoldAccountMovementPartyKind;
using Operation = GoldAccountBalanceOperation;

}  // namespace

// The switch has no default case, which lets a compiler warn about an unhandled enumerator. A
// value outside the enum falls through and is returned as its number, for example "7".
QString goldAccountMovementPartyKindName(GoldAccountMovementPartyKind kind) {
  switch (kind) {
    case GoldAccountMovementPartyKind::customer:
      return QStringLiteral("customer");
    case GoldAccountMovementPartyKind::supplier:
      return QStringLiteral("supplier");
  }
  return QString::number(static_cast<int>(kind));
}

// These names are written to the master balance map as balance_operation, so renaming one changes
// the output and not just a label.
QString goldAccountBalanceOperationName(GoldAccountBalanceOperation operation) {
  switch (operation) {
    case GoldAccountBalanceOperation::addAmount:
      return QStringLiteral("addAmount");
    case GoldAccountBalanceOperation::subtractAmount:
      return QStringLiteral("subtractAmount");
    case GoldAccountBalanceOperation::explicitBalanceAfter:
      return QStringLiteral("explicitBalanceAfter");
  }
  return QString::number(static_cast<int>(operation));
}

// The party kind has two values, and this and the two methods below treat anything but customer as
// supplier. A third kind would need a case in each of them.
QString GoldAccountMovementTypeFields::legacyPartyMasterTable() const {
  return partyKind == Kind::customer ? QStringLiteral("Customers") : QStringLiteral("Suppliers");
}

QString GoldAccountMovementTypeFields::partyCodeContractField() const {
  return partyKind == Kind::customer ? QStringLiteral("legacy_customer_code")
                                     : QStringLiteral("legacy_supplier_code");
}

QString GoldAccountMovementTypeFields::partyDisplayNameContractField() const {
  return partyKind == Kind::customer ? QStringLiteral("customer_display_name")
                                     : QStringLiteral("supplier_display_name");
}

// The records are function-local statics, set up on the first call and kept until the program
// ends, so the returned reference stays valid and may be held. Initialization is positional: the
// values must follow the member order of GoldAccountMovementTypeFields, and two swapped texts or
// two swapped flags would still compile.
const GoldAccountMovementTypeFields& goldAccountMovementTypeFields(GoldAccountMovementType type) {
  static const GoldAccountMovementTypeFields customerPayment{
      QStringLiteral("3F"),
      QStringLiteral("frmDebitCustAcc.frm"),
      QStringLiteral("MyPmt"),
      QStringLiteral("Customer payment workflow"),
      QStringLiteral("gold_customer_account_movements"),
      QStringLiteral("MasterFileCustomer"),
      Kind::customer,
      1,
      Operation::subtractAmount,
      true,
      false};
  static const GoldAccountMovementTypeFields customerDebit{
      QStringLiteral("3F"),
      QStringLiteral("frmDebitCustAcc.frm"),
      QStringLiteral("MyDebit"),
      QStringLiteral("Customer debit workflow"),
      QStringLiteral("gold_customer_account_movements"),
      QStringLiteral("MasterFileCustomer"),
      Kind::customer,
      3,
      Operation::addAmount,
      true,
      false};
  // The new balance is supplied rather than computed, hence the last flag. The type names a party
  // ledger table yet writes no row to it, and it shares source code 3 with customerDebit, so that
  // code alone does not identify the type.
  static const GoldAccountMovementTypeFields customerCreditEditOrDebitEdit{
      QStringLiteral("3F"),
      QStringLiteral("frmCreditCustomer.frm;frmEditDebit.frm"),
      QStringLiteral("SaveMe"),
      QStringLiteral("Customer credit/debit edit workflow"),
      QStringLiteral("gold_customer_account_movements"),
      QStringLiteral("MasterFileCustomer"),
      Kind::customer,
      3,
      Operation::explicitBalanceAfter,
      false,
      true};
  static const GoldAccountMovementTypeFields supplierPaymentReceived{
      QStringLiteral("3G"),
      QStringLiteral("frmSupplierPmt.frm"),
      QStringLiteral("MyPmt"),
      QStringLiteral("Supplier payment received workflow"),
      QStringLiteral("gold_supplier_account_movements"),
      QStringLiteral("MasterFileSupplier"),
      Kind::supplier,
      2,
      Operation::subtractAmount,
      true,
      false};
  static const GoldAccountMovementTypeFields supplierDebit{
      QStringLiteral("3G"),
      QStringLiteral("frmSupplierPmt.frm"),
      QStringLiteral("MyDebit"),
      QStringLiteral("Supplier debit workflow"),
      QStringLiteral("gold_supplier_account_movements"),
      QStringLiteral("MasterFileSupplier"),
      Kind::supplier,
      4,
      Operation::addAmount,
      true,
      false};
  // Has the same source code 4 and addAmount operation as supplierDebit, but no party ledger table
  // and no party ledger row. Its contract table is still the supplier one.
  static const GoldAccountMovementTypeFields supplierStandaloneDebit{
      QStringLiteral("3G"),
      QStringLiteral("frmDebitSupplier.frm"),
      QStringLiteral("SaveMe"),
      QStringLiteral("Standalone supplier debit workflow"),
      QStringLiteral("gold_supplier_account_movements"),
      std::nullopt,
      Kind::supplier,
      4,
      Operation::addAmount,
      false,
      false};
  switch (type) {
    case GoldAccountMovementType::customerPayment:
      return customerPayment;
    case GoldAccountMovementType::customerDebit:
      return customerDebit;
    case GoldAccountMovementType::customerCreditEditOrDebitEdit:
      return customerCreditEditOrDebitEdit;
    case GoldAccountMovementType::supplierPaymentReceived:
      return supplierPaymentReceived;
    case GoldAccountMovementType::supplierDebit:
      return supplierDebit;
    case GoldAccountMovementType::supplierStandaloneDebit:
      return supplierStandaloneDebit;
  }
  // Reached only by a value outside the enum, which gets the customer payment record. The name
  // function returns the number for the same value, so the two do not agree there.
  return customerPayment;
}

// The texts must stay distinct and stable: goldAccountMovementTypeFromName returns the first type
// whose name matches, and a renamed type would no longer be found from rows stored under its old
// name.
QString goldAccountMovementTypeName(GoldAccountMovementType type) {
  switch (type) {
    case GoldAccountMovementType::customerPayment:
      return QStringLiteral("customerPayment");
    case GoldAccountMovementType::customerDebit:
      return QStringLiteral("customerDebit");
    case GoldAccountMovementType::customerCreditEditOrDebitEdit:
      return QStringLiteral("customerCreditEditOrDebitEdit");
    case GoldAccountMovementType::supplierPaymentReceived:
      return QStringLiteral("supplierPaymentReceived");
    case GoldAccountMovementType::supplierDebit:
      return QStringLiteral("supplierDebit");
    case GoldAccountMovementType::supplierStandaloneDebit:
      return QStringLiteral("supplierStandaloneDebit");
  }
  return QString::number(static_cast<int>(type));
}

QString goldAccountMovementTypeText(GoldAccountMovementType type) {
  return enumValueText(u"GoldAccountMovementType", goldAccountMovementTypeName(type));
}

GoldAccountMovementType goldAccountMovementTypeFromName(const std::optional<QString>& name) {
  if (name) {
    // Only types listed in kGoldAccountMovementTypes can be found. "supplierDebit" matches on the
    // fifth pass, while "supplierdebit" or " supplierDebit" matches none.
    for (GoldAccountMovementType type : kGoldAccountMovementTypes) {
      if (goldAccountMovementTypeName(type) == *name) return type;
    }
  }
  // An absent name and an unknown one end here alike, so the result alone does not show whether
  // customerPayment was really stored.
  return GoldAccountMovementType::customerPayment;
}

}  // namespace velmorant
