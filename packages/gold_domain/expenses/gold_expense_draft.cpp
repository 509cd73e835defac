/*
 * Holds a checked expense input together with its fixed amount and renders the pair as maps. The
 * contract map and the legacy map carry the same six values under different keys, and the contract
 * map adds fixed labels. The audit map builds both of them again to report their sizes, so its
 * counts follow the maps when entries are added or removed.
 */
#include "gold_domain/expenses/gold_expense_draft.h"

#include "core_domain/json_map.h"

#include <cstdint>
#include <utility>

namespace velmorant {

// The amount and its text are stored as given and not compared here, so the caller must pass two
// that belong together.
GoldExpenseDraft::GoldExpenseDraft(GoldExpenseInput input, double amount, QString amountText)
    : m_input(std::move(input)), m_amount(amount), m_amountText(std::move(amountText)) {}

JsonMap GoldExpenseDraft::toExpenseContractMap() const {
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_expenses";
  map["legacyTable"] = "Expenditure";
  map["phase3Mapping"] = "3H";
  map["amount"] = m_amount;
  map["category_name"] = json::text(m_input.categoryName());
  map["description"] = json::text(m_input.description());
  map["expense_date"] = json::text(m_input.expenseDateText());
  map["created_by_legacy_user"] = json::text(m_input.currentUser());
  map["legacy_month_label"] = json::text(m_input.legacyMonthLabel());
  map["source_form"] = "frmExpenditure.frm";
  map["source_procedure"] = "SaveMe";
  map["capital_effect"] = "EXPENSE_CASH_OUTFLOW_CANDIDATE";
  return map;
}

JsonMap GoldExpenseDraft::toLegacyExpenditureMap() const {
  JsonMap map = JsonMap::object();
  map["mAmount"] = m_amount;
  map["CatName"] = json::text(m_input.categoryName());
  map["TransDescript"] = json::text(m_input.description());
  map["mDate"] = json::text(m_input.expenseDateText());
  map["CurrentUser"] = json::text(m_input.currentUser());
  map["MyMonth"] = json::text(m_input.legacyMonthLabel());
  return map;
}

JsonMap GoldExpenseDraft::toAuditMap() const {
  JsonMap map = JsonMap::object();
  map["sourceEvidence"] =
      "Phase 3H expense/capital field map and balance rule 3H-EXPENSE-WRITE; VB6 "
      "frmExpenditure.frm SaveMe writes Expenditure fields only.";
  // Counted from freshly built maps, 12 here and 6 for the legacy one. The cast turns the unsigned
  // size into a signed 64-bit value, so the JSON number is stored as a signed integer.
  map["contractFields"] = static_cast<std::int64_t>(toExpenseContractMap().size());
  map["legacyFields"] = static_cast<std::int64_t>(toLegacyExpenditureMap().size());
  map["capitalPostingStatus"] =
      "NOT_AUTO_POSTED_IN_4G; CapitalDetails posting belongs to explicit capital movement "
      "contract.";
  return map;
}

}  // namespace velmorant
