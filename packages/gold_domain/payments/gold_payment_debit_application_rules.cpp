/*
 * Cross-checks the rows prepared for a payment or debit against one source code and one balance,
 * then describes what is to be written. The expected code comes from the fields of the input's
 * movement type, and the balance is the caller's number. The checks run from the global row
 * through the party ledger row to the master balance map, and the first mismatch throws. Only when
 * they have passed is a plan filled in, with three targets that carry copies of the checked rows.
 * Nothing is written here.
 */
#include "gold_domain/payments/gold_payment_debit_application_rules.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "gold_domain/payments/gold_account_movement_input.h"

namespace velmorant {

namespace {

// Whether the map holds `key` with a value equal to `expected`; numbers of
// different JSON kinds (1 and 1.0) compare by value.
bool entryEquals(const JsonMap& map, const char* key, const JsonMap& expected) {
  // A value that is not an object counts as a mismatch, so the caller raises its own error for it
  // instead of failing inside the lookup.
  if (!map.is_object()) return false;
  const auto found = map.find(key);
  // A missing key is a mismatch too. The end test has to come first, because the iterator may not
  // be dereferenced otherwise.
  return found != map.end() && *found == expected;
}

}  // namespace

GoldPaymentDebitApplicationPlan GoldPaymentDebitApplicationRules::apply(
    const QString& balanceAfterText, const JsonMap& legacyGlobalLedgerRow,
    const GoldAccountMovementInput& input, const std::optional<JsonMap>& legacyPartyLedgerRow,
    const JsonMap& masterBalanceMap, double balanceAfter) {
  const GoldAccountMovementType movementType = input.movementType();
  const GoldAccountMovementTypeFields& type = input.typeFields();
  const QString typeText = goldAccountMovementTypeText(movementType);
  const std::int64_t code = input.effectiveLegacySourceCode();
  // The code and the balance are wrapped as JSON values once, so that each row below is compared
  // with the same two values.
  const JsonMap codeValue(code);
  const JsonMap balanceValue(balanceAfter);

  // Checked before the rows, so that from here on the code is known to be the type's own. With a
  // type code of 3 and an effective code of 1, the message ends in "expected 3 but got 1".
  if (code != type.legacySourceCode) {
    // Each arg call fills the lowest-numbered marker still left, so the calls must stay in the
    // order type, expected, actual.
    throw StateError(QStringLiteral("legacySourceCodeOverride is not allowed for %1; expected %2 "
                                    "but got %3")
                         .arg(typeText)
                         .arg(type.legacySourceCode)
                         .arg(code));
  }
  if (!entryEquals(legacyGlobalLedgerRow, "SRC", codeValue)) {
    throw StateError(QStringLiteral("global MasterFile SRC does not match ") + typeText);
  }
  // The comparison is exact, with no tolerance. A row must carry the very number passed as
  // balanceAfter: one holding 0.1 + 0.2 would not match 0.3.
  if (!entryEquals(legacyGlobalLedgerRow, "mBalance", balanceValue)) {
    throw StateError(
        QStringLiteral("global MasterFile mBalance does not match protected balanceAfter"));
  }
  if (type.writesPartyLedger) {
    // The presence test must precede the two checks below, which dereference the optional.
    if (!legacyPartyLedgerRow) {
      throw StateError(typeText + QStringLiteral(" must expose a party ledger row"));
    }
    if (!entryEquals(*legacyPartyLedgerRow, "SRC", codeValue)) {
      throw StateError(QStringLiteral("party ledger SRC does not match ") + typeText);
    }
    if (!entryEquals(*legacyPartyLedgerRow, "mBalance", balanceValue)) {
      throw StateError(
          QStringLiteral("party ledger mBalance does not match protected balanceAfter"));
    }
  } else if (legacyPartyLedgerRow) {
    // The opposite case is refused as well: a row supplied for a type without a party ledger would
    // otherwise end up in a target that is not to be applied.
    throw StateError(typeText + QStringLiteral(" must not fabricate a party ledger row"));
  }
  // The master map holds the same two values under its own key names, not under mBalance and SRC.
  if (!entryEquals(masterBalanceMap, "balance_after", balanceValue)) {
    throw StateError(
        QStringLiteral("party master balance target does not match protected balanceAfter"));
  }
  if (!entryEquals(masterBalanceMap, "legacy_source_code", codeValue)) {
    throw StateError(QStringLiteral("party master balance source code does not match ") + typeText);
  }

  const QString masterTable = type.legacyPartyMasterTable();
  // No plan exists until this point, so a failed check leaves nothing half built.
  GoldPaymentDebitApplicationPlan plan;
  plan.ruleId = goldPaymentDebitApplicationRuleIdFor(movementType);
  plan.movementType = movementType;
  plan.phase3Mapping = type.phase3Mapping;
  plan.partyKind = type.partyKind;
  plan.legacySourceCode = code;
  plan.balanceRuleContractId = QString::fromLatin1(
      type.partyKind == GoldAccountMovementPartyKind::customer ? kCustomerBalanceRuleContractId
                                                               : kSupplierBalanceRuleContractId);
  plan.balanceAfter = balanceAfter;
  plan.balanceAfterDisplay = balanceAfterText;
  // The global ledger and the master balance are written for each type, so these flags are
  // constant and agree with the first and third targets below. Only the party ledger depends on
  // the type.
  plan.writesGlobalLedger = true;
  plan.writesPartyLedger = type.writesPartyLedger;
  plan.updatesPartyMasterBalance = true;
  plan.legacyGlobalLedgerTable = QStringLiteral("MasterFile");
  plan.legacyPartyLedgerTable = type.legacyPartyLedgerTable;
  plan.legacyPartyMasterTable = masterTable;
  // Each entry follows the field order of the target struct: target, table, whether to apply,
  // reason, row. The party ledger entry stays in the list even when it is not applied, with
  // shouldApply false and no row, so positions stay fixed.
  plan.targets = {
      {GoldPaymentDebitApplicationWriteTarget::globalLedger, QStringLiteral("MasterFile"), true,
       QStringLiteral("Phase ") + type.phase3Mapping + QLatin1Char(' ') + type.workflowName +
           QStringLiteral(" writes the global MasterFile-compatible movement row."),
       legacyGlobalLedgerRow},
      {GoldPaymentDebitApplicationWriteTarget::partyLedger, type.legacyPartyLedgerTable,
       type.writesPartyLedger,
       type.writesPartyLedger
           ? QStringLiteral("VB6 source path writes the party ledger row for ") +
                 type.workflowName + QLatin1Char('.')
           : QStringLiteral("VB6 source path is global-ledger-only or explicit-balance-only for "
                            "this workflow; do not fabricate a party ledger row."),
       legacyPartyLedgerRow},
      {GoldPaymentDebitApplicationWriteTarget::partyMasterBalance, masterTable, true,
       QStringLiteral("Apply the already-proved V3C balance-after value to ") + masterTable +
           QStringLiteral(".mBalance in a later persistence microchunk."),
       masterBalanceMap},
  };
  return plan;
}

}  // namespace velmorant
