// One checkout at the counter through the application controller, end to
// end: completeCashSale of a five-line cart (five stock-tracked products)
// by a signed-in cashier whose shift is open, on a terminal printing to the
// local receipt archive and syncing with a backend on this computer only
// (so the forced push after the sale has nothing to do). It covers the
// totals, the sale id, the stock read of each product, the sale's batch
// (five products, five movements, the sale with its lines and payment, six
// tasks), the receipt text and its archive file, and the two audit events
// and two receipt events of the print.
//
// Beside it, raw SQLite writes the same rows (copied from one real
// checkout, with fresh keys) in the same transactions: the batch in one
// immediate transaction, then the audit events and receipt events one
// statement each, all statements prepared once. Target: within 3x.
#include "services/app_config.h"
#include "bench_first_start.h"
#include "bench_shop_config.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/sqlite_local_store.h"
#include "hardware/process_runner.h"
#include "providers/velmorant_controller.h"
#include "ratio_report.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace velmorant;

constexpr int kLines = 5;
const QString kPin = QStringLiteral("4826");

AppConfig configFor(const QTemporaryDir& dir) {
  // This computer only: a sale's forced push does not go out.
  return benchmarks::benchShopConfig(
      dir, {{"VELMORANT_RECEIPTS_DIR", dir.filePath(QStringLiteral("receipts"))},
            {"VELMORANT_BACKEND", QStringLiteral("http://127.0.0.1:9/api")}});
}

// A shop made by a first start, then given a cashier with a PIN and five
// products with stock for every sale the benchmark makes.
struct Shop {
  QTemporaryDir dir;
  AppConfig config;
  std::vector<Product> products;
};

std::unique_ptr<Shop> makeShop() {
  auto shop = std::make_unique<Shop>();
  shop->config = configFor(shop->dir);
  const auto [databasePath, scope] = benchmarks::firstStart(shop->config);
  SqliteLocalStore store(databasePath);
  store.runInImmediateTransaction([&] {
    store.saveUser(
        benchmarks::benchStaffAccount(scope, QStringLiteral("user-cashier"), QStringLiteral("kofi"),
                                      QStringLiteral("Kofi Asante"), UserRole::cashier, kPin));
    for (int i = 1; i <= kLines; ++i) {
      const Product product{.id = QStringLiteral("product-%1").arg(i),
                            .sku = QStringLiteral("SKU-%1").arg(i),
                            .name = QStringLiteral("Shelf item %1").arg(i),
                            .categoryId = QStringLiteral("general"),
                            .tenantId = scope.tenantId,
                            .storeId = scope.storeId,
                            .branchId = scope.branchId,
                            .deviceId = scope.deviceId,
                            .unitPrice = 7.5 + i,
                            .stockOnHand = 1000000000,
                            .barcode = QStringLiteral("600000000%1").arg(i)};
      store.upsertProduct(product);
      shop->products.push_back(product);
    }
  });
  return shop;
}

// A controller at the counter: the cashier signed in, the shift open.
struct Counter {
  explicit Counter(const Shop& shop) : controller(shop.config, runner) {
    controller.authenticateByPin(kPin);
  }
  bool ready() const { return controller.currentUser() && controller.activeSession(); }
  void fillCart(const std::vector<Product>& products) {
    for (const Product& product : products) controller.addToCart(product);
  }

  QtProcessRunner runner{false};
  VelmorantController controller;
};

