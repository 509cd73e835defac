#pragma once

// What the gold screens hand the controller for one save: the values of a
// form as the operator typed them. The controller trims the texts, checks
// the ones it requires, fills its defaults and builds the gold input, whose
// own checks follow (see VelmorantController's gold operations).

#include "gold_domain/buying/gold_buying_transaction_type.h"
#include "gold_domain/expenses/gold_capital_movement_type.h"
#include "gold_domain/party/gold_legacy_balance_type.h"
#include "gold_domain/payments/gold_account_movement_type.h"
#include "gold_domain/selling/gold_selling_transaction_type.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

// Buy Gold: gold bought from a customer.
struct GoldBuyingTransactionForm {
  GoldBuyingTransactionType transactionType = GoldBuyingTransactionType::customerGold;
  QString customerCode{};       // required
  QString customerName{};       // required
  QString receiptReference{};   // required; unique among the scope's buys
  QString transactionAtText{};  // the buy's date and time
  QString paymentMode{};        // "CASH" when blank
  std::optional<QString> chequeNo{};
  std::optional<QString> recipient{};
  std::optional<QString> description{};
  double grossWeightGrams = 0;
  double particleCount = 0;
  double waterDeduction = 0;
  double buyRate = 0;  // one pound of 23-carat gold
  double transferOrPaymentAmount = 0;
  double openingCustomerBalance = 0;
  double goldGramsSnapshot = 0;
  double goldVolumeSnapshot = 0;
};

// Sell Gold: gold sold to a supplier.
struct GoldSellingTransactionForm {
  GoldSellingTransactionType transactionType = GoldSellingTransactionType::supplierGold;
  QString supplierCode{};       // required
  QString supplierName{};       // required
  QString transactionAtText{};  // required
  QString paymentMode{};        // "CASH" when blank
  std::optional<QString> chequeNo{};
  std::optional<QString> recipient{};
  std::optional<QString> description{};
  double grossWeightGrams = 0;
  double waterDeduction = 0;
  double sellRate = 0;  // one pound of 23-carat gold
  double transferOrPaymentAmount = 0;
  double openingSupplierBalance = 0;
  // What the sold gold cost, when the operator knows it.
  std::optional<double> amountBoughtForProfit{};
};

// A payment or debit on a customer's or supplier's account.
struct GoldAccountMovementForm {
  GoldAccountMovementType movementType = GoldAccountMovementType::customerPayment;
  QString partyCode{};       // required
  QString partyName{};       // required
  QString movementAtText{};  // required
  QString paymentMode{};     // "CASH" when blank
  std::optional<QString> chequeNo{};
  std::optional<QString> recipient{};
  std::optional<QString> description{};
  std::optional<QString> legacyReferenceNo{};
  double movementAmount = 0;
  double transferAmount = 0;
  double openingBalance = 0;
  // The balance after, for the movement types that state it.
  std::optional<double> explicitBalanceAfter{};
  std::optional<double> goldGramsSnapshot{};
  std::optional<double> goldVolumeSnapshot{};
};

// A shop expense.
struct GoldExpenseForm {
  QString categoryName{};     // required
  QString description{};      // required
  QString expenseDateText{};  // required
  // The signed-in operator's display name when blank ("LOCAL" without one).
  QString currentUser{};
  // The save's month ("2026-03") when blank.
  QString legacyMonthLabel{};
  double amount = 0;
};

// Opening capital, capital added or capital withdrawn.
struct GoldCapitalMovementForm {
  GoldCapitalMovementType movementType = GoldCapitalMovementType::initialization;
  QString movementDateText{};  // required
  // The save's month ("2026-03") when blank.
  QString legacyMonthLabel{};
  std::int64_t legacyYear = 0;
  double initialCapitalAmount = 0;
  double openingCurrentCapital = 0;
  double paymentAmount = 0;
  double buyingAmount = 0;
  double expenseAmount = 0;
  double sellingAmount = 0;
  double profitAmount = 0;
};

// A gold customer master, new or edited.
struct GoldCustomerMasterForm {
  // The customer being edited; none for a new one.
  std::optional<QString> customerId{};
  QString legacyCustomerCode{};  // required; unique in the scope, ignoring case
  QString displayName{};         // required
  std::optional<QString> addressLine{};
  std::optional<QString> town{};
  std::optional<QString> telephone{};
  std::optional<QString> mobileNo{};
  std::optional<QString> officeNo{};
  std::optional<QString> contactPerson{};
  std::optional<QString> depotName{};
  std::optional<QString> lastTransactionAtText{};
  std::optional<double> creditLimitAmount{};
  std::optional<double> legacyBalanceAmount{};
  GoldLegacyBalanceType legacyBalanceType = GoldLegacyBalanceType::unknown;
  std::optional<double> legacyDebitAmount{};
  std::optional<double> legacyCreditAmount{};
  bool isTerminated = false;
};

// A gold supplier master, new or edited.
struct GoldSupplierMasterForm {
  // The supplier being edited; none for a new one.
  std::optional<QString> supplierId{};
  QString legacySupplierCode{};  // required; unique in the scope, ignoring case
  QString displayName{};         // required
  std::optional<QString> addressLine{};
  std::optional<QString> town{};
  std::optional<QString> telephone{};
  std::optional<QString> mobileNo{};
  std::optional<QString> officeNo{};
  std::optional<QString> contactPerson{};
  std::optional<QString> remarks{};
  std::optional<QString> lastTransactionAtText{};
  std::optional<double> legacyCreditLimit{};
  std::optional<double> legacyBalanceAmount{};
  GoldLegacyBalanceType legacyBalanceType = GoldLegacyBalanceType::unknown;
  std::optional<double> legacyDebitAmount{};
  std::optional<double> legacyCreditAmount{};
  bool isTerminated = false;
};

}  // namespace velmorant
