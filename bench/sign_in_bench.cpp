// The PIN sign-in screen's sign-in on a shop of 10 operators (the owner and
// nine cashiers), offscreen: from the automatic submit 180 ms after the
// fourth digit to the next painted frame, which is the shell frame for the
// right PIN and the cleared sign-in screen for a wrong one. That takes in
// "Checking PIN..." painted first, the check itself, the shell built with
// its sidebar, header, status badges and dashboard, and the frame painted.
// Typing the digits and signing out again are not timed. Every attempt
// starts from an unlocked terminal: five wrong PINs in a row lock it (and
// five tries of one PIN lock that PIN), and the attempt that locks shows
// the lock instead of the cleared screen. So each wrong attempt types a PIN
// of its own, and after it, untimed, the owner signs in and out again,
// which clears the terminal's count as any right PIN does. The clock moves
// on 16 minutes per attempt. Each run (each repetition too) has a shop of
// its own: the terminal's lock is kept in the database, and a start-up
// backup made at the same time of the same shop would find its copy made.
// Target: under 200 ms per sign-in.
#include "services/app_config.h"
#include "services/app_updater_service.h"
#include "app/velmorant_application.h"
#include "app/velmorant_main_window.h"
#include "bench_shop_config.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/app_theme.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "shell/login_screen.h"
#include "shell/pos_shell_page.h"
#include "support/fixed_clock.h"
#include "support/recording_process_runner.h"
#include "support/test_backend.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using namespace velmorant;

constexpr int kOperators = 10;
constexpr double kTargetMilliseconds = 200;

QString pinOf(int n) { return QString::number(1000 + n); }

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

// A new shop: set up by its owner (PIN 1000) on a first start, then given
// nine cashiers (PINs 1001 to 1009).
std::unique_ptr<Shop> staffedShop() {
  auto shop = std::make_unique<Shop>();
  shop->config = configFor(shop->dir);
  shop->config.ensureLocalDirectories();
  QtProcessRunner runner(false);
  VelmorantController first(shop->config, runner);
  const bool setUp = testing::waitForTask(
      first.completeOwnerOnboarding({.shopName = QStringLiteral("Ama Gold Traders"),
                                     .phone = QStringLiteral("0244000111"),
                                     .ownerName = QStringLiteral("Ama Mensah"),
                                     .ownerEmail = QStringLiteral("ama@example.com"),
                                     .pin = pinOf(0),
                                     .address = std::nullopt,
                                     .taxProfileCode = QStringLiteral("universal_flexible")}));
  if (!setUp) {
    std::fprintf(stderr, "sign_in_bench: the shop could not be set up: %s\n",
                 qPrintable(first.statusMessage()));
    std::abort();
  }
  const QString databasePath = first.databasePath();
  const SyncContext scope = first.syncContext();
  first.dispose();
  SqliteLocalStore store(databasePath);
  store.runInImmediateTransaction([&] {
    for (int n = 1; n < kOperators; ++n) {
      store.saveUser(UserAccount{
          .id = QStringLiteral("cashier-%1").arg(n),
          .username = QStringLiteral("cashier%1").arg(n),
          .displayName = QStringLiteral("Cashier %1").arg(n),
          .role = UserRole::cashier,
          .tenantId = scope.tenantId,
          .storeId = scope.storeId,
          .branchId = scope.branchId,
          .deviceId = scope.deviceId,
          .pinHash = PinDigest::hash(pinOf(n)),
      });
    }
  });
  return shop;
}

// Notes the first paint of a widget with the given name after reset().
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QString name) : m_name(std::move(name)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  void reset() { m_seen = false; }
  bool seen() const { return m_seen; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_seen && event->type() == QEvent::Paint && watched->objectName() == m_name) {
      m_seen = true;
    }
    return false;
  }

 private:
  QString m_name;
  bool m_seen = false;
};

bool runUntil(PaintWatch& watch) {
  for (int round = 0; round < 200 && !watch.seen(); ++round) QCoreApplication::processEvents();
  return watch.seen();
}

// The PIN typed at each attempt, counted from 0.
using AttemptPin = QString (*)(int attempt);

void signIn(benchmark::State& state, AttemptPin pinOfAttempt, bool expectSignIn) {
  const std::unique_ptr<Shop> fresh = staffedShop();
  const Shop& shop = *fresh;
  testing::FixedClock clock(UtcDateTime::fromUtcFields(2026, 5, 4, 10));
  testing::RecordingProgramExit programExit;
  QtProcessRunner runner(false);
  VelmorantMainWindow window(std::make_unique<AppUpdaterService>(
      shop.config, AppUpdaterOptions::forConfig(shop.config), runner, programExit));
  auto* page = qobject_cast<PosShellPage*>(window.centralWidget());
  window.resize(1366, 768);
  window.show();
  for (int round = 0; round < 100 && !(page->painted() && page->startFinished()); ++round) {
    QCoreApplication::processEvents();
  }
  if (page->controller().availableUsers().size() != kOperators) {
    state.SkipWithError("the shop does not have its 10 operators");
    return;
  }
  // The shell frame, or the sign-in's status box once the check is over.
  PaintWatch shellPainted(QStringLiteral("shellPageFrame"));
  PaintWatch statusPainted(QStringLiteral("loginStatusBox"));
  int attempt = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString pin = pinOfAttempt(attempt++);
    auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
    if (login == nullptr) {
      state.SkipWithError("the sign-in screen is not shown");
      break;
    }
    for (const QChar digit : pin) login->handleKeypad(QString(digit));
    QCoreApplication::processEvents();
    shellPainted.reset();
    statusPainted.reset();
    state.ResumeTiming();

    login->fireAutoSubmit();
    bool painted = false;
    if (expectSignIn) {
      painted = runUntil(shellPainted);
    } else {
      // Past "Checking PIN...": the paint that shows the cleared screen.
      for (int round = 0; round < 200 && (login->isChecking() || !statusPainted.seen()); ++round) {
        if (login->isChecking()) statusPainted.reset();
        QCoreApplication::processEvents();
      }
      painted = statusPainted.seen() && !login->isChecking() && login->pinText().isEmpty();
    }

    state.PauseTiming();
    const bool signedIn = page->controller().currentUser().has_value();
    if (!painted || signedIn != expectSignIn) {
      state.SkipWithError(page->controller().statusMessage().toStdString().c_str());
      break;
    }
    if (!signedIn && !page->controller().authenticateByPin(pinOf(0))) {
      state.SkipWithError(page->controller().statusMessage().toStdString().c_str());
      break;
    }
    page->controller().logout();
    for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clock.advanceSeconds(16 * 60);
    state.ResumeTiming();
  }
  state.counters["target_ms"] = kTargetMilliseconds;
}

QString lastCashiersPin(int) { return pinOf(kOperators - 1); }
// 0000 to 0999: no operator's PIN.
QString wrongPin(int attempt) {
  return QStringLiteral("%1").arg(attempt % 1000, 4, 10, QLatin1Char('0'));
}

void BM_SignInScreenToShellFrame10Operators(benchmark::State& state) {
  signIn(state, lastCashiersPin, true);
}
BENCHMARK(BM_SignInScreenToShellFrame10Operators)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SignInScreenWrongPin10Operators(benchmark::State& state) { signIn(state, wrongPin, false); }
BENCHMARK(BM_SignInScreenWrongPin10Operators)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  VelmorantApplication application(argc, argv);
  AppTheme::apply(application);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
