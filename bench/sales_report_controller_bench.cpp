// The owner's sales report through the application controller on a real
// shop file holding a year of a busy counter (see sales_year.h): 100,000
// sales with their lines and payments, 2,000 products, 500 customers, a
// shift a day with its cash movements. buildSalesReport over the whole year
// (the period's sales read through the sales index, the catalogue, the
// customers, the shifts and the movements, then the summary) beside raw
// SQLite reading the same rows through statements prepared once. Both sides
// are checked to see the same sales before timing. Target: within 2x.
#include "services/app_config.h"
#include "bench_shop_config.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "ratio_report.h"
#include "raw_sales_reader.h"
#include "sales_year.h"

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

const QString kOwnerPin = QStringLiteral("2580");

using namespace velmorant;
using namespace velmorant::bench;

struct Shop {
  QTemporaryDir dir;
  AppConfig config;
  SyncContext scope;
  QString databasePath;
  QtProcessRunner runner{false};
  std::unique_ptr<VelmorantController> controller;
};

AppConfig configFor(const QTemporaryDir& dir) { return benchmarks::benchShopConfig(dir); }

template <typename Record>
void placeInScope(Record& record, const SyncContext& scope) {
  record.tenantId = scope.tenantId;
  record.storeId = scope.storeId;
  record.branchId = scope.branchId;
  record.deviceId = scope.deviceId;
}

// A first start makes the shop; its year is then stored in the terminal's
// scope as the counter would have left it, and the controller started again.
Shop& tradingShop() {
  static std::unique_ptr<Shop> shop;
  if (shop) return *shop;
  shop = std::make_unique<Shop>();
  shop->config = configFor(shop->dir);
  {
    VelmorantController first(shop->config, shop->runner);
    shop->databasePath = first.databasePath();
    shop->scope = first.syncContext();
  }
  const SyncContext& scope = shop->scope;
  Year data = buildYear();
  SqliteLocalStore store(shop->databasePath);
  store.runInImmediateTransaction([&] {
    for (Product& product : data.products) {
      placeInScope(product, scope);
      store.upsertProduct(product);
    }
    for (Customer& customer : data.customers) {
      placeInScope(customer, scope);
      customer.storeId = scope.storeId;
      store.upsertCustomer(customer);
    }
    for (SessionRecord& shift : data.shifts) {
      placeInScope(shift, scope);
      store.saveSession(shift);
    }
    for (CashMovement& movement : data.movements) {
      placeInScope(movement, scope);
      store.saveCashMovement(movement);
    }
    for (Sale& sale : data.sales) {
      placeInScope(sale, scope);
      sale.storeId = scope.storeId;
      store.saveSale(sale);
    }
    // The owner who reads the reports (only who may view reports does).
    store.saveUser(
        benchmarks::benchStaffAccount(scope, QStringLiteral("user-owner"), QStringLiteral("ama"),
                                      QStringLiteral("Ama Mensah"), UserRole::owner, kOwnerPin));
  });
  store.dispose();
  shop->controller = std::make_unique<VelmorantController>(shop->config, shop->runner);
  shop->controller->authenticateByPin(kOwnerPin);
  return *shop;
}

const SalesReportFilter kWholeYear{.start = kYearStart, .end = kYearStart.addDays(kDays)};

void BM_ControllerReport(benchmark::State& state) {
  Shop& shop = tradingShop();
  for (auto _ : state) {
    auto summary =
        std::make_unique<SalesReportSummary>(shop.controller->buildSalesReport(kWholeYear));
    benchmark::DoNotOptimize(summary->profit);
    state.PauseTiming();
    summary.reset();
    state.ResumeTiming();
  }
  state.counters["sales"] = double(kSales);
}

// Steps every row of a statement, taking each column as the reader would.
std::int64_t stepAll(sqlite3_stmt* statement) {
  std::int64_t cells = 0;
  sqlite3_reset(statement);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      if (sqlite3_column_type(statement, column) == SQLITE_TEXT) {
        cells +=
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              sqlite3_column_bytes(statement, column))
                .size();
      } else {
        cells += sqlite3_column_int64(statement, column);
      }
    }
  }
  return cells;
}

// The floor: the same sales, lines and payments built into records, and
// the same catalogue, customer, shift and movement rows read column by
// column, on a connection of its own to the same file.
void BM_RawRows(benchmark::State& state) {
  Shop& shop = tradingShop();
  SQLite::Database connection(shop.databasePath.toStdString(), SQLite::OPEN_READONLY);
  sqlite3* db = connection.getHandle();
  RawSalesReader sales(db,
                       "tenant_id = ?1 AND store_id = ?2 AND branch_id = ?3 AND device_id = ?4"
                       " AND created_at >= ?5 AND created_at < ?6");
  const char* const scoped = " WHERE tenant_id = ?1 AND store_id = ?2 AND device_id = ?4";
  RawStatement products(db, std::string("SELECT * FROM products") + scoped);
  RawStatement customers(db, std::string("SELECT * FROM customers") + scoped);
  RawStatement shifts(db, std::string("SELECT * FROM sessions") + scoped);
  RawStatement movements(db, std::string("SELECT * FROM cash_movements") + scoped);
  const SyncContext& scope = shop.scope;
  const std::string from = kWholeYear.start->toIsoString().toStdString();
  const std::string to = kWholeYear.end->addMicroseconds(1).toIsoString().toStdString();
  const auto bindScope = [&](sqlite3_stmt* statement) {
    bindText(statement, 1, scope.tenantId.toStdString());
    bindText(statement, 2, scope.storeId.toStdString());
    bindText(statement, 3, scope.branchId.toStdString());
    bindText(statement, 4, scope.deviceId.toStdString());
  };
  for (RawStatement* statement : {&products, &customers, &shifts, &movements}) {
    sqlite3_reset(statement->get());
    bindScope(statement->get());
  }
  const auto read = [&] {
    std::vector<Sale> read = sales.read([&](sqlite3_stmt* statement) {
      bindScope(statement);
      bindText(statement, 5, from);
      bindText(statement, 6, to);
    });
    std::int64_t cells = 0;
    for (RawStatement* statement : {&products, &customers, &shifts, &movements}) {
      cells += stepAll(statement->get());
    }
    benchmark::DoNotOptimize(cells);
    return read;
  };
  if (read().size() != shop.controller->buildSalesReport(kWholeYear).sales.size()) {
    state.SkipWithError("the two sides read different sales");
    return;
  }
  for (auto _ : state) {
    std::vector<Sale> read_ = read();
    benchmark::DoNotOptimize(read_.data());
    state.PauseTiming();
    read_.clear();
    state.ResumeTiming();
  }
  state.counters["sales"] = double(kSales);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::RegisterBenchmark("store:report_of_a_year", BM_ControllerReport)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw:report_of_a_year", BM_RawRows)->Unit(benchmark::kMillisecond);
  return velmorant::bench::runWithRatios(argc, argv, {{"report_of_a_year", 2.0}});
}
