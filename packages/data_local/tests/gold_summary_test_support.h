#pragma once

// What the tests of the gold history, summaries and read models share: the
// gold read fixture, the local zone of the process for a test, and records
// dated as a test needs them.

#include "gold_read_test_support.h"
#include "support/local_zone.h"

namespace velmorant::testing {

// Records of the default trade inputs with the given date text.
inline GoldBuyingTransactionLocalRecord datedBuy(const QString& id, const GoldRowScope& scope,
                                                 const QString& at, UtcDateTime updated) {
  GoldBuyingInput::Fields fields =
      buyFields(GoldBuyingTransactionType::customerGold, 10, 0.5, 5000, 0, 0, 0);
  fields.transactionAtText = at;
  return goldBuyingRecord(id, scope, fields, updated);
}

inline GoldSellingTransactionLocalRecord datedSale(const QString& id, const GoldRowScope& scope,
                                                   const QString& at, UtcDateTime updated) {
  GoldSellingInput::Fields fields =
      sellFields(GoldSellingTransactionType::supplierGold, 8, 0.5, 5200, 0, 0);
  fields.transactionAtText = at;
  return goldSellingRecord(id, scope, fields, updated);
}

inline GoldAccountMovementLocalRecord datedMovement(const QString& id, const GoldRowScope& scope,
                                                    GoldAccountMovementType type,
                                                    const QString& code, double amount,
                                                    const QString& at, UtcDateTime updated) {
  GoldAccountMovementInput::Fields fields = movementFields(type, code, amount);
  fields.movementAtText = at;
  return goldAccountMovementRecord(id, scope, fields, updated);
}

inline GoldExpenseLocalRecord datedExpense(const QString& id, const GoldRowScope& scope,
                                           double amount, const QString& at, UtcDateTime updated) {
  GoldExpenseInput::Fields fields = expenseFields(QStringLiteral("Fuel"), amount);
  fields.expenseDateText = at;
  return goldExpenseRecord(id, scope, fields, updated);
}

inline GoldCapitalMovementLocalRecord datedCapital(const QString& id, const GoldRowScope& scope,
                                                   GoldCapitalMovementType type, const QString& at,
                                                   UtcDateTime updated) {
  return goldCapitalRecord(id, scope, capitalFields(type, at), updated);
}

}  // namespace velmorant::testing
