#pragma once

#include "gold_domain/value_objects/gold_safe_decimal.h"

#include <QString>

#include <vector>

namespace velmorant {

enum class GoldBalanceAdjustmentKind { add, subtract, set };

QString goldBalanceAdjustmentKindName(GoldBalanceAdjustmentKind kind);

// One step of balance arithmetic; `decimalText` is the value already written
// as fixed text at the working scale.
struct GoldBalanceAdjustment {
  GoldBalanceAdjustmentKind kind = GoldBalanceAdjustmentKind::add;
  QString decimalText;

  friend bool operator==(const GoldBalanceAdjustment&, const GoldBalanceAdjustment&) = default;
};

// A computed balance field: its name and its exact value at the working scale.
class GoldBalanceDriftResult {
 public:
  GoldBalanceDriftResult(QString fieldName, GoldSafeDecimal value);

  const QString& fieldName() const noexcept { return m_fieldName; }
  const GoldSafeDecimal& value() const noexcept { return m_value; }
  // The fixed text of the value.
  QString display() const { return m_value.toFixedString(); }
  // display() read back as a double.
  double legacyDouble() const;

  friend bool operator==(const GoldBalanceDriftResult&, const GoldBalanceDriftResult&) = default;

 private:
  QString m_fieldName;
  GoldSafeDecimal m_value;
};

// Turns the legacy double figures of a balance into exact decimals and adds
// them up without drift: each double is first written as fixed text with
// exactly `scale` fraction digits (its exact binary value rounded half away
// from zero), that text is parsed, and the arithmetic is exact from there on.
class GoldBalanceDriftGuard {
 public:
  GoldBalanceDriftGuard() = delete;

  // opening + every `add` - every `subtract`, each taken at the scale. The
  // values are checked in the order add, subtract, opening; a NaN or an
  // infinity fails with a StateError naming "add[i]", "subtract[i]" or
  // "openingBalance".
  static GoldBalanceDriftResult applyLegacyDoubles(const QString& fieldName, int scale,
                                                   double openingBalance,
                                                   const std::vector<double>& add = {},
                                                   const std::vector<double>& subtract = {});

  // The value taken at the scale; `sourceField` names it in the error for a
  // non-finite value.
  static GoldBalanceDriftResult setLegacyDouble(
      const QString& fieldName, int scale, double value,
      const QString& sourceField = QStringLiteral("explicitBalanceAfter"));

  // The fixed text of the value with `scale` fraction digits; `label` names
  // it in the error for a non-finite value.
  static QString legacyDoubleDisplay(const QString& label, int scale, double value);

  // Applies the adjustments in order to the opening text, all parsed at the
  // scale: add, subtract, or set (the running value becomes the adjustment's).
  static GoldBalanceDriftResult applyDisplayArithmetic(
      const std::vector<GoldBalanceAdjustment>& adjustments, const QString& fieldName,
      const QString& openingText, int scale);
};

}  // namespace velmorant
