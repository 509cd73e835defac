#pragma once

#include "core_domain/json_map.h"
#include "gold_domain/payments/gold_account_movement_type.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// The application rule of each movement type, in the order of the types.
enum class GoldPaymentDebitApplicationRuleId {
  customerPaymentSrc1,
  customerDebitSrc3,
  customerExplicitEditBalanceAfter,
  supplierPaymentSrc2,
  supplierDebitSrc4,
  supplierStandaloneDebitSrc4,
};

// "customerPaymentSrc1", ...
QString goldPaymentDebitApplicationRuleIdName(GoldPaymentDebitApplicationRuleId ruleId);
// The rule of the same position as the movement type.
GoldPaymentDebitApplicationRuleId goldPaymentDebitApplicationRuleIdFor(
    GoldAccountMovementType type);

// The legacy rows a payment or debit touches.
enum class GoldPaymentDebitApplicationWriteTarget {
  globalLedger,
  partyLedger,
  partyMasterBalance,
};

// "globalLedger", "partyLedger", "partyMasterBalance".
QString goldPaymentDebitApplicationWriteTargetName(GoldPaymentDebitApplicationWriteTarget target);

// One row of the plan: where it goes, whether it is written and why.
struct GoldPaymentDebitApplicationTarget {
  GoldPaymentDebitApplicationWriteTarget target =
      GoldPaymentDebitApplicationWriteTarget::globalLedger;
  std::optional<QString> legacyTable;
  bool shouldApply = false;
  QString reason;
  std::optional<JsonMap> row;

  // target (name), legacy_table, should_apply, reason, row; absent values null.
  JsonMap toContractMap() const;

  friend bool operator==(const GoldPaymentDebitApplicationTarget&,
                         const GoldPaymentDebitApplicationTarget&) = default;
};

// What the payment/debit write applies to the legacy-compatible rows: built
// and checked by GoldPaymentDebitApplicationRules::apply.
struct GoldPaymentDebitApplicationPlan {
  static constexpr const char* kContractId = "V3C-03_PAYMENT_DEBIT_APPLICATION_RULES_CONTRACT";

  GoldPaymentDebitApplicationRuleId ruleId = GoldPaymentDebitApplicationRuleId::customerPaymentSrc1;
  GoldAccountMovementType movementType = GoldAccountMovementType::customerPayment;
  QString phase3Mapping;
  GoldAccountMovementPartyKind partyKind = GoldAccountMovementPartyKind::customer;
  std::int64_t legacySourceCode = 0;
  QString balanceRuleContractId;
  double balanceAfter = 0;
  QString balanceAfterDisplay;
  bool writesGlobalLedger = true;
  bool writesPartyLedger = false;
  bool updatesPartyMasterBalance = true;
  QString legacyGlobalLedgerTable;
  std::optional<QString> legacyPartyLedgerTable;
  QString legacyPartyMasterTable;
  // globalLedger, partyLedger, partyMasterBalance, in this order.
  std::vector<GoldPaymentDebitApplicationTarget> targets;

  // contract_id, movement_type, rule_id, phase3_mapping, party_kind,
  // legacy_source_code, balance_rule_contract_id, balance_after,
  // balance_after_display, the three write flags, the three tables, targets
  // and runtime_scope.
  JsonMap toContractMap() const;

  friend bool operator==(const GoldPaymentDebitApplicationPlan&,
                         const GoldPaymentDebitApplicationPlan&) = default;
};

}  // namespace velmorant
