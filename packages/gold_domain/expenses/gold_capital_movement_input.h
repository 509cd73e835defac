#pragma once

#include "core_domain/json_map_fwd.h"
#include "gold_domain/expenses/gold_capital_movement_type.h"

#include <QString>

#include <cstdint>

namespace velmorant {

// What the capital form collects for one capital movement. Every amount is
// given for every type; the type's balance operation decides which count.
// The caller supplies the opening current capital: the movement never looks
// up the previous capital itself.
//
// Checked when built, in this order, the first failure raised as an
// ArgumentError: movementDateText, legacyMonthLabel, initialCapitalAmount,
// openingCurrentCapital, paymentAmount, buyingAmount, expenseAmount,
// sellingAmount, profitAmount, legacyYear, then the component total of an
// addition (payment + selling + profit) or a deduction (payment + buying +
// expense), which must be above zero.
class GoldCapitalMovementInput {
 public:
  struct Fields {
    GoldCapitalMovementType movementType = GoldCapitalMovementType::initialization;
    double initialCapitalAmount = 0;   // finite, not negative
    double openingCurrentCapital = 0;  // finite, may be negative
    double paymentAmount = 0;          // finite, not negative
    double buyingAmount = 0;           // finite, not negative
    double expenseAmount = 0;          // finite, not negative
    double sellingAmount = 0;          // finite, not negative
    double profitAmount = 0;           // finite, not negative
    QString movementDateText;          // required date/time text, trimmed
    QString legacyMonthLabel;          // required, at most 15, trimmed
    std::int64_t legacyYear = 0;       // -32768..32767

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit GoldCapitalMovementInput(const Fields& fields);

  const Fields& values() const noexcept { return m_fields; }

  GoldCapitalMovementType movementType() const noexcept { return m_fields.movementType; }
  const GoldCapitalMovementTypeFields& typeFields() const {
    return goldCapitalMovementTypeFields(m_fields.movementType);
  }
  double initialCapitalAmount() const noexcept { return m_fields.initialCapitalAmount; }
  double openingCurrentCapital() const noexcept { return m_fields.openingCurrentCapital; }
  double paymentAmount() const noexcept { return m_fields.paymentAmount; }
  double buyingAmount() const noexcept { return m_fields.buyingAmount; }
  double expenseAmount() const noexcept { return m_fields.expenseAmount; }
  double sellingAmount() const noexcept { return m_fields.sellingAmount; }
  double profitAmount() const noexcept { return m_fields.profitAmount; }
  const QString& movementDateText() const noexcept { return m_fields.movementDateText; }
  const QString& legacyMonthLabel() const noexcept { return m_fields.legacyMonthLabel; }
  std::int64_t legacyYear() const noexcept { return m_fields.legacyYear; }

  // 17 entries: phase3Mapping, movementType (name), ruleId,
  // legacyCapitalTable, legacyCapitalDetailsTable, sourceForm,
  // sourceProcedure, then the amounts, movementDateText, legacyMonthLabel and
  // legacyYear as given.
  JsonMap toInputContractMap() const;

  friend bool operator==(const GoldCapitalMovementInput&,
                         const GoldCapitalMovementInput&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
