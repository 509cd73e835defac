// A stock list of 100,000 new products imported through the stock page,
// offscreen, with the owner signed in on a terminal not linked to the cloud
// (each save's forced sync run returns at once): the file read and checked,
// the confirmation accepted as soon as it opens, then one controller product
// save per row (its checks, the queued change, the one-transaction batch and
// the audit events). Beside it, raw SQLite writing the same products with
// their sync tasks and audit events, one immediate transaction per product,
// statements prepared once. Target: within 3x (the product save's own aim).
//
// A row must cost the same however many products the shop already holds:
// the program also times, inside each import, the 1,000 rows saved from the
// 1,000th stored product on and the last 1,000 rows (the shop then holding
// 99,000 to 100,000), and closes with the two per-row times, on the wall
// clock and on the processor (aim: the later within 1.2x of the earlier).
// VELMORANT_BENCH_STOCK_IMPORT_ROWS scales the file down for a quick run
// (at least 4,000 rows for the per-row times).
#include "bench_shop_config.h"
#include "core_domain/json_map.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/app_theme.h"
#include "features/common/file_prompts.h"
#include "features/stock/inventory_page.h"
#include "features/stock/stock_import_dialogs.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "ratio_report.h"
#include "support/fixed_clock.h"
#include "support/test_backend.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace velmorant;

const QString kOwnerPin = QStringLiteral("2580");
// The rows of each per-row window.
constexpr int kWindowRows = 1000;

int importRows() {
  const char* rows = std::getenv("VELMORANT_BENCH_STOCK_IMPORT_ROWS");
  return rows != nullptr && std::atoi(rows) > 0 ? std::atoi(rows) : 100000;
}
const int kRows = importRows();

// The milliseconds a row took in the early window (from the 1,000th stored
// product on) and in the last one, by benchmark: on the wall clock, and on
// the processor (this thread's time, which other work on a busy machine
// does not stretch). Printed at the end.
struct RowTimes {
  double early = 0;
  double late = 0;
  double earlyProcessor = 0;
  double lateProcessor = 0;
};
std::map<std::string, RowTimes>& rowTimes() {
  static std::map<std::string, RowTimes> times;
  return times;
}

// When the saves of the rows that end each window were over: `saved(n)`
// notes the moment n products were saved.
class WindowClock {
 public:
  void saved(int count) {
    if (count == kWindowRows || count == 2 * kWindowRows || count == kRows - kWindowRows ||
        count == kRows) {
      timespec processor{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &processor);
      m_at.try_emplace(count, Moment{std::chrono::steady_clock::now(),
                                     processor.tv_sec * 1e3 + processor.tv_nsec / 1e6});
    }
  }
  // Both windows were seen (the file has at least four windows of rows).
  bool complete() const { return kRows >= 4 * kWindowRows && m_at.size() == 4; }
  RowTimes rowTimes() const {
    const auto perRow = [this](int from, int to) {
      return std::chrono::duration<double, std::milli>(m_at.at(to).wall - m_at.at(from).wall)
                 .count() /
             (to - from);
    };
    const auto processorPerRow = [this](int from, int to) {
      return (m_at.at(to).processorMs - m_at.at(from).processorMs) / (to - from);
    };
    return {perRow(kWindowRows, 2 * kWindowRows), perRow(kRows - kWindowRows, kRows),
            processorPerRow(kWindowRows, 2 * kWindowRows),
            processorPerRow(kRows - kWindowRows, kRows)};
  }

 private:
  struct Moment {
    std::chrono::steady_clock::time_point wall;
    double processorMs = 0;
  };
  std::map<int, Moment> m_at;
};

void noteRowTimes(benchmark::State& state, const char* name, const WindowClock& windows) {
  if (!windows.complete()) return;
  const RowTimes times = windows.rowTimes();
  rowTimes()[name] = times;
  state.counters["row_ms_early"] = times.early;
  state.counters["row_ms_late"] = times.late;
}

// The file: every column the export writes, one new product per line.
QByteArray stockImportBenchFile() {
  QByteArray text =
      "sku,name,categoryId,barcode,imageUrl,unitPrice,costPrice,stockOnHand,reorderLevel,"
      "isAvailable,unitType,isFavorite,posColor,isStockTracked,expiryDate,margin\n";
  text.reserve(kRows * 96);
  for (int n = 0; n < kRows; ++n) {
    const QByteArray number = QByteArray::number(n);
    text += "IMP-" + number + ",Imported product " + number + ",general,600" + number +
            ",,12.50,7.50," + QByteArray::number(20 + n % 30) + ",5,true,unit,false,,true,,5.00\n";
  }
  return text;
}

