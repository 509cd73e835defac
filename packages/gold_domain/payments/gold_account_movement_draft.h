#pragma once

#include "core_domain/json_map_fwd.h"
#include "gold_domain/payments/gold_account_movement_input.h"

#include <QString>

#include <optional>

namespace velmorant {

struct GoldPaymentDebitApplicationPlan;

// A prepared payment or debit (GoldPaymentDebitDomainService::prepare): the
// input with the party's balance after it, exact at 4 decimals, and the maps
// of the rows the write touches. In every map "code" is the input's effective
// legacy source code and the balance after is the draft's double.
class GoldAccountMovementDraft {
 public:
  GoldAccountMovementDraft(GoldAccountMovementInput input, double balanceAfter,
                           QString balanceAfterText);

  const GoldAccountMovementInput& input() const noexcept { return m_input; }
  // balanceAfterText read back as a double.
  double balanceAfter() const noexcept { return m_balanceAfter; }
  // Fixed text with 4 decimals: "-50.0000".
  const QString& balanceAfterText() const noexcept { return m_balanceAfterText; }

  // The movement row (24 entries).
  JsonMap toMovementContractMap() const;
  // The party ledger row (17 entries); none when the type writes no party
  // ledger.
  std::optional<JsonMap> toPartyLedgerContractMap() const;
  // The party master balance update (10 entries).
  JsonMap toMasterBalanceContractMap() const;
  // The legacy "MasterFile" row (12 entries; CustomerCode and CustomerName
  // for suppliers too).
  JsonMap toLegacyGlobalLedgerMap() const;
  // The legacy party ledger row: the global columns and GGrams, GVolume for
  // customers (14), the global columns without RefNo for suppliers (11);
  // none when the type writes no party ledger.
  std::optional<JsonMap> toLegacyPartyLedgerMap() const;
  // GoldPaymentDebitApplicationRules::apply over the draft's own maps; a
  // StateError when they do not hold (an override of the source code that
  // differs from the type's).
  GoldPaymentDebitApplicationPlan toApplicationPlan() const;
  // sourceEvidence, the entry counts of the maps (0 for an absent one), the
  // plan's target count and contract id. Builds the plan, so it fails as
  // toApplicationPlan() does.
  JsonMap toAuditMap() const;

  friend bool operator==(const GoldAccountMovementDraft&,
                         const GoldAccountMovementDraft&) = default;

 private:
  // The party, amount and reference entries that the movement and party
  // ledger contracts share, in their order.
  void appendMovementEntries(JsonMap& map) const;
  GoldAccountMovementInput m_input;
  double m_balanceAfter;
  QString m_balanceAfterText;
};

}  // namespace velmorant
