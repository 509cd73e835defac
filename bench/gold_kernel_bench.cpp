// Calculations per second of the gold calculation kernel, one run per flow.
#include "gold_domain/calculation/gold_calculation_kernel.h"

#include <benchmark/benchmark.h>

namespace {

using velmorant::GoldCalculationFlow;
using velmorant::GoldCalculationInput;
using velmorant::GoldCalculationKernel;

void BM_GoldCalculation(benchmark::State& state) {
  const auto flow = static_cast<GoldCalculationFlow>(state.range(0));
  GoldCalculationInput input{.flow = flow,
                             .grossWeightGrams = 100,
                             .waterDeduction = 5.5,
                             .rateAt23Carat = 1000,
                             .particleCount = 2,
                             .transferOrPaymentAmount = 500};
  double grams = 0;
  for (auto _ : state) {
    // Vary the weight a little so every call formats fresh values.
    input.grossWeightGrams = 100 + grams;
    grams = grams < 50 ? grams + 0.37 : 0;
    benchmark::DoNotOptimize(GoldCalculationKernel::calculate(input));
  }
  state.SetLabel(velmorant::name(flow).toStdString());
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GoldCalculation)
    ->DenseRange(0, static_cast<int>(velmorant::kGoldCalculationFlows.size()) - 1);

}  // namespace

BENCHMARK_MAIN();
