// Timings of the exact gold decimal: multiplying two scale-4 figures (grams ×
// karat), dividing such a product by 23 at 4 decimals with the remainder
// rounded half away from zero, and rounding a scale-8 value down to 2 digits.

#include "gold_domain/value_objects/gold_big_int.h"
#include "gold_domain/value_objects/gold_safe_decimal.h"

#include <benchmark/benchmark.h>

namespace {

using velmorant::GoldBigInt;
using velmorant::GoldDecimalRoundingMode;
using velmorant::GoldSafeDecimal;

const GoldSafeDecimal kGrams = GoldSafeDecimal::parse(QStringLiteral("1234.5678"), 4);
const GoldSafeDecimal kKarat = GoldSafeDecimal::parse(QStringLiteral("22.2900"), 4);

void BM_GoldSafeDecimalMultiply(benchmark::State& state) {
  for (auto _ : state) {
    GoldSafeDecimal product = GoldSafeDecimal::fromMinorUnits(
        kGrams.minorUnits() * kKarat.minorUnits(), kGrams.scale() + kKarat.scale());
    benchmark::DoNotOptimize(product);
  }
}
BENCHMARK(BM_GoldSafeDecimalMultiply);

void BM_GoldSafeDecimalDivide(benchmark::State& state) {
  const GoldBigInt numerator = kGrams.minorUnits() * kKarat.minorUnits();
  const GoldBigInt denominator = GoldBigInt(23) * GoldBigInt::pow10(4);
  for (auto _ : state) {
    GoldBigInt::Division division = numerator.abs().divideWithRemainder(denominator);
    GoldBigInt quotient =
        division.remainder * 2 >= denominator ? division.quotient + 1 : division.quotient;
    GoldSafeDecimal result =
        GoldSafeDecimal::fromMinorUnits(numerator.isNegative() ? -quotient : quotient, 4);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_GoldSafeDecimalDivide);

void BM_GoldSafeDecimalRound(benchmark::State& state) {
  const GoldSafeDecimal value = GoldSafeDecimal::parse(QStringLiteral("-27518.51622745"), 8);
  for (auto _ : state) {
    GoldSafeDecimal rounded = value.rescale(2, GoldDecimalRoundingMode::halfAwayFromZero);
    benchmark::DoNotOptimize(rounded);
  }
}
BENCHMARK(BM_GoldSafeDecimalRound);

}  // namespace

BENCHMARK_MAIN();
