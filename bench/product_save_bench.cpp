// A product save through the application controller in a catalogue of
// 10,000 products, with the owner signed in on a terminal not linked to the
// cloud (the forced sync run after the save returns at once): the checks,
// the categories and unit types read, the SKU check through the SKU indexes,
// the queued change with the tasks it supersedes, the one-transaction batch
// and the audit events. Beside each, raw SQLite doing the floor of that
// write in one immediate transaction with statements prepared once:
// - new_product: a new product with a generated SKU; the floor is the
//   product's upsert, its task's insert and its audit event;
// - product_edit: one product edited again and again, its stock changed
//   each time, each edit superseding the queued task of the one before; the
//   floor adds the archiving of that task, its removal from the queue, the
//   audit event of the supersession, and the stock change's movement with
//   its queued task and audit event.
// Target: within 3x.
#include "services/app_config.h"
#include "bench_shop_config.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/json_map.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "ratio_report.h"
#include "support/fixed_clock.h"
#include "support/test_backend.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

using namespace velmorant;

// The catalogue holds n from 0 to 9,999, so the value itself serves below as the number of a
// product that is in no shop.
constexpr int kCatalogue = 10000;
// The same PIN is stored on the owner's account and given at the sign-in, so both follow from this
// constant.
const QString kOwnerPin = QStringLiteral("2580");

// The number is padded with zeros to six digits, so 5000 gives product-5000 with SKU-005000. The
// edit benchmarks spell out both strings, so a change of format here must be made there too.
Product catalogueProduct(int n, const SyncContext& scope) {
  return Product{.id = QStringLiteral("product-%1").arg(n),
                 .sku = QStringLiteral("SKU-%1").arg(n, 6, 10, QLatin1Char('0')),
                 .name = QStringLiteral("Product %1").arg(n),
                 .categoryId = QStringLiteral("general"),
                 .tenantId = scope.tenantId,
                 .storeId = scope.storeId,
                 .branchId = scope.branchId,
                 .deviceId = scope.deviceId,
                 .unitPrice = 12.5,
                 .stockOnHand = 40,
                 .costPrice = 7.5,
                 .reorderLevel = 5,
                 .customUnitTypeName = QStringLiteral("unit"),
                 .updatedAt = UtcDateTime::fromUtcFields(2026, 1, 1)};
}

// A shop of its own per benchmark (a catalogue of 10,000 products and an
// owner with a PIN), the controller started on it and the owner signed in.
struct Shop {
  // The first controller creates the database and the scope, the store then fills it, and a second
  // controller starts on the full catalogue. The inner block ends the first controller before the
  // store opens the same file, so its path and scope are copied to members first.
  Shop() : config(benchmarks::benchShopConfig(dir)) {
    {
      VelmorantController first(config, runner);
      databasePath = first.databasePath();
      scope = first.syncContext();
    }
    SqliteLocalStore store(databasePath);
    // One transaction around all 10,000 products and the owner means one commit for the seeding
    // instead of one for each row.
    store.runInImmediateTransaction([&] {
      for (int n = 0; n < kCatalogue; ++n) store.upsertProduct(catalogueProduct(n, scope));
      store.saveUser(benchmarks::benchStaffAccount(scope, QStringLiteral("owner-1"),
                                                   QStringLiteral("owner"), QStringLiteral("Owner"),
                                                   UserRole::owner, kOwnerPin));
    });
    // The variable stays in scope to the end of the constructor, so the store is disposed here,
    // before the controller opens the same database.
    store.dispose();
    controller = std::make_unique<VelmorantController>(config, runner);
    // The result is kept rather than checked here, because a constructor has no benchmark state to
    // report a failed sign-in to.
    signedIn = controller->authenticateByPin(kOwnerPin);
  }

