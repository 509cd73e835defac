/*
 * Turns balance figures given as doubles into an exact decimal result. Both double entry points
 * check the scale, write each double as fixed text through legacyDoubleDisplay and hand the texts
 * as adjustments to applyDisplayArithmetic, which parses them and keeps a running decimal.
 * Rounding therefore happens once per input, before any addition or subtraction, and a NaN or an
 * infinity stops the work before any arithmetic starts. No state is kept between calls.
 */
#include "gold_domain/value_objects/gold_balance_drift_guard.h"

#include "core_domain/errors.h"
#include "core_domain/number_text.h"

#include <cmath>
#include <utility>

namespace velmorant {

QString goldBalanceAdjustmentKindName(GoldBalanceAdjustmentKind kind) {
  switch (kind) {
    case GoldBalanceAdjustmentKind::add:
      return QStringLiteral("add");
    case GoldBalanceAdjustmentKind::subtract:
      return QStringLiteral("subtract");
    case GoldBalanceAdjustmentKind::set:
      return QStringLiteral("set");
  }
  // Reached only by a value outside the three enumerators, which yields a null QString.
  return {};
}

GoldBalanceDriftResult::GoldBalanceDriftResult(QString fieldName, GoldSafeDecimal value)
    : m_fieldName(std::move(fieldName)), m_value(std::move(value)) {}

double GoldBalanceDriftResult::legacyDouble() const { return parseDoubleText(display()); }

QString GoldBalanceDriftGuard::legacyDoubleDisplay(const QString& label, int scale, double value) {
  GoldSafeDecimal::checkScale(scale);
  if (!std::isfinite(value)) {
    throw StateError(
        QStringLiteral("Gold balance drift guard received a non-finite value for %1: %2")
            .arg(label, doubleToText(value)));
  }
  // From a magnitude of 1e21 this is the exponent form, which parse() refuses.
  return doubleToFixedText(value, scale);
}

GoldBalanceDriftResult GoldBalanceDriftGuard::applyLegacyDoubles(
    const QString& fieldName, int scale, double openingBalance, const std::vector<double>& add,
    const std::vector<double>& subtract) {
  GoldSafeDecimal::checkScale(scale);
  std::vector<GoldBalanceAdjustment> adjustments;
  adjustments.reserve(add.size() + subtract.size());
  // Each figure is rounded on its own: at scale 2, adding 0.004 twice to 0 gives 0.00, since both
  // become "0.00" before the sum. The index in the label lets the error point at the failing
  // element.
  for (std::size_t i = 0; i < add.size(); ++i) {
    adjustments.push_back({GoldBalanceAdjustmentKind::add,
                           legacyDoubleDisplay(QStringLiteral("add[%1]").arg(i), scale, add[i])});
  }
  for (std::size_t i = 0; i < subtract.size(); ++i) {
    adjustments.push_back(
        {GoldBalanceAdjustmentKind::subtract,
         legacyDoubleDisplay(QStringLiteral("subtract[%1]").arg(i), scale, subtract[i])});
  }
  // Converted after both lists, so a bad element of either list is reported ahead of a bad opening
  // balance.
  const QString openingText =
      legacyDoubleDisplay(QStringLiteral("openingBalance"), scale, openingBalance);
  return applyDisplayArithmetic(adjustments, fieldName, openingText, scale);
}

GoldBalanceDriftResult GoldBalanceDriftGuard::setLegacyDouble(const QString& fieldName, int scale,
                                                              double value,
                                                              const QString& sourceField) {
  GoldSafeDecimal::checkScale(scale);
  // The set step replaces this opening, so it never shows in the result, but
  // applyDisplayArithmetic needs text it can parse at the scale.
  const QString openingText = legacyDoubleDisplay(QStringLiteral("zeroOpening"), scale, 0.0);
  const std::vector<GoldBalanceAdjustment> adjustments{
      {GoldBalanceAdjustmentKind::set, legacyDoubleDisplay(sourceField, scale, value)}};
  return applyDisplayArithmetic(adjustments, fieldName, openingText, scale);
}

GoldBalanceDriftResult GoldBalanceDriftGuard::applyDisplayArithmetic(
    const std::vector<GoldBalanceAdjustment>& adjustments, const QString& fieldName,
    const QString& openingText, int scale) {
  // With no adjustments the parsed opening is the result.
  GoldSafeDecimal running = GoldSafeDecimal::parse(openingText, scale);
  for (const GoldBalanceAdjustment& adjustment : adjustments) {
    GoldSafeDecimal value = GoldSafeDecimal::parse(adjustment.decimalText, scale);
    switch (adjustment.kind) {
      case GoldBalanceAdjustmentKind::add:
        running = running.plus(value);
        break;
      case GoldBalanceAdjustmentKind::subtract:
        running = running.minus(value);
        break;
      // Drops everything accumulated so far, while later steps go on from the new value: opening
      // 5, add 2, set 10, subtract 1 ends at 9.
      case GoldBalanceAdjustmentKind::set:
        running = std::move(value);
        break;
    }
  }
  return GoldBalanceDriftResult(fieldName, std::move(running));
}

}  // namespace velmorant
