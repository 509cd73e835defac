// The send path of one queued gold change: the boundary guard normalising a
// gold contract task as the local write service queues it (its envelope
// parsed, checked, completed and written again), and one push round trip to
// the test backend over loopback (request built, sent, answered, its receipt
// evidence checked).
#include "data_remote/http_remote_backend.h"
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/sync_boundary_guard.h"

#include "support/temp_data_dir.h"
#include "support/test_backend.h"
#include "sync_engine/tests/gold_written_tasks.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace velmorant;

const SyncContext kContext{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                           QStringLiteral("branch-1"), QStringLiteral("device-1")};
const UtcDateTime kAt = UtcDateTime::fromUtcFields(2026, 3, 14, 9, 30, 15, 250);

// The contract tasks of a buy of the customer's gold (the record, its audit
// intent and its side-effect envelope with the boundary task inside) and of
// a customer master save, made by the local write service on a store of
// their own and queued for a terminal linked to its cloud shop.
struct WrittenGoldTasks {
  SyncTask buying;
  SyncTask customerMaster;
};

SyncTask underCloudScope(const SyncTask& task) {
  return task.copyWith({.cloudTenantId = std::optional(QStringLiteral("cloud-tenant-1")),
                        .cloudStoreId = std::optional(QStringLiteral("cloud-store-1")),
                        .cloudBranchId = std::optional(QStringLiteral("cloud-branch-1")),
                        .cloudDeviceId = std::optional(QStringLiteral("cloud-device-1"))});
}

const WrittenGoldTasks& writtenGoldTasks() {
  static const WrittenGoldTasks tasks = [] {
    const testing::TempDataDir dir;
    SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
    testing::writeGoldBuying(store, QStringLiteral("gold-buy-1"), kAt);
    testing::saveGoldCustomer(store, QStringLiteral("gold-customer-1"),
                              QStringLiteral("Ama Mensah"), kAt);
    return WrittenGoldTasks{
        underCloudScope(
            testing::queuedTaskOfType(store, QStringLiteral("gold_buying_transaction"))),
        underCloudScope(testing::queuedTaskOfType(store, QStringLiteral("gold_customer")))};
  }();
  return tasks;
}

// First arg 0: the buying write's contract task; 1: the customer save's.
// Second arg 0: the payload read at its top level (as the flush does);
// 1: read whole, for comparison.
void BM_NormalizeGoldTask(benchmark::State& state) {
  const SyncBoundaryGuard guard(state.range(1) == 1
                                    ? SyncBoundaryGuard::PayloadReading::whole
                                    : SyncBoundaryGuard::PayloadReading::topLevelWhenCompact);
  const SyncTask& task =
      state.range(0) == 1 ? writtenGoldTasks().customerMaster : writtenGoldTasks().buying;
  for (auto _ : state) {
    SyncTask ready = guard.normalizeTask(kContext, task);
    benchmark::DoNotOptimize(ready);
  }
  state.counters["payload_bytes"] = static_cast<double>(task.payloadJson().toUtf8().size());
}
BENCHMARK(BM_NormalizeGoldTask)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"master", "whole"})
    ->Unit(benchmark::kMicrosecond);

// Each iteration pushes a new change (its own idempotency key), so the
// backend applies it rather than answering with a duplicate receipt.
void BM_PushRoundTrip(benchmark::State& state) {
  testing::TestBackend backend;
  BackendSyncPort port(std::make_unique<HttpRemoteBackend>(
      backend.baseUrl(),
      HttpHeaderList{{QStringLiteral("accept"), QStringLiteral("application/json")},
                     {QStringLiteral("authorization"), backend.bearerHeader()}}));
  const bool gold = state.range(0) == 1;
  const SyncTask goldTask = SyncBoundaryGuard().normalizeTask(kContext, writtenGoldTasks().buying);
  const SyncTask saleTask(
      {.id = QStringLiteral("sync_sale_1"),
       .entityType = QStringLiteral("sale"),
       .entityId = QStringLiteral("sale-1"),
       .payloadJson = QStringLiteral(R"({"id":"sale-1","storeId":"store-1","branchId":"branch-1",)"
                                     R"("totalAmount":42.5,"status":"completed"})"),
       .tenantId = kContext.tenantId,
       .storeId = kContext.storeId,
       .branchId = kContext.branchId,
       .deviceId = kContext.deviceId,
       .createdAt = UtcDateTime::fromUtcFields(2026, 6, 2)});
  const SyncTask& base = gold ? goldTask : saleTask;
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const SyncTask task = base.copyWith({.idempotencyKey = base.id() + QString::number(++n)});
    state.ResumeTiming();
    const SyncPushResult result = testing::waitForTask(port.pushTask(task));
    if (result.statusCode != 200) state.SkipWithError("push failed");
  }
  state.counters["payload_bytes"] = static_cast<double>(base.payloadJson().toUtf8().size());
}
BENCHMARK(BM_PushRoundTrip)->Arg(0)->Arg(1)->ArgName("gold")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
