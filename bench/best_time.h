#pragma once

// A benchmark's best time over its repetitions (the machine may be busy
// with other work), for the tables a program prints at its end. Besides the
// repetitions themselves each benchmark reports their best as an aggregate
// of its own, "min", so the table is complete when only aggregates are
// reported (--benchmark_report_aggregates_only):
//
//   BENCHMARK(BM_Read)->Repetitions(3)->ComputeStatistics("min", bench::bestOfRepetitions);
//   if (bench::givesBestTime(run)) keepLowest(run.GetAdjustedRealTime());

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace velmorant::bench {

inline double bestOfRepetitions(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// One repetition, or the best of them.
inline bool givesBestTime(const benchmark::BenchmarkReporter::Run& run) {
  if (run.error_occurred) return false;
  using Run = benchmark::BenchmarkReporter::Run;
  return run.run_type == Run::RT_Iteration ||
         (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min");
}

}  // namespace velmorant::bench
