// Exporting a backup of a busy shop's database: 100,000 sales (with a queued
// sync task for every hundredth), copied online, sanitised, vacuumed, hashed
// and verified.
#include "data_local/backup/backup_manifest.h"
#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

using velmorant::SqliteLocalStore;

void insertSales(SqliteLocalStore& store, int count) {
  SQLite::Database& db = store.connection();
  SQLite::Statement sale(db,
                         "INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, "
                         "operator_id, subtotal_amount, tax_amount, total_amount, status, "
                         "session_id, created_at) VALUES (?, 'tenant-1', 'store-1', 'branch-1', "
                         "'dev-1', 'op-1', ?, 0, ?, 'completed', 'session-1', ?)");
  SQLite::Statement task(db,
                         "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, "
                         "payload_json, device_id, state, created_at) VALUES (?, 'sale', ?, "
                         "'upsert', ?, 'dev-1', 'pending', '2026-03-01T10:00:00.000Z')");
  store.runInImmediateTransaction([&] {
    for (int i = 0; i < count; ++i) {
      const std::string id = "sale-" + std::to_string(i);
      const double amount = 10.0 + (i % 997) * 0.25;
      sale.reset();
      sale.bind(1, id);
      sale.bind(2, amount);
      sale.bind(3, amount);
      sale.bind(4, "2026-03-01T10:00:00." + std::to_string(100 + i % 900) + "Z");
      sale.exec();
      if (i % 100 == 0) {
        task.reset();
        task.bind(1, "task-" + id);
        task.bind(2, id);
        task.bind(3, R"({"deviceId":"dev-1","saleId":")" + id + R"(","total":)" +
                         std::to_string(amount) + "}");
        task.exec();
      }
    }
  });
}

void BM_ExportBackup(benchmark::State& state) {
  QTemporaryDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
  insertSales(store, static_cast<int>(state.range(0)));
  const QString folder = dir.filePath(QStringLiteral("backups"));
  for (auto _ : state) {
    const QString path = store.exportBackup(folder);
    benchmark::DoNotOptimize(path);
    state.PauseTiming();
    QFile::remove(path);
    QFile::remove(velmorant::backupManifestPathFor(path));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExportBackup)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
