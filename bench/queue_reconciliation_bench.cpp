// Reconciling the live sync queue and choosing its recovery guidance on a
// store holding 1,000,000 archived tasks. Two queues of 10,000 live tasks:
// "recent", whose numbers span the newest 20,000 numbers, and "stuck", whose
// oldest failed task holds number 1, so that the live range spans every
// archived number. Three numbers of the live range are really lost.
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "sync_engine/queue_reconciliation_report.h"
#include "sync_engine/queue_recovery_guidance.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace velmorant;

constexpr std::int64_t kArchived = 1000000;
constexpr std::int64_t kRecentLive = 10000;
constexpr std::int64_t kResolvedEvery = 10;  // one archived task in ten was superseded
// writeArchives spells these four ids out again in its SQL. They must stay equal, or the archived
// rows fall outside the scope being reconciled and their numbers no longer count as accounted for.
const SyncContext kContext{.tenantId = QStringLiteral("tenant-1"),
                           .storeId = QStringLiteral("store-1"),
                           .branchId = QStringLiteral("branch-1"),
                           .deviceId = QStringLiteral("device-1")};
const UtcDateTime kCreatedAt = UtcDateTime::fromUtcFields(2026, 6, 1, 9, 0, 0);

// The id, entity and idempotency key all come from the number, so they are unique within the
// queue. The remainder keeps creation times within a day of kCreatedAt: number 990006 lands 39,606
// seconds after it.
SyncTask liveTask(std::int64_t number, SyncState state, std::int64_t retries) {
  const QString id = QStringLiteral("live-%1").arg(number);
  return SyncTask(SyncTask::Fields{.id = id,
                                   .entityType = QStringLiteral("sale"),
                                   .entityId = QStringLiteral("sale-%1").arg(number),
                                   .operation = SyncOperation::create,
                                   .payloadJson = QStringLiteral("{}"),
                                   .tenantId = kContext.tenantId,
                                   .storeId = kContext.storeId,
                                   .branchId = kContext.branchId,
                                   .deviceId = kContext.deviceId,
                                   .idempotencyKey = QStringLiteral("idem-") + id,
                                   .sequenceNumber = number,
                                   .retryCount = retries,
                                   .state = state,
                                   .createdAt = kCreatedAt.addSeconds(number % 86400)});
}

// One store for the whole program: number 1 is a failed task stuck in the
// queue, then archived numbers, then the recent live tasks on every other
// number with archived ones between them, three of which are missing.
struct QueueStore {
  // The directory is declared first so that it outlives the store, and the store stands before the
  // repository built on it.
  QTemporaryDir dir;
  std::unique_ptr<SqliteLocalStore> store;
  std::unique_ptr<PosRepository> repository;
  std::vector<SyncTask> recent;
  std::vector<SyncTask> stuck;

  QueueStore() {
    store = std::make_unique<SqliteLocalStore>(dir.filePath(QStringLiteral("velmorant.db")));
    repository = std::make_unique<PosRepository>(*store);
    const std::int64_t lostBetween = 3;
    const std::int64_t betweenRecent = kRecentLive - 1;
    // Chosen so that the archive comes to exactly 1,000,000. The 9,999 places between recent tasks
    // hold 9,996 archived numbers, which leaves 990,004 for the run from 2 to 990005, so the
    // recent tasks start at 990006.
    const std::int64_t firstRecent = 2 + (kArchived - (betweenRecent - lostBetween));
    std::vector<std::int64_t> archived;
    archived.reserve(kArchived);
    for (std::int64_t n = 2; n < firstRecent; ++n) archived.push_back(n);
    // The offsets are odd because live tasks sit on the even ones. An even offset would hit a live
    // number and lose nothing, and the expected count of three gaps would fail.
    const std::set<std::int64_t> lost{firstRecent + 1001, firstRecent + 7777, firstRecent + 15001};
    std::vector<SyncTask> live;
    live.push_back(liveTask(1, SyncState::failed, 3));
    for (std::int64_t i = 0; i < kRecentLive; ++i) {
      const std::int64_t number = firstRecent + 2 * i;
      // One task in ten is failed with one retry, which makes 1,000 failed tasks among the recent
      // ones.
      const SyncState state = i % 10 == 0 ? SyncState::failed : SyncState::pending;
      live.push_back(liveTask(number, state, i % 10 == 0 ? 1 : 0));
      // Nothing is archived after the last live task, so the archive ends inside the live range.
      if (i + 1 < kRecentLive && !lost.count(number + 1)) archived.push_back(number + 1);
    }
    writeArchives(archived);
    store->runInImmediateTransaction([&] {
      for (const SyncTask& task : live) store->enqueue(task);
    });
    // Read back from the store, so the benchmarks work on tasks as the repository returns them.
    std::vector<SyncTask> stored = repository->listSyncTasks(
        {kContext.tenantId, kContext.storeId, kContext.branchId, kContext.deviceId});
    // Both queues are cut from the 10,001 stored tasks and rely on the list being ordered by
    // number. Dropping the last leaves number 1 in the stuck queue, dropping the first leaves the
    // recent ones, and both hold 10,000.
    stuck.assign(stored.begin(), stored.end() - 1);
    recent.assign(stored.begin() + 1, stored.end());
  }

