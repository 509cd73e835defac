// The send path of one queued gold change: the boundary guard normalising a
// gold contract task (its envelope parsed, checked, completed and written
// again), and one push round trip to the test backend over loopback (request
// built, sent, answered, its receipt evidence checked).
#include "data_remote/http_remote_backend.h"
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/sync_boundary_guard.h"

#include "support/test_backend.h"
#include "sync_engine/tests/gold_sync_envelope.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace velmorant;

const SyncContext kContext{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                           QStringLiteral("branch-1"), QStringLiteral("device-1")};
const testing::GoldCloudScope kCloud{
    QStringLiteral("cloud-tenant-1"), QStringLiteral("cloud-store-1"),
    QStringLiteral("cloud-branch-1"), QStringLiteral("cloud-device-1")};

// Arg 0: a buying transaction (the largest envelope: the record, its audit
// intent and its side-effect envelope with the boundary task inside);
// arg 1: a customer master save.
void BM_NormalizeGoldTask(benchmark::State& state) {
  const SyncBoundaryGuard guard;
  testing::GoldWriteSample sample;
  if (state.range(0) == 1) sample.family = testing::GoldWriteFamily::customerMaster;
  const SyncTask task = testing::goldContractTask(sample, std::nullopt, kCloud);
  for (auto _ : state) {
    SyncTask ready = guard.normalizeTask(kContext, task);
    benchmark::DoNotOptimize(ready);
  }
  state.counters["payload_bytes"] = static_cast<double>(task.payloadJson().toUtf8().size());
}
BENCHMARK(BM_NormalizeGoldTask)->Arg(0)->Arg(1)->ArgName("master");

// Each iteration pushes a new change (its own idempotency key), so the
// backend applies it rather than answering with a duplicate receipt.
void BM_PushRoundTrip(benchmark::State& state) {
  testing::TestBackend backend;
  BackendSyncPort port(std::make_unique<HttpRemoteBackend>(
      backend.baseUrl(),
      HttpHeaderList{{QStringLiteral("accept"), QStringLiteral("application/json")},
                     {QStringLiteral("authorization"), backend.bearerHeader()}}));
  const bool gold = state.range(0) == 1;
  const SyncTask goldTask = SyncBoundaryGuard().normalizeTask(
      kContext, testing::goldContractTask(testing::GoldWriteSample{}, std::nullopt, kCloud));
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
