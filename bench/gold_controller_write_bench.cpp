// One gold buy saved through the application controller on a shop whose
// scope already holds 100,000 buys: the staff permission and scope checks,
// the required texts and the receipt reference (one seek of the receipt
// index), the calculation kernel's draft, the permission decision and the
// local write service with its one transaction of row, audit event and two
// sync tasks. Beside it, raw SQLite inserts the same four rows in one
// transaction by statements prepared once, on a shop of the same size, in
// the same run. The ratio is printed after the run (aim: at most 3).
#include "services/app_config.h"
#include "bench_first_start.h"
#include "bench_shop_config.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "ratio_report.h"
#include "raw_row_insert.h"

#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmorant;
using bench::RawInsert;
using bench::rowsOf;
using bench::TemplateRow;

constexpr int kStoredBuys = 100'000;
constexpr int kWrites = 2000;
const QString kOwnerPin = QStringLiteral("4321");

AppConfig configFor(const QTemporaryDir& dir) { return benchmarks::benchShopConfig(dir); }

// A shop made by a first start, with an owner who signs in by PIN and
// `buys` buys of its scope, each with a receipt reference of its own.
struct Shop {
  QTemporaryDir dir;
  AppConfig config;
  QString databasePath;
  SyncContext scope;

  explicit Shop(int buys) : config(configFor(dir)) {
    const benchmarks::FirstStart started = benchmarks::firstStart(config);
    databasePath = started.databasePath;
    scope = started.scope;

    SqliteLocalStore store(databasePath);
    store.saveUser(
        benchmarks::benchStaffAccount(scope, QStringLiteral("user-owner"), QStringLiteral("owner"),
                                      QStringLiteral("Shop Owner"), UserRole::owner, kOwnerPin));
    if (buys > 0) {
      const testing::GoldRowScope rows{scope.tenantId, scope.storeId, scope.branchId,
                                       scope.deviceId};
      testing::GoldLedgerFixture ledger(store);
      ledger.insert(testing::goldBuyingRecord(
          QStringLiteral("stored-0"), rows,
          testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50),
          UtcDateTime::fromUtcFields(2025, 1, 1)));
      ledger.copyRow("gold_buying_transactions", QStringLiteral("stored-0"), buys - 1,
                     QStringLiteral("stored-copy-"), rows, "transaction_at");
      store.connection().exec(
          "UPDATE gold_buying_transactions SET legacy_receipt_ref_no = 'R-' || rowid");
      // The rows went in behind the figures the gold writes keep: made from
      // them, so that the timed writes keep them as a shop's writes do.
      store.rebuildGoldLedgerFigures();
    }
    store.checkpoint();
  }
};

// One shop per side, kept for the run: the repetitions write on into it.
Shop& shop(const std::string& side, int buys) {
  static std::map<std::string, std::unique_ptr<Shop>> shops;
  auto& slot = shops[side];
  if (!slot) slot = std::make_unique<Shop>(buys);
  return *slot;
}

// A new number for every run of a case, so that no reference is used twice.
int nextRound() {
  static int round = 0;
  return ++round;
}

GoldBuyingTransactionForm buyForm(const QString& reference) {
  return {.customerCode = QStringLiteral("C-001"),
          .customerName = QStringLiteral("Ama Mensah"),
          .receiptReference = reference,
          .transactionAtText = QStringLiteral("2026-03-02T10:00:00.000Z"),
          .paymentMode = QStringLiteral("CASH"),
          .chequeNo = QStringLiteral("CHQ-100"),
          .description = QStringLiteral("Bangles and a chain"),
          .grossWeightGrams = 12.5,
          .particleCount = 2,
          .waterDeduction = 0.75,
          .buyRate = 5400,
          .transferOrPaymentAmount = 100,
          .openingCustomerBalance = 50};
}

// ---- Through the controller ----

void BM_ControllerBuy(benchmark::State& state) {
  Shop& shop_ = shop("controller", kStoredBuys);
  QtProcessRunner runner(false);
  VelmorantController controller(shop_.config, runner);
  if (!controller.authenticateByPin(kOwnerPin)) {
    state.SkipWithError(controller.statusMessage().toStdString().c_str());
    return;
  }
  const int round = nextRound();
  std::vector<GoldBuyingTransactionForm> forms;
  for (int i = 0; i < kWrites; ++i) {
    forms.push_back(buyForm(QStringLiteral("B-%1-%2").arg(round).arg(i)));
  }
  std::size_t next = 0;
  try {
    for (auto _ : state) {
      benchmark::DoNotOptimize(controller.recordGoldBuyingTransaction(forms[next++]));
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- Raw SQLite ----

// The rows one buy through the controller stores: its row, its audit
// event and its two tasks.
struct TemplateWrite {
  TemplateRow buying;
  TemplateRow audit;
  TemplateRow boundaryTask;
  TemplateRow contractTask;
};

const TemplateWrite& templateWrite() {
  static const TemplateWrite rows = [] {
    Shop scratch(0);
    QString id;
    {
      QtProcessRunner runner(false);
      VelmorantController controller(scratch.config, runner);
      controller.authenticateByPin(kOwnerPin);
      id = controller.recordGoldBuyingTransaction(buyForm(QStringLiteral("B-template"))).id;
      controller.dispose();
    }
    SQLite::Database db(scratch.databasePath.toStdString());
    const std::string entity = "'" + id.toStdString() + "'";
    const auto tasks =
        rowsOf(db, "SELECT * FROM sync_tasks WHERE entity_id = " + entity + " ORDER BY rowid");
    return TemplateWrite{
        rowsOf(db, "SELECT * FROM gold_buying_transactions").front(),
        rowsOf(db, "SELECT * FROM audit_events WHERE entity_id = " + entity).front(), tasks.at(0),
        tasks.at(1)};
  }();
  return rows;
}

void BM_RawBuy(benchmark::State& state) {
  const TemplateWrite& rows = templateWrite();
  Shop& shop_ = shop("raw", kStoredBuys);
  // The store's own connection, so that both sides write with the same
  // settings (WAL, synchronous level, cache).
  SqliteLocalStore store(shop_.databasePath);
  sqlite3* db = store.connection().getHandle();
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
    std::string id, key, reference, auditId, boundaryId, boundaryKey, contractId;
  };
  std::vector<Keys> keys;
  const std::string round = std::to_string(nextRound());
  for (int i = 0; i < kWrites; ++i) {
    const std::string id = "raw-buy-" + round + "-" + std::to_string(i);
    keys.push_back({id, "key-" + id, "B-" + round + "-" + std::to_string(i), "audit-" + id,
                    id + ":v4b01-sync", "key-" + id + ":v4b01-sync", id + ":v6b01-buying-sync"});
  }
  const int buyingId = rows.buying.indexOf("id");
  const int buyingKey = rows.buying.indexOf("idempotency_key");
  const int buyingReference = rows.buying.indexOf("legacy_receipt_ref_no");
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
    ok =
        ok && buying.run({{buyingId, &k.id}, {buyingKey, &k.key}, {buyingReference, &k.reference}});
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
  benchmark::RegisterBenchmark("store:buy/100000", BM_ControllerBuy)
      ->Iterations(kWrites)
      ->Repetitions(3)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("raw:buy/100000", BM_RawBuy)
      ->Iterations(kWrites)
      ->Repetitions(3)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  registerAll();
  return velmorant::bench::runWithRatios(argc, argv, {{"buy/100000", 3.0}});
}
