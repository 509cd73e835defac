// One gold buying write through the local write service (scope check, role
// gate, stamp, write boundary, task builder, and the store's transaction of
// row, audit event and two sync tasks) beside raw SQLite inserting the same
// row, audit event and two tasks in one transaction by statements prepared
// once, in the same run; on an empty store and on one whose sync archives
// hold 1,000,000 finished tasks (the next sequence number reads the highest
// of the queue and both archives through their indexes). The ratio of each
// pair is printed after the run (aim: at most 3).
//
// What the controller does before the write (preparing the draft, the
// permission decision) is done before timing starts.
#include "core_domain/sync/sync_task.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/gold/velmorant_local_write_service.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "ratio_report.h"
#include "raw_row_insert.h"

#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "support/gold_write_requests.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velmorant;
using bench::RawInsert;
using bench::rowsOf;
using bench::TemplateRow;
using testing::GoldRowScope;

constexpr int kWrites = 2000;
const GoldRowScope kTerminal;
const UtcDateTime kAt = UtcDateTime::fromUtcFields(2024, 3, 5, 10, 30);

GoldBuyingTransactionLocalRecord buyRecord(const QString& id) {
  GoldBuyingInput::Fields fields =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50);
  fields.chequeNo = QStringLiteral("CHQ-100");
  fields.description = QStringLiteral("Bangles and a chain");
  return testing::goldBuyingRecord(id, kTerminal, fields, kAt);
}

// Fills both sync archives with `count` finished tasks, half synced and
// half resolved, numbered 1 to `count`.
void fillArchives(SQLite::Database& db, std::int64_t count) {
  if (count == 0) return;
  db.exec("BEGIN");
  SQLite::Statement synced(
      db,
      "INSERT INTO synced_sync_tasks (sync_receipt_id, task_id, entity_type, entity_id, "
      "operation, payload_json, tenant_id, store_id, branch_id, device_id, sequence_number, "
      "retry_count, created_at, synced_at) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
      "2 FROM n WHERE i + 2 <= ?1) SELECT 'archived-' || i, 'archived-' || i, 'sale', 'sale-' || "
      "i, 'create', '{}', 'tenant-1', 'store-1', 'branch-1', 'device-1', i, 0, "
      "'2024-03-01T09:00:00.000Z', '2024-03-01T09:00:05.000Z' FROM n");
  synced.bind(1, count);
  synced.exec();
  SQLite::Statement resolved(
      db,
      "INSERT INTO resolved_sync_tasks (resolution_id, task_id, entity_type, entity_id, "
      "operation, payload_json, tenant_id, store_id, branch_id, device_id, sequence_number, "
      "retry_count, state, created_at, resolved_at, resolution_reason) WITH RECURSIVE n(i) AS "
      "(SELECT 2 UNION ALL SELECT i + 2 FROM n WHERE i + 2 <= ?1) SELECT 'resolved-' || i, "
      "'archived-' || i, 'product', 'product-' || i, 'update', '{}', 'tenant-1', 'store-1', "
      "'branch-1', 'device-1', i, 0, 'pending', '2024-03-01T09:00:00.000Z', "
      "'2024-03-01T09:00:05.000Z', 'superseded' FROM n");
  resolved.bind(1, count);
  resolved.exec();
  db.exec("COMMIT");
}

struct BenchStore {
  QTemporaryDir dir;
  std::unique_ptr<SqliteLocalStore> store;

  explicit BenchStore(std::int64_t archived) {
    store = std::make_unique<SqliteLocalStore>(dir.filePath(QStringLiteral("velmorant.db")));
    fillArchives(store->connection(), archived);
    store->checkpoint();
  }
};

// One store per side and archive size, kept for the run: the repetitions
// of a case write on into the same tables.
SqliteLocalStore& benchStore(const char* side, std::int64_t archived) {
  static std::map<std::pair<std::string, std::int64_t>, std::unique_ptr<BenchStore>> stores;
  auto& slot = stores[{side, archived}];
  if (!slot) slot = std::make_unique<BenchStore>(archived);
  return *slot->store;
}

// A new number for every run of a case, so that no id is written twice.
int nextRound() {
  static int round = 0;
  return ++round;
}

// ---- The write service ----

struct PreparedWrite {
  GoldBuyingTransactionLocalRecord record;
  GoldPermissionDecision decision;
  QString payloadHashText;
};

std::vector<PreparedWrite> preparedWrites(int count, int round) {
  std::vector<PreparedWrite> writes;
  writes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const QString id = QStringLiteral("buy-%1-%2").arg(round).arg(i);
    writes.push_back(PreparedWrite{
        buyRecord(id),
        testing::goldWriteDecision(GoldProtectedOperation::buyGold, id, kTerminal, kAt),
        testing::goldPayloadHashText(id, kTerminal, kAt)});
  }
  return writes;
}

