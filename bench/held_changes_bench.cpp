// The review of the held changes of a copy of a computer that was offline
// for months: 50,000 held queued changes (sales with their receipts, gold
// purchases with their side tasks, gold customers: real payloads, made by
// the controller once and copied), with the owner signed in.
// - first_paint: from asking the controller for the list to the review's
//   table painted in a 1366 x 768 window. Target: under 150 ms.
// - read_all: every held task read into its row, as the open review does
//   in steps after its first paint (no target: it tells how long the
//   review's count takes to be final).
// - store:adopt beside raw:adopt: "Adopt and send" (the list read to find
//   what stays held, every other change adopted, its audit event, the sync
//   run that follows and the count of what still waits), beside raw SQLite
//   updating the same rows' columns in one transaction. Target: within 3x.
// Run it on one core: taskset -c 0 build/bench/bench/held_changes_bench
#include "bench_first_start.h"
#include "bench_shop_config.h"
#include "best_time.h"
#include "ratio_report.h"
#include "viewport_paint_watch.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/app_theme.h"
#include "features/protection/held_changes_dialog.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "support/fixed_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoroTask>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace velmorant;

constexpr int kHeldChanges = 50000;
constexpr double kFirstPaintTargetMs = 150;
const QString kOwnerPin = QStringLiteral("2580");

// The columns the adoption writes, as raw SQLite writes them.
constexpr const char* kRawAdoptionSql =
    "UPDATE sync_tasks SET device_id = ?1, local_device_id = ?1, cloud_device_id = NULL,"
    " state = 'pending', next_attempt_at = NULL, requires_manager_review = 0,"
    " review_adopted_at = ?2, review_adopted_by_user_id = ?3, review_adopted_by_role = ?4"
    " WHERE requires_manager_review = 1 AND review_adopted_at IS NULL";

// Every change held again, as a restore leaves it.
constexpr const char* kHoldAgainSql =
    "UPDATE sync_tasks SET requires_manager_review = 1, review_adopted_at = NULL,"
    " review_adopted_by_user_id = NULL, review_adopted_by_role = NULL, device_id = NULL,"
    " local_device_id = 'dead-computer', cloud_device_id = NULL, state = 'pending'";

struct HeldChangesShop {
  HeldChangesShop() : config(benchmarks::benchShopConfig(dir)) {
    const benchmarks::FirstStart started = benchmarks::firstStart(config);
    databasePath = started.databasePath;
    const SyncContext& scope = started.scope;
    {
      SqliteLocalStore store(databasePath);
      store.saveUser(
          benchmarks::benchStaffAccount(scope, QStringLiteral("owner-1"), QStringLiteral("owner"),
                                        QStringLiteral("Ama Mensah"), UserRole::owner, kOwnerPin));
      store.dispose();
    }
    makeTemplates();
    copyTemplates();
    controller = std::make_unique<VelmorantController>(config, runner);
    signedIn = controller->authenticateByPin(kOwnerPin);
  }

