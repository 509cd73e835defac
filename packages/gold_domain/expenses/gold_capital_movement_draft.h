#pragma once

#include "core_domain/json_map_fwd.h"
#include "gold_domain/expenses/gold_capital_movement_input.h"

#include <QString>

#include <optional>

namespace velmorant {

// A prepared capital movement (GoldExpenseCapitalDomainService::
// prepareCapitalMovement): the input with the current capital after it,
// exact at 4 decimals.
class GoldCapitalMovementDraft {
 public:
  GoldCapitalMovementDraft(GoldCapitalMovementInput input, double currentCapitalAfter,
                           QString currentCapitalAfterText);

  const GoldCapitalMovementInput& input() const noexcept { return m_input; }
  // currentCapitalAfterText read back as a double.
  double currentCapitalAfter() const noexcept { return m_currentCapitalAfter; }
  // Fixed text with 4 decimals: "6499.5000".
  const QString& currentCapitalAfterText() const noexcept { return m_currentCapitalAfterText; }

  // The gold_capital_state row (10 entries); initial_capital is null unless
  // the movement is an initialization.
  JsonMap toCapitalStateContractMap() const;
  // The gold_capital_movements row (16 entries); none unless the type writes
  // capital details.
  std::optional<JsonMap> toCapitalMovementContractMap() const;
  // The legacy "Capital" columns: InitialCapital (null unless an
  // initialization), CurrentCapital, MyMonth.
  JsonMap toLegacyCapitalMap() const;
  // The legacy "CapitalDetails" columns (9 entries); none unless the type
  // writes capital details.
  std::optional<JsonMap> toLegacyCapitalDetailsMap() const;
  // sourceEvidence, the entry counts of the four maps (0 for an absent one)
  // and blockedAutoCreateTokens.
  JsonMap toAuditMap() const;

  friend bool operator==(const GoldCapitalMovementDraft&,
                         const GoldCapitalMovementDraft&) = default;

 private:
  GoldCapitalMovementInput m_input;
  double m_currentCapitalAfter;
  QString m_currentCapitalAfterText;
};

}  // namespace velmorant