  // Members are built in this order and destroyed in reverse. The directory comes first because
  // the config is made from it, and it is removed last, after the controller working on the
  // database inside it is gone.
  QTemporaryDir dir;
  QtProcessRunner runner{false};
  // Declared ahead of the controller, so the clock is already set when either controller starts.
  // The benchmarks move it on by hand, and rawWrites reads the time through Clock::now() after
  // doing so.
  velmorant::testing::FixedClock clock{UtcDateTime::fromUtcFields(2026, 5, 4, 10)};
  AppConfig config;
  QString databasePath;
  SyncContext scope;
  std::unique_ptr<VelmorantController> controller;
  bool signedIn = false;
};

// Neither a product id nor a SKU is set, which makes the save a new product. The number keeps
// names and barcodes apart: 7 gives "Bench product 7" and barcode 6007.
VelmorantController::ProductInput newProduct(int n) {
  return VelmorantController::ProductInput{.name = QStringLiteral("Bench product %1").arg(n),
                                           .category = QStringLiteral("General"),
                                           .unitPrice = 9.5,
                                           .costPrice = 6,
                                           .stockOnHand = 24,
                                           .restockAlertLevel = 4,
                                           .barcode = QStringLiteral("600%1").arg(n)};
}

// Waits for the save to finish, so the time measured covers the whole task and not just its start.
// A save that reports failure marks the benchmark as failed with the controller's own status
// message.
void save(benchmark::State& state, Shop& shop, const VelmorantController::ProductInput& input) {
  if (!velmorant::testing::waitForTask(shop.controller->saveOrUpdateProduct(input))) {
    state.SkipWithError(shop.controller->statusMessage().toStdString().c_str());
  }
}

void BM_ControllerNewProduct(benchmark::State& state) {
  // Built outside the loop, so the seeding is not timed. The library may call this function
  // several times while it looks for an iteration count; a fresh shop each time lets n start again
  // at 0 without meeting products of an earlier call.
  Shop shop;
  // An error set before the loop leaves the loop with no iterations, so no return is needed here.
  if (!shop.signedIn) state.SkipWithError("the owner could not sign in");
  int n = 0;
  for (auto _ : state) {
    // Gives each save a time one second after the one before.
    shop.clock.advanceSeconds(1);
    save(state, shop, newProduct(n++));
  }
}

void BM_ControllerProductEdit(benchmark::State& state) {
  Shop shop;
  if (!shop.signedIn) state.SkipWithError("the owner could not sign in");
  // Takes the name, category, prices and barcode of new product 0, then the id and SKU of
  // catalogue product 5000, so the save changes an existing product and leaves its SKU as it was.
  VelmorantController::ProductInput edit = newProduct(0);
  edit.productId = QStringLiteral("product-5000");
  edit.sku = QStringLiteral("SKU-005000");
  int n = 0;
  for (auto _ : state) {
    shop.clock.advanceSeconds(1);
    // The stock runs from 24 to 33 and starts over, so it differs from the stored value at each
    // edit: from 40 to 24 at first, then up by 1, and down by 9 after 33. An unchanged stock would
    // leave out the movement the floor counts.
    edit.stockOnHand = 24 + (n++ % 10);
    save(state, shop, edit);
  }
}

