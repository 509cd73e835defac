#pragma once

#include "core_domain/json_map_fwd.h"
#include "gold_domain/expenses/gold_expense_input.h"

#include <QString>

namespace velmorant {

// A prepared expense (GoldExpenseCapitalDomainService::prepareExpense): the
// input with its amount fixed to 4 decimals. An expense never changes the
// capital by itself.
class GoldExpenseDraft {
 public:
  GoldExpenseDraft(GoldExpenseInput input, double amount, QString amountText);

  const GoldExpenseInput& input() const noexcept { return m_input; }
  // The input amount's fixed text with 4 decimals, read back.
  double amount() const noexcept { return m_amount; }
  // The fixed text of amount() with 4 decimals: "123.4568".
  const QString& amountText() const noexcept { return m_amountText; }

  // 12 entries, snake_case keys after the gold_expenses columns; the amount
  // is the draft's rounded one.
  JsonMap toExpenseContractMap() const;
  // The legacy "Expenditure" columns: mAmount, CatName, TransDescript, mDate,
  // CurrentUser, MyMonth.
  JsonMap toLegacyExpenditureMap() const;
  // sourceEvidence, contractFields, legacyFields, capitalPostingStatus.
  JsonMap toAuditMap() const;

  friend bool operator==(const GoldExpenseDraft&, const GoldExpenseDraft&) = default;

 private:
  GoldExpenseInput m_input;
  double m_amount;
  QString m_amountText;
};

}  // namespace velmorant
