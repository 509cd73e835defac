/*
 * Checks the numbers of a trade; the kernel runs this before its first step.
 */
#include "gold_domain/calculation/gold_calculation_input.h"

#include "core_domain/errors.h"

#include <cmath>

namespace velmorant {

namespace {

void requirePositive(const char* field, double value) {
  // Zero is refused here but accepted by requireNotNegative.
  if (!std::isfinite(value) || !(value > 0)) {
    throw ArgumentError(QString::fromLatin1(field),
                        QStringLiteral("must be finite and greater than zero"), value);
  }
}

void requireNotNegative(const char* field, double value) {
  if (!std::isfinite(value) || value < 0) {
    throw ArgumentError(QString::fromLatin1(field),
                        QStringLiteral("must be finite and greater than or equal to zero"), value);
  }
}

}  // namespace

// Stops at the first failure, so the order decides which error is seen: with weight and rate both
// 0, the error names grossWeightGrams. The flow itself is not checked.
void GoldCalculationInput::validate() const {
  requirePositive("grossWeightGrams", grossWeightGrams);
  requireNotNegative("waterDeduction", waterDeduction);
  requirePositive("rateAt23Carat", rateAt23Carat);
  requireNotNegative("particleCount", particleCount);
  requireNotNegative("transferOrPaymentAmount", transferOrPaymentAmount);
}

}  // namespace velmorant