// The floor of either write, in one immediate transaction on a connection of
// its own with the store's settings: the product's upsert, its sync task's
// insert and its audit event; with `sameProduct` one product is written again
// and again with another stock, each time archiving and removing the task of
// the write before and auditing that, and storing, queueing and auditing the
// stock change's movement.
void rawWrites(benchmark::State& state, bool sameProduct) {
  Shop shop;
  // Opened without the create flag, so the file must exist already; the shop has made and filled
  // it.
  SQLite::Database db(shop.databasePath.toStdString(), SQLite::OPEN_READWRITE);
  // Both settings belong to the connection and are not kept in the file, so they must be set here.
  // The timeout lets a statement that meets a lock wait up to five seconds, as the shop's
  // controller is still alive beside this connection.
  db.exec("PRAGMA synchronous = FULL; PRAGMA busy_timeout = 5000;");
  // IMMEDIATE takes the write lock at the start, so a wait for another writer happens here and not
  // at the first insert.
  SQLite::Statement begin(db, "BEGIN IMMEDIATE;");
  SQLite::Statement commit(db, "COMMIT;");
  // One statement serves both cases: a new id is inserted, while product-5000 meets its own row
  // and is updated in place. The fixed price, cost and reorder level are those of newProduct.
  SQLite::Statement upsert(
      db,
      "INSERT INTO products (id, sku, name, category_id, tenant_id, store_id, branch_id,"
      " device_id, barcode, image_url, unit_price, cost_price, stock_on_hand, reorder_level,"
      " is_available, unit_type, is_favorite, pos_color, is_stock_tracked, expiry_date,"
      " updated_at) VALUES (?1, ?2, ?3, 'general', ?4, ?5, ?6, ?7, ?8, NULL, 9.5, 6, ?9, 4, 1,"
      " 'unit', 0, NULL, 1, NULL, ?10) ON CONFLICT(id) DO UPDATE SET sku = excluded.sku,"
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
  // The superseded task: archived as resolved, then removed from the queue.
  SQLite::Statement archive(
      db,
      "INSERT INTO resolved_sync_tasks (resolution_id, task_id, entity_type, entity_id,"
      " operation, payload_json, tenant_id, store_id, branch_id, device_id, idempotency_key,"
      " sequence_number, retry_count, state, created_at, resolved_at, resolution_reason)"
      " SELECT 'resolved-' || id, id, entity_type, entity_id, operation, payload_json,"
      " tenant_id, store_id, branch_id, device_id, idempotency_key, sequence_number,"
      " retry_count, state, created_at, ?2, 'superseded' FROM sync_tasks WHERE id = ?1");
  SQLite::Statement removeTask(db, "DELETE FROM sync_tasks WHERE id = ?1");
  // Several parameters fill more than one column: ?2 is the entity and the local record, ?5 to ?8
  // the scope and the local scope, ?8 also the creating device, and ?9 both creation times.
  SQLite::Statement insertTask(
      db,
      "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, tenant_id,"
      " store_id, branch_id, device_id, local_record_id, local_tenant_id, local_store_id,"
      " local_branch_id, local_device_id, created_by_device_id, created_at_local,"
      " conflict_status, idempotency_key, sequence_number, retry_count,"
      " requires_manager_review, state, created_at)"
      " VALUES (?1, ?12, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?2, ?5, ?6, ?7, ?8, ?8, ?9,"
      " 'none', ?10, ?11, 0, 0, 'pending', ?9)");
  // The fixed type, reference and operator repeat those in movementPayload below, so the row and
  // its task agree on them.
  SQLite::Statement insertMovement(
      db,
      "INSERT INTO stock_movements (id, product_id, tenant_id, store_id, branch_id, device_id,"
      " quantity_delta, type, occurred_at, sale_id, reference, operator_id, conflict_status)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'correction', ?8, NULL, 'Product save', 'owner-1',"
      " 'none')");
  const SyncContext& scope = shop.scope;
  const std::string tenant = scope.tenantId.toStdString();
  const std::string store = scope.storeId.toStdString();
  const std::string branch = scope.branchId.toStdString();
  const std::string device = scope.deviceId.toStdString();
  // Encoded once before the loop, so the floor holds no JSON work, and shared by the product tasks
  // of all iterations.
  const std::string payload =
      json::encode(catalogueProduct(kCatalogue, scope).toMap()).toStdString();
  // Also encoded once. The movement rows get their own id and change in the loop, while the
  // payload of their tasks stays at move-0 and a change of 1.
  const std::string movementPayload =
      json::encode(StockMovement{.id = QStringLiteral("move-0"),
                                 .productId = QStringLiteral("product-5000"),
                                 .tenantId = scope.tenantId,
                                 .storeId = scope.storeId,
                                 .branchId = scope.branchId,
                                 .deviceId = scope.deviceId,
                                 .quantityDelta = 1,
                                 .type = StockMovementType::correction,
                                 .occurredAt = Clock::now(),
                                 .reference = QStringLiteral("Product save"),
                                 .operatorId = QStringLiteral("owner-1")}
                       .toMap())
          .toStdString();
  // The entity type is fixed to product, so the events for a superseded task and for a stock
  // change are also filed under the product's id.
  SQLite::Statement audit(
      db,
      "INSERT INTO audit_events (id, event_type, occurred_at, tenant_id, store_id, branch_id,"
      " device_id, actor_user_id, actor_role, entity_type, entity_id, detail_json)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'owner-1', 'owner', 'product', ?8, ?9)");
  // The statement is reset before binding because SQLite refuses new values on a statement that
  // has run and was not reset. A reset keeps the old values, so all nine are bound again.
  const auto writeAudit = [&](const std::string& auditId, const char* eventType,
                              const std::string& at, const std::string& productId,
                              const std::string& details) {
    audit.reset();
    audit.bind(1, auditId);
    audit.bind(2, eventType);
    audit.bind(3, at);
    audit.bind(4, tenant);
    audit.bind(5, store);
    audit.bind(6, branch);
    audit.bind(7, device);
    audit.bind(8, productId);
    audit.bind(9, details);
    audit.exec();
  };
  // Queues either kind of task, for a product or for a stock movement. The idempotency key is made
  // from the task id, so task-7 gets idem-task-7 and two tasks never share a key.
  const auto queueTask = [&](const std::string& taskId, const char* entityType,
                             const std::string& entityId, const char* operation,
                             const std::string& taskPayload, const std::string& at,
                             std::int64_t sequence) {
    insertTask.reset();
    insertTask.bind(1, taskId);
    insertTask.bind(2, entityId);
    insertTask.bind(3, operation);
    insertTask.bind(4, taskPayload);
    insertTask.bind(5, tenant);
    insertTask.bind(6, store);
    insertTask.bind(7, branch);
    insertTask.bind(8, device);
    insertTask.bind(9, at);
    insertTask.bind(10, "idem-" + taskId);
    insertTask.bind(11, sequence);
    insertTask.bind(12, entityType);
    insertTask.exec();
  };
  std::int64_t n = 0;
  // Product and movement tasks draw from this one counter, which is raised before use. Edits take
  // two numbers per iteration, 1 and 2 and then 3 and 4; new products take one.
  std::int64_t sequence = 0;
  std::int64_t stock = 40;  // the catalogue product's
  for (auto _ : state) {
    shop.clock.advanceSeconds(1);
    const std::string id = sameProduct ? std::string("product-5000") : "bench-" + std::to_string(n);
    // Read once, so all rows of one iteration carry the same time.
    const std::string now = Clock::now().toIsoString().toStdString();
    // From here to the commit is one transaction, so an iteration pays for one commit however many
    // rows it writes.
    begin.reset();
    begin.exec();
    upsert.reset();
    upsert.bind(1, id);
    upsert.bind(2, sameProduct ? std::string("SKU-005000") : "BENC-" + std::to_string(n));
    upsert.bind(3, "Bench product " + std::to_string(n));
    upsert.bind(4, tenant);
    upsert.bind(5, store);
    upsert.bind(6, branch);
    upsert.bind(7, device);
    upsert.bind(8, "600" + std::to_string(n));
    upsert.bind(9, static_cast<std::int64_t>(24 + n % 10));
    upsert.bind(10, now);
    upsert.exec();
    // The first edit in a fresh shop has no earlier task. From then on the task of the edit before
    // is named by n - 1, so edit 7 replaces task-6. Archiving must come before the delete, because
    // it copies the row out of the queue.
    if (sameProduct && n > 0) {
      const std::string previous = "task-" + std::to_string(n - 1);
      archive.reset();
      archive.bind(1, previous);
      archive.bind(2, now);
      archive.exec();
      removeTask.reset();
      removeTask.bind(1, previous);
      removeTask.exec();
    }
    queueTask("task-" + std::to_string(n), "product", id, sameProduct ? "update" : "create",
              payload, now, ++sequence);
    const std::int64_t newStock = 24 + n % 10;
    // The first edit gives 24 - 40 = -16, the next 25 - 24 = 1, and the step from 33 back to 24
    // gives -9. New products ignore the value.
    const std::int64_t change = newStock - stock;
    if (sameProduct && change != 0) {
      const std::string movementId = "move-" + std::to_string(n);
      insertMovement.reset();
      insertMovement.bind(1, movementId);
      insertMovement.bind(2, id);
      insertMovement.bind(3, tenant);
      insertMovement.bind(4, store);
      insertMovement.bind(5, branch);
      insertMovement.bind(6, device);
      insertMovement.bind(7, change);
      insertMovement.bind(8, now);
      insertMovement.exec();
      queueTask("task-move-" + std::to_string(n), "stock_movement", movementId, "create",
                movementPayload, now, ++sequence);
    }
    // Joined as plain text without the encoder, with the stock as its one changing part: n = 3
    // gives 27.
    const std::string details =
        "{\"sku\":\"SKU-005000\",\"stockOnHand\":" + std::to_string(24 + n % 10) +
        ",\"categoryId\":\"general\",\"unitType\":\"unit\",\"isFavorite\":false,"
        "\"isStockTracked\":true}";
    writeAudit("audit-" + std::to_string(n), sameProduct ? "product.updated" : "product.created",
               now, id, details);
    // The same condition as for the archiving above, so an event is written exactly when a task
    // was replaced.
    if (sameProduct && n > 0) {
      writeAudit("audit-superseded-" + std::to_string(n), "sync_queue.superseded", now, id,
                 "{\"supersededCount\":1,\"replacementTaskId\":\"task-" + std::to_string(n) +
                     "\"}");
    }
    if (sameProduct && change != 0) {
      // The sign of the change picks the event: -9 is written as adjusted, 1 as restocked.
      writeAudit("audit-stock-" + std::to_string(n),
                 change < 0 ? "product.adjusted" : "product.restocked", now, id,
                 "{\"quantityDelta\":" + std::to_string(change) +
                     ",\"reason\":\"Correction\",\"reference\":\"Product save\","
                     "\"stockOnHand\":" +
                     std::to_string(newStock) + "}");
      // Remembered so that the next change is counted from the stock just written and not from the
      // catalogue's 40.
      stock = newStock;
    }
    commit.reset();
    commit.exec();
    ++n;
  }
}

void BM_RawNewProduct(benchmark::State& state) { rawWrites(state, false); }
void BM_RawProductEdit(benchmark::State& state) { rawWrites(state, true); }

}  // namespace

int main(int argc, char** argv) {
  // Created before any benchmark runs, since Qt's event handling needs an application object and
  // the controllers are built inside the benchmarks.
  QCoreApplication application(argc, argv);
  // The text after the colon is the same for the controller's and the raw benchmark and is
  // repeated as a key in the runWithRatios call, so the three must be renamed together.
  benchmark::RegisterBenchmark("store:new_product", BM_ControllerNewProduct)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("raw:new_product", BM_RawNewProduct)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("store:product_edit", BM_ControllerProductEdit)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("raw:product_edit", BM_RawProductEdit)
      ->Unit(benchmark::kMicrosecond);
  // The 3.0 beside each name is the target of three times the floor, and the result becomes the
  // exit code of the program.
  return velmorant::bench::runWithRatios(argc, argv, {{"new_product", 3.0}, {"product_edit", 3.0}});
}
