// The store's sales work beside raw SQLite doing the same database work
// (same schema, WAL, statements prepared once, one transaction per business
// write), with the ratio of each pair printed after the run:
// - checkout: one completed sale (three lines, two payments, three stock
//   movements and one sync task) through the sale mutation batch, on an
//   empty store and on one holding 100,000 sales;
// - all_sales: every sale read with its lines and payments (getAllSales);
// - day: one day's sales of a scope (PosRepository::listSalesCreatedBetween)
//   on stores of 100,000 and 1,000,000 sales, about 2,800 a day.
// Both sides of a read are checked to give equal records before timing.
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/sales/sale.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/pos_repository.h"
#include "data_local/retail/sales_tables.h"
#include "data_local/sqlite_local_store.h"
#include "ratio_report.h"
#include "raw_sales_reader.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QHash>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velmorant;
using velmorant::bench::bindText;
using velmorant::bench::RawSalesReader;

// Sets both the line count and the movement count in saleRows, while the amounts there are
// literals worked out for three lines: 3 x 12.5 = 37.5, plus 5.63 tax = 43.13. Changing the count
// alone leaves the subtotal, total and payments out of step with the lines.
constexpr int kLines = 3;
// fillWithSales spells these four ids out again inside its SQL, and kScope filters on the tenant
// and store. Change them together: otherwise the day reads find no stored sale, and both sides
// still agree because both are empty.
const QString kTenant = QStringLiteral("tenant-1");
const QString kStore = QStringLiteral("store-1");
const QString kBranch = QStringLiteral("branch-1");
const QString kDevice = QStringLiteral("device-1");
const UtcDateTime kSoldAt = UtcDateTime::fromUtcFields(2026, 5, 2, 9, 30, 0, 125);
// The raw side binds this ready-made text, so it spends no time building JSON. It repeats by hand
// the SaleTaxLine set in saleRows, so a change to one needs the same change in the other.
const char* const kTaxLinesJson =
    R"([{"code":"VAT","label":"VAT","ratePercent":15.0,"amount":5.63}])";

// One checkout's records, built once per iteration and used by both checkout benchmarks, so that
// the two sides write the same values.
struct SaleRows {
  Sale sale;
  std::vector<StockMovement> movements;
  SyncTask task;
};

