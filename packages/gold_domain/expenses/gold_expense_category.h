#pragma once

#include "core_domain/json_map_fwd.h"

#include <QString>

namespace velmorant {

// A category that the shop files its running expenses under. Both texts are
// trimmed and checked when the value is built (name, then code); the first
// failure is raised as an ArgumentError naming the field.
class GoldExpenseCategory {
 public:
  // categoryName: required, at most 50; legacyCategoryCode: required, at most 12.
  GoldExpenseCategory(const QString& categoryName, const QString& legacyCategoryCode);

  const QString& categoryName() const noexcept { return m_categoryName; }
  const QString& legacyCategoryCode() const noexcept { return m_legacyCategoryCode; }

  // 7 entries: contractTable, legacyTable, phase3Mapping, category_name,
  // legacy_category_code, source_form, source_procedure.
  JsonMap toCategoryContractMap() const;
  // The legacy "Category" columns: CategoryName, CategoryCode.
  JsonMap toLegacyCategoryMap() const;

  friend bool operator==(const GoldExpenseCategory&, const GoldExpenseCategory&) = default;

 private:
  QString m_categoryName;
  QString m_legacyCategoryCode;
};

}  // namespace velmorant