  // What one stretch of the shop's work queues: three sales (each with its
  // receipts), a gold customer and a gold purchase with its side task.
  void makeTemplates() {
    VelmorantController shop(config, runner);
    if (!shop.authenticateByPin(kOwnerPin)) return;
    for (int sale = 0; sale < 3; ++sale) {
      shop.addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40 + sale);
      QCoro::waitFor(shop.completeCashSale(PaymentMethod::cash));
    }
    shop.upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-002"),
                                   .displayName = QStringLiteral("Yaa Asantewaa"),
                                   .legacyBalanceAmount = 669});
    shop.recordGoldBuyingTransaction(
        {.customerCode = QStringLiteral("C-002"),
         .customerName = QStringLiteral("Yaa Asantewaa"),
         .receiptReference = QStringLiteral("R-1"),
         .transactionAtText = QStringLiteral("2026-03-02T10:00:00.000Z"),
         .paymentMode = QStringLiteral("CASH"),
         .grossWeightGrams = 2,
         .waterDeduction = 0.1,
         .buyRate = 900,
         .transferOrPaymentAmount = 1000});
    shop.dispose();
  }

  // The templates copied under new ids until the queue holds kHeldChanges
  // changes, every one held as a restored copy holds it, and the records
  // they name copied with them (the review compares a sale's and a gold
  // purchase's changes with the record the copy holds). The ids are made
  // new at their start, so a receipt number, made of a sale id's end,
  // stays that of its sale.
  void copyTemplates() {
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN IMMEDIATE");
    db.exec(
        "CREATE TEMP TABLE templates AS SELECT * FROM sync_tasks WHERE entity_type IN ('sale', "
        "'receipt_event', 'gold_customer', 'gold_buying_transactions', "
        "'gold_buying_transaction') ORDER BY rowid");
    db.exec("DELETE FROM sync_tasks");
    templates = db.execAndGet("SELECT COUNT(*) FROM templates").getInt();
    SQLite::Statement copy(
        db,
        "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, tenant_id,"
        " store_id, branch_id, device_id, local_record_id, cloud_record_id, local_tenant_id,"
        " cloud_tenant_id, local_store_id, cloud_store_id, local_branch_id, cloud_branch_id,"
        " local_device_id, cloud_device_id, created_by_device_id, created_at_local,"
        " conflict_status, idempotency_key, sequence_number, retry_count,"
        " requires_manager_review, review_adopted_at, review_adopted_by_user_id,"
        " review_adopted_by_role, state, created_at, next_attempt_at, last_error)"
        " SELECT ?1 || id, entity_type, ?1 || entity_id, operation,"
        " CASE entity_type"
        " WHEN 'receipt_event'"
        " THEN json_set(payload_json, '$.saleId', ?1 || json_extract(payload_json, '$.saleId'))"
        " WHEN 'sale' THEN json_set(payload_json, '$.id', ?1 || json_extract(payload_json, '$.id'))"
        " WHEN 'gold_buying_transactions' THEN json_set(payload_json,"
        " '$.entity_id', ?1 || json_extract(payload_json, '$.entity_id'),"
        " '$.transaction.id', ?1 || json_extract(payload_json, '$.transaction.id'))"
        " WHEN 'gold_buying_transaction' THEN json_set(payload_json,"
        " '$.id', ?1 || json_extract(payload_json, '$.id'),"
        " '$.transaction.id', ?1 || json_extract(payload_json, '$.transaction.id'))"
        " ELSE payload_json END, tenant_id, store_id, branch_id, NULL, local_record_id,"
        " cloud_record_id, local_tenant_id, cloud_tenant_id, local_store_id, cloud_store_id,"
        " local_branch_id, cloud_branch_id, 'dead-computer', NULL, 'dead-computer',"
        " created_at_local, conflict_status, ?1 || idempotency_key,"
        " CASE WHEN sequence_number IS NULL THEN NULL ELSE sequence_number + ?2 END, 0, 1,"
        " NULL, NULL, NULL, 'pending', created_at, NULL, NULL FROM templates ORDER BY rowid"
        " LIMIT ?3");
    // The records, each round under the round's ids.
    const std::array<const char*, 2> recordTables{"sales", "gold_buying_transactions"};
    for (const char* table : recordTables) {
      db.exec(std::string("CREATE TEMP TABLE template_") + table + " AS SELECT * FROM " + table);
      db.exec(std::string("CREATE TEMP TABLE round_") + table + " AS SELECT * FROM " + table +
              " WHERE 0");
    }
    int copied = 0;
    for (int round = 0; copied < kHeldChanges && templates > 0; ++round) {
      std::string prefix = std::to_string(round);
      prefix.insert(prefix.begin(), 'r');
      prefix += '-';
      copy.bind(1, prefix);
      copy.bind(2, static_cast<std::int64_t>(round) * templates);
      copy.bind(3, kHeldChanges - copied);
      copied += copy.exec();
      copy.reset();
      for (const char* table : recordTables) {
        db.exec(std::string("DELETE FROM round_") + table);
        db.exec(std::string("INSERT INTO round_") + table + " SELECT * FROM template_" + table);
        SQLite::Statement rename(
            db,
            std::string("UPDATE round_") + table + " SET id = ?1 || id" +
                (std::string(table) == "sales" ? "" : ", idempotency_key = ?1 || idempotency_key"));
        rename.bind(1, prefix);
        rename.exec();
        db.exec(std::string("INSERT INTO ") + table + " SELECT * FROM round_" + table);
      }
    }
    db.exec("COMMIT");
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    held =
        db.execAndGet("SELECT COUNT(*) FROM sync_tasks WHERE requires_manager_review = 1").getInt();
  }

  void holdAgain() {
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(kHoldAgainSql);
  }

  QTemporaryDir dir;
  QtProcessRunner runner{false};
  velmorant::testing::FixedClock clock{UtcDateTime::fromUtcFields(2026, 5, 4, 10)};
  AppConfig config;
  QString databasePath;
  int templates = 0;
  int held = 0;
  std::unique_ptr<VelmorantController> controller;
  bool signedIn = false;
};

HeldChangesShop& heldChangesShop() {
  static std::unique_ptr<HeldChangesShop> shop;
  if (!shop) shop = std::make_unique<HeldChangesShop>();
  return *shop;
}

