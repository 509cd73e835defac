// Backups of a busy shop's database (100,000 sales; a small queued sync task
// for every hundredth sale, or every sale unsynced with the four tasks the
// counter queues for it), beside raw SQLite doing the same database work: a
// compact copy by VACUUM INTO, the same sanitising statements with the same
// payload rewrite (by SQLite's JSON functions, in one statement), one sync,
// one SHA-256 through libcrypto, the integrity check and the counts; and the verification of a
// finished backup of each shop (digest, integrity check, coverage counts,
// identity). The unsynced shop's export is also set beside a raw copy of
// the file that sanitises nothing (the same steps without the sanitising
// transaction), the floor of any export: target within 3x of it. The ratio
// of each pair is printed after the run.
#include "backup_bench_shop.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/sale.h"
#include "data_local/backup/backup_manifest.h"
#include "data_local/sqlite_local_store.h"
#include "ratio_report.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using velmorant::SqliteLocalStore;

// What the counter queues for a sale: the sale's own payload (three lines,
// two payments, a tax line) and one for each of its three stock movements.
std::vector<std::pair<std::string, std::string>> counterTaskPayloads(const std::string& saleId,
                                                                     double amount) {
  const QString id = QString::fromStdString(saleId);
  const auto soldAt = velmorant::UtcDateTime::fromUtcFields(2026, 3, 1, 10, 0, 0, 125);
  velmorant::Sale sale{.id = id,
                       .tenantId = QStringLiteral("tenant-1"),
                       .storeId = QStringLiteral("store-1"),
                       .branchId = QStringLiteral("branch-1"),
                       .deviceId = QStringLiteral("dev-1"),
                       .operatorId = QStringLiteral("op-1"),
                       .subtotalAmount = amount,
                       .taxAmount = amount * 0.15,
                       .taxLines = {velmorant::SaleTaxLine{.code = QStringLiteral("VAT"),
                                                           .label = QStringLiteral("VAT"),
                                                           .ratePercent = 15,
                                                           .amount = amount * 0.15}},
                       .totalAmount = amount * 1.15,
                       .createdAt = soldAt,
                       .status = velmorant::SaleStatus::completed,
                       .sessionId = QStringLiteral("session-1")};
  std::vector<std::pair<std::string, std::string>> payloads;
  std::vector<velmorant::JsonMap> movements;
  // Each line sells one unit at a third of the amount, so the three lines add up to the subtotal.
  // The loop also encodes the line's stock movement, from 50 down to 49.
  for (int line = 1; line <= 3; ++line) {
    const QString productId = QStringLiteral("product-%1").arg(line);
    sale.lines.push_back(velmorant::SaleLine{.id = id + QStringLiteral("-line-%1").arg(line),
                                             .saleId = id,
                                             .productId = productId,
                                             .productName = QStringLiteral("Product %1").arg(line),
                                             .quantity = 1,
                                             .unitPrice = amount / 3});
    // The first string is the movement's own id, such as sale-7-move-2. It becomes the task's
    // entity id, so it has to be spelled like the id inside the payload.
    payloads.emplace_back(
        saleId + "-move-" + std::to_string(line),
        velmorant::json::encode(
            velmorant::StockMovement{.id = id + QStringLiteral("-move-%1").arg(line),
                                     .productId = productId,
                                     .tenantId = QStringLiteral("tenant-1"),
                                     .storeId = QStringLiteral("store-1"),
                                     .branchId = QStringLiteral("branch-1"),
                                     .deviceId = QStringLiteral("dev-1"),
                                     .quantityDelta = -1,
                                     .quantityBefore = 50,
                                     .quantityAfter = 49,
                                     .type = velmorant::StockMovementType::sale,
                                     .occurredAt = soldAt,
                                     .saleId = id,
                                     .operatorId = QStringLiteral("op-1")}
                .toMap())
            .toStdString());
  }
  // Two equal halves of the total with tax: an amount of 10.00 gives a total of 11.50 and payments
  // of 5.75.
  for (int payment = 1; payment <= 2; ++payment) {
    sale.payments.push_back(velmorant::Payment{.id = id + QStringLiteral("-pay-%1").arg(payment),
                                               .saleId = id,
                                               .amount = amount * 1.15 / 2,
                                               .receivedAt = soldAt});
  }
  // The sale can be encoded only now that its lines and payments are filled in. It is put in front
  // of the movements, so the sale's task is inserted first.
  payloads.insert(payloads.begin(), {saleId, velmorant::json::encode(sale.toMap()).toStdString()});
  return payloads;
}

