// Writing one completed sale (three lines, two payments, three stock
// movements and one sync task) through the store's sale mutation batch,
// beside the same rows written by plain prepared statements in one
// transaction on a store of the same schema and pragmas; and reading every
// stored sale back with getAllSales.
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/sales/sale.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velmorant;

constexpr int kLines = 3;
const QString kTenant = QStringLiteral("tenant-1");
const QString kStore = QStringLiteral("store-1");
const QString kBranch = QStringLiteral("branch-1");
const QString kDevice = QStringLiteral("device-1");
const UtcDateTime kSoldAt = UtcDateTime::fromUtcFields(2026, 5, 2, 9, 30, 0, 125);
const char* const kTaxLinesJson =
    R"([{"code":"VAT","label":"VAT","ratePercent":15.0,"amount":5.63}])";

struct SaleRows {
  Sale sale;
  std::vector<StockMovement> movements;
  SyncTask task;
};

// The rows of the n-th sale; every id is new.
SaleRows saleRows(std::int64_t n) {
  const QString id = QStringLiteral("sale-%1").arg(n);
  SaleRows rows{.sale = Sale{.id = id,
                             .tenantId = kTenant,
                             .storeId = kStore,
                             .branchId = kBranch,
                             .deviceId = kDevice,
                             .operatorId = QStringLiteral("cashier-1"),
                             .subtotalAmount = 37.5,
                             .taxAmount = 5.63,
                             .taxLines = {SaleTaxLine{.code = QStringLiteral("VAT"),
                                                      .label = QStringLiteral("VAT"),
                                                      .ratePercent = 15,
                                                      .amount = 5.63}},
                             .totalAmount = 43.13,
                             .createdAt = kSoldAt,
                             .status = SaleStatus::completed,
                             .sessionId = QStringLiteral("shift-1")},
                .movements = {},
                .task = SyncTask(SyncTask::Fields{
                    .id = QStringLiteral("task-") + id,
                    .entityType = QStringLiteral("sale"),
                    .entityId = id,
                    .operation = SyncOperation::create,
                    .payloadJson = QStringLiteral("{\"id\":\"%1\",\"totalAmount\":43.13}").arg(id),
                    .tenantId = kTenant,
                    .storeId = kStore,
                    .branchId = kBranch,
                    .deviceId = kDevice,
                    .idempotencyKey = QStringLiteral("idem-") + id,
                    .sequenceNumber = n + 1,
                    .createdAt = kSoldAt})};
  for (int i = 1; i <= kLines; ++i) {
    const QString productId = QStringLiteral("product-%1").arg(i);
    rows.sale.lines.push_back(SaleLine{.id = id + QStringLiteral("-line-%1").arg(i),
                                       .saleId = id,
                                       .productId = productId,
                                       .productName = QStringLiteral("Product %1").arg(i),
                                       .quantity = 1,
                                       .unitPrice = 12.5});
    rows.movements.push_back(StockMovement{.id = id + QStringLiteral("-move-%1").arg(i),
                                           .productId = productId,
                                           .tenantId = kTenant,
                                           .storeId = kStore,
                                           .branchId = kBranch,
                                           .deviceId = kDevice,
                                           .quantityDelta = -1,
                                           .type = StockMovementType::sale,
                                           .occurredAt = kSoldAt,
                                           .saleId = id,
                                           .operatorId = QStringLiteral("cashier-1")});
  }
  rows.sale.payments = {Payment{.id = id + QStringLiteral("-pay-1"),
                                .saleId = id,
                                .method = PaymentMethod::cash,
                                .amount = 30},
                        Payment{.id = id + QStringLiteral("-pay-2"),
                                .saleId = id,
                                .method = PaymentMethod::mobileMoney,
                                .amount = 13.13,
                                .reference = QStringLiteral("MM-1"),
                                .receivedAt = kSoldAt}};
  return rows;
}

std::string utf8(const QString& text) { return text.toStdString(); }

