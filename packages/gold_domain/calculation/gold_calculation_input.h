#pragma once

#include "gold_domain/calculation/gold_calculation_flow.h"

namespace velmorant {

// What one gold trade is priced from. Build it with designated initialisers:
//   GoldCalculationInput{.flow = ..., .grossWeightGrams = 100, ...}
struct GoldCalculationInput {
  GoldCalculationFlow flow = GoldCalculationFlow::customerBuyingWithParticles;
  double grossWeightGrams = 0;
  // 0 makes the karat step divide by the gross weight instead.
  double waterDeduction = 0;
  // Price of one pound of 23-carat gold.
  double rateAt23Carat = 0;
  // Added to the weight by the buying flows only; sales pass 0.
  double particleCount = 0;
  double transferOrPaymentAmount = 0;

  // Fails with an ArgumentError naming the first field out of bounds.
  void validate() const;

  bool operator==(const GoldCalculationInput&) const = default;
};

}  // namespace velmorant