// A shop of `count` sales. With `taskEvery` n, every n-th sale has a small
// queued task; with `allUnsynced`, every sale is queued as the counter
// queues it (counterTaskPayloads).
void insertSales(SqliteLocalStore& store, int count, int taskEvery, bool allUnsynced) {
  using velmorant::bench::BenchQueuedTask;
  velmorant::bench::insertBenchShopSales(
      store, count, [&](int i, const std::string& id, double amount) {
        std::vector<BenchQueuedTask> tasks;
        // This case comes first because shopWith passes a taskEvery of 0 together with
        // allUnsynced, and the modulo below must not see that 0.
        if (allUnsynced) {
          for (const auto& [entityId, payload] : counterTaskPayloads(id, amount)) {
            tasks.push_back({"task-" + entityId, entityId, payload});
          }
        } else if (i % taskEvery == 0) {
          // The id can go into the JSON unescaped because it is only "sale-" and a number. The
          // total is written with six decimals, 10.25 as 10.250000.
          tasks.push_back({"task-" + id, id,
                           R"({"deviceId":"dev-1","saleId":")" + id + R"(","total":)" +
                               std::to_string(amount) + "}"});
        }
        return tasks;
      });
}

// Members are destroyed in reverse order, so the store goes before the temporary folder that holds
// its database is deleted.
struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<SqliteLocalStore> store;
  QString folder() const { return dir.filePath(QStringLiteral("backups")); }
};

// One shop per task density (0: every sale unsynced), filled once.
Shop& shopWith(int taskEvery) {
  // Static, so the benchmarks of one density share a shop and the 100,000 sales are inserted once.
  // Callers fetch the shop before their timed loop, which keeps the filling out of the
  // measurements.
  static std::map<int, std::unique_ptr<Shop>> shops;
  auto& shop = shops[taskEvery];
  if (!shop) {
    shop = std::make_unique<Shop>();
    shop->store = std::make_unique<SqliteLocalStore>(shop->dir.filePath("velmorant.db"));
    // A density of 0 is turned into the allUnsynced flag here.
    insertSales(*shop->store, 100'000, taskEvery, taskEvery == 0);
  }
  return *shop;
}

void removeBackup(const QString& path) {
  QFile::remove(path);
  QFile::remove(velmorant::backupManifestPathFor(path));
}

void BM_ExportBackup(benchmark::State& state, int taskEvery) {
  Shop& shop = shopWith(taskEvery);
  for (auto _ : state) {
    // The path is kept because the backup has to be deleted after the iteration. The deletion runs
    // with the timer paused, so only the export is measured and finished copies do not pile up on
    // the disk.
    const QString path = shop.store->exportBackup(shop.folder());
    benchmark::DoNotOptimize(path);
    state.PauseTiming();
    removeBackup(path);
    state.ResumeTiming();
  }
}

// --- The raw side ------------------------------------------------------------

void exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Hashes the file in blocks of 1 MiB, so memory use does not grow with the database. Qt's own
// buffering is switched off because the blocks are already large.
std::string sha256Hex(const std::string& path) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  QFile file(QString::fromStdString(path));
  file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  std::vector<char> block(1 << 20);
  for (qint64 read; (read = file.read(block.data(), qint64(block.size()))) > 0;) {
    // Only the bytes just read are hashed, since the last block is usually short: a file of 2.5
    // MiB gives blocks of 1, 1 and 0.5 MiB.
    EVP_DigestUpdate(context, block.data(), std::size_t(read));
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest.data(), &length);
  EVP_MD_CTX_free(context);
  // The buffer has room for the longest digest libcrypto makes; SHA-256 fills 32 bytes of it,
  // which become 64 hex digits.
  return QByteArray(reinterpret_cast<const char*>(digest.data()), int(length))
      .toHex()
      .toStdString();
}

// A table name cannot be a bound parameter, so it is quoted into the text. If the table does not
// exist, the statement stays null and the count is 0.
std::int64_t count(sqlite3* db, const std::string& table) {
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM \"" + table + "\"").c_str(), -1, &query, nullptr);
  std::int64_t rows = 0;
  if (query && sqlite3_step(query) == SQLITE_ROW) rows = sqlite3_column_int64(query, 0);
  sqlite3_finalize(query);
  return rows;
}

std::string quickCheck(sqlite3* db) {
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &check, nullptr);
  std::string result;
  if (sqlite3_step(check) == SQLITE_ROW) {
    // A sound database gives the single row "ok", so the first row is enough for the callers'
    // comparison. The text belongs to the statement and is copied before the statement is
    // finalized.
    result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  }
  sqlite3_finalize(check);
  return result;
}

