#pragma once

// Benchmarks measured side by side with a raw SQLite baseline doing the same
// database work in the same run: a pair is registered as "store:<case>" and
// "raw:<case>", and after the run every pair is printed with its ratio
// (store time / raw time, from the medians when repetitions are asked for)
// against its target.
//
//   VELMORANT_RATIO_MAIN({{"checkout/0", 1.5}, {"day/1000000", 1.5}})

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace velmorant::bench {

struct RatioTarget {
  std::string name;
  double target;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      std::string name = run.run_name.str();
      const auto slash = name.find("/real_time");
      if (slash != std::string::npos) name.erase(slash);
      const auto iterations = name.find("/iterations:");
      if (iterations != std::string::npos) name.erase(iterations);
      // A median replaces a single run's time; single runs never replace a median.
      if (median || m_times.find(name) == m_times.end() || !m_fromMedian[name]) {
        m_times[name] = run.GetAdjustedRealTime();
        m_unit[name] = benchmark::GetTimeUnitString(run.time_unit);
        m_fromMedian[name] = median;
      }
    }
  }

  void printRatios(const std::vector<RatioTarget>& targets) const {
    std::printf("\n%-28s %14s %14s %8s %8s\n", "case", "store", "raw", "ratio", "target");
    for (const RatioTarget& target : targets) {
      const auto store = m_times.find("store:" + target.name);
      const auto raw = m_times.find("raw:" + target.name);
      if (store == m_times.end() || raw == m_times.end()) continue;
      const double ratio = store->second / raw->second;
      std::printf("%-28s %11.3f %-2s %11.3f %-2s %8.2f %7.2fx %s\n", target.name.c_str(),
                  store->second, m_unit.at(store->first).c_str(), raw->second,
                  m_unit.at(raw->first).c_str(), ratio, target.target,
                  ratio <= target.target ? "" : "OVER TARGET");
    }
  }

 private:
  std::map<std::string, double> m_times;
  std::map<std::string, std::string> m_unit;
  std::map<std::string, bool> m_fromMedian;
};

inline int runWithRatios(int argc, char** argv, const std::vector<RatioTarget>& targets) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(targets);
  benchmark::Shutdown();
  return 0;
}

}  // namespace velmorant::bench

#define VELMORANT_RATIO_MAIN(...)                                    \
  int main(int argc, char** argv) {                                  \
    return velmorant::bench::runWithRatios(argc, argv, __VA_ARGS__); \
  }