// The rows of the n-th sale; every id is new.
SaleRows saleRows(std::int64_t n) {
  // The other ids derive from this one: for n = 7 the sale is sale-7, its lines sale-7-line-1 to
  // sale-7-line-3, its task task-sale-7 and its sequence number 8. Preloaded sales are named
  // stored-..., so the two sets cannot collide.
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
    // Each line sells a quantity of 1, so its movement takes 1 off the stock of the same product.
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
  // The payments add up to the total: 30 + 13.13 = 43.13. Only the second has a reference and a
  // received time, so the raw benchmark goes through both its value and its NULL branches for each
  // sale.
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

// Returns a new string on each call. Passing that temporary straight to Statement::bind works
// because SQLiteCpp copies the text of a std::string; its no-copy variant would leave SQLite with
// a dangling pointer.
std::string utf8(const QString& text) { return text.toStdString(); }

// A store holding `count` sales written by plain SQL (see storeRows).
void fillWithSales(SQLite::Database& db, std::int64_t count);

// Times one commitSaleMutationBatch call per iteration on a store of its own. The library may call
// this function several times while it settles the iteration count, and each call starts from a
// new directory filled again outside the timed loop.
void BM_SaleMutationBatch(benchmark::State& state) {
  // Declared before the store so that it is destroyed after it: the database is closed before its
  // directory is removed.
  QTemporaryDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
  fillWithSales(store.connection(), state.range(0));
  // Continues numbering from the preloaded count, so with 100,000 stored sales the first new one
  // is sale-100000 with sequence number 100001. The store grows by one sale per iteration.
  std::int64_t n = state.range(0);
  for (auto _ : state) {
    // Building the records is kept off the clock, so that only the write is measured.
    state.PauseTiming();
    const SaleRows rows = saleRows(n++);
    state.ResumeTiming();
    store.commitSaleMutationBatch({}, {rows.sale}, rows.movements, {rows.task});
  }
  state.SetItemsProcessed(state.iterations());
}

// The floor: the same statements (the sale's upsert, the removal and
// insertion of its lines and payments, the movements' upserts, the task's
// insert), prepared once, bound from the records, in one transaction.
void BM_SaleRowsByPlainStatements(benchmark::State& state) {
  QTemporaryDir dir;
  SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
  fillWithSales(store.connection(), state.range(0));
  // The raw statements run on the store's own connection, so they meet the same schema and
  // connection settings as the batch they are compared with.
  SQLite::Database& db = store.connection();
  // IMMEDIATE takes the write lock at the start of the transaction instead of at its first write.
  // This and the statements below are prepared before the loop, so preparing them is not timed.
  SQLite::Statement begin(db, "BEGIN IMMEDIATE;");
  SQLite::Statement commit(db, "COMMIT;");
  // Nineteen columns are filled from fourteen parameters; the original sale, customer, notes and
  // sync time are literal NULLs. As the created time comes after four of those NULLs, it is ?14
  // and not ?18. Each id is new, so the conflict branch is carried but not taken.
  SQLite::Statement upsertSale(
      db,
      "INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, operator_id,"
      " subtotal_amount, discount_amount, tax_amount, tax_lines_json, total_amount, status,"
      " session_id, original_sale_id, customer_id, customer_name, notes, created_at, synced_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, NULL, NULL, NULL, NULL,"
      " ?14, NULL) ON CONFLICT(id) DO UPDATE SET tenant_id = excluded.tenant_id,"
      " store_id = excluded.store_id, branch_id = excluded.branch_id,"
      " device_id = excluded.device_id, operator_id = excluded.operator_id,"
      " subtotal_amount = excluded.subtotal_amount, discount_amount = excluded.discount_amount,"
      " tax_amount = excluded.tax_amount, tax_lines_json = excluded.tax_lines_json,"
      " total_amount = excluded.total_amount, status = excluded.status,"
      " session_id = excluded.session_id, original_sale_id = excluded.original_sale_id,"
      " customer_id = excluded.customer_id, customer_name = excluded.customer_name,"
      " notes = excluded.notes, created_at = excluded.created_at, synced_at = excluded.synced_at");
  // For a new sale these two deletes match no rows, but looking for them is part of the work being
  // compared.
  SQLite::Statement deleteLines(db, "DELETE FROM sale_lines WHERE sale_id = ?1");
  SQLite::Statement deletePayments(db, "DELETE FROM payments WHERE sale_id = ?1");
  SQLite::Statement insertLine(db,
                               "INSERT INTO sale_lines (id, sale_id, product_id, product_name,"
                               " quantity, unit_price) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  SQLite::Statement insertPayment(db,
                                  "INSERT INTO payments (id, sale_id, method, amount, reference,"
                                  " received_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  // The type, reference and conflict status are literals, so parameter numbers fall behind column
  // positions after ?7: ?8 is the time, ?9 the sale and ?10 the operator.
  SQLite::Statement upsertMovement(
      db,
      "INSERT INTO stock_movements (id, product_id, tenant_id, store_id, branch_id, device_id,"
      " quantity_delta, type, occurred_at, sale_id, reference, operator_id, conflict_status)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'sale', ?8, ?9, NULL, ?10, 'none')"
      " ON CONFLICT(id) DO UPDATE SET product_id = excluded.product_id,"
      " tenant_id = excluded.tenant_id, store_id = excluded.store_id,"
      " branch_id = excluded.branch_id, device_id = excluded.device_id,"
      " quantity_delta = excluded.quantity_delta, type = excluded.type,"
      " occurred_at = excluded.occurred_at, sale_id = excluded.sale_id,"
      " reference = excluded.reference, operator_id = excluded.operator_id,"
      " conflict_status = excluded.conflict_status");
  // Ten parameters fill 23 columns, several of them used more than once: ?2 is both the entity id
  // and the local record id, ?4 to ?7 fill the scope and its local copy, ?7 is also the creating
  // device, and ?8 is both creation times. A task whose id already exists is left as it is.
  SQLite::Statement insertTask(
      db,
      "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, tenant_id,"
      " store_id, branch_id, device_id, local_record_id, local_tenant_id, local_store_id,"
      " local_branch_id, local_device_id, created_by_device_id, created_at_local,"
      " conflict_status, idempotency_key, sequence_number, retry_count,"
      " requires_manager_review, state, created_at)"
      " VALUES (?1, 'sale', ?2, 'create', ?3, ?4, ?5, ?6, ?7, ?2, ?4, ?5, ?6, ?7, ?7, ?8,"
      " 'none', ?9, ?10, 0, 0, 'pending', ?8) ON CONFLICT(id) DO NOTHING");
  std::int64_t n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    const SaleRows rows = saleRows(n++);
    state.ResumeTiming();
    const Sale& sale = rows.sale;
    // Text used by several statements is converted once, inside the timed part. The optional
    // fields are dereferenced without a check because saleRows sets them; a sale without them
    // would make this undefined behaviour.
    const std::string tenant = utf8(*sale.tenantId);
    const std::string storeId = utf8(sale.storeId);
    const std::string branch = utf8(*sale.branchId);
    const std::string device = utf8(*sale.deviceId);
    const std::string saleId = utf8(sale.id);
    const std::string soldAt = utf8(sale.createdAt.toIsoString());
    // A statement that has run must be reset before it is bound or run again, hence the reset
    // ahead of each use below. A reset keeps the earlier bindings, so every parameter has to be
    // bound anew.
    begin.reset();
    begin.exec();
    upsertSale.reset();
    upsertSale.bind(1, saleId);
    upsertSale.bind(2, tenant);
    upsertSale.bind(3, storeId);
    upsertSale.bind(4, branch);
    upsertSale.bind(5, device);
    upsertSale.bind(6, utf8(sale.operatorId));
    upsertSale.bind(7, sale.subtotalAmount);
    upsertSale.bind(8, sale.discountAmount);
    upsertSale.bind(9, sale.taxAmount);
    upsertSale.bind(10, kTaxLinesJson);
    upsertSale.bind(11, sale.totalAmount);
    upsertSale.bind(12, "completed");
    upsertSale.bind(13, utf8(*sale.sessionId));
    upsertSale.bind(14, soldAt);
    upsertSale.exec();
    deleteLines.reset();
    deleteLines.bind(1, saleId);
    deleteLines.exec();
    deletePayments.reset();
    deletePayments.bind(1, saleId);
    deletePayments.exec();
    for (const SaleLine& line : sale.lines) {
      insertLine.reset();
      insertLine.bind(1, utf8(line.id));
      insertLine.bind(2, saleId);
      insertLine.bind(3, utf8(line.productId));
      insertLine.bind(4, utf8(line.productName));
      insertLine.bind(5, line.quantity);
      insertLine.bind(6, line.unitPrice);
      insertLine.exec();
    }
    for (const Payment& payment : sale.payments) {
      insertPayment.reset();
      insertPayment.bind(1, utf8(payment.id));
      insertPayment.bind(2, saleId);
      insertPayment.bind(3, utf8(paymentMethodName(payment.method)));
      insertPayment.bind(4, payment.amount);
      // The NULL has to be bound explicitly. Without it, the cash payment of the next sale would
      // keep the "MM-1" left by the mobile money payment before it. The received time below
      // follows the same rule.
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
      upsertMovement.reset();
      upsertMovement.bind(1, utf8(movement.id));
      upsertMovement.bind(2, utf8(movement.productId));
      // The scope, time and sale id come from the strings already made for the sale, which holds
      // because saleRows gives the movements the same values.
      upsertMovement.bind(3, tenant);
      upsertMovement.bind(4, storeId);
      upsertMovement.bind(5, branch);
      upsertMovement.bind(6, device);
      upsertMovement.bind(7, movement.quantityDelta);
      upsertMovement.bind(8, soldAt);
      upsertMovement.bind(9, saleId);
      upsertMovement.bind(10, utf8(*movement.operatorId));
      upsertMovement.exec();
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
    // The commit is inside the timed part, so its cost counts as it does for the store's batch.
    commit.reset();
    commit.exec();
  }
  state.SetItemsProcessed(state.iterations());
}

// Sales of the read benchmarks: 31 s apart from kSoldAt (about 2,800 a
// day), each with two lines, one payment and one tax line.
constexpr std::int64_t kSecondsBetweenSales = 31;

// Writes straight to the tables, without building records. The amounts fit together: two lines of
// 12.5 make 25, plus 3.75 tax is 28.75, which the single cash payment covers.
void fillWithSales(SQLite::Database& db, std::int64_t count) {
  if (count == 0) return;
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
  // One transaction spans the whole load; otherwise each insert would commit on its own, which
  // would make filling the large stores very slow.
  db.exec("BEGIN IMMEDIATE;");
  for (std::int64_t n = 0; n < count; ++n) {
    const std::string id = "stored-" + std::to_string(n);
    insertSale.reset();
    insertSale.bind(1, id);
    insertSale.bind(2, kTaxLinesJson);
    // Sale n lies n x 31 seconds after kSoldAt, so sale 2 is at 09:31:02. The text comes from
    // toIsoString, as do the raw day read's bounds, so the two can be compared as strings.
    insertSale.bind(3, utf8(kSoldAt.addSeconds(n * kSecondsBetweenSales).toIsoString()));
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
}

// One store per size, filled once for every benchmark that reads it.
SqliteLocalStore& storeWithSales(std::int64_t count) {
  struct Shop {
    // Must stay ahead of the store, so that the database closes before its directory goes.
    QTemporaryDir dir;
    std::unique_ptr<SqliteLocalStore> store;
  };
  // A std::map does not move its elements when others are added, so the references returned for
  // earlier sizes stay valid until the program ends.
  static std::map<std::int64_t, Shop> shops;
  Shop& shop = shops[count];
  // The store pointer also marks a size as already built. Later callers share that same store, so
  // a benchmark using it must only read: a write would change what the others measure.
  if (shop.store) return *shop.store;
  shop.store =
      std::make_unique<SqliteLocalStore>(shop.dir.filePath(QStringLiteral("velmorant.db")));
  fillWithSales(shop.store->connection(), count);
  return *shop.store;
}

// Only the tenant and store are set, which matches the scope conditions in BM_RawDay's query.
const StoreScopeFilter kScope{.tenantId = kTenant, .storeId = kStore};
// The day read: the 20th day of the shop's sales.
const UtcDateTime kDayStart = UtcDateTime::fromUtcFields(2026, 5, 22);
// The end is exclusive. Day start is 1,693,800 seconds after 09:30 on 2 May, so the day holds
// sales 54,639 to 57,425, which is 2,787 of them. A store with fewer sales than that would not
// fill the day, which is why the day benchmarks start at 100,000.
const UtcDateTime kDayEnd = kDayStart.addDays(1);

// Runs the read once before timing and compares whole vectors, so the order of the sales must
// match as well as their fields. On a mismatch the benchmark is reported as an error and nothing
// is timed.
template <typename Read>
void runRead(benchmark::State& state, const std::vector<Sale>& expected, Read read) {
  if (read() != expected) {
    state.SkipWithError("the two sides read different sales");
    return;
  }
  for (auto _ : state) {
    // The vector is destroyed at the end of each pass, so freeing the records is timed on both
    // sides.
    const std::vector<Sale> sales = read();
    benchmark::DoNotOptimize(sales.data());
  }
  state.counters["sales"] = double(expected.size());
}

// Expected and timed sales come from the same call here, so the check only shows that the read
// repeats itself. The comparison between the two sides happens in BM_RawAllSales.
void BM_StoreAllSales(benchmark::State& state) {
  SqliteLocalStore& store = storeWithSales(state.range(0));
  const std::vector<Sale> expected = store.getAllSales();
  runRead(state, expected, [&] { return store.getAllSales(); });
}

void BM_RawAllSales(benchmark::State& state) {
  SqliteLocalStore& store = storeWithSales(state.range(0));
  // The condition "1" is true for every row and has no parameters, so the binding callback passed
  // below is empty.
  RawSalesReader reader(store.connection().getHandle(), "1");
  runRead(state, store.getAllSales(), [&] { return reader.read([](sqlite3_stmt*) {}); });
}

void BM_StoreDay(benchmark::State& state) {
  SqliteLocalStore& store = storeWithSales(state.range(0));
  PosRepository repository(store);
  const auto read = [&] { return repository.listSalesCreatedBetween(kScope, kDayStart, kDayEnd); };
  runRead(state, read(), read);
}

void BM_RawDay(benchmark::State& state) {
  SqliteLocalStore& store = storeWithSales(state.range(0));
  PosRepository repository(store);
  RawSalesReader reader(
      store.connection().getHandle(),
      "tenant_id = ?1 AND store_id = ?2 AND created_at >= ?3 AND created_at < ?4");
  // The bounds are turned into text once, outside the timing. The lambdas below hold them by
  // reference, which is fine because runRead finishes before they go out of scope.
  const std::string from = utf8(kDayStart.toIsoString());
  const std::string to = utf8(kDayEnd.toIsoString());
  runRead(state, repository.listSalesCreatedBetween(kScope, kDayStart, kDayEnd), [&] {
    return reader.read([&](sqlite3_stmt* statement) {
      bindText(statement, 1, utf8(kTenant));
      bindText(statement, 2, utf8(kStore));
      bindText(statement, 3, from);
      bindText(statement, 4, to);
    });
  });
}

// The library appends the argument to each name, giving for example store:checkout/0 and
// raw:checkout/0. The two sides of a pair must share the text after the prefix and the same
// arguments.
void registerAll() {
  for (const std::int64_t stored : {std::int64_t{0}, std::int64_t{100'000}}) {
    benchmark::RegisterBenchmark("store:checkout", BM_SaleMutationBatch)
        ->Arg(stored)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("raw:checkout", BM_SaleRowsByPlainStatements)
        ->Arg(stored)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const std::int64_t stored : {std::int64_t{10'000}, std::int64_t{100'000}}) {
    benchmark::RegisterBenchmark("store:all_sales", BM_StoreAllSales)
        ->Arg(stored)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("raw:all_sales", BM_RawAllSales)
        ->Arg(stored)
        ->Unit(benchmark::kMillisecond);
  }
  for (const std::int64_t stored : {std::int64_t{100'000}, std::int64_t{1'000'000}}) {
    benchmark::RegisterBenchmark("store:day", BM_StoreDay)
        ->Arg(stored)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("raw:day", BM_RawDay)->Arg(stored)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

// Registration happens at run time, so it must come before the run or there would be nothing to
// measure.
int main(int argc, char** argv) {
  registerAll();
  // Each key is a registered name without its store: or raw: prefix, followed by its argument. A
  // renamed benchmark or a changed size in registerAll needs the same change here.
  return velmorant::bench::runWithRatios(argc, argv,
                                         {{"checkout/0", 1.5},
                                          {"checkout/100000", 1.5},
                                          {"all_sales/10000", 1.5},
                                          {"all_sales/100000", 1.5},
                                          {"day/100000", 1.5},
                                          {"day/1000000", 1.5}});
}