void BM_ControllerCheckout(benchmark::State& state) {
  const std::unique_ptr<Shop> shop = makeShop();
  Counter counter(*shop);
  if (!counter.ready()) {
    state.SkipWithError("the cashier is not at the counter");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    counter.fillCart(shop->products);
    state.ResumeTiming();
    QCoro::waitFor(counter.controller.completeCashSale(PaymentMethod::cash));
    if (!counter.controller.cart().isEmpty()) {
      state.SkipWithError(counter.controller.statusMessage().toStdString().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerCheckout)->Name("store:checkout")->Unit(benchmark::kMicrosecond);

// ---- Raw SQLite writing the same rows

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// The rows of one table that a checkout wrote, column by column.
struct TableRows {
  std::string table;
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
};

TableRows readRows(SQLite::Database& db, const std::string& table, const std::string& where) {
  TableRows result{.table = table, .columns = {}, .rows = {}};
  SQLite::Statement query(db, "SELECT * FROM " + table + " WHERE " + where);
  for (int i = 0; i < query.getColumnCount(); ++i)
    result.columns.emplace_back(query.getColumnName(i));
  while (query.executeStep()) {
    std::vector<Value> row;
    for (int i = 0; i < query.getColumnCount(); ++i) {
      const SQLite::Column column = query.getColumn(i);
      if (column.isNull()) {
        row.emplace_back();
      } else if (column.isInteger()) {
        row.emplace_back(column.getInt64());
      } else if (column.isFloat()) {
        row.emplace_back(column.getDouble());
      } else {
        row.emplace_back(column.getString());
      }
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

// An insert of every column (an upsert for products), prepared once.
struct RowWriter {
  RowWriter(SQLite::Database& db, TableRows rowsToWrite, bool upsert)
      : rows(std::move(rowsToWrite)), statement(db, sqlFor(rows, upsert)) {}

  static std::string sqlFor(const TableRows& rows, bool upsert) {
    std::string names;
    std::string values;
    std::string updates;
    for (std::size_t i = 0; i < rows.columns.size(); ++i) {
      const std::string sep = i == 0 ? "" : ", ";
      names += sep + rows.columns[i];
      values += sep + "?" + std::to_string(i + 1);
      updates += sep + rows.columns[i] + " = excluded." + rows.columns[i];
    }
    std::string sql = "INSERT INTO " + rows.table + " (" + names + ") VALUES (" + values + ")";
    if (upsert) sql += " ON CONFLICT(id) DO UPDATE SET " + updates;
    return sql;
  }

  // Writes row `index` with its keys made unique by `suffix` (none for an
  // upsert of the same products) and, for a task, `sequence` as its number.
  void write(std::size_t index, const std::string& suffix, std::int64_t sequence = 0) {
    statement.reset();
    const std::vector<Value>& row = rows.rows[index];
    for (std::size_t i = 0; i < row.size(); ++i) {
      const int position = static_cast<int>(i + 1);
      const std::string& column = rows.columns[i];
      const Value& value = row[i];
      if (column == "sequence_number" && sequence > 0) {
        statement.bind(position, static_cast<std::int64_t>(sequence));
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        const bool key = column == "id" || column == "sale_id" || column == "entity_id" ||
                         column == "idempotency_key" || column == "local_record_id";
        statement.bind(position, key ? *text + suffix : *text);
      } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        statement.bind(position, *integer);
      } else if (const auto* real = std::get_if<double>(&value)) {
        statement.bind(position, *real);
      } else {
        statement.bind(position);
      }
    }
    statement.exec();
  }

  TableRows rows;
  SQLite::Statement statement;
};

// What one real checkout wrote, read back from its store.
struct CheckoutRows {
  TableRows products, movements, sales, lines, payments, tasks, audit;
};

CheckoutRows recordOneCheckout() {
  const std::unique_ptr<Shop> shop = makeShop();
  std::int64_t before = 0;
  QString saleId;
  QString databasePath;
  {
    Counter counter(*shop);
    databasePath = counter.controller.databasePath();
    SqliteLocalStore probe(databasePath);
    before = probe.nextSyncSequenceNumber() - 1;
    probe.dispose();
    counter.fillCart(shop->products);
    QCoro::waitFor(counter.controller.completeCashSale(PaymentMethod::cash));
    saleId = counter.controller.latestSale().value().id;
    counter.controller.dispose();
  }
  SqliteLocalStore store(databasePath);
  SQLite::Database& db = store.connection();
  const std::string sale = "'" + saleId.toStdString() + "'";
  return CheckoutRows{
      .products = readRows(db, "products", "id LIKE 'product-%' ORDER BY id"),
      .movements = readRows(db, "stock_movements", "sale_id = " + sale + " ORDER BY id"),
      .sales = readRows(db, "sales", "id = " + sale),
      .lines = readRows(db, "sale_lines", "sale_id = " + sale + " ORDER BY id"),
      .payments = readRows(db, "payments", "sale_id = " + sale),
      .tasks =
          readRows(db, "sync_tasks",
                   "sequence_number > " + std::to_string(before) + " ORDER BY sequence_number"),
      .audit = readRows(db, "audit_events", "entity_id = " + sale + " ORDER BY occurred_at"),
  };
}

void BM_RawCheckoutRows(benchmark::State& state) {
  const CheckoutRows recorded = recordOneCheckout();
  if (recorded.products.rows.size() != kLines || recorded.movements.rows.size() != kLines ||
      recorded.lines.rows.size() != kLines || recorded.tasks.rows.size() != kLines + 3 ||
      recorded.audit.rows.size() != 2 || recorded.sales.rows.size() != 1) {
    state.SkipWithError("the recorded checkout did not write the expected rows");
    return;
  }
  const std::unique_ptr<Shop> shop = makeShop();
  SqliteLocalStore store(
      shop->config.joinPath(shop->config.resolvedDataDirectory(), QStringLiteral("velmorant.db")));
  SQLite::Database& db = store.connection();
  SQLite::Statement begin(db, "BEGIN IMMEDIATE;");
  SQLite::Statement commit(db, "COMMIT;");
  SQLite::Statement deleteLines(db, "DELETE FROM sale_lines WHERE sale_id = ?1");
  SQLite::Statement deletePayments(db, "DELETE FROM payments WHERE sale_id = ?1");
  RowWriter products(db, recorded.products, true);
  RowWriter movements(db, recorded.movements, false);
  RowWriter sales(db, recorded.sales, false);
  RowWriter lines(db, recorded.lines, false);
  RowWriter payments(db, recorded.payments, false);
  RowWriter tasks(db, recorded.tasks, false);
  RowWriter audit(db, recorded.audit, false);
  const std::string saleId = std::get<std::string>(recorded.sales.rows[0][0]);

  std::int64_t n = 0;
  std::int64_t sequence = 1000;
  for (auto _ : state) {
    const std::string suffix = "-" + std::to_string(++n);
    begin.reset();
    begin.exec();
    for (std::size_t i = 0; i < kLines; ++i) products.write(i, "");
    for (std::size_t i = 0; i < kLines; ++i) movements.write(i, suffix);
    sales.write(0, suffix);
    deleteLines.reset();
    deleteLines.bind(1, saleId + suffix);
    deleteLines.exec();
    deletePayments.reset();
    deletePayments.bind(1, saleId + suffix);
    deletePayments.exec();
    for (std::size_t i = 0; i < kLines; ++i) lines.write(i, suffix);
    payments.write(0, suffix);
    for (std::size_t i = 0; i <= kLines; ++i) tasks.write(i, suffix, ++sequence);
    commit.reset();
    commit.exec();
    // The print: its audit events and receipt events, one statement each.
    audit.write(0, suffix);
    tasks.write(kLines + 1, suffix, ++sequence);
    audit.write(1, suffix);
    tasks.write(kLines + 2, suffix, ++sequence);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawCheckoutRows)->Name("raw:checkout")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return velmorant::bench::runWithRatios(argc, argv, {{"checkout", 3.0}});
}