void BM_ServiceWrite(benchmark::State& state) {
  SqliteLocalStore& store = benchStore("store", state.range(0));
  PosRepository repository(store);
  const std::vector<PreparedWrite> writes = preparedWrites(kWrites, nextRound());
  const std::size_t queued = store.getAllSyncTasks().size();
  std::size_t next = 0;
  for (auto _ : state) {
    const PreparedWrite& write = writes[next++];
    benchmark::DoNotOptimize(
        repository.velmorantLocalWriteService().commitBuyingWriteWithSideEffects(
            write.record, write.decision, write.payloadHashText, kAt));
  }
  if (store.getAllSyncTasks().size() != queued + 2 * next) state.SkipWithError("tasks missing");
  state.SetItemsProcessed(state.iterations());
}

// ---- Raw SQLite ----

// The rows one buying write stores: its row, its audit event, its two tasks.
struct TemplateWrite {
  TemplateRow buying;
  TemplateRow audit;
  TemplateRow boundaryTask;
  TemplateRow contractTask;
};

const TemplateWrite& templateWrite() {
  static const TemplateWrite rows = [] {
    BenchStore scratch(0);
    PosRepository repository(*scratch.store);
    const PreparedWrite write = preparedWrites(1, 0).front();
    repository.velmorantLocalWriteService().commitBuyingWriteWithSideEffects(
        write.record, write.decision, write.payloadHashText, kAt);
    SQLite::Database& db = scratch.store->connection();
    const auto tasks = rowsOf(db, "SELECT * FROM sync_tasks ORDER BY rowid");
    return TemplateWrite{rowsOf(db, "SELECT * FROM gold_buying_transactions").front(),
                         rowsOf(db, "SELECT * FROM audit_events").front(), tasks.at(0),
                         tasks.at(1)};
  }();
  return rows;
}

void BM_RawWrite(benchmark::State& state) {
  sqlite3* db = benchStore("raw", state.range(0)).connection().getHandle();
  const TemplateWrite& rows = templateWrite();
  RawInsert buying(db, "gold_buying_transactions", rows.buying);
  RawInsert audit(db, "audit_events", rows.audit);
  RawInsert boundary(db, "sync_tasks", rows.boundaryTask);
  RawInsert contract(db, "sync_tasks", rows.contractTask);
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);

  // The texts that differ from write to write, made before timing.
  struct Keys {
    std::string id, key, auditId, boundaryId, boundaryKey, contractId;
  };
  std::vector<Keys> keys;
  const std::string round = std::to_string(nextRound());
  for (int i = 0; i < kWrites; ++i) {
    const std::string id = "raw-buy-" + round + "-" + std::to_string(i);
    keys.push_back({id, "key-" + id, "audit-" + id, id + ":v4b01-sync", "key-" + id + ":v4b01-sync",
                    id + ":v6b01-buying-sync"});
  }
  const int buyingId = rows.buying.indexOf("id");
  const int buyingKey = rows.buying.indexOf("idempotency_key");
  const int auditId = rows.audit.indexOf("id");
  const int auditEntity = rows.audit.indexOf("entity_id");
  const int boundaryId = rows.boundaryTask.indexOf("id");
  const int boundaryEntity = rows.boundaryTask.indexOf("entity_id");
  const int boundaryKey = rows.boundaryTask.indexOf("idempotency_key");
  const int contractId = rows.contractTask.indexOf("id");
  const int contractEntity = rows.contractTask.indexOf("entity_id");
  const int contractKey = rows.contractTask.indexOf("idempotency_key");

  std::size_t next = 0;
  bool ok = true;
  for (auto _ : state) {
    const Keys& k = keys[next++];
    sqlite3_reset(begin);
    ok = ok && sqlite3_step(begin) == SQLITE_DONE;
    ok = ok && buying.run({{buyingId, &k.id}, {buyingKey, &k.key}});
    ok = ok && audit.run({{auditId, &k.auditId}, {auditEntity, &k.id}});
    ok = ok &&
         boundary.run(
             {{boundaryId, &k.boundaryId}, {boundaryEntity, &k.id}, {boundaryKey, &k.boundaryKey}});
    ok = ok && contract.run(
                   {{contractId, &k.contractId}, {contractEntity, &k.id}, {contractKey, &k.key}});
    sqlite3_reset(commit);
    ok = ok && sqlite3_step(commit) == SQLITE_DONE;
  }
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  if (!ok) state.SkipWithError(sqlite3_errmsg(db));
  state.SetItemsProcessed(state.iterations());
}

void registerAll() {
  for (const std::int64_t archived : {std::int64_t{0}, std::int64_t{1'000'000}}) {
    benchmark::RegisterBenchmark("store:buy", BM_ServiceWrite)
        ->Arg(archived)
        ->Iterations(kWrites)
        ->Repetitions(3)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("raw:buy", BM_RawWrite)
        ->Arg(archived)
        ->Iterations(kWrites)
        ->Repetitions(3)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  return velmorant::bench::runWithRatios(argc, argv, {{"buy/0", 3.0}, {"buy/1000000", 3.0}});
}
