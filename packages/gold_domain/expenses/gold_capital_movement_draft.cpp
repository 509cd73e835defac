/*
 * Projects one prepared capital movement into row maps for the contract tables and the legacy
 * tables, plus an audit summary of those maps. The maps are built afresh from the stored input and
 * the resulting capital, so calls are independent and can come in any order. The movement type's
 * constant fields decide whether the two detail maps exist at all. Amounts go out as doubles; the
 * four-decimal text stays on the draft and appears in none of the maps.
 */
#include "gold_domain/expenses/gold_capital_movement_draft.h"

#include "core_domain/json_entry_count.h"
#include "core_domain/json_map.h"

#include <cstdint>
#include <utility>

namespace velmorant {

// Takes the capital as both number and text and does not compare them. Whoever builds a draft must
// pass two forms of the same result, as prepareCapitalMovement does.
GoldCapitalMovementDraft::GoldCapitalMovementDraft(GoldCapitalMovementInput input,
                                                   double currentCapitalAfter,
                                                   QString currentCapitalAfterText)
    : m_input(std::move(input)),
      m_currentCapitalAfter(currentCapitalAfter),
      m_currentCapitalAfterText(std::move(currentCapitalAfterText)) {}

// Applies to every movement type, so an addition or deduction also yields a new state row beside
// its movement row.
JsonMap GoldCapitalMovementDraft::toCapitalStateContractMap() const {
  const GoldCapitalMovementTypeFields& type = m_input.typeFields();
  const bool initialization = m_input.movementType() == GoldCapitalMovementType::initialization;
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_capital_state";
  map["legacyTable"] = "Capital";
  map["phase3Mapping"] = "3H";
  map["rule_id"] = json::text(type.ruleId);
  // Both branches are wrapped in JsonMap because a double and nullptr have no common type for the
  // conditional operator. The key is written even when its value is null, which keeps the row's
  // set of keys the same for every type.
  map["initial_capital"] =
      initialization ? JsonMap(m_input.initialCapitalAmount()) : JsonMap(nullptr);
  map["opening_current_capital"] = m_input.openingCurrentCapital();
  map["current_capital"] = m_currentCapitalAfter;
  map["legacy_month_label"] = json::text(m_input.legacyMonthLabel());
  map["source_form"] = json::text(type.sourceForm);
  map["source_procedure"] = json::text(type.sourceProcedure);
  return map;
}

// Callers must test the result before using it: an initialization returns nullopt, not an empty
// map.
std::optional<JsonMap> GoldCapitalMovementDraft::toCapitalMovementContractMap() const {
  const GoldCapitalMovementTypeFields& type = m_input.typeFields();
  if (!type.writesCapitalDetails) return std::nullopt;
  JsonMap map = JsonMap::object();
  map["contractTable"] = json::text(type.contractTable);
  map["legacyTable"] = "CapitalDetails";
  map["phase3Mapping"] = "3H";
  map["rule_id"] = json::text(type.ruleId);
  map["movement_type"] = json::text(goldCapitalMovementTypeName(m_input.movementType()));
  map["current_capital_after"] = m_currentCapitalAfter;
  // All five component amounts are written, including those the balance operation ignores. A
  // deduction given a selling amount of 50 still shows 50 here, although current_capital_after was
  // worked out without it.
  map["payment_amount"] = m_input.paymentAmount();
  map["buying_amount"] = m_input.buyingAmount();
  map["expense_amount"] = m_input.expenseAmount();
  map["selling_amount"] = m_input.sellingAmount();
  map["profit_amount"] = m_input.profitAmount();
  map["movement_date"] = json::text(m_input.movementDateText());
  map["legacy_month_label"] = json::text(m_input.legacyMonthLabel());
  map["legacy_year"] = m_input.legacyYear();
  map["source_form"] = json::text(type.sourceForm);
  map["source_procedure"] = json::text(type.sourceProcedure);
  return map;
}

// Applies the same null rule for the initial capital as the contract state row, so the two must be
// changed together.
JsonMap GoldCapitalMovementDraft::toLegacyCapitalMap() const {
  const bool initialization = m_input.movementType() == GoldCapitalMovementType::initialization;
  JsonMap map = JsonMap::object();
  map["InitialCapital"] =
      initialization ? JsonMap(m_input.initialCapitalAmount()) : JsonMap(nullptr);
  map["CurrentCapital"] = m_currentCapitalAfter;
  map["MyMonth"] = json::text(m_input.legacyMonthLabel());
  return map;
}

// Tests the same writesCapitalDetails flag as the contract movement row, so the two detail maps
// are either both present or both absent.
std::optional<JsonMap> GoldCapitalMovementDraft::toLegacyCapitalDetailsMap() const {
  if (!m_input.typeFields().writesCapitalDetails) return std::nullopt;
  JsonMap map = JsonMap::object();
  map["CurrentCapital"] = m_currentCapitalAfter;
  map["mPayment"] = m_input.paymentAmount();
  map["mBuying"] = m_input.buyingAmount();
  map["mExpenses"] = m_input.expenseAmount();
  map["mSelling"] = m_input.sellingAmount();
  map["mProfit"] = m_input.profitAmount();
  map["mDate"] = json::text(m_input.movementDateText());
  map["MyMonth"] = json::text(m_input.legacyMonthLabel());
  map["MyYear"] = m_input.legacyYear();
  return map;
}

// Builds all four maps just to count their entries, so the numbers follow any change to those
// methods without being kept by hand.
JsonMap GoldCapitalMovementDraft::toAuditMap() const {
  JsonMap map = JsonMap::object();
  map["sourceEvidence"] =
      json::text(QStringLiteral("Phase 3H capital balance rule matrix; VB6 frmCapital.frm ") +
                 m_input.typeFields().sourceProcedure + QStringLiteral(" evidence."));
  // A deduction or addition gives 10, 3, 16 and 9 for the four counts; an initialization gives 10,
  // 3, 0 and 0.
  map["capitalStateFields"] = json::entryCount(toCapitalStateContractMap());
  map["legacyCapitalFields"] = json::entryCount(toLegacyCapitalMap());
  map["capitalMovementFields"] = json::entryCount(toCapitalMovementContractMap());
  map["legacyCapitalDetailsFields"] = json::entryCount(toLegacyCapitalDetailsMap());
  map["blockedAutoCreateTokens"] = "ExpCategory;OverTime;CapitalDetails.TithMonth;Expenditure.SRC";
  return map;
}

}  // namespace velmorant
