// One PIN sign-in attempt through the application controller on a shop of 50
// active operators, each with a digest of the current costs: the format
// check, the one verification pass over every active account, the shared-PIN
// check, the PIN and terminal locks, and for the right PIN the operator's
// shift read back and the sign-in audited (logout is in the loop; it touches
// no database). A wrong PIN is timed as well; the clock moves on 16 minutes
// per attempt, outside the timing's concern, so no lock cuts an attempt short.
// Target: under 150 ms per attempt.
#include "services/app_config.h"
#include "bench_first_start.h"
#include "bench_shop_config.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "support/fixed_clock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace velmorant;

constexpr int kStaff = 50;
constexpr double kTargetMilliseconds = 150;

QString pinOf(int n) { return QString::number(1000 + n); }

struct Shop {
  QTemporaryDir dir;
  AppConfig config;
};

AppConfig configFor(const QTemporaryDir& dir) { return benchmarks::benchShopConfig(dir); }

// A first start makes the shop; its 50 operators are then stored the way a
// staff sync would leave them.
Shop& staffedShop() {
  static std::unique_ptr<Shop> shop;
  if (shop) return *shop;
  shop = std::make_unique<Shop>();
  shop->config = configFor(shop->dir);
  const auto [databasePath, scope] = benchmarks::firstStart(shop->config);
  SqliteLocalStore store(databasePath);
  store.runInImmediateTransaction([&] {
    for (int n = 0; n < kStaff; ++n) {
      store.saveUser(UserAccount{
          .id = QStringLiteral("user-%1").arg(n),
          .username = QStringLiteral("operator%1").arg(n),
          .displayName = QStringLiteral("Operator %1").arg(n),
          .role = UserRole::cashier,
          .tenantId = scope.tenantId,
          .storeId = scope.storeId,
          .branchId = scope.branchId,
          .deviceId = scope.deviceId,
          .pinHash = PinDigest::hash(pinOf(n)),
      });
    }
  });
  return *shop;
}

void attempt(benchmark::State& state, const QString& pin, bool expectSignIn) {
  Shop& shop = staffedShop();
  velmorant::testing::FixedClock clock(UtcDateTime::fromUtcFields(2026, 5, 4, 10));
  QtProcessRunner runner(false);
  VelmorantController controller(shop.config, runner);
  if (controller.availableUsers().size() != kStaff) {
    state.SkipWithError("the shop does not have its 50 operators");
    return;
  }
  for (auto _ : state) {
    const bool signedIn = controller.authenticateByPin(pin);
    if (signedIn) controller.logout();
    if (signedIn != expectSignIn) {
      state.SkipWithError(controller.statusMessage().toStdString().c_str());
      break;
    }
    clock.advanceSeconds(16 * 60);
  }
  state.counters["target_ms"] = kTargetMilliseconds;
}

void BM_ControllerSignIn50Staff(benchmark::State& state) {
  attempt(state, pinOf(kStaff - 1), true);
}
BENCHMARK(BM_ControllerSignIn50Staff)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ControllerWrongPin50Staff(benchmark::State& state) {
  attempt(state, QStringLiteral("0999"), false);
}
BENCHMARK(BM_ControllerWrongPin50Staff)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