void BM_SaleMutationBatch(benchmark::State& state) {
  QTemporaryDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const SaleRows rows = saleRows(n++);
    state.ResumeTiming();
    store.commitSaleMutationBatch({}, {rows.sale}, rows.movements, {rows.task});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaleMutationBatch)->Unit(benchmark::kMicrosecond);

// The floor: the same rows, statements prepared once, plain inserts.
void BM_SaleRowsByPlainStatements(benchmark::State& state) {
  QTemporaryDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
  SQLite::Database& db = store.connection();
  SQLite::Statement insertSale(
      db,
      "INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, operator_id,"
      " subtotal_amount, discount_amount, tax_amount, tax_lines_json, total_amount, status,"
      " session_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13,"
      " ?14)");
  SQLite::Statement insertLine(db,
                               "INSERT INTO sale_lines (id, sale_id, product_id, product_name,"
                               " quantity, unit_price) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  SQLite::Statement insertPayment(db,
                                  "INSERT INTO payments (id, sale_id, method, amount, reference,"
                                  " received_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  SQLite::Statement insertMovement(
      db,
      "INSERT INTO stock_movements (id, product_id, tenant_id, store_id, branch_id, device_id,"
      " quantity_delta, type, occurred_at, sale_id, operator_id, conflict_status)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'sale', ?8, ?9, ?10, 'none')");
  SQLite::Statement insertTask(
      db,
      "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, tenant_id,"
      " store_id, branch_id, device_id, local_record_id, local_tenant_id, local_store_id,"
      " local_branch_id, local_device_id, created_by_device_id, created_at_local,"
      " conflict_status, idempotency_key, sequence_number, retry_count,"
      " requires_manager_review, state, created_at)"
      " VALUES (?1, 'sale', ?2, 'create', ?3, ?4, ?5, ?6, ?7, ?2, ?4, ?5, ?6, ?7, ?7, ?8,"
      " 'none', ?9, ?10, 0, 0, 'pending', ?8)");
  const std::string tenant = utf8(kTenant);
  const std::string storeId = utf8(kStore);
  const std::string branch = utf8(kBranch);
  const std::string device = utf8(kDevice);
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const SaleRows rows = saleRows(n++);
    state.ResumeTiming();
    const Sale& sale = rows.sale;
    const std::string soldAt = utf8(sale.createdAt.toIsoString());
    db.exec("BEGIN IMMEDIATE;");
    insertSale.reset();
    insertSale.bind(1, utf8(sale.id));
    insertSale.bind(2, tenant);
    insertSale.bind(3, storeId);
    insertSale.bind(4, branch);
    insertSale.bind(5, device);
    insertSale.bind(6, utf8(sale.operatorId));
    insertSale.bind(7, sale.subtotalAmount);
    insertSale.bind(8, sale.discountAmount);
    insertSale.bind(9, sale.taxAmount);
    insertSale.bind(10, kTaxLinesJson);
    insertSale.bind(11, sale.totalAmount);
    insertSale.bind(12, "completed");
    insertSale.bind(13, utf8(*sale.sessionId));
    insertSale.bind(14, soldAt);
    insertSale.exec();
    for (const SaleLine& line : sale.lines) {
      insertLine.reset();
      insertLine.bind(1, utf8(line.id));
      insertLine.bind(2, utf8(line.saleId));
      insertLine.bind(3, utf8(line.productId));
      insertLine.bind(4, utf8(line.productName));
      insertLine.bind(5, line.quantity);
      insertLine.bind(6, line.unitPrice);
      insertLine.exec();
    }
    for (const Payment& payment : sale.payments) {
      insertPayment.reset();
      insertPayment.bind(1, utf8(payment.id));
      insertPayment.bind(2, utf8(payment.saleId));
      insertPayment.bind(3, utf8(paymentMethodName(payment.method)));
      insertPayment.bind(4, payment.amount);
      if (payment.reference) {
        insertPayment.bind(5, utf8(*payment.reference));
      } else {
        insertPayment.bind(5);
      }
      if (payment.receivedAt) {
        insertPayment.bind(6, utf8(payment.receivedAt->toIsoString()));
      } else {
        insertPayment.bind(6);
      }
      insertPayment.exec();
    }
    for (const StockMovement& movement : rows.movements) {
      insertMovement.reset();
      insertMovement.bind(1, utf8(movement.id));
      insertMovement.bind(2, utf8(movement.productId));
      insertMovement.bind(3, tenant);
      insertMovement.bind(4, storeId);
      insertMovement.bind(5, branch);
      insertMovement.bind(6, device);
      insertMovement.bind(7, movement.quantityDelta);
      insertMovement.bind(8, soldAt);
      insertMovement.bind(9, utf8(*movement.saleId));
      insertMovement.bind(10, utf8(*movement.operatorId));
      insertMovement.exec();
    }
    const SyncTask& task = rows.task;
    insertTask.reset();
    insertTask.bind(1, utf8(task.id()));
    insertTask.bind(2, utf8(task.entityId()));
    insertTask.bind(3, utf8(task.payloadJson()));
    insertTask.bind(4, tenant);
    insertTask.bind(5, storeId);
    insertTask.bind(6, branch);
    insertTask.bind(7, device);
    insertTask.bind(8, soldAt);
    insertTask.bind(9, utf8(*task.idempotencyKey()));
    insertTask.bind(10, *task.sequenceNumber());
    insertTask.exec();
    db.exec("COMMIT;");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaleRowsByPlainStatements)->Unit(benchmark::kMicrosecond);

