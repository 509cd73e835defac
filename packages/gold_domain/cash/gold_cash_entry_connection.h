#pragma once

#include "core_domain/json_map_fwd.h"
#include "gold_domain/cash/gold_cash_movement_classification.h"
#include "gold_domain/cash/gold_cash_movement_type.h"

#include <QString>

namespace velmorant {

// Whether a gold write is to become an entry of the cash ledger.
// capitalStateOnlyNoCashLedgerEntry is a known status that no current rule
// gives.
enum class GoldCashEntryConnectionStatus {
  cashLedgerEntryCandidate,
  balanceOnlyNoCashLedgerEntry,
  capitalStateOnlyNoCashLedgerEntry,
};

// "cashLedgerEntryCandidate", ...
QString goldCashEntryConnectionStatusName(GoldCashEntryConnectionStatus status);

// How a classified gold write connects to the cash ledger: the signed cash
// effect and the cash-in and cash-out amounts, each with exactly 4 decimals.
// Nothing is posted; the write boundary stores the contract map in its
// side-effect plan. Made by GoldCashEntryConnectionRules.
class GoldCashEntryConnection {
 public:
  GoldCashEntryConnection(GoldCashMovementClassification classification,
                          GoldCashEntryConnectionStatus status, QString sourceEntryKind,
                          QString sourceEntryContractTable, QString signedCashEffectDisplay,
                          QString cashInDisplay, QString cashOutDisplay);

  const GoldCashMovementClassification& classification() const { return m_classification; }
  GoldCashEntryConnectionStatus status() const { return m_status; }
  const QString& sourceEntryKind() const { return m_sourceEntryKind; }
  const QString& sourceEntryContractTable() const { return m_sourceEntryContractTable; }
  // "-1000.0000" for money paid out, "250.0000" for money taken in, else
  // "0.0000".
  const QString& signedCashEffectDisplay() const { return m_signedCashEffectDisplay; }
  const QString& cashInDisplay() const { return m_cashInDisplay; }
  // The amount paid out, without a sign.
  const QString& cashOutDisplay() const { return m_cashOutDisplay; }

  // The direction of the classification's movement type.
  GoldCashMovementDirection direction() const;

  // The cash entry connection contract map (20 entries): contractId,
  // movement_contract_id, movement_type, movement_rule_id, direction,
  // source_area, source_entry_kind, source_entry_contract_table,
  // source_reference, source_amount_display, signed_cash_effect_display,
  // cash_in_display, cash_out_display, balance_display_after, legacy_tables,
  // contract_tables, legacy_source_code, connection_status,
  // creates_cash_ledger_entry, runtime_scope.
  JsonMap toContractMap() const;

  bool operator==(const GoldCashEntryConnection&) const = default;

 private:
  GoldCashMovementClassification m_classification;
  GoldCashEntryConnectionStatus m_status;
  QString m_sourceEntryKind;
  QString m_sourceEntryContractTable;
  QString m_signedCashEffectDisplay;
  QString m_cashInDisplay;
  QString m_cashOutDisplay;
};

}  // namespace velmorant
