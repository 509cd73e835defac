/*
 * Keeps the fixed facts about the cash movement types and the texts that name types, directions
 * and source areas. goldCashMovementTypeFields is the central table: it ties a type to its rule
 * id, area, direction, tables and source code. GoldCashEntryConnectionRules reads the direction
 * from it to sign an amount, and GoldCashEntryConnection copies several of its fields into the
 * contract map. A new type needs a record, a case in the lookup and a case in
 * goldCashMovementTypeName.
 */
#include "gold_domain/cash/gold_cash_movement_type.h"

namespace velmorant {

namespace {

using Area = GoldCashMovementSourceArea;
using Direction = GoldCashMovementDirection;

}  // namespace

// The text appears as direction in the contract map, so a changed spelling reaches whatever reads
// that map.
QString goldCashMovementDirectionName(GoldCashMovementDirection direction) {
  switch (direction) {
    case Direction::cashIn:
      return QStringLiteral("cashIn");
    case Direction::cashOut:
      return QStringLiteral("cashOut");
    case Direction::balanceOnly:
      return QStringLiteral("balanceOnly");
  }
  // A value outside the enum (only reachable through a cast) shows its number.
  return QString::number(static_cast<int>(direction));
}

// The text appears as source_area in the contract map.
QString goldCashMovementSourceAreaName(GoldCashMovementSourceArea area) {
  switch (area) {
    case Area::buying:
      return QStringLiteral("buying");
    case Area::selling:
      return QStringLiteral("selling");
    case Area::customerAccount:
      return QStringLiteral("customerAccount");
    case Area::supplierAccount:
      return QStringLiteral("supplierAccount");
  }
  // As with the direction, a value outside the enum shows its number.
  return QString::number(static_cast<int>(area));
}

// The records are built together on the first call, whichever type is asked for, and live until
// the program ends, so callers may keep the returned reference. Language rules make this first
// initialisation thread-safe.
const GoldCashMovementTypeFields& goldCashMovementTypeFields(GoldCashMovementType type) {
  // The two shared texts stand before the records because the records copy them while being
  // initialised.
  static const QString kTradePaymentAmount =
      QStringLiteral("transfer_or_payment_amount / legacy mTransfer");
  static const QString kPartyMovementAmount = QStringLiteral("movement_amount / legacy mAmount");
  // The values are matched to the fields by position. Five strings stand in a row after the
  // direction, so two of them swapped would still compile and put the wrong text in the contract
  // map.
  static const GoldCashMovementTypeFields buyingPaymentOut{
      QStringLiteral("V3E01-CASH-BUYING-PAYMENT-OUT"),
      Area::buying,
      Direction::cashOut,
      QStringLiteral("3D"),
      QStringLiteral("CustomerGold and OrdinaryCustomerGold buying workflows"),
      QStringLiteral("CustomerGold; OrdinaryCustomerGold; MasterFileCustomer"),
      QStringLiteral("gold_buying_transactions; gold_customer_ledger_entries"),
      kTradePaymentAmount,
      3};
  // The mirror of buying: supplier tables in place of customer tables, and cash in where buying
  // has cash out.
  static const GoldCashMovementTypeFields sellingPaymentIn{
      QStringLiteral("V3E01-CASH-SELLING-PAYMENT-IN"),
      Area::selling,
      Direction::cashIn,
      QStringLiteral("3E"),
      QStringLiteral("SupplierGold and OrdinarySupplierGold selling workflows"),
      QStringLiteral("SupplierGold; OrdinarySupplierGold; MasterFileSupplier"),
      QStringLiteral("gold_selling_transactions; gold_supplier_ledger_entries"),
      kTradePaymentAmount,
      4};
  // The last number does not identify a type. 1 and 2 occur once each, but 3 is shared by
  // buyingPaymentOut and the two customer balance-only types, and 4 by sellingPaymentIn and the
  // two supplier debits.
  static const GoldCashMovementTypeFields customerPaymentIn{
      QStringLiteral("V3E01-CASH-CUSTOMER-PAYMENT-IN"),
      Area::customerAccount,
      Direction::cashIn,
      QStringLiteral("3F"),
      QStringLiteral("Customer payment workflow"),
      QStringLiteral("MasterFile; MasterFileCustomer; Customers"),
      QStringLiteral("gold_global_account_movements; gold_customer_account_movements"),
      kPartyMovementAmount,
      1};
  // Uses the same tables as the customer payment; the direction is what keeps this debit out of
  // the cash ledger.
  static const GoldCashMovementTypeFields customerDebitBalanceOnly{
      QStringLiteral("V3E01-CASH-CUSTOMER-DEBIT-BALANCE-ONLY"),
      Area::customerAccount,
      Direction::balanceOnly,
      QStringLiteral("3F"),
      QStringLiteral("Customer debit workflow"),
      QStringLiteral("MasterFile; MasterFileCustomer; Customers"),
      QStringLiteral("gold_global_account_movements; gold_customer_account_movements"),
      kPartyMovementAmount,
      3};
  // Differs from the customer debit in naming no customer account table and no MasterFileCustomer.
  // Its amount text speaks of the stated balance after, while GoldCashMovementRules still fills
  // the source amount from the movement amount.
  static const GoldCashMovementTypeFields customerEditBalanceOnly{
      QStringLiteral("V3E01-CASH-CUSTOMER-EDIT-BALANCE-ONLY"),
      Area::customerAccount,
      Direction::balanceOnly,
      QStringLiteral("3F"),
      QStringLiteral("Customer credit/debit edit workflow"),
      QStringLiteral("MasterFile; Customers"),
      QStringLiteral("gold_global_account_movements"),
      QStringLiteral("explicit balance-after / legacy mBalance"),
      3};
  // Cash in, although the party is a supplier: the connection for a payment of 250 has the signed
  // effect "250.0000".
  static const GoldCashMovementTypeFields supplierPaymentIn{
      QStringLiteral("V3E01-CASH-SUPPLIER-PAYMENT-IN"),
      Area::supplierAccount,
      Direction::cashIn,
      QStringLiteral("3G"),
      QStringLiteral("Supplier payment received workflow"),
      QStringLiteral("MasterFile; MasterFileSupplier; Suppliers"),
      QStringLiteral("gold_global_account_movements; gold_supplier_account_movements"),
      kPartyMovementAmount,
      2};
  // Shares its tables with the supplier payment, as the customer debit does with the customer
  // payment.
  static const GoldCashMovementTypeFields supplierDebitBalanceOnly{
      QStringLiteral("V3E01-CASH-SUPPLIER-DEBIT-BALANCE-ONLY"),
      Area::supplierAccount,
      Direction::balanceOnly,
      QStringLiteral("3G"),
      QStringLiteral("Supplier debit workflow"),
      QStringLiteral("MasterFile; MasterFileSupplier; Suppliers"),
      QStringLiteral("gold_global_account_movements; gold_supplier_account_movements"),
      kPartyMovementAmount,
      4};
  // Unlike the supplier debit above, it names the global movements table alone and leaves out
  // MasterFileSupplier.
  static const GoldCashMovementTypeFields supplierStandaloneDebitBalanceOnly{
      QStringLiteral("V3E01-CASH-SUPPLIER-STANDALONE-DEBIT-BALANCE-ONLY"),
      Area::supplierAccount,
      Direction::balanceOnly,
      QStringLiteral("3G"),
      QStringLiteral("Standalone supplier debit workflow"),
      QStringLiteral("MasterFile; Suppliers"),
      QStringLiteral("gold_global_account_movements"),
      kPartyMovementAmount,
      4};

  // The switch has no default, so a compiler that warns about unhandled enum values can point out
  // a type added without a case.
  switch (type) {
    case GoldCashMovementType::buyingPaymentOut:
      return buyingPaymentOut;
    case GoldCashMovementType::sellingPaymentIn:
      return sellingPaymentIn;
    case GoldCashMovementType::customerPaymentIn:
      return customerPaymentIn;
    case GoldCashMovementType::customerDebitBalanceOnly:
      return customerDebitBalanceOnly;
    case GoldCashMovementType::customerEditBalanceOnly:
      return customerEditBalanceOnly;
    case GoldCashMovementType::supplierPaymentIn:
      return supplierPaymentIn;
    case GoldCashMovementType::supplierDebitBalanceOnly:
      return supplierDebitBalanceOnly;
    case GoldCashMovementType::supplierStandaloneDebitBalanceOnly:
      return supplierStandaloneDebitBalanceOnly;
  }
  // Only reachable through a cast of an out-of-range value.
  return buyingPaymentOut;
}

// The text appears as movement_type in the contract map. It is separate from movementRuleId, so
// renaming one leaves the other unchanged.
QString goldCashMovementTypeName(GoldCashMovementType type) {
  switch (type) {
    case GoldCashMovementType::buyingPaymentOut:
      return QStringLiteral("buyingPaymentOut");
    case GoldCashMovementType::sellingPaymentIn:
      return QStringLiteral("sellingPaymentIn");
    case GoldCashMovementType::customerPaymentIn:
      return QStringLiteral("customerPaymentIn");
    case GoldCashMovementType::customerDebitBalanceOnly:
      return QStringLiteral("customerDebitBalanceOnly");
    case GoldCashMovementType::customerEditBalanceOnly:
      return QStringLiteral("customerEditBalanceOnly");
    case GoldCashMovementType::supplierPaymentIn:
      return QStringLiteral("supplierPaymentIn");
    case GoldCashMovementType::supplierDebitBalanceOnly:
      return QStringLiteral("supplierDebitBalanceOnly");
    case GoldCashMovementType::supplierStandaloneDebitBalanceOnly:
      return QStringLiteral("supplierStandaloneDebitBalanceOnly");
  }
  // An out-of-range value shows its number here, while the field lookup above answers it with the
  // buyingPaymentOut record.
  return QString::number(static_cast<int>(type));
}

}  // namespace velmorant
