/*
 * Checks the expense fields when the input is built and renders the checked copy as a map. The
 * constructor passes the raw fields through a helper that fills a second set one by one, and that
 * second set is what the object keeps. A failing check throws out of the constructor, so no input
 * exists with unchecked fields.
 */
#include "gold_domain/expenses/gold_expense_input.h"

#include "core_domain/json_map.h"
#include "gold_domain/party/gold_input_amount_validation.h"
#include "gold_domain/party/gold_party_validation.h"

namespace velmorant {

namespace {

GoldExpenseInput::Fields checked(const GoldExpenseInput::Fields& in) {
  using V = GoldPartyValidation;
  // Filled separately from the input, so a field added to the struct keeps its default value until
  // it is also copied here.
  GoldExpenseInput::Fields out;
  out.categoryName = V::requiredText(QStringLiteral("categoryName"), in.categoryName, 50);
  out.description = V::requiredText(QStringLiteral("description"), in.description, 100);
  out.expenseDateText =
      V::requiredDateTimeText(QStringLiteral("expenseDateText"), in.expenseDateText);
  out.currentUser = V::requiredText(QStringLiteral("currentUser"), in.currentUser, 50);
  out.legacyMonthLabel =
      V::requiredText(QStringLiteral("legacyMonthLabel"), in.legacyMonthLabel, 15);
  // The amount is checked last although the struct declares it first; with both a blank category
  // and a negative amount, the category is the one reported.
  out.amount = GoldInputAmountValidation::nonNegativeAmount(QStringLiteral("amount"), in.amount);
  return out;
}

}  // namespace

GoldExpenseInput::GoldExpenseInput(const Fields& fields) : m_fields(checked(fields)) {}

JsonMap GoldExpenseInput::toInputContractMap() const {
  JsonMap map = JsonMap::object();
  map["phase3Mapping"] = "3H";
  map["legacyTable"] = "Expenditure";
  map["contractTable"] = "gold_expenses";
  map["sourceForm"] = "frmExpenditure.frm";
  map["sourceProcedure"] = "SaveMe";
  map["amount"] = m_fields.amount;
  map["categoryName"] = json::text(m_fields.categoryName);
  map["description"] = json::text(m_fields.description);
  map["expenseDateText"] = json::text(m_fields.expenseDateText);
  map["currentUser"] = json::text(m_fields.currentUser);
  map["legacyMonthLabel"] = json::text(m_fields.legacyMonthLabel);
  return map;
}

}  // namespace velmorant
