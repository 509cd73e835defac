// The background sync protection of a shop that has been trading for a
// while: 100,000 sales of its scope, all synced, with their 200,000 synced
// task records (the sale and its stock movement). A forced run with an empty
// queue repairs the queue and flushes it against the test backend on the UI
// thread; target under 100 ms. Beside it: the sync summary the status bar
// reads on every rebuild, and what reading every synced record and sale
// (as a repair that lists them would) costs on the same file.
#include "services/app_config.h"
#include "bench_shop_config.h"
#include "core_domain/identity/terminal_profile.h"
#include "core_domain/sales/sale.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "support/test_backend.h"
#include "support/trading_history.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

using namespace velmorant;
using testing::TestBackend;

constexpr int kSales = 100000;

struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<TestBackend> backend;
  AppConfig config;
  QString databasePath;
  SyncContext scope;
};

AppConfig configFor(const QTemporaryDir& dir, const TestBackend& backend) {
  return benchmarks::benchShopConfig(
      dir, {{"VELMORANT_BACKEND", backend.baseUrl().toString() + QStringLiteral("/api")}});
}

// The sales with a line, a payment and a stock movement each, all synced,
// and the synced archive rows of their two tasks.
void fillSyncedHistory(SQLite::Database& db, const SyncContext& scope) {
  testing::fillSyncedSales(db, scope, kSales);
  SQLite::Statement synced(db,
                           "INSERT INTO synced_sync_tasks (sync_receipt_id, task_id, entity_type, "
                           "entity_id, operation, payload_json, tenant_id, store_id, branch_id, "
                           "device_id, idempotency_key, sequence_number, retry_count, created_at, "
                           "synced_at) VALUES (?1, ?2, ?3, ?4, 'create', '{}', ?5, ?6, ?7, ?8, "
                           "?2, ?9, 0, ?10, ?10)");
  const std::string tenant = scope.tenantId.toStdString();
  const std::string store = scope.storeId.toStdString();
  const std::string branch = scope.branchId.toStdString();
  const std::string device = scope.deviceId.toStdString();
  const auto archive = [&](const std::string& type, const std::string& id, int sequence,
                           const std::string& at) {
    synced.reset();
    synced.bind(1, "rcpt_" + type + "_" + id);
    synced.bind(2, "sync_" + type + "_" + id);
    synced.bind(3, type);
    synced.bind(4, id);
    synced.bind(5, tenant);
    synced.bind(6, store);
    synced.bind(7, branch);
    synced.bind(8, device);
    synced.bind(9, sequence);
    synced.bind(10, at);
    synced.exec();
  };
  db.exec("BEGIN");
  for (int i = 0; i < kSales; ++i) {
    const std::string at = testing::tradingSaleTime(i);
    archive("sale", "sale_" + std::to_string(i), 2 * i + 1, at);
    archive("stock_movement", "move_" + std::to_string(i), 2 * i + 2, at);
  }
  db.exec("COMMIT");
}

// The shop, made once: a first start seeds it, its history is added, and
// the terminal is linked with a sync token the test backend accepts.
Shop& tradingShop() {
  static std::unique_ptr<Shop> shop;
  if (shop) return *shop;
  shop = std::make_unique<Shop>();
  shop->backend = std::make_unique<TestBackend>(QHostAddress(QStringLiteral("127.0.0.2")));
  shop->config = configFor(shop->dir, *shop->backend);
  {
    QtProcessRunner runner(false);
    VelmorantController first(shop->config, runner);
    shop->databasePath = first.databasePath();
    shop->scope = first.syncContext();
  }
  SqliteLocalStore store(shop->databasePath);
  fillSyncedHistory(store.connection(), shop->scope);
  const TerminalProfile terminal = store.getTerminalProfile()->copyWith(
      {.cloudProvisioningStatus = CloudProvisioningStatus::linked,
       .deviceSyncToken = TestBackend::kDefaultToken});
  store.upsertTerminalProfile(terminal);
  store.checkpoint();
  return *shop;
}

void BM_ForcedPeriodicSyncWithAnEmptyQueue(benchmark::State& state) {
  Shop& shop = tradingShop();
  QtProcessRunner runner(false);
  VelmorantController controller(shop.config, runner);
  if (!controller.onlineSyncConfigured()) {
    state.SkipWithError("the terminal is not set up for online sync");
    return;
  }
  for (auto _ : state) {
    testing::waitForTask(controller.runPeriodicSyncProtection(true));
  }
  if (!controller.syncTasks().empty() || controller.lastProtectionAt() == std::nullopt) {
    state.SkipWithError("the run queued work or did not finish");
  }
}

void BM_SyncOverview(benchmark::State& state) {
  Shop& shop = tradingShop();
  QtProcessRunner runner(false);
  VelmorantController controller(shop.config, runner);
  for (auto _ : state) {
    const SyncOverview overview = controller.syncOverview();
    benchmark::DoNotOptimize(overview.syncedCount);
  }
}

// What a repair that lists every synced record and every sale would read.
void BM_ListingTheSyncedHistory(benchmark::State& state) {
  Shop& shop = tradingShop();
  SqliteLocalStore store(shop.databasePath);
  const StoreScopeFilter scope{.tenantId = shop.scope.tenantId,
                               .storeId = shop.scope.storeId,
                               .branchId = shop.scope.branchId,
                               .deviceId = shop.scope.deviceId};
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.getSyncedSyncTasks(scope).size());
    benchmark::DoNotOptimize(store.getAllSales(scope).size());
  }
}

BENCHMARK(BM_ForcedPeriodicSyncWithAnEmptyQueue)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SyncOverview)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListingTheSyncedHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
