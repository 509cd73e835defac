// The program's cold start on a shop with its owner and 100,000 synced
// sales: everything main does up to the first painted frame, offscreen.
// Each round takes the single-instance lock (on a port the system picks),
// reads the configuration, makes sure of the folders, installs the crash
// hook, applies the theme, creates the updater and the main window with the
// shell page and its controller, and paints the window once. The start-up
// backups and the forced sync that follow the first paint are not part of
// it (they run after the frame is on screen); closing is not timed.
#include "services/app_config.h"
#include "app/app_start.h"
#include "app/velmorant_application.h"
#include "app/velmorant_main_window.h"
#include "bench_shop_config.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "shell/pos_shell_page.h"
#include "support/recording_process_runner.h"
#include "support/test_backend.h"
#include "support/trading_history.h"

#include <benchmark/benchmark.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using namespace velmorant;

constexpr int kSales = 100000;

struct Shop {
  QTemporaryDir dir;
  AppConfig config;
};

AppConfig configFor(const QTemporaryDir& dir) {
  return benchmarks::benchShopConfig(
      dir, {{"VELMORANT_ENV", QStringLiteral("development")},
            {"VELMORANT_RECEIPTS_DIR", dir.filePath(QStringLiteral("receipts"))},
            {"VELMORANT_BACKUPS_DIR", dir.filePath(QStringLiteral("backups"))}});
}

// The shop, made once: set up by its owner on a first start, then given its
// trading history.
Shop& ownedTradingShop() {
  static std::unique_ptr<Shop> shop;
  if (shop) return *shop;
  shop = std::make_unique<Shop>();
  shop->config = configFor(shop->dir);
  shop->config.ensureLocalDirectories();
  testing::RecordingProcessRunner runner;
  VelmorantController first(shop->config, runner);
  const bool setUp = testing::waitForTask(
      first.completeOwnerOnboarding({.shopName = QStringLiteral("Ama Gold Traders"),
                                     .phone = QStringLiteral("0244000111"),
                                     .ownerName = QStringLiteral("Ama Mensah"),
                                     .ownerEmail = QStringLiteral("ama@example.com"),
                                     .pin = QStringLiteral("2580"),
                                     .address = std::nullopt,
                                     .taxProfileCode = QStringLiteral("universal_flexible")}));
  if (!setUp || first.needsOwnerOnboarding()) {
    std::fprintf(stderr, "cold_start_bench: the shop could not be set up: %s\n",
                 qPrintable(first.statusMessage()));
    std::abort();
  }
  const QString databasePath = first.databasePath();
  const SyncContext scope = first.syncContext();
  first.dispose();
  SqliteLocalStore store(databasePath);
  testing::fillSyncedSales(store.connection(), scope, kSales);
  store.checkpoint();
  return *shop;
}

void BM_ColdStartToFirstPaint(benchmark::State& state) {
  Shop& shop = ownedTradingShop();
  testing::RecordingProgramExit programExit;
  QtProcessRunner runner(false);
  for (auto _ : state) {
    auto start = std::make_unique<AppStart>(AppStartPorts{
        .programExit = programExit,
        .processRunner = runner,
        .lockPort = 0,
        .readConfig = [&shop] { return shop.config; },
    });
    const AppStartOutcome outcome = start->run();
    auto* page = start->mainWindow() != nullptr
                     ? qobject_cast<PosShellPage*>(start->mainWindow()->centralWidget())
                     : nullptr;
    // The event loop exposes the window and paints its first frame; what
    // the frame asks for afterwards waits for the next round.
    for (int round = 0; round < 100 && page != nullptr && !page->painted(); ++round) {
      QCoreApplication::processEvents();
    }
    state.PauseTiming();
    if (outcome != AppStartOutcome::started || page == nullptr || !page->painted() ||
        page->startFinished() ||
        page->currentScreenKey() != QLatin1String(PosShellPage::kSignInKey)) {
      state.SkipWithError("the program did not paint the sign-in screen");
    }
    start.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ColdStartToFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  VelmorantApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
