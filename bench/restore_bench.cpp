// Restoring a busy shop from its backup (100,000 sales; a small queued sync
// task for every hundredth sale, or four for every sale when none was
// synced), beside the floor of any restore: a raw copy of the same file
// plus SQLite's integrity check of the copy. The restore reads the file
// once into its staged copy (hashing it on the way), checks it (integrity
// check, the program's own schema and nothing else), opens it through the
// store's opening, and puts it in place of a shop's database (its syncs, the
// old database's log, the rename). Target: within 2x of the floor. The
// ratio of each pair is printed after the run. Beside it, the check of a
// file's definitions alone (every table, index and trigger compared with
// the program's, the program's own made once), beside reading them: a file
// of this version (its texts as this version writes them), within 10x of
// the read, and one whose texts are spelled otherwise, each read by its
// tokens, within 25x.
#include "backup_bench_shop.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/backup/restore_copy_checks.h"
#include "data_local/sqlite_local_store.h"
#include "ratio_report.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using velmorant::SqliteLocalStore;
using velmorant::StagedBackupRestore;

// A shop of `count` sales with a terminal; with `taskEvery` n, every n-th
// sale has a small queued task, with 0 every sale has four.
void fillShop(SqliteLocalStore& store, int count, int taskEvery) {
  using velmorant::bench::BenchQueuedTask;
  velmorant::bench::insertBenchShopSales(
      store, count, [&](int i, const std::string& id, double amount) {
        std::vector<BenchQueuedTask> tasks;
        const int queued = taskEvery == 0 ? 4 : (i % taskEvery == 0 ? 1 : 0);
        for (int t = 0; t < queued; ++t) {
          tasks.push_back({"task-" + id + "-" + std::to_string(t), id,
                           R"({"deviceId":"dev-1","saleId":")" + id + R"(","line":)" +
                               std::to_string(t) + R"(,"total":)" + std::to_string(amount) + "}"});
        }
        return tasks;
      });
}

// A shop's backup, made once per task density, and the computer it is
// restored on: its data folder with a shop's database.
struct RestoreScene {
  QTemporaryDir dir;
  QString backupPath;
  QString livePath() const { return dir.filePath(QStringLiteral("computer/velmorant.db")); }
};

RestoreScene& sceneWith(int taskEvery) {
  static std::map<int, std::unique_ptr<RestoreScene>> scenes;
  auto& scene = scenes[taskEvery];
  if (!scene) {
    scene = std::make_unique<RestoreScene>();
    {
      SqliteLocalStore shop(scene->dir.filePath(QStringLiteral("shop/velmorant.db")));
      fillShop(shop, 100'000, taskEvery);
      scene->backupPath = shop.exportBackup(scene->dir.filePath(QStringLiteral("backups")));
    }
    SqliteLocalStore(scene->livePath()).dispose();
  }
  return *scene;
}

void BM_Restore(benchmark::State& state, int taskEvery) {
  RestoreScene& scene = sceneWith(taskEvery);
  for (auto _ : state) {
    const std::unique_ptr<StagedBackupRestore> staged =
        StagedBackupRestore::stage(scene.backupPath, scene.livePath());
    staged->placeAt(scene.livePath());
  }
}

// --- The raw side ------------------------------------------------------------

std::string integrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &check, nullptr);
  std::string result;
  if (sqlite3_step(check) == SQLITE_ROW) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  }
  sqlite3_finalize(check);
  sqlite3_close(db);
  return result;
}

void BM_RawRestore(benchmark::State& state, int taskEvery) {
  RestoreScene& scene = sceneWith(taskEvery);
  const QString copy = scene.dir.filePath(QStringLiteral("computer/raw_copy.db"));
  for (auto _ : state) {
    QFile::copy(scene.backupPath, copy);
    if (integrityCheck(copy.toStdString()) != "ok") state.SkipWithError("integrity check");
    state.PauseTiming();
    QFile::remove(copy);
    state.ResumeTiming();
  }
}

// A shop's file of this version, and the same file with every definition
// spelled otherwise than this version writes it (a blank more at its end),
// which the check reads by its tokens.
QString schemaFile(bool respelled) {
  RestoreScene& scene = sceneWith(100);
  if (!respelled) return scene.livePath();
  const QString path = scene.dir.filePath(QStringLiteral("computer/respelled.db"));
  if (!QFile::exists(path)) {
    QFile::copy(scene.livePath(), path);
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(
        "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = sql || ' ' WHERE sql IS NOT "
        "NULL; PRAGMA writable_schema = OFF;");
  }
  return path;
}

// The check of a file's definitions, on a connection of its own.
void BM_SchemaCheck(benchmark::State& state, bool respelled) {
  SQLite::Database db(schemaFile(respelled).toStdString(), SQLite::OPEN_READONLY);
  for (auto _ : state) {
    velmorant::requireOnlyOwnSchemaObjects(db, QStringLiteral("velmorant.db"));
  }
}

void BM_RawSchemaRead(benchmark::State& state, bool respelled) {
  SQLite::Database db(schemaFile(respelled).toStdString(), SQLite::OPEN_READONLY);
  for (auto _ : state) {
    SQLite::Statement rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    std::size_t bytes = 0;
    while (rows.executeStep()) bytes += rows.getColumn(3).getString().size();
    benchmark::DoNotOptimize(bytes);
  }
}

void registerAll() {
  for (const auto& [name, respelled] :
       std::vector<std::pair<std::string, bool>>{{"", false}, {"_respelled", true}}) {
    benchmark::RegisterBenchmark(("store:schema_check" + name).c_str(), BM_SchemaCheck, respelled)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("raw:schema_check" + name).c_str(), BM_RawSchemaRead, respelled)
        ->Unit(benchmark::kMicrosecond);
  }
  const std::vector<std::pair<std::string, int>> shops{{"/100000", 100}, {"_unsynced/100000", 0}};
  for (const auto& [name, taskEvery] : shops) {
    benchmark::RegisterBenchmark(("store:restore" + name).c_str(), BM_Restore, taskEvery)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("raw:restore" + name).c_str(), BM_RawRestore, taskEvery)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  return velmorant::bench::runWithRatios(argc, argv,
                                         {{"restore/100000", 2.0},
                                          {"restore_unsynced/100000", 2.0},
                                          {"schema_check", 10.0},
                                          {"schema_check_respelled", 25.0}});
}
