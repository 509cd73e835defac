// One flush of the sync queue to the test backend over loopback: every task
// read from the store file, normalised, pushed, acknowledged and archived
// as synced. Reported per task, with and without many receipts already held
// at the backend for this terminal.
#include "data_local/sqlite_local_store.h"
#include "data_remote/http_remote_backend.h"
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/sync_coordinator.h"

#include "support/temp_data_dir.h"
#include "support/test_backend.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace velmorant;

const SyncContext kContext{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                           QStringLiteral("branch-1"), QStringLiteral("device-1")};

struct FlushBench {
  explicit FlushBench(int heldReceipts)
      : store(std::make_shared<SqliteLocalStore>(dir.filePath(QStringLiteral("velmorant.db")))) {
    for (int i = 0; i < heldReceipts; ++i) {
      JsonMap receipt = JsonMap::object();
      receipt["tenantId"] = "tenant-1";
      receipt["storeId"] = "store-1";
      receipt["branchId"] = "branch-1";
      receipt["deviceId"] = "device-1";
      receipt["idempotencyKey"] = "earlier-" + std::to_string(i);
      receipt["requestFingerprint"] = "product|earlier-" + std::to_string(i) + "|upsert|{}";
      receipt["status"] = "APPLIED";
      receipt["processedAt"] = "2026-05-01T08:00:00.000Z";
      backend.sync().addReceipt(std::move(receipt));
    }
    coordinator = SyncCoordinator::create(
        store,
        std::make_shared<BackendSyncPort>(std::make_unique<HttpRemoteBackend>(
            backend.baseUrl(),
            HttpHeaderList{{QStringLiteral("accept"), QStringLiteral("application/json")},
                           {QStringLiteral("authorization"), backend.bearerHeader()}})),
        kContext);
  }

  // Queues `count` product changes in one batch, as failed once when `retried`.
  void queue(int count, bool retried) {
    std::vector<SyncTask> tasks;
    for (int i = 0; i < count; ++i) {
      const QString id = QStringLiteral("p%1").arg(++m_products);
      JsonMap payload = JsonMap::object();
      payload["id"] = id.toStdString();
      payload["name"] = "Ring " + id.toStdString();
      payload["sku"] = "RING-" + id.toStdString();
      payload["unitPrice"] = 125.5;
      payload["stockOnHand"] = 4;
      SyncTask task = coordinator->preparePendingTask(id, QStringLiteral("product"),
                                                      SyncOperation::create, payload);
      if (retried) task = task.copyWith({.retryCount = 1, .state = SyncState::failed});
      tasks.push_back(std::move(task));
    }
    store->commitScopedMutationBatch(tasks);
  }

  testing::TempDataDir dir;
  std::shared_ptr<SqliteLocalStore> store;
  testing::TestBackend backend;
  std::shared_ptr<SyncCoordinator> coordinator;

 private:
  int m_products = 0;
};

void runFlush(benchmark::State& state, int tasks, bool retried) {
  FlushBench bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    bench.queue(tasks, retried);
    state.ResumeTiming();
    const int completed = testing::waitForTask(bench.coordinator->flush());
    if (completed != tasks) state.SkipWithError("not every task was completed");
  }
  // Seconds per task.
  state.counters["per_task"] = benchmark::Counter(
      tasks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 1,000 new changes: each pushed at once (a change never sent has no receipt
// to look up), so the receipts already held do not matter.
void BM_FlushNewTasks(benchmark::State& state) { runFlush(state, 1000, false); }
BENCHMARK(BM_FlushNewTasks)
    ->Arg(0)
    ->Arg(10000)
    ->ArgName("held_receipts")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// 100 changes that failed once: each reads the receipt list from the start
// (at most 20 pages of 200) before its push. Shows what a lookup costs.
void BM_FlushRetriedTasks(benchmark::State& state) { runFlush(state, 100, true); }
BENCHMARK(BM_FlushRetriedTasks)
    ->Arg(0)
    ->Arg(10000)
    ->ArgName("held_receipts")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
