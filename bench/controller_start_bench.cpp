// Starting the application controller on a shop that has been trading for a
// while: 100,000 sales of its scope, each with a line, a payment and its
// stock movement, all synced. The start is a second one (profiles, settings,
// catalogue and staff already stored), timed from the constructor's call to
// the ready controller; closing it is not timed. Opening the store alone on
// the same file is measured beside it, so the controller's own share shows.
#include "app/app_config.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"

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
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("VELMORANT_ENV"), QStringLiteral("demo"));
  environment.insert(QStringLiteral("VELMORANT_ENABLE_SAMPLE_DATA"), QStringLiteral("1"));
  environment.insert(QStringLiteral("VELMORANT_DATA_DIR"), dir.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("VELMORANT_BACKEND"),
                     QStringLiteral("https://api.velmorant.example/api"));
  return AppConfig::fromEnvironment(environment, {.windows = false,
                                                  .userDataLocation = dir.path(),
                                                  .documentsLocation = dir.path(),
                                                  .workingDirectory = dir.path()});
}

void fillSales(SQLite::Database& db, const SyncContext& scope) {
  SQLite::Statement sale(db,
                         "INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, "
                         "operator_id, subtotal_amount, total_amount, status, created_at, "
                         "synced_at) VALUES (?1, ?2, ?3, ?4, ?5, 'own_001', 85, 85, 'completed', "
                         "?6, ?6)");
  SQLite::Statement line(db,
                         "INSERT INTO sale_lines (id, sale_id, product_id, product_name, "
                         "quantity, unit_price) VALUES (?1, ?2, 'prod_001', 'Imported Rice 5kg', "
                         "1, 85)");
  SQLite::Statement payment(db,
                            "INSERT INTO payments (id, sale_id, method, amount, received_at) "
                            "VALUES (?1, ?2, 'cash', 85, ?3)");
  SQLite::Statement movement(db,
                             "INSERT INTO stock_movements (id, product_id, tenant_id, store_id, "
                             "branch_id, device_id, quantity_delta, type, occurred_at, sale_id) "
                             "VALUES (?1, 'prod_001', ?2, ?3, ?4, ?5, -1, 'sale', ?6, ?7)");
  const std::string tenant = scope.tenantId.toStdString();
  const std::string store = scope.storeId.toStdString();
  const std::string branch = scope.branchId.toStdString();
  const std::string device = scope.deviceId.toStdString();
  db.exec("BEGIN");
  for (int i = 0; i < kSales; ++i) {
    const std::string id = "sale_" + std::to_string(i);
    const std::string at = "2025-" + std::to_string(10 + i % 3) + "-1" + std::to_string(i % 10) +
                           "T10:" + std::to_string(10 + i % 50) + ":00.000Z";
    sale.reset();
    sale.bind(1, id);
    sale.bind(2, tenant);
    sale.bind(3, store);
    sale.bind(4, branch);
    sale.bind(5, device);
    sale.bind(6, at);
    sale.exec();
    line.reset();
    line.bind(1, "line_" + std::to_string(i));
    line.bind(2, id);
    line.exec();
    payment.reset();
    payment.bind(1, "payment_" + std::to_string(i));
    payment.bind(2, id);
    payment.bind(3, at);
    payment.exec();
    movement.reset();
    movement.bind(1, "move_" + std::to_string(i));
    movement.bind(2, tenant);
    movement.bind(3, store);
    movement.bind(4, branch);
    movement.bind(5, device);
    movement.bind(6, at);
    movement.bind(7, id);
    movement.exec();
  }
  db.exec("COMMIT");
}

// The shop, made once: a first start seeds it, then its sales are added.
Shop& tradingShop() {
  static std::unique_ptr<Shop> shop;
  if (shop) return *shop;
  shop = std::make_unique<Shop>();
  shop->config = configFor(shop->dir);
  QtProcessRunner runner(false);
  VelmorantController first(shop->config, runner);
  shop->databasePath = first.databasePath();
  const SyncContext scope = first.syncContext();
  first.dispose();
  SqliteLocalStore store(shop->databasePath);
  fillSales(store.connection(), scope);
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