bool shopReady(benchmark::State& state, const HeldChangesShop& shop) {
  if (!shop.signedIn) {
    state.SkipWithError("the owner could not sign in");
    return false;
  }
  if (shop.held != kHeldChanges) {
    state.SkipWithError("the shop does not hold 50,000 held changes");
    return false;
  }
  return true;
}

void BM_HeldChangesFirstPaint(benchmark::State& state) {
  HeldChangesShop& shop = heldChangesShop();
  if (!shopReady(state, shop)) return;
  QWidget window;
  window.resize(1366, 768);
  window.show();
  QCoreApplication::processEvents();
  std::size_t rows = 0;
  for (auto _ : state) {
    QElapsedTimer whole;
    whole.start();
    auto* dialog = new HeldChangesDialog(shop.controller->heldSyncChangeList(), &window);
    benchmarks::ViewportPaintWatch watch(dialog->table()->viewport());
    dialog->open();
    if (!watch.waitForPaint()) state.SkipWithError("the table was never painted");
    state.SetIterationTime(static_cast<double>(whole.nsecsElapsed()) / 1e9);
    rows = dialog->model()->list().rowCount();
    delete dialog;
    QCoreApplication::processEvents();
  }
  state.counters["rows_at_paint"] = static_cast<double>(rows);
}

void BM_HeldChangesReadAll(benchmark::State& state) {
  HeldChangesShop& shop = heldChangesShop();
  if (!shopReady(state, shop)) return;
  std::size_t rows = 0;
  for (auto _ : state) {
    const std::unique_ptr<HeldSyncChangeList> list = shop.controller->heldSyncChangeList();
    list->readAll();
    rows = list->rowCount();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_HeldChangesAdoptStore(benchmark::State& state) {
  HeldChangesShop& shop = heldChangesShop();
  if (!shopReady(state, shop)) return;
  for (auto _ : state) {
    state.PauseTiming();
    shop.holdAgain();
    state.ResumeTiming();
    if (!QCoro::waitFor(shop.controller->adoptHeldSyncChanges())) {
      state.SkipWithError(shop.controller->statusMessage().toStdString().c_str());
      break;
    }
    // Every copy is honest: the review leaves nothing held.
    if (shop.controller->heldSyncChangeCount() != 0) {
      state.SkipWithError(shop.controller->statusMessage().toStdString().c_str());
      break;
    }
  }
}

void BM_HeldChangesAdoptRaw(benchmark::State& state) {
  HeldChangesShop& shop = heldChangesShop();
  if (!shopReady(state, shop)) return;
  for (auto _ : state) {
    state.PauseTiming();
    shop.holdAgain();
    sqlite3* db = nullptr;
    sqlite3_open_v2(shop.databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, kRawAdoptionSql, -1, &update, nullptr);
    sqlite3_bind_text(update, 1, "this-computer", -1, SQLITE_STATIC);
    sqlite3_bind_text(update, 2, "2026-05-04T10:00:00.000Z", -1, SQLITE_STATIC);
    sqlite3_bind_text(update, 3, "owner-1", -1, SQLITE_STATIC);
    sqlite3_bind_text(update, 4, "owner", -1, SQLITE_STATIC);
    if (sqlite3_step(update) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
}

// The ratio table, and the first paint against its target.
class HeldChangesReporter : public bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    bench::RatioReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_name.str().rfind("held_changes/first_paint", 0) != 0) continue;
      if (!bench::givesBestTime(run)) continue;
      const double ms = run.GetAdjustedRealTime();
      if (m_firstPaintMs < 0 || ms < m_firstPaintMs) m_firstPaintMs = ms;
    }
  }
  void printFirstPaint() const {
    if (m_firstPaintMs < 0) return;
    std::printf("\n%-28s %11.3f ms  target %.0f ms %s\n", "held_changes/first_paint",
                m_firstPaintMs, kFirstPaintTargetMs,
                m_firstPaintMs <= kFirstPaintTargetMs ? "" : "OVER TARGET");
  }

 private:
  double m_firstPaintMs = -1;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppTheme::apply(application);
  benchmark::RegisterBenchmark("held_changes/first_paint", BM_HeldChangesFirstPaint)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5)
      ->Repetitions(3)
      ->ComputeStatistics("min", bench::bestOfRepetitions);
  benchmark::RegisterBenchmark("held_changes/read_all", BM_HeldChangesReadAll)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(3);
  benchmark::RegisterBenchmark("store:adopt/50000", BM_HeldChangesAdoptStore)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(3);
  benchmark::RegisterBenchmark("raw:adopt/50000", BM_HeldChangesAdoptRaw)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(3);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  HeldChangesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios({{"adopt/50000", 3.0}});
  reporter.printFirstPaint();
  benchmark::Shutdown();
  return 0;
}
