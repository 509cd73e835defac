// Opening the shop database: a fresh file (schema created from nothing), a
// file of the first release (safety copy, added columns, legacy moves) and a
// file that is already current (every step passes through unchanged).
#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <QTemporaryDir>

#include <string>

namespace {

using velmorant::SqliteLocalStore;

// A first-release file with `rows` staff, categories and products.
void writeFirstReleaseFile(const QString& path, int rows) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(
      "CREATE TABLE users (id TEXT PRIMARY KEY, username TEXT NOT NULL, display_name TEXT NOT "
      "NULL, "
      "role TEXT NOT NULL, pin TEXT, is_active INTEGER NOT NULL DEFAULT 1);"
      "CREATE TABLE categories (id TEXT PRIMARY KEY, name TEXT NOT NULL);"
      "CREATE TABLE products (id TEXT PRIMARY KEY, sku TEXT NOT NULL, name TEXT NOT NULL, "
      "category_id TEXT NOT NULL, barcode TEXT, unit_price REAL NOT NULL, cost_price REAL NOT NULL "
      "DEFAULT 0, "
      "stock_on_hand INTEGER NOT NULL DEFAULT 0, reorder_level INTEGER NOT NULL DEFAULT 0, "
      "is_available INTEGER NOT NULL DEFAULT 1, updated_at TEXT);");
  SQLite::Statement user(db,
                         "INSERT INTO users (id, username, display_name, role, pin) VALUES (?, ?, "
                         "?, 'cashier', '1234')");
  SQLite::Statement category(db, "INSERT INTO categories (id, name) VALUES (?, ?)");
  SQLite::Statement product(
      db, "INSERT INTO products (id, sku, name, category_id, unit_price) VALUES (?, ?, ?, ?, 9.5)");
  db.exec("BEGIN");
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    user.reset();
    user.bind(1, "u" + n);
    user.bind(2, "user" + n);
    user.bind(3, "User " + n);
    user.exec();
    category.reset();
    category.bind(1, "c" + n);
    category.bind(2, "Category " + n);
    category.exec();
    product.reset();
    product.bind(1, "p" + n);
    product.bind(2, "SKU" + n);
    product.bind(3, "Product " + n);
    product.bind(4, "c" + n);
    product.exec();
  }
  db.exec("COMMIT");
}

void BM_OpenFreshFile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    state.ResumeTiming();
    SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
    benchmark::DoNotOptimize(store.transactionDepth());
    state.PauseTiming();
    store.dispose();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenFreshFile)->Unit(benchmark::kMillisecond);

void BM_OpenFirstReleaseFile(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmorant.db"));
    writeFirstReleaseFile(path, rows);
    state.ResumeTiming();
    SqliteLocalStore store(path);
    benchmark::DoNotOptimize(store.transactionDepth());
    state.PauseTiming();
    store.dispose();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenFirstReleaseFile)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OpenCurrentFile(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  SqliteLocalStore(path).dispose();
  for (auto _ : state) {
    SqliteLocalStore store(path);
    benchmark::DoNotOptimize(store.transactionDepth());
  }
}
BENCHMARK(BM_OpenCurrentFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
