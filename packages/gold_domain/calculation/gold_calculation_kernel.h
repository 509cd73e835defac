#pragma once

#include "gold_domain/calculation/gold_calculation_input.h"
#include "gold_domain/calculation/gold_calculation_result.h"

namespace velmorant {

// Prices one gold trade the way the shop's earlier forms did: every step
// formats its value, cuts the text where the form did and hands the text read
// back as a double to the next step. All arithmetic is in doubles.
class GoldCalculationKernel {
 public:
  GoldCalculationKernel() = delete;

  // Validates the input (ArgumentError), then runs the six steps; a step that
  // cannot show its value fails with a StateError and gives no result.
  static GoldCalculationResult calculate(const GoldCalculationInput& input);
};

}  // namespace velmorant
