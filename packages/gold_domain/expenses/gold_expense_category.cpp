/*
 * Builds an expense category from two required texts and writes it out as two JSON maps, one for
 * the contract table and one with the legacy column names. The constructor does the checking, so
 * the map methods read the members as they stand.
 */
#include "gold_domain/expenses/gold_expense_category.h"

#include "core_domain/json_map.h"
#include "gold_domain/party/gold_party_validation.h"

namespace velmorant {

// Members are initialised in the order the header declares them, not the order of this list, so
// reordering those declarations would change which bad text is reported first.
GoldExpenseCategory::GoldExpenseCategory(const QString& categoryName,
                                         const QString& legacyCategoryCode)
    : m_categoryName(
          GoldPartyValidation::requiredText(QStringLiteral("categoryName"), categoryName, 50)),
      m_legacyCategoryCode(GoldPartyValidation::requiredText(QStringLiteral("legacyCategoryCode"),
                                                             legacyCategoryCode, 12)) {}

JsonMap GoldExpenseCategory::toCategoryContractMap() const {
  JsonMap map = JsonMap::object();
  map["contractTable"] = "gold_expense_categories";
  map["legacyTable"] = "Category";
  map["phase3Mapping"] = "3H";
  map["category_name"] = json::text(m_categoryName);
  map["legacy_category_code"] = json::text(m_legacyCategoryCode);
  map["source_form"] = "frmCategory.frm";
  map["source_procedure"] = "cmdAdd_Click/cmdRefresh_Click";
  return map;
}

JsonMap GoldExpenseCategory::toLegacyCategoryMap() const {
  JsonMap map = JsonMap::object();
  map["CategoryName"] = json::text(m_categoryName);
  map["CategoryCode"] = json::text(m_legacyCategoryCode);
  return map;
}

}  // namespace velmorant
