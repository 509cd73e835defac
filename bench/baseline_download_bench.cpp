// A shop recovery's whole baseline download: 100 pages of 500 items (50 000
// product records) pulled from the test backend over loopback, each page
// read, its items and revisions checked and kept in download order. Each
// iteration is one approveRegisterAndDownloadBaseline: the device
// registration and the device's sign-in (two small requests) and the 100
// page requests. Target: under 3 s per download.
#include "data_remote/http_cloud_shop_recovery_port.h"

#include "support/test_backend_cloud_routes.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace velmorant;

void BM_FullBaselineDownload(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  testing::TestBackend backend;
  testing::TestCloudRoutes cloud(backend);
  cloud.addTenant(QStringLiteral("t1"), QStringLiteral("org-1"));
  cloud.addStore(QStringLiteral("t1"), QStringLiteral("s1"), QStringLiteral("Adum Gold"));
  cloud.addBranch(QStringLiteral("t1"), QStringLiteral("s1"), QStringLiteral("b1"),
                  QStringLiteral("Main counter"));
  cloud.addAccount({.email = QStringLiteral("owner@adum-gold.test"),
                    .password = QStringLiteral("gold-shop-2026"),
                    .tenantId = QStringLiteral("t1")});
  cloud.addBaselineProducts(QStringLiteral("t1"), QStringLiteral("s1"), QStringLiteral("b1"),
                            pages * HttpCloudShopRecoveryPort::kBaselinePageSize);

  HttpCloudShopRecoveryPort port(backend.baseUrl());
  const CloudShopRecoveryLoginResult login = testing::waitForTask(port.loadRecoveryOptions(
      QStringLiteral("owner@adum-gold.test"), QStringLiteral("gold-shop-2026")));
  std::int64_t n = 0;
  std::size_t items = 0;
  for (auto _ : state) {
    const CloudShopRecoveryApplyResult result =
        testing::waitForTask(port.approveRegisterAndDownloadBaseline(
            QStringLiteral("Rebuilt PC"), QStringLiteral("local_device_%1").arg(++n),
            login.options.at(0), QStringLiteral("gold-shop-2026"), login.session));
    if (result.baselinePages != pages) state.SkipWithError("the download did not complete");
    items = result.baselineItems.size();
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["items_per_s"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullBaselineDownload)
    ->Arg(100)
    ->ArgName("pages")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