// A store holding `count` completed sales of two lines and one payment each,
// written once per size by plain SQL in one transaction.
SqliteLocalStore& storeWithSales(std::int64_t count) {
  struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<SqliteLocalStore> store;
  };
  static std::map<std::int64_t, Shop> shops;
  Shop& shop = shops[count];
  if (shop.store) return *shop.store;
  shop.store =
      std::make_unique<SqliteLocalStore>(shop.dir.filePath(QStringLiteral("velmorant.db")));
  SQLite::Database& db = shop.store->connection();
  SQLite::Statement insertSale(
      db,
      "INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, operator_id,"
      " subtotal_amount, discount_amount, tax_amount, tax_lines_json, total_amount, status,"
      " created_at) VALUES (?1, 'tenant-1', 'store-1', 'branch-1', 'device-1', 'cashier-1',"
      " 25, 0, 3.75, ?2, 28.75, 'completed', ?3)");
  SQLite::Statement insertLine(db,
                               "INSERT INTO sale_lines (id, sale_id, product_id, product_name,"
                               " quantity, unit_price) VALUES (?1, ?2, ?3, 'Product', 1, 12.5)");
  SQLite::Statement insertPayment(db,
                                  "INSERT INTO payments (id, sale_id, method, amount)"
                                  " VALUES (?1, ?2, 'cash', 28.75)");
  db.exec("BEGIN IMMEDIATE;");
  for (std::int64_t n = 0; n < count; ++n) {
    const std::string id = "sale-" + std::to_string(n);
    insertSale.reset();
    insertSale.bind(1, id);
    insertSale.bind(2, kTaxLinesJson);
    insertSale.bind(3, utf8(kSoldAt.addSeconds(n).toIsoString()));
    insertSale.exec();
    for (int i = 1; i <= 2; ++i) {
      insertLine.reset();
      insertLine.bind(1, id + "-line-" + std::to_string(i));
      insertLine.bind(2, id);
      insertLine.bind(3, "product-" + std::to_string(i));
      insertLine.exec();
    }
    insertPayment.reset();
    insertPayment.bind(1, id + "-pay-1");
    insertPayment.bind(2, id);
    insertPayment.exec();
  }
  db.exec("COMMIT;");
  return *shop.store;
}

// Every sale is read with its lines and payments (found through their
// sale_id indexes).
void BM_GetAllSales(benchmark::State& state) {
  SqliteLocalStore& store = storeWithSales(state.range(0));
  for (auto _ : state) {
    const std::vector<Sale> sales = store.getAllSales();
    benchmark::DoNotOptimize(sales.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetAllSales)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