// Every file dialog answers with the one file.
class StockImportBenchPrompts : public FilePrompts {
 public:
  explicit StockImportBenchPrompts(QString path) : m_path(std::move(path)), m_override(*this) {}
  QCoro::Task<std::optional<QString>> savePath(QWidget*, FilePromptRequest) override {
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<QString>> openPath(QWidget*, FilePromptRequest) override {
    co_return m_path;
  }

 private:
  QString m_path;
  FilePrompts::Override m_override;
};

// A shop of its own with an owner (PIN 2580), its scope, and the file.
struct StockImportBenchShop {
  StockImportBenchShop() : config(benchmarks::benchShopConfig(dir)) {
    {
      VelmorantController first(config, runner);
      databasePath = first.databasePath();
      scope = first.syncContext();
    }
    SqliteLocalStore store(databasePath);
    store.saveUser(benchmarks::benchStaffAccount(scope, QStringLiteral("owner-1"),
                                                 QStringLiteral("owner"), QStringLiteral("Owner"),
                                                 UserRole::owner, kOwnerPin));
    store.dispose();
    filePath = dir.filePath(QStringLiteral("stock.csv"));
    QFile file(filePath);
    if (file.open(QIODevice::WriteOnly)) file.write(stockImportBenchFile());
  }

  QTemporaryDir dir;
  QtProcessRunner runner{false};
  velmorant::testing::FixedClock clock{UtcDateTime::fromUtcFields(2026, 5, 4, 10)};
  AppConfig config;
  QString databasePath;
  QString filePath;
  SyncContext scope;
};

void BM_PageImport(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto shop = std::make_unique<StockImportBenchShop>();
    VelmorantController controller(shop->config, shop->runner);
    if (!controller.authenticateByPin(kOwnerPin)) {
      state.SkipWithError("the owner could not sign in");
      break;
    }
    InventoryPage page(controller);
    page.resize(1366, 768);
    page.show();
    StockImportBenchPrompts prompts(shop->filePath);
    // The confirmation is accepted as soon as it is open; the saves then
    // run without this timer looking for it.
    QTimer accept;
    QObject::connect(&accept, &QTimer::timeout, &page, [&page, &accept] {
      if (auto* dialog = page.findChild<StockImportConfirmDialog*>()) {
        if (!dialog->isVisible()) return;
        accept.stop();
        dialog->importButton()->click();
      }
    });
    accept.start(0);
    // A row's save has ended when the controller, no longer busy, names the
    // row's product ("Imported product <row>", rows counted from 0).
    WindowClock windows;
    const QString added = QStringLiteral("Product added: Imported product ");
    const QMetaObject::Connection watch =
        QObject::connect(&controller, &VelmorantController::changed, &page, [&] {
          if (controller.busy()) return;
          const QString status = controller.statusMessage();
          if (status.startsWith(added))
            windows.saved(QStringView(status).mid(added.size()).toInt() + 1);
        });
    state.ResumeTiming();
    velmorant::testing::waitForTask(page.importStockCsv());
    state.PauseTiming();
    accept.stop();
    QObject::disconnect(watch);
    noteRowTimes(state, "store", windows);
    if (controller.products().size() != static_cast<std::size_t>(kRows)) {
      state.SkipWithError(("not every row was saved: " + controller.statusMessage()).toStdString().c_str());
    }
    controller.dispose();
    state.ResumeTiming();
  }
}

