/*
 * Holds the finished link between a classified gold write and the cash ledger, and writes it out
 * as a contract map. The object keeps the classification, a status and ready-made display texts;
 * it computes no amounts itself. Direction, rule id and table names are looked up from the
 * movement type when they are asked for, so they cannot disagree with the classification. The
 * checks and the signing of the amount happen earlier, in
 * GoldCashEntryConnectionRules::fromClassification.
 */
#include "gold_domain/cash/gold_cash_entry_connection.h"

#include "core_domain/json_map.h"

#include <utility>

namespace velmorant {

// The name goes into the contract map as connection_status, so changing a text here changes the
// map's content.
QString goldCashEntryConnectionStatusName(GoldCashEntryConnectionStatus status) {
  switch (status) {
    case GoldCashEntryConnectionStatus::cashLedgerEntryCandidate:
      return QStringLiteral("cashLedgerEntryCandidate");
    case GoldCashEntryConnectionStatus::balanceOnlyNoCashLedgerEntry:
      return QStringLiteral("balanceOnlyNoCashLedgerEntry");
    case GoldCashEntryConnectionStatus::capitalStateOnlyNoCashLedgerEntry:
      return QStringLiteral("capitalStateOnlyNoCashLedgerEntry");
  }
  // A value outside the enum (only reachable through a cast) shows its number.
  return QString::number(static_cast<int>(status));
}

// Nothing is checked here. The source entry kind comes before the table, the reverse of
// fromClassification's parameters; both are QStrings, so swapped arguments still compile.
GoldCashEntryConnection::GoldCashEntryConnection(GoldCashMovementClassification classification,
                                                 GoldCashEntryConnectionStatus status,
                                                 QString sourceEntryKind,
                                                 QString sourceEntryContractTable,
                                                 QString signedCashEffectDisplay,
                                                 QString cashInDisplay, QString cashOutDisplay)
    : m_classification(std::move(classification)),
      m_status(status),
      m_sourceEntryKind(std::move(sourceEntryKind)),
      m_sourceEntryContractTable(std::move(sourceEntryContractTable)),
      m_signedCashEffectDisplay(std::move(signedCashEffectDisplay)),
      m_cashInDisplay(std::move(cashInDisplay)),
      m_cashOutDisplay(std::move(cashOutDisplay)) {}

GoldCashMovementDirection GoldCashEntryConnection::direction() const {
  return goldCashMovementTypeFields(m_classification.movementType).direction;
}

JsonMap GoldCashEntryConnection::toContractMap() const {
  // The reference stays valid because the type fields are function-local statics.
  const GoldCashMovementTypeFields& type =
      goldCashMovementTypeFields(m_classification.movementType);
  JsonMap map = JsonMap::object();
  map["contractId"] = "V3E-02_CASH_ENTRY_CONNECTION_CONTRACT";
  map["movement_contract_id"] = "V3E-01_CASH_MOVEMENT_TYPE_CONTRACT";
  map["movement_type"] = json::text(goldCashMovementTypeName(m_classification.movementType));
  map["movement_rule_id"] = json::text(type.movementRuleId);
  map["direction"] = json::text(goldCashMovementDirectionName(type.direction));
  map["source_area"] = json::text(goldCashMovementSourceAreaName(type.sourceArea));
  map["source_entry_kind"] = json::text(m_sourceEntryKind);
  map["source_entry_contract_table"] = json::text(m_sourceEntryContractTable);
  map["source_reference"] = json::text(m_classification.sourceReference);
  map["source_amount_display"] = json::text(m_classification.sourceAmountDisplay);
  // For a buying payment of 1000 these three texts are "-1000.0000", "0.0000" and "1000.0000": the
  // effect carries the sign, the two amounts do not.
  map["signed_cash_effect_display"] = json::text(m_signedCashEffectDisplay);
  map["cash_in_display"] = json::text(m_cashInDisplay);
  map["cash_out_display"] = json::text(m_cashOutDisplay);
  map["balance_display_after"] = json::text(m_classification.balanceDisplayAfter);
  map["legacy_tables"] = json::text(type.legacyTables);
  map["contract_tables"] = json::text(type.contractTables);
  // Stored as it is, without json::text, unlike the text fields around it.
  map["legacy_source_code"] = type.legacySourceCode;
  map["connection_status"] = json::text(goldCashEntryConnectionStatusName(m_status));
  // Derived from the status, so the flag and connection_status agree; both statuses without a
  // ledger entry give false.
  map["creates_cash_ledger_entry"] =
      m_status == GoldCashEntryConnectionStatus::cashLedgerEntryCandidate;
  // A fixed text, the same for every connection whatever its status.
  map["runtime_scope"] =
      "connection-plan-only; no persistence, sync, UI, receipt/report rendering, printer, schema "
      "migration, cash drawer/session mutation, ledger posting, installer, deployment, production "
      "release, formula, precision or golden-output change";
  return map;
}

}  // namespace velmorant
