// Starting the application controller on a shop that has been trading for a
// while: 100,000 sales of its scope, each with a line, a payment and its
// stock movement, all synced. The start is a second one (profiles, settings,
// catalogue and staff already stored), timed from the constructor's call to
// the ready controller; closing it is not timed. Opening the store alone on
// the same file is measured beside it, so the controller's own share shows.
#include "services/app_config.h"
#include "bench_first_start.h"
#include "bench_shop_config.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "support/trading_history.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

using namespace velmorant;

constexpr int kSales = 100000;

struct Shop {
  QTemporaryDir dir;
  AppConfig config;
  QString databasePath;
};

AppConfig configFor(const QTemporaryDir& dir) {
  return benchmarks::benchShopConfig(dir, {{"VELMORANT_ENABLE_SAMPLE_DATA", QStringLiteral("1")}});
}

// The shop, made once: a first start seeds it, then its sales are added.
Shop& tradingShop() {
  static std::unique_ptr<Shop> shop;
  if (shop) return *shop;
  shop = std::make_unique<Shop>();
  shop->config = configFor(shop->dir);
  const benchmarks::FirstStart started = benchmarks::firstStart(shop->config);
  shop->databasePath = started.databasePath;
  const SyncContext& scope = started.scope;
  SqliteLocalStore store(shop->databasePath);
  testing::fillSyncedSales(store.connection(), scope, kSales);
  store.checkpoint();
  return *shop;
}

void BM_ControllerSecondStart(benchmark::State& state) {
  Shop& shop = tradingShop();
  QtProcessRunner runner(false);
  for (auto _ : state) {
    auto controller = std::make_unique<VelmorantController>(shop.config, runner);
    benchmark::DoNotOptimize(controller->statusMessage());
    state.PauseTiming();
    controller.reset();
    state.ResumeTiming();
  }
}

void BM_StoreOpenOnTheSameFile(benchmark::State& state) {
  Shop& shop = tradingShop();
  for (auto _ : state) {
    auto store = std::make_unique<SqliteLocalStore>(shop.databasePath);
    benchmark::DoNotOptimize(store->transactionDepth());
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ControllerSecondStart)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StoreOpenOnTheSameFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