void BM_RawImport(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto shop = std::make_unique<StockImportBenchShop>();
    SQLite::Database db(shop->databasePath.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA synchronous = FULL; PRAGMA busy_timeout = 5000;");
    state.ResumeTiming();
    SQLite::Statement begin(db, "BEGIN IMMEDIATE;");
    SQLite::Statement commit(db, "COMMIT;");
    SQLite::Statement upsert(
        db,
        "INSERT INTO products (id, sku, name, category_id, tenant_id, store_id, branch_id,"
        " device_id, barcode, image_url, unit_price, cost_price, stock_on_hand, reorder_level,"
        " is_available, unit_type, is_favorite, pos_color, is_stock_tracked, expiry_date,"
        " updated_at) VALUES (?1, ?2, ?3, 'general', ?4, ?5, ?6, ?7, ?8, NULL, 12.5, 7.5, ?9, 5,"
        " 1, 'unit', 0, NULL, 1, NULL, ?10) ON CONFLICT(id) DO UPDATE SET sku = excluded.sku");
    SQLite::Statement insertTask(
        db,
        "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, tenant_id,"
        " store_id, branch_id, device_id, local_record_id, local_tenant_id, local_store_id,"
        " local_branch_id, local_device_id, created_by_device_id, created_at_local,"
        " conflict_status, idempotency_key, sequence_number, retry_count,"
        " requires_manager_review, state, created_at)"
        " VALUES (?1, 'product', ?2, 'create', ?3, ?4, ?5, ?6, ?7, ?2, ?4, ?5, ?6, ?7, ?7, ?8,"
        " 'none', ?9, ?10, 0, 0, 'pending', ?8)");
    SQLite::Statement insertAudit(
        db,
        "INSERT INTO audit_events (id, event_type, occurred_at, tenant_id, store_id, branch_id,"
        " device_id, actor_user_id, actor_role, entity_type, entity_id, detail_json)"
        " VALUES (?1, 'product.created', ?2, ?3, ?4, ?5, ?6, 'owner-1', 'owner', 'product', ?7,"
        " ?8)");
    const std::string tenant = shop->scope.tenantId.toStdString();
    const std::string store = shop->scope.storeId.toStdString();
    const std::string branch = shop->scope.branchId.toStdString();
    const std::string device = shop->scope.deviceId.toStdString();
    WindowClock windows;
    for (std::int64_t n = 0; n < kRows; ++n) {
      const std::string id = "prod-" + std::to_string(n);
      const std::string now = Clock::now().toIsoString().toStdString();
      const Product product{.id = QString::fromStdString(id),
                            .sku = QStringLiteral("IMP-%1").arg(n),
                            .name = QStringLiteral("Imported product %1").arg(n),
                            .categoryId = QStringLiteral("general"),
                            .unitPrice = 12.5,
                            .stockOnHand = 20 + n % 30,
                            .costPrice = 7.5,
                            .reorderLevel = 5};
      const std::string payload = json::encode(product.toMap()).toStdString();
      begin.reset();
      begin.exec();
      upsert.reset();
      upsert.bind(1, id);
      upsert.bind(2, product.sku.toStdString());
      upsert.bind(3, product.name.toStdString());
      upsert.bind(4, tenant);
      upsert.bind(5, store);
      upsert.bind(6, branch);
      upsert.bind(7, device);
      upsert.bind(8, "600" + std::to_string(n));
      upsert.bind(9, product.stockOnHand);
      upsert.bind(10, now);
      upsert.exec();
      insertTask.reset();
      insertTask.bind(1, "task-" + std::to_string(n));
      insertTask.bind(2, id);
      insertTask.bind(3, payload);
      insertTask.bind(4, tenant);
      insertTask.bind(5, store);
      insertTask.bind(6, branch);
      insertTask.bind(7, device);
      insertTask.bind(8, now);
      insertTask.bind(9, "idem-" + std::to_string(n));
      insertTask.bind(10, n + 1);
      insertTask.exec();
      insertAudit.reset();
      insertAudit.bind(1, "audit-" + std::to_string(n));
      insertAudit.bind(2, now);
      insertAudit.bind(3, tenant);
      insertAudit.bind(4, store);
      insertAudit.bind(5, branch);
      insertAudit.bind(6, device);
      insertAudit.bind(7, id);
      insertAudit.bind(8, std::string("{\"sku\":\"") + product.sku.toStdString() +
                              "\",\"stockOnHand\":" + std::to_string(product.stockOnHand) +
                              ",\"categoryId\":\"general\",\"unitType\":\"unit\","
                              "\"isFavorite\":false,\"isStockTracked\":true}");
      insertAudit.exec();
      commit.reset();
      commit.exec();
      windows.saved(static_cast<int>(n) + 1);
    }
    state.PauseTiming();
    noteRowTimes(state, "raw", windows);
    shop.reset();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppTheme::apply(application);
  const std::string name = "import/" + std::to_string(kRows);
  benchmark::RegisterBenchmark(("store:" + name).c_str(), BM_PageImport)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark(("raw:" + name).c_str(), BM_RawImport)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  velmorant::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios({{name, 3.0}});
  // The last run of each: a row at 1,000 stored products against a row at
  // the end of the file, on the wall clock and on the processor.
  std::printf("\n%-16s %20s %20s %8s %8s\n", "per row", "from 1,000 stored",
              ("last 1,000 of " + std::to_string(kRows)).c_str(), "ratio", "aim");
  for (const auto& [side, times] : rowTimes()) {
    for (const bool processor : {false, true}) {
      const double early = processor ? times.earlyProcessor : times.early;
      const double late = processor ? times.lateProcessor : times.late;
      const double ratio = late / early;
      std::printf("%-16s %17.3f ms %17.3f ms %8.2f %7.2fx %s\n",
                  (side + (processor ? " processor" : " wall")).c_str(), early, late, ratio, 1.2,
                  side != "store" || ratio <= 1.2 ? "" : "OVER AIM");
    }
  }
  benchmark::Shutdown();
  return 0;
}