  void writeArchives(const std::vector<std::int64_t>& numbers) {
    SQLite::Database& db = store->connection();
    SQLite::Statement synced(
        db,
        "INSERT INTO synced_sync_tasks (sync_receipt_id, task_id, entity_type, entity_id, "
        "operation, payload_json, tenant_id, store_id, branch_id, device_id, sequence_number, "
        "retry_count, created_at, synced_at) VALUES (?1, ?1, 'sale', ?1, 'create', '{}', "
        "'tenant-1', 'store-1', 'branch-1', 'device-1', ?2, 0, '2026-05-01T09:00:00.000Z', "
        "'2026-05-01T09:00:05.000Z')");
    SQLite::Statement resolved(
        db,
        "INSERT INTO resolved_sync_tasks (resolution_id, task_id, entity_type, entity_id, "
        "operation, payload_json, tenant_id, store_id, branch_id, device_id, sequence_number, "
        "retry_count, state, created_at, resolved_at, resolution_reason) VALUES (?1, ?1, "
        "'product', ?1, 'update', '{}', 'tenant-1', 'store-1', 'branch-1', 'device-1', ?2, 0, "
        "'pending', '2026-05-01T09:00:00.000Z', '2026-05-01T09:00:05.000Z', 'superseded')");
    // One transaction for the million rows; without it each insert would be a commit of its own.
    db.exec("BEGIN");
    for (std::int64_t number : numbers) {
      // Multiples of ten go to the resolved archive. The numbers between recent tasks are odd, so
      // the 99,000 resolved rows all lie below 990006.
      SQLite::Statement& insert = number % kResolvedEvery == 0 ? resolved : synced;
      insert.reset();
      insert.bind(1, "archived-" + std::to_string(number));
      insert.bind(2, number);
      insert.exec();
    }
    db.exec("COMMIT");
  }
};

QueueStore& queueStore() {
  // Built at the first call and shared by all benchmarks here, so none of them may change the
  // queue or the archives.
  static QueueStore instance;
  return instance;
}

void reconcileAndGuide(benchmark::State& state, const std::vector<SyncTask>& tasks,
                       std::int64_t expectedGaps) {
  QueueStore& fixture = queueStore();
  const QueueReconciliationService reconciliation;
  const QueueRecoveryGuidanceService guidance;
  for (auto _ : state) {
    const QueueReconciliationReport report =
        reconciliation.build(kContext, tasks, *fixture.repository);
    const QueueRecoveryGuidance recovery = guidance.build(report, tasks);
    // Checked in each iteration, so a quick but wrong result cannot pass as a good time. The break
    // is needed because SkipWithError does not end a range-based loop by itself.
    if (report.sequenceGapCount != expectedGaps ||
        recovery.action != QueueRecoveryAction::escalate) {
      state.SkipWithError("unexpected report");
      break;
    }
    benchmark::DoNotOptimize(recovery.failedTaskIds.size());
  }
  state.counters["liveTasks"] = static_cast<double>(tasks.size());
}

void BM_ReconcileRecentQueue(benchmark::State& state) {
  // The store is built while this argument is evaluated, before the timed loop starts.
  reconcileAndGuide(state, queueStore().recent, 3);
}
BENCHMARK(BM_ReconcileRecentQueue)->Unit(benchmark::kMillisecond);

// Number 1 is still queued: gaps up to the first archived number and the
// three lost ones.
void BM_ReconcileQueueWithStuckOldestTask(benchmark::State& state) {
  // The range runs from 1 to 1010002: 10,000 live numbers, 999,999 archived and the 3 lost, so the
  // long archived run adds no gaps.
  reconcileAndGuide(state, queueStore().stuck, 3);
}
BENCHMARK(BM_ReconcileQueueWithStuckOldestTask)->Unit(benchmark::kMillisecond);

// What the controller does for its queue view: read the live tasks, then
// reconcile and guide.
void BM_ReadReconcileAndGuide(benchmark::State& state) {
  QueueStore& fixture = queueStore();
  const QueueReconciliationService reconciliation;
  const QueueRecoveryGuidanceService guidance;
  const SyncScopeFilter scope{kContext.tenantId, kContext.storeId, kContext.branchId,
                              kContext.deviceId};
  for (auto _ : state) {
    // Listed inside the loop, so the read is timed too. It returns all 10,001 live tasks, number 1
    // and the recent ones together.
    const std::vector<SyncTask> tasks = fixture.repository->listSyncTasks(scope);
    const QueueReconciliationReport report =
        reconciliation.build(kContext, tasks, *fixture.repository);
    benchmark::DoNotOptimize(guidance.build(report, tasks).failedTaskIds.size());
  }
}
BENCHMARK(BM_ReadReconcileAndGuide)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
