/*
 * Checks and normalises the values of one capital movement once, at construction, and exports them
 * as a contract map. The constructor sends the caller's fields through a helper that returns a
 * cleaned copy or throws, so an input object that exists has passed its checks. The members are
 * read through const accessors, which lets later steps such as the balance calculation skip these
 * checks.
 */
#include "gold_domain/expenses/gold_capital_movement_input.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "gold_domain/party/gold_input_amount_validation.h"
#include "gold_domain/party/gold_party_validation.h"

namespace velmorant {

namespace {

// The test is written as a negated "greater than" so that NaN, which compares false with
// everything, is refused along with zero and negative totals.
void requireComponentTotal(const QString& label, double total) {
  if (!(total > 0)) {
    throw ArgumentError(label, QStringLiteral("must be greater than zero"), total);
  }
}

// Fills a separate copy and leaves the caller's fields untouched. Each check is its own statement
// because that fixes their order, and with it which failure is reported first.
GoldCapitalMovementInput::Fields checked(const GoldCapitalMovementInput::Fields& in) {
  using A = GoldInputAmountValidation;
  GoldCapitalMovementInput::Fields out;
  out.movementType = in.movementType;
  out.movementDateText = GoldPartyValidation::requiredDateTimeText(
      QStringLiteral("movementDateText"), in.movementDateText);
  out.legacyMonthLabel = GoldPartyValidation::requiredText(QStringLiteral("legacyMonthLabel"),
                                                           in.legacyMonthLabel, 15);
  out.initialCapitalAmount =
      A::nonNegativeAmount(QStringLiteral("initialCapitalAmount"), in.initialCapitalAmount);
  // Only this amount may be negative, since capital can already be below zero before the movement.
  out.openingCurrentCapital =
      A::finiteAmount(QStringLiteral("openingCurrentCapital"), in.openingCurrentCapital);
  out.paymentAmount = A::nonNegativeAmount(QStringLiteral("paymentAmount"), in.paymentAmount);
  out.buyingAmount = A::nonNegativeAmount(QStringLiteral("buyingAmount"), in.buyingAmount);
  out.expenseAmount = A::nonNegativeAmount(QStringLiteral("expenseAmount"), in.expenseAmount);
  out.sellingAmount = A::nonNegativeAmount(QStringLiteral("sellingAmount"), in.sellingAmount);
  out.profitAmount = A::nonNegativeAmount(QStringLiteral("profitAmount"), in.profitAmount);
  out.legacyYear = A::legacySmallint(QStringLiteral("legacyYear"), in.legacyYear);
  // Runs after the single amounts have been checked, so the totals add up finite, non-negative
  // numbers and one positive component is enough. Which amounts count must match the balance
  // operations in prepareCapitalMovement.
  switch (out.movementType) {
    case GoldCapitalMovementType::addition:
      // Buying and expense amounts do not count here: an addition with only a buying amount of 40
      // totals 0 and is refused, while a profit of 5 alone passes.
      requireComponentTotal(QStringLiteral("addition component total"),
                            out.paymentAmount + out.sellingAmount + out.profitAmount);
      break;
    case GoldCapitalMovementType::deduction:
      requireComponentTotal(QStringLiteral("deduction component total"),
                            out.paymentAmount + out.buyingAmount + out.expenseAmount);
      break;
    // An initialization has no component total, and an initial capital of 0 is accepted.
    case GoldCapitalMovementType::initialization:
      break;
  }
  return out;
}

}  // namespace

// Checking happens in the initializer, so a failure throws before the object exists and no
// half-checked input can be seen.
GoldCapitalMovementInput::GoldCapitalMovementInput(const Fields& fields)
    : m_fields(checked(fields)) {}

// Exports the checked values, so the date text and month label appear trimmed. Both legacy table
// names are written for every type, even for an initialization, which writes no details row.
JsonMap GoldCapitalMovementInput::toInputContractMap() const {
  const GoldCapitalMovementTypeFields& type = typeFields();
  JsonMap map = JsonMap::object();
  map["phase3Mapping"] = "3H";
  map["movementType"] = json::text(goldCapitalMovementTypeName(m_fields.movementType));
  map["ruleId"] = json::text(type.ruleId);
  map["legacyCapitalTable"] = "Capital";
  map["legacyCapitalDetailsTable"] = "CapitalDetails";
  map["sourceForm"] = json::text(type.sourceForm);
  map["sourceProcedure"] = json::text(type.sourceProcedure);
  map["initialCapitalAmount"] = m_fields.initialCapitalAmount;
  map["openingCurrentCapital"] = m_fields.openingCurrentCapital;
  map["paymentAmount"] = m_fields.paymentAmount;
  map["buyingAmount"] = m_fields.buyingAmount;
  map["expenseAmount"] = m_fields.expenseAmount;
  map["sellingAmount"] = m_fields.sellingAmount;
  map["profitAmount"] = m_fields.profitAmount;
  map["movementDateText"] = json::text(m_fields.movementDateText);
  map["legacyMonthLabel"] = json::text(m_fields.legacyMonthLabel);
  map["legacyYear"] = m_fields.legacyYear;
  return map;
}

}  // namespace velmorant
