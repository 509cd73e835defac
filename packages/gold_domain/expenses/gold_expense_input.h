#pragma once

#include "core_domain/json_map_fwd.h"

#include <QString>

namespace velmorant {

// What the expense form collects. Checked when built, in the order
// categoryName, description, expenseDateText, currentUser, legacyMonthLabel,
// amount; the first failure is raised as an ArgumentError naming the field.
// Texts are stored trimmed.
class GoldExpenseInput {
 public:
  struct Fields {
    double amount = 0;         // finite, not negative
    QString categoryName;      // required, at most 50
    QString description;       // required, at most 100
    QString expenseDateText;   // required date/time text
    QString currentUser;       // required, at most 50
    QString legacyMonthLabel;  // required, at most 15

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldExpenseInput(const Fields& fields);

  const Fields& values() const noexcept { return m_fields; }

  double amount() const noexcept { return m_fields.amount; }
  const QString& categoryName() const noexcept { return m_fields.categoryName; }
  const QString& description() const noexcept { return m_fields.description; }
  const QString& expenseDateText() const noexcept { return m_fields.expenseDateText; }
  const QString& currentUser() const noexcept { return m_fields.currentUser; }
  const QString& legacyMonthLabel() const noexcept { return m_fields.legacyMonthLabel; }

  // 11 entries: the fixed phase3Mapping, legacyTable, contractTable,
  // sourceForm and sourceProcedure, then the fields in the order of Fields;
  // the amount as entered, not rounded.
  JsonMap toInputContractMap() const;

  friend bool operator==(const GoldExpenseInput&, const GoldExpenseInput&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