// The list comes from the program's own backup code, so the raw side follows when a table is added
// there.
std::vector<std::string> coverageTables() {
  std::vector<std::string> tables;
  for (const QString& table : velmorant::backupCoverageTables())
    tables.push_back(table.toStdString());
  return tables;
}

// The export's sanitising transaction on the working copy.
void sanitiseCopy(sqlite3* copy) {
  // For a task of device dev-1, the payload {"deviceId":"dev-1","total":10} ends as
  // {"total":10,"restoredFromDeviceId":"dev-1"}, with a null device_id and the review flag set. A
  // restoredFromDeviceId already present is kept. A payload that is a JSON array keeps its text
  // and device and only gets the flag.
  exec(copy, "BEGIN IMMEDIATE;");
  exec(copy, "DELETE FROM support_bundle_intake_records;");
  exec(copy, "DELETE FROM terminal_profile;");
  exec(copy, "UPDATE stores SET device_id = NULL;");
  // Done before the payload rewrite, so these tasks are not rewritten just to be deleted.
  exec(copy, "DELETE FROM sync_tasks WHERE entity_type = 'terminalProfile';");
  // The same payload rewrite as the export ("deviceId" moved to
  // "restoredFromDeviceId"), done by SQLite's JSON functions in one
  // statement.
  exec(copy,
       "UPDATE sync_tasks SET (payload_json, device_id, requires_manager_review) = (SELECT "
       "CASE WHEN ok THEN json_remove(CASE WHEN source <> '' AND "
       "json_extract(payload_json, '$.restoredFromDeviceId') IS NULL THEN "
       "json_set(payload_json, '$.restoredFromDeviceId', source) ELSE payload_json END, "
       "'$.deviceId') ELSE payload_json END, CASE WHEN ok THEN NULL ELSE device_id END, 1 FROM "
       "(SELECT json_valid(payload_json) AND json_type(payload_json) = 'object' AND "
       "coalesce(json_type(payload_json, '$.deviceId'), 'null') IN ('text', 'null') AS ok, "
       "coalesce(json_extract(payload_json, '$.deviceId'), device_id) AS source))");
  exec(copy, "COMMIT;");
}

