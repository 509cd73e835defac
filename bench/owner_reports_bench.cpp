// The owner reports page over a shop file holding a year of a busy counter
// (see sales_year.h: 100,000 sales, 2,000 products, 500 customers, a shift a
// day), offscreen, on 31 December of that year:
// - "All history" from a new page to its first painted frame, and a change
//   of range on a page already shown ("All history" to "This month"), each
//   with the controller's two sales reports of a build (the range's and
//   today's) read from the shop file;
// - the same two with those reports already made, so what is timed is the
//   page's own share alone: reading the catalogue, customers and shifts
//   (a new page; a range change reuses what the page read at the
//   controller's last change), the receipt and stock figures, the key
//   figures, the shown tab's lists and cards, laying it all out and
//   painting it. Target: under 30 ms.
#include "services/app_config.h"
#include "bench_shop_config.h"
#include "core_domain/clock.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/app_theme.h"
#include "features/reports/owner_reports_page.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "sales_year.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace {

const QString kOwnerPin = QStringLiteral("2580");

using namespace velmorant;
using namespace velmorant::bench;

const UtcDateTime kNow = UtcDateTime::fromUtcFields(2025, 12, 31, 15);
constexpr int kPageWidth = 1294;  // a 1366 px window less the collapsed sidebar
constexpr int kPageHeight = 710;  // a 768 px window less the header bar

struct Shop {
  QTemporaryDir dir;
  AppConfig config;
  QtProcessRunner runner{false};
  std::unique_ptr<VelmorantController> controller;
};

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
  shop->config = benchmarks::benchShopConfig(shop->dir);
  QString databasePath;
  SyncContext scope;
  {
    VelmorantController first(shop->config, shop->runner);
    databasePath = first.databasePath();
    scope = first.syncContext();
  }
  Year data = buildYear();
  SqliteLocalStore store(databasePath);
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

// The controller's reports, each made once and then handed out again.
OwnerSalesReportSource madeReports(VelmorantController& controller) {
  auto made = std::make_shared<
      std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<const SalesReportSummary>>>();
  return [made, &controller](const SalesReportFilter& filter) {
    const auto key = std::make_pair(filter.start ? filter.start->microsecondsSinceEpoch() : -1,
                                    filter.end ? filter.end->microsecondsSinceEpoch() : -1);
    auto found = made->find(key);
    if (found == made->end()) {
      found = made->emplace(key, std::make_shared<const SalesReportSummary>(
                                     controller.buildSalesReport(filter)))
                  .first;
    }
    return found->second;
  };
}

// Lays the page out, paints it once and lets the previous build go.
void paint(ReportsPage& page) {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QPixmap frame = page.grab();
  benchmark::DoNotOptimize(frame.cacheKey());
}

std::unique_ptr<ReportsPage> newPage(VelmorantController& controller, ReportsDateRange range,
                                     OwnerSalesReportSource source) {
  auto page = std::make_unique<ReportsPage>(controller, range, std::move(source));
  page->resize(kPageWidth, kPageHeight);
  page->show();
  return page;
}

bool showsTheYear(const ReportsPage& page) {
  return page.data().sales().size() == static_cast<std::size_t>(kSales);
}

void firstPaint(benchmark::State& state, bool reportsMade) {
  Shop& shop = tradingShop();
  const OwnerSalesReportSource made = madeReports(*shop.controller);
  // The reports are made before the timing starts.
  if (reportsMade) newPage(*shop.controller, ReportsDateRange::all, made).reset();
  for (auto _ : state) {
    auto page = newPage(*shop.controller, ReportsDateRange::all,
                        reportsMade ? made : OwnerSalesReportSource{});
    paint(*page);
    state.PauseTiming();
    if (!showsTheYear(*page)) state.SkipWithError("the page does not show the whole year");
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["sales"] = double(kSales);
}

void rangeChange(benchmark::State& state, bool reportsMade) {
  Shop& shop = tradingShop();
  auto page = newPage(*shop.controller, ReportsDateRange::all,
                      reportsMade ? madeReports(*shop.controller) : OwnerSalesReportSource{});
  paint(*page);
  if (reportsMade) {
    // The month's reports are made before the timing starts.
    page->selectRange(ReportsDateRange::month);
    page->rebuildNow();
    page->selectRange(ReportsDateRange::all);
    page->rebuildNow();
    paint(*page);
  }
  for (auto _ : state) {
    page->selectRange(ReportsDateRange::month);
    page->rebuildNow();
    paint(*page);
    state.PauseTiming();
    if (page->data().sales().empty()) state.SkipWithError("December shows no sales");
    page->selectRange(ReportsDateRange::all);
    page->rebuildNow();
    paint(*page);
    state.ResumeTiming();
  }
  state.counters["sales"] = double(kSales);
}

void BM_AllHistoryFirstPaint(benchmark::State& state) { firstPaint(state, false); }
void BM_AllHistoryFirstPaintPageShare(benchmark::State& state) { firstPaint(state, true); }
void BM_RangeChange(benchmark::State& state) { rangeChange(state, false); }
void BM_RangeChangePageShare(benchmark::State& state) { rangeChange(state, true); }

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppTheme::apply(application);
  Clock::setSource([] { return kNow; });
  benchmark::RegisterBenchmark("owner_reports:all_history_first_paint", BM_AllHistoryFirstPaint)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("owner_reports:range_change", BM_RangeChange)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("owner_reports:all_history_first_paint/page_share",
                               BM_AllHistoryFirstPaintPageShare)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("owner_reports:range_change/page_share", BM_RangeChangePageShare)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Clock::setSource({});
  return 0;
}
