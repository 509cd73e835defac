#pragma once

#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "gold_domain/expenses/gold_expense_draft.h"

namespace velmorant {

// Prepares expense and capital drafts from validated inputs. Static and
// stateless; the store prepares a stored input again the same way when it
// reads the record back.
class GoldExpenseCapitalDomainService {
 public:
  GoldExpenseCapitalDomainService() = delete;

  // The drift-guard label of the computed capital.
  static constexpr const char* kCurrentCapitalAfterField = "gold_capital_current_capital_after";

  // The amount's fixed text with 4 decimals read back, and that double's
  // fixed text with 4 decimals.
  static GoldExpenseDraft prepareExpense(const GoldExpenseInput& input);

  // The current capital after, exact at 4 decimals, each double first fixed
  // to 4 decimals: the initial capital (initialization; the opening capital
  // is ignored), opening - payment - buying - expense (deduction), opening +
  // payment + selling + profit (addition).
  static GoldCapitalMovementDraft prepareCapitalMovement(const GoldCapitalMovementInput& input);
};

}  // namespace velmorant
