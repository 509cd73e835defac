// A shop recovery's rebuild of a 50,000-item cloud baseline (the largest a
// recovery downloads: 100 pages of 500) through the application controller,
// inside one immediate transaction as the recovery runs it: every item's
// deletion and scope checks, the dispatch on its entity type, the lenient
// reading of each field, the category and unit type lookups and the
// product's upsert. Beside it, raw SQLite writing the same 50,000 product
// rows in one immediate transaction with one statement prepared once. Both
// roll back at the end so every round starts from the same shop. The
// rebuild writes no audit rows or sync tasks: target within 1.5x.
#include "services/app_config.h"
#include "bench_shop_config.h"
#include "core_domain/json_map.h"
#include "data_local/pos_repository.h"
#include "data_remote/cloud_shop_recovery.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"
#include "ratio_report.h"
#include "support/fixed_clock.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace velmorant {

// The benchmark's way to the rebuild, which only a recovery calls.
class VelmorantControllerTestAccess {
 public:
  // The rebuild inside one immediate transaction that is then rolled back.
  static VelmorantController::CloudRecoveryBaselineApplyReport applyAndRollBack(
      VelmorantController& controller, const std::vector<JsonMap>& items,
      const CloudShopRecoveryOption& option) {
    struct RollBack {};
    VelmorantController::CloudRecoveryBaselineApplyReport report;
    try {
      controller.m_state->repository->runInImmediateTransaction([&] {
        report = controller.applyCloudRecoveryBaseline(items, QStringLiteral("owner@adum.test"),
                                                       QStringLiteral("device-recovered"),
                                                       QStringLiteral("admin-recovered"), option);
        throw RollBack{};
      });
    } catch (const RollBack&) {
    }
    return report;
  }
};

}  // namespace velmorant

namespace {

using namespace velmorant;

constexpr int kItems = 50000;
const CloudShopRecoveryOption kOption{.key = QStringLiteral("t-adum:s-adum:b-main"),
                                      .tenantId = QStringLiteral("t-adum"),
                                      .storeId = QStringLiteral("s-adum"),
                                      .branchId = QStringLiteral("b-main"),
                                      .storeName = QStringLiteral("Adum Gold Traders"),
                                      .branchName = QStringLiteral("Main counter")};

AppConfig configFor(const QTemporaryDir& dir) { return benchmarks::benchShopConfig(dir); }

// Product items as the cloud sends them: scope ids on the item, the record
// under "payload", numbers partly as text.
std::vector<JsonMap> baselineItems() {
  std::vector<JsonMap> items;
  items.reserve(kItems);
  for (int n = 0; n < kItems; ++n) {
    const std::string id = "product-" + std::to_string(n);
    JsonMap payload = JsonMap::object();
    payload["id"] = id;
    payload["sku"] = "SKU-" + std::to_string(n);
    payload["name"] = "Product " + std::to_string(n);
    payload["categoryId"] = "jewellery";
    payload["unitType"] = "gram_weight";
    payload["unitPrice"] = std::to_string(12 + n % 40) + ".50";
    payload["stockOnHand"] = n % 90;
    payload["costPrice"] = 7.5;
    payload["barcode"] = "600" + std::to_string(1000000 + n);
    payload["isAvailable"] = true;
    payload["updatedAt"] = "2026-02-27T10:00:00.000Z";
    JsonMap item = JsonMap::object();
    item["entityType"] = "product";
    item["entityId"] = id;
    item["operation"] = "upsert";
    item["tenantId"] = "t-adum";
    item["storeId"] = "s-adum";
    item["branchId"] = "b-main";
    item["revision"] = std::to_string(n + 1);
    item["payload"] = std::move(payload);
    items.push_back(std::move(item));
  }
  return items;
}

struct Shop {
  Shop()
      : config(configFor(dir)), controller(std::make_unique<VelmorantController>(config, runner)) {}

  QTemporaryDir dir;
  QtProcessRunner runner{false};
  velmorant::testing::FixedClock clock{UtcDateTime::fromUtcFields(2026, 3, 2, 9)};
  AppConfig config;
  std::unique_ptr<VelmorantController> controller;
};

void BM_ControllerBaselineApply(benchmark::State& state) {
  Shop shop;
  const std::vector<JsonMap> items = baselineItems();
  for (auto _ : state) {
    const auto report =
        VelmorantControllerTestAccess::applyAndRollBack(*shop.controller, items, kOption);
    if (report.appliedItems != kItems) state.SkipWithError("not every item was applied");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

// The floor: the same product rows in one immediate transaction on a
// connection of its own with the store's settings, then rolled back.
void BM_RawBaselineInsert(benchmark::State& state) {
  Shop shop;
  const QString path = shop.controller->databasePath();
  shop.controller.reset();
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
  db.exec("PRAGMA synchronous = FULL; PRAGMA busy_timeout = 5000;");
  SQLite::Statement begin(db, "BEGIN IMMEDIATE;");
  SQLite::Statement rollback(db, "ROLLBACK;");
  SQLite::Statement upsert(
      db,
      "INSERT INTO products (id, sku, name, category_id, tenant_id, store_id, branch_id,"
      " device_id, barcode, image_url, unit_price, cost_price, stock_on_hand, reorder_level,"
      " is_available, unit_type, is_favorite, pos_color, is_stock_tracked, expiry_date,"
      " updated_at) VALUES (?1, ?2, ?3, 'jewellery', 't-adum', 's-adum', 'b-main',"
      " 'device-recovered', ?4, NULL, ?5, 7.5, ?6, 0, 1, 'gram_weight', 0, NULL, 1, NULL,"
      " '2026-02-27T10:00:00.000Z') ON CONFLICT(id) DO UPDATE SET sku = excluded.sku,"
      " name = excluded.name, category_id = excluded.category_id,"
      " tenant_id = excluded.tenant_id, store_id = excluded.store_id,"
      " branch_id = excluded.branch_id, device_id = excluded.device_id,"
      " barcode = excluded.barcode, image_url = excluded.image_url,"
      " unit_price = excluded.unit_price, cost_price = excluded.cost_price,"
      " stock_on_hand = excluded.stock_on_hand, reorder_level = excluded.reorder_level,"
      " is_available = excluded.is_available, unit_type = excluded.unit_type,"
      " is_favorite = excluded.is_favorite, pos_color = excluded.pos_color,"
      " is_stock_tracked = excluded.is_stock_tracked, expiry_date = excluded.expiry_date,"
      " updated_at = excluded.updated_at");
  for (auto _ : state) {
    begin.reset();
    begin.exec();
    for (int n = 0; n < kItems; ++n) {
      upsert.reset();
      upsert.bind(1, "product-" + std::to_string(n));
      upsert.bind(2, "SKU-" + std::to_string(n));
      upsert.bind(3, "Product " + std::to_string(n));
      upsert.bind(4, "600" + std::to_string(1000000 + n));
      upsert.bind(5, 12.5 + n % 40);
      upsert.bind(6, static_cast<std::int64_t>(n % 90));
      upsert.exec();
    }
    rollback.reset();
    rollback.exec();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::RegisterBenchmark("store:baseline_50000", BM_ControllerBaselineApply)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("raw:baseline_50000", BM_RawBaselineInsert)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return velmorant::bench::runWithRatios(argc, argv, {{"baseline_50000", 1.5}});
}
