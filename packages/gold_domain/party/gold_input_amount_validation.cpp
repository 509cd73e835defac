/*
 * Stateless checks that a caller can wrap around an amount right where it is used; a bad value
 * stops the flow by exception and is never clamped or rounded.
 */
#include "gold_domain/party/gold_input_amount_validation.h"

#include "core_domain/errors.h"

#include <cmath>

namespace velmorant {

double GoldInputAmountValidation::nonNegativeAmount(const QString& label, double value) {
  // Written so that NaN fails too.
  if (!(std::isfinite(value) && value >= 0)) {
    throw ArgumentError(label, QStringLiteral("must be finite and greater than or equal to zero"),
                        value);
  }
  // Negative zero also gets here, since -0.0 >= 0 holds, and it keeps its sign.
  return value;
}

double GoldInputAmountValidation::finiteAmount(const QString& label, double value) {
  if (!std::isfinite(value)) throw ArgumentError(label, QStringLiteral("must be finite"), value);
  return value;
}

std::int64_t GoldInputAmountValidation::legacySmallint(const QString& label, std::int64_t value) {
  // Both ends are inclusive: 32767 is returned, 32768 throws.
  if (value < kLegacySmallintMin || value > kLegacySmallintMax) {
    throw ArgumentError(label, QStringLiteral("must fit the legacy smallint range"),
                        static_cast<long long>(value));
  }
  return value;
}

}  // namespace velmorant
