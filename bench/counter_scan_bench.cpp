// A scan at the retail counter with 10,000 products on the shelf: the
// counter page on a real controller (a signed-in cashier, the shop's SQLite
// file), offscreen in a 1366 x 768 window, the focus in its scan field.
// Timed: from the Enter that ends a scanned code in the scan field to the
// frame in which the cart panel shows the new line, i.e. the controller's
// lookup and cart change, the page's refresh (every list read once, the
// grid handed nothing when its products did not change) and the repaint.
// Target: under 50 ms per scan.
#include "bench_first_start.h"
#include "bench_shop_config.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/app_theme.h"
#include "design_system/components/barcode_input.h"
#include "features/sell/barcode_entry_bar.h"
#include "features/sell/checkout_page.h"
#include "features/sell/current_sale_panel.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "features/common/counter_scan_field.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QKeyEvent>

#include <memory>

namespace {

using namespace velmorant;

constexpr int kProducts = 10000;
const QString kPin = QStringLiteral("4826");

struct Shop {
  QTemporaryDir dir;
  AppConfig config;
};

std::unique_ptr<Shop> makeShop() {
  auto shop = std::make_unique<Shop>();
  shop->config = benchmarks::benchShopConfig(
      shop->dir, {{"VELMORANT_RECEIPTS_DIR", shop->dir.filePath(QStringLiteral("receipts"))},
                  {"VELMORANT_BACKEND", QStringLiteral("http://127.0.0.1:9/api")}});
  const auto [databasePath, scope] = benchmarks::firstStart(shop->config);
  SqliteLocalStore store(databasePath);
  const QStringList categories = {QStringLiteral("groceries"), QStringLiteral("drinks"),
                                  QStringLiteral("household"), QStringLiteral("phones")};
  store.runInImmediateTransaction([&] {
    store.saveUser(
        benchmarks::benchStaffAccount(scope, QStringLiteral("user-cashier"), QStringLiteral("kofi"),
                                      QStringLiteral("Kofi Asante"), UserRole::cashier, kPin));
    for (int n = 0; n < kProducts; ++n) {
      store.upsertProduct(Product{.id = QStringLiteral("prod_%1").arg(n, 5, 10, QLatin1Char('0')),
                                  .sku = QStringLiteral("SKU-%1").arg(n, 5, 10, QLatin1Char('0')),
                                  .name = QStringLiteral("Shelf item number %1").arg(n),
                                  .categoryId = categories[n % categories.size()],
                                  .tenantId = scope.tenantId,
                                  .storeId = scope.storeId,
                                  .branchId = scope.branchId,
                                  .deviceId = scope.deviceId,
                                  .unitPrice = 5 + (n % 97) * 1.25,
                                  .stockOnHand = 1000000,
                                  .isFavorite = n % 50 == 0});
    }
  });
  return shop;
}

// Counts the paints of the cart's lines.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void BM_CounterScanToPaintedCartLine(benchmark::State& state) {
  const std::unique_ptr<Shop> shop = makeShop();
  QtProcessRunner runner(false);
  VelmorantController controller(shop->config, runner);
  controller.authenticateByPin(kPin);
  if (!controller.currentUser()) {
    state.SkipWithError("the cashier is not at the counter");
    return;
  }
  CounterScanField scanField;
  CheckoutPage page(controller, scanField);
  page.resize(1366, 768);
  page.show();
  QApplication::setActiveWindow(&page);
  QCoreApplication::processEvents();
  BarcodeInput* input = page.barcodeBar()->scanInput();
  input->setFocus();
  QWidget* lines = page.cartPanel()->salePanel();
  PaintCounter counter;
  lines->installEventFilter(&counter);

  int next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A few lines at a time: a full cart would time the scroll list instead.
    if (controller.cart().lines().size() >= 8) {
      controller.clearCart();
      QCoreApplication::processEvents();
    }
    const std::size_t before = controller.cart().lines().size();
    const QString code = QStringLiteral("SKU-%1").arg(next, 5, 10, QLatin1Char('0'));
    next = (next + 37) % kProducts;
    input->setText(code);
    const int paintsBefore = counter.paints;
    state.ResumeTiming();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(input, &release);
    for (int round = 0; round < 200 && counter.paints == paintsBefore; ++round) {
      QCoreApplication::processEvents();
    }
    state.PauseTiming();
    if (controller.cart().lines().size() != before + 1 || counter.paints == paintsBefore) {
      state.SkipWithError("the scan did not paint a new cart line");
      break;
    }
    state.ResumeTiming();
  }
}

BENCHMARK(BM_CounterScanToPaintedCartLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppTheme::apply(application);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
