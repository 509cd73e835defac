/*
 * Turns a payment and debit application plan into a JSON contract map, and gives the names and the
 * rule lookup that go with it. The lookup from movement type to rule id supplies a plan's ruleId
 * while the plan is being built. On the way out, the plan's map asks each target for its own map,
 * and enum values are written by name through the switch functions here. Everything works on its
 * arguments or on const members, so calls may come in any order and leave a plan unchanged.
 */
#include "gold_domain/payments/gold_payment_debit_application_plan.h"

namespace velmorant {

QString goldPaymentDebitApplicationRuleIdName(GoldPaymentDebitApplicationRuleId ruleId) {
  switch (ruleId) {
    case GoldPaymentDebitApplicationRuleId::customerPaymentSrc1:
      return QStringLiteral("customerPaymentSrc1");
    case GoldPaymentDebitApplicationRuleId::customerDebitSrc3:
      return QStringLiteral("customerDebitSrc3");
    case GoldPaymentDebitApplicationRuleId::customerExplicitEditBalanceAfter:
      return QStringLiteral("customerExplicitEditBalanceAfter");
    case GoldPaymentDebitApplicationRuleId::supplierPaymentSrc2:
      return QStringLiteral("supplierPaymentSrc2");
    case GoldPaymentDebitApplicationRuleId::supplierDebitSrc4:
      return QStringLiteral("supplierDebitSrc4");
    case GoldPaymentDebitApplicationRuleId::supplierStandaloneDebitSrc4:
      return QStringLiteral("supplierStandaloneDebitSrc4");
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer: 42
  // gives "42". Leaving out a default case lets the compiler warn when a new enumerator has no
  // name.
  return QString::number(static_cast<int>(ruleId));
}

GoldPaymentDebitApplicationRuleId goldPaymentDebitApplicationRuleIdFor(
    GoldAccountMovementType type) {
  switch (type) {
    case GoldAccountMovementType::customerPayment:
      return GoldPaymentDebitApplicationRuleId::customerPaymentSrc1;
    case GoldAccountMovementType::customerDebit:
      return GoldPaymentDebitApplicationRuleId::customerDebitSrc3;
    case GoldAccountMovementType::customerCreditEditOrDebitEdit:
      return GoldPaymentDebitApplicationRuleId::customerExplicitEditBalanceAfter;
    case GoldAccountMovementType::supplierPaymentReceived:
      return GoldPaymentDebitApplicationRuleId::supplierPaymentSrc2;
    case GoldAccountMovementType::supplierDebit:
      return GoldPaymentDebitApplicationRuleId::supplierDebitSrc4;
    case GoldAccountMovementType::supplierStandaloneDebit:
      return GoldPaymentDebitApplicationRuleId::supplierStandaloneDebitSrc4;
  }
  // A value outside the cases above gets customerPaymentSrc1, the same value a plan's ruleId
  // starts with. A new movement type therefore needs its own case to be reported under its own
  // rule.
  return GoldPaymentDebitApplicationRuleId::customerPaymentSrc1;
}

QString goldPaymentDebitApplicationWriteTargetName(GoldPaymentDebitApplicationWriteTarget target) {
  switch (target) {
    case GoldPaymentDebitApplicationWriteTarget::globalLedger:
      return QStringLiteral("globalLedger");
    case GoldPaymentDebitApplicationWriteTarget::partyLedger:
      return QStringLiteral("partyLedger");
    case GoldPaymentDebitApplicationWriteTarget::partyMasterBalance:
      return QStringLiteral("partyMasterBalance");
  }
  // As with the rule ids, a value outside the enumerators comes out as its integer.
  return QString::number(static_cast<int>(target));
}

JsonMap GoldPaymentDebitApplicationTarget::toContractMap() const {
  JsonMap map = JsonMap::object();
  map["target"] = json::text(goldPaymentDebitApplicationWriteTargetName(target));
  map["legacy_table"] = json::text(legacyTable);
  map["should_apply"] = shouldApply;
  map["reason"] = json::text(reason);
  // The key is present even without a row, so a reader sees an explicit null, as for the party
  // ledger target of a type that writes no party row.
  map["row"] = row ? *row : JsonMap(nullptr);
  return map;
}

JsonMap GoldPaymentDebitApplicationPlan::toContractMap() const {
  // Starting from an explicit array makes a plan without targets come out as an empty list. The
  // loop keeps the order of the vector, which readers may rely on.
  JsonMap targetMaps = JsonMap::array();
  for (const GoldPaymentDebitApplicationTarget& target : targets) {
    targetMaps.push_back(target.toContractMap());
  }
  JsonMap map = JsonMap::object();
  map["contract_id"] = kContractId;
  map["movement_type"] = json::text(goldAccountMovementTypeName(movementType));
  map["rule_id"] = json::text(goldPaymentDebitApplicationRuleIdName(ruleId));
  map["phase3_mapping"] = json::text(phase3Mapping);
  map["party_kind"] = json::text(goldAccountMovementPartyKindName(partyKind));
  // The source code and the balance go in as numbers, while the display form is kept beside them
  // as text. A balance of 1250.5 can thus stand next to "1250.5000" without losing its trailing
  // zeros.
  map["legacy_source_code"] = legacySourceCode;
  map["balance_rule_contract_id"] = json::text(balanceRuleContractId);
  map["balance_after"] = balanceAfter;
  map["balance_after_display"] = json::text(balanceAfterDisplay);
  map["writes_global_ledger"] = writesGlobalLedger;
  map["writes_party_ledger"] = writesPartyLedger;
  map["updates_party_master_balance"] = updatesPartyMasterBalance;
  map["legacy_global_ledger_table"] = json::text(legacyGlobalLedgerTable);
  map["legacy_party_ledger_table"] = json::text(legacyPartyLedgerTable);
  map["legacy_party_master_table"] = json::text(legacyPartyMasterTable);
  // The array is handed over rather than copied, so targetMaps must not be read after this.
  map["targets"] = std::move(targetMaps);
  // This is constant text, the same for each plan and independent of its fields.
  map["runtime_scope"] =
      "pure payment/debit application planning only; no persistence, sync, UI, receipt/report "
      "rendering, printer, schema migration, installer, deployment, release authorization, or "
      "formula/precision/golden-output change";
  return map;
}

}  // namespace velmorant
