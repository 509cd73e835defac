/*
 * Throws on a number outside its allowed range and otherwise returns without effect.
 */
#include "gold_domain/buying/gold_trade_input_checks.h"

#include "core_domain/errors.h"

#include <cmath>

namespace velmorant {

void GoldTradeInputChecks::requireFinite(const QString& label, double value) {
  if (!std::isfinite(value)) throw ArgumentError(label, QStringLiteral("must be finite"), value);
}

void GoldTradeInputChecks::requireFiniteNonNegative(const QString& label, double value) {
  // NaN is not less than 0, so only the finite test catches it.
  if (!std::isfinite(value) || value < 0) {
    throw ArgumentError(label, QStringLiteral("must be finite and greater than or equal to zero"),
                        value);
  }
}

void GoldTradeInputChecks::requireSmallint(const QString& label, std::int64_t value) {
  // Both ends are allowed: 32767 passes and 32768 fails.
  if (value < -32768 || value > 32767) {
    throw ArgumentError(label, QStringLiteral("must fit the legacy smallint range"),
                        static_cast<long long>(value));
  }
}

}  // namespace velmorant