// With `sanitise` false, a raw copy: the sanitising transaction is left out.
std::string rawExport(sqlite3* live, const std::string& folder, int n, bool sanitise) {
  const std::string path = folder + "/raw_backup_" + std::to_string(n) + ".db";
  const std::string working = path + ".incomplete";
  {
    // Created first so that the copy has owner-only permissions from the start. VACUUM INTO
    // accepts an existing file only if it is empty, so nothing may be written here.
    QFile file(QString::fromStdString(working));
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  sqlite3_stmt* vacuum = nullptr;
  sqlite3_prepare_v2(live, "VACUUM INTO ?1", -1, &vacuum, nullptr);
  // Binding the path keeps a quote in a folder name from breaking the SQL.
  sqlite3_bind_text(vacuum, 1, working.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(vacuum);
  sqlite3_finalize(vacuum);

  sqlite3* copy = nullptr;
  sqlite3_open_v2(working.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr);
  // DELETE takes the copy out of write-ahead logging if it is in it, so that its content stays in
  // one file. MEMORY then keeps the rollback journal off the disk.
  exec(copy, "PRAGMA journal_mode = DELETE;");
  exec(copy, "PRAGMA journal_mode = MEMORY;");
  // SQLite does no syncing of its own here; the single fsync after closing does it for the whole
  // file.
  exec(copy, "PRAGMA synchronous = OFF;");
  // Deleted content is overwritten with zeros rather than left in free pages. It has to be set
  // before the sanitising deletes run.
  exec(copy, "PRAGMA secure_delete = ON;");
  if (sanitise) sanitiseCopy(copy);
  sqlite3_close(copy);
  {
    QFile file(QString::fromStdString(working));
    // ReadWrite leaves the content in place, where WriteOnly alone would truncate the file.
    file.open(QIODevice::ReadWrite);
    ::fsync(file.handle());
  }
  // Taken after the last write, because any later change to the file would make the digest wrong.
  // The counts and the check below therefore use a read-only connection.
  const std::string digest = sha256Hex(working);
  sqlite3* check = nullptr;
  sqlite3_open_v2(working.c_str(), &check, SQLITE_OPEN_READONLY, nullptr);
  std::int64_t rows = 0;
  for (const std::string& table : coverageTables()) rows += count(check, table);
  rows += count(check, "sessions") + count(check, "sales") + count(check, "sync_tasks");
  const bool ok = quickCheck(check) == "ok";
  sqlite3_close(check);
  // The final name appears only after the file has been written, synced and read through.
  QFile::rename(QString::fromStdString(working), QString::fromStdString(path));
  // QSaveFile writes to a temporary file and puts it in place at commit, so a half-written
  // manifest is never seen under the final name.
  QSaveFile manifest(QString::fromStdString(path) + ".manifest.json");
  manifest.open(QIODevice::WriteOnly);
  manifest.write(QByteArray::fromStdString("{\"sha256\":\"" + digest +
                                           "\",\"rows\":" + std::to_string(rows) +
                                           ",\"ok\":" + (ok ? "true" : "false") + "}"));
  manifest.commit();
  return path;
}

void BM_RawExportBackup(benchmark::State& state, int taskEvery, bool sanitise) {
  Shop& shop = shopWith(taskEvery);
  // Opening a file for writing does not create its folder, so the folder must exist before the
  // first raw export.
  QDir().mkpath(shop.folder());
  // The handle still belongs to the shop's store, so it is not closed here.
  sqlite3* live = shop.store->connection().getHandle();
  int n = 0;
  for (auto _ : state) {
    const std::string path = rawExport(live, shop.folder().toStdString(), n++, sanitise);
    state.PauseTiming();
    removeBackup(QString::fromStdString(path));
    state.ResumeTiming();
  }
}

// A finished backup of the shop of that task density, made once.
QString finishedBackup(int taskEvery) {
  static std::map<int, QString> paths;
  QString& path = paths[taskEvery];
  // Both verify benchmarks of a density read this same file, so it is not removed between
  // iterations.
  if (path.isEmpty()) path = shopWith(taskEvery).store->exportBackup(shopWith(taskEvery).folder());
  return path;
}

void BM_VerifyBackup(benchmark::State& state, int taskEvery) {
  const QString path = finishedBackup(taskEvery);
  for (auto _ : state) SqliteLocalStore::verifyBackupIntegrity(path);
}

void BM_RawVerifyBackup(benchmark::State& state, int taskEvery) {
  const QString path = finishedBackup(taskEvery);
  const std::string file = path.toStdString();
  // Read once, outside the timing; each iteration only looks whether a manifest file exists and
  // compares the digest with this one.
  const auto manifest = SqliteLocalStore::readBackupManifest(path);
  for (auto _ : state) {
    QFile::exists(QString::fromStdString(file + ".manifest.json"));
    if (sha256Hex(file) != manifest->sha256.toStdString()) state.SkipWithError("digest");
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (quickCheck(db) != "ok") state.SkipWithError("check");
    std::int64_t rows = 0;
    for (const std::string& table : coverageTables()) rows += count(db, table);
    benchmark::DoNotOptimize(rows);
    // Stands for the identity step: the id and tenant of the first store.
    exec(db, "SELECT id, tenant_id FROM stores ORDER BY id LIMIT 1");
    sqlite3_close(db);
  }
}

void registerAll() {
  // The number is taskEvery: 100 queues 1,000 tasks for the 100,000 sales, while 0 queues four for
  // each sale, 400,000 in all.
  const std::vector<std::pair<std::string, int>> shops{{"/100000", 100}, {"_unsynced/100000", 0}};
  for (const auto& [name, taskEvery] : shops) {
    // The iterations are fixed at three because each one copies the whole database. The verify
    // benchmarks set no number and leave it to the library.
    benchmark::RegisterBenchmark(("store:export" + name).c_str(), BM_ExportBackup, taskEvery)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("raw:export" + name).c_str(), BM_RawExportBackup, taskEvery, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  // The same store export as the unsynced one above, under a second name so that it can be paired
  // with the raw copy that skips sanitising.
  benchmark::RegisterBenchmark("store:export_unsynced_vs_copy/100000", BM_ExportBackup, 0)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("raw:export_unsynced_vs_copy/100000", BM_RawExportBackup, 0, false)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  for (const auto& [name, taskEvery] : shops) {
    benchmark::RegisterBenchmark(("store:verify" + name).c_str(), BM_VerifyBackup, taskEvery)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("raw:verify" + name).c_str(), BM_RawVerifyBackup, taskEvery)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  // Each key is a registered name without its "store:" or "raw:" prefix, so renaming a benchmark
  // means changing its key here too.
  return velmorant::bench::runWithRatios(argc, argv,
                                         {{"export/100000", 1.5},
                                          {"export_unsynced/100000", 1.5},
                                          {"export_unsynced_vs_copy/100000", 3.0},
                                          {"verify/100000", 1.5},
                                          {"verify_unsynced/100000", 1.5}});
}
