// The stock page over 100,000 stored products, offscreen at 1366 x 768,
// with the owner signed in:
// - first_paint: from the page's construction to its first painted frame,
//   less the one products() read every build starts with (timed on its own
//   just before, and reported beside as read_ms), so what is left is the
//   page's own share: the search index, the alert counts, the filter, the
//   table and the panels;
// - keystroke: one key typed into the search field (a digit, then
//   Backspace, in turn) to the rebuilt page with its list repainted.
// Target: each under 100 ms.
#include "bench_shop_config.h"
#include "viewport_paint_watch.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/app_theme.h"
#include "features/common/compact_filter_controls.h"
#include "features/stock/inventory_page.h"
#include "features/stock/stock_filter_bar.h"
#include "features/stock/stock_table.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "support/fixed_clock.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace velmorant;

constexpr int kStockPageProducts = 100000;
const QString kStockPageOwnerPin = QStringLiteral("2580");

// Members are destroyed in reverse order, so the controller goes first and the temporary directory
// last. dir must also stay above config, because the constructor passes it to benchShopConfig()
// while the members are being initialised.
struct StockPageBenchShop {
  StockPageBenchShop() : config(benchmarks::benchShopConfig(dir)) {
    QString databasePath;
    SyncContext scope;
    {
      // This controller serves only to supply the database path and the sync context. The inner
      // block ends its life before the store below opens the same file directly.
      VelmorantController first(config, runner);
      databasePath = first.databasePath();
      scope = first.syncContext();
    }
    SqliteLocalStore store(databasePath);
    store.runInImmediateTransaction([&] {
      const QStringList categories = {QStringLiteral("general"), QStringLiteral("drinks"),
                                      QStringLiteral("household")};
      // The values cycle with n: stock runs from 0 to 49 against a reorder level of 5, the price
      // from 10 to 99 against a cost of 6, and every seventh product has an expiry date. Product
      // 57 gets stock 7, price 67 and no date, as 57 % 7 is 1.
      for (int n = 0; n < kStockPageProducts; ++n) {
        store.upsertProduct(Product{
            .id = QStringLiteral("prod_%1").arg(n, 6, 10, QLatin1Char('0')),
            .sku = QStringLiteral("SKU-%1").arg(n, 6, 10, QLatin1Char('0')),
            .name = QStringLiteral("Stock item number %1").arg(n),
            .categoryId = categories[n % categories.size()],
            .tenantId = scope.tenantId,
            .storeId = scope.storeId,
            .branchId = scope.branchId,
            .deviceId = scope.deviceId,
            .unitPrice = 10.0 + n % 90,
            .stockOnHand = n % 50,
            .barcode = QStringLiteral("600%1").arg(n),
            .costPrice = 6,
            .reorderLevel = 5,
            .customUnitTypeName = QStringLiteral("unit"),
            .expiryDate = n % 7 == 0 ? std::optional(UtcDateTime::fromUtcFields(2026, 5, 20))
                                     : std::nullopt,
            .updatedAt = UtcDateTime::fromUtcFields(2026, 1, 1)});
      }
      store.saveUser(benchmarks::benchStaffAccount(scope, QStringLiteral("owner-1"),
                                                   QStringLiteral("owner"), QStringLiteral("Owner"),
                                                   UserRole::owner, kStockPageOwnerPin));
    });
    store.dispose();
    controller = std::make_unique<VelmorantController>(config, runner);
    signedIn = controller->authenticateByPin(kStockPageOwnerPin);
  }

  QTemporaryDir dir;
  QtProcessRunner runner{false};
  velmorant::testing::FixedClock clock{UtcDateTime::fromUtcFields(2026, 5, 4, 10)};
  AppConfig config;
  std::unique_ptr<VelmorantController> controller;
  bool signedIn = false;
};

// The shop is built on the first call and shared by both benchmarks. Each calls this before its
// loop, so filling the database is not timed.
StockPageBenchShop& stockPageShop() {
  static std::unique_ptr<StockPageBenchShop> shop;
  if (!shop) shop = std::make_unique<StockPageBenchShop>();
  return *shop;
}

void BM_StockPageFirstPaint(benchmark::State& state) {
  StockPageBenchShop& shop = stockPageShop();
  if (!shop.signedIn) state.SkipWithError("the owner could not sign in");
  // Each round overwrites this, so read_ms reports the last round's read and not a mean.
  double readMs = 0;
  for (auto _ : state) {
    QElapsedTimer read;
    read.start();
    benchmark::DoNotOptimize(shop.controller->products());
    const qint64 readNs = read.nsecsElapsed();
    readMs = static_cast<double>(readNs) / 1e6;

    QElapsedTimer whole;
    whole.start();
    auto page = std::make_unique<InventoryPage>(*shop.controller);
    page->resize(1366, 768);
    // The watch goes on the list's viewport before show(), so that the first paint is not missed.
    benchmarks::ViewportPaintWatch watch(page->table()->listView()->viewport());
    page->show();
    if (!watch.waitForPaint()) state.SkipWithError("the list was never painted");
    const qint64 wholeNs = whole.nsecsElapsed();
    // The manual time is in seconds, hence the division by 1e9. A whole of 110 ms after a read of
    // 30 ms gives 0.08 s; the floor of 0 covers a round whose separate read took longer than the
    // page.
    state.SetIterationTime(static_cast<double>(std::max<qint64>(wholeNs - readNs, 0)) / 1e9);
    // Closing the page and handling the events it leaves behind come after the clock was read, so
    // they count in neither this round nor the next.
    page.reset();
    QCoreApplication::processEvents();
  }
  state.counters["read_ms"] = readMs;
}

// One page serves all rounds. It is built, shown and given time to finish its search index before
// the loop, so that work stays out of the keystroke times.
void BM_StockPageKeystroke(benchmark::State& state) {
  StockPageBenchShop& shop = stockPageShop();
  if (!shop.signedIn) state.SkipWithError("the owner could not sign in");
  InventoryPage page(*shop.controller);
  page.resize(1366, 768);
  benchmarks::ViewportPaintWatch watch(page.table()->listView()->viewport());
  page.show();
  watch.waitForPaint();
  // The search tokens are built while the page waits for its first key.
  while (!page.searchIndexReady()) QCoreApplication::processEvents();
  QWidget* field = page.filterBar()->searchField();
  field->setFocus();
  bool typeDigit = true;
  for (auto _ : state) {
    const int key = typeDigit ? Qt::Key_7 : Qt::Key_Backspace;
    const QString text = typeDigit ? QStringLiteral("7") : QString();
    typeDigit = !typeDigit;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    // sendEvent delivers the event before it returns and does not take ownership, which is why
    // both events can live on the stack.
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
    if (!watch.waitForPaint()) state.SkipWithError("the list was not repainted");
  }
  // The 20 registered rounds end on a Backspace, so this counts the list with the search field
  // empty again.
  state.counters["shown"] = static_cast<double>(page.visibleProducts().size());
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads this variable while the application object is constructed, so it must be set first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppTheme::apply(application);
  benchmark::RegisterBenchmark("stock_page/first_paint", BM_StockPageFirstPaint)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  benchmark::RegisterBenchmark("stock_page/keystroke", BM_StockPageKeystroke)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
