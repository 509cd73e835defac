#pragma once

#include "gold_domain/value_objects/gold_safe_decimal.h"

#include <QString>

namespace velmorant {

// Which ledger, balance, stock, cash or capital surface a side effect touched.
enum class GoldReversalSideEffectKind {
  globalLedger,
  partyLedger,
  partyMasterBalance,
  stockMovement,
  cashMovement,
  capitalMovement,
  dailyCashExposure,
};

// The value's name ("globalLedger", ...).
QString goldReversalSideEffectKindName(GoldReversalSideEffectKind kind);

// One side effect of an original gold record, as it was posted: the line it
// wrote in its table, with the signed amount in money at two places.
struct GoldOriginalSideEffectLine {
  static constexpr int kAmountScale = 2;

  QString lineId;
  GoldReversalSideEffectKind kind = GoldReversalSideEffectKind::globalLedger;
  QString originalTable;
  QString originalRecordId;
  // Sign included, e.g. "-125.50".
  QString signedAmountText;
  int amountScale = kAmountScale;
  QString originalDirectionLabel;

  // The amount text read at two places; a FormatError when it is not a
  // decimal with at most two fraction digits.
  GoldSafeDecimal signedAmount() const;

  bool operator==(const GoldOriginalSideEffectLine&) const = default;
};

}  // namespace velmorant
