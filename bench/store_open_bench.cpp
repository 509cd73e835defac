// Opening the shop database: a fresh file (schema created from nothing), a
// file of the first release (safety copy, added columns, legacy moves) and a
// file that is already current, small, with 100,000 sales or with 500,000
// gold trades. The fresh and current openings run beside raw SQLite doing
// the same database work (open, pragmas, version and the schema cookie; for
// a fresh file the same schema texts in one transaction), with the ratio of
// each pair printed after the run.
#include "data_local/gold/gold_schema.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/local_schema.h"
#include "data_local/sync/archived_sequence_run_table.h"
#include "ratio_report.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QTemporaryDir>

#include <map>
#include <memory>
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
  // The statements are declared after db, so they are finalised before the connection closes at
  // the end of the function.
  SQLite::Statement user(db,
                         "INSERT INTO users (id, username, display_name, role, pin) VALUES (?, ?, "
                         "?, 'cashier', '1234')");
  SQLite::Statement category(db, "INSERT INTO categories (id, name) VALUES (?, ?)");
  SQLite::Statement product(
      db, "INSERT INTO products (id, sku, name, category_id, unit_price) VALUES (?, ?, ?, ?, 9.5)");
  db.exec("BEGIN");
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    // A statement that has run must be reset before new values can be bound to it.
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

void fillSales(SQLite::Database& db, int count) {
  SQLite::Statement sale(db,
                         "INSERT INTO sales (id, tenant_id, store_id, operator_id, total_amount, "
                         "status, created_at) VALUES (?1, 't', 's', 'op', 10, 'completed', ?2)");
  db.exec("BEGIN");
  for (int i = 0; i < count; ++i) {
    sale.reset();
    sale.bind(1, "sale-" + std::to_string(i));
    // The fraction keeps three digits, as 100 + i % 900 stays within 100 to 999. Sale 905 is
    // stamped .105Z, and the times repeat every 900 sales.
    sale.bind(2, "2026-03-01T10:00:00." + std::to_string(100 + i % 900) + "Z");
    sale.exec();
  }
  db.exec("COMMIT");
}

// Gold buying trades, each with its business date (as the gold writes store
// them), and one in a thousand whose date text cannot give one.
void fillGoldTrades(SQLite::Database& db, int count) {
  SQLite::Statement trade(
      db,
      "INSERT INTO gold_buying_transactions (id, tenant_id, store_id, transaction_type,"
      " legacy_source_table, legacy_party_code, party_display_name, gross_weight_grams,"
      " water_deduction, weight_lbs, pure_carat_value, buy_rate, effective_gold_value,"
      " buying_amount, transfer_or_payment_amount, transaction_at, customer_balance_after, karat,"
      " legacy_receipt_ref_no, domain_draft_json, legacy_transaction_json, created_at, updated_at,"
      " business_date) VALUES (?1, 'T1', 'S1', 'buying', 'Buying', 'C001', 'Ama', '10.5', '0.5',"
      " '0.7', '21', '100', '90', '945', '945', ?2, '0', '21', 'R1', '{}', '{}', ?2, ?2, ?3)");
  db.exec("BEGIN");
  for (int i = 0; i < count; ++i) {
    // True for trades 999, 1999 and so on, 500 of the 500,000. Their text goes through ?2 into
    // transaction_at, created_at and updated_at.
    const bool undatable = i % 1000 == 999;
    // The months are October to December and the days 10 to 19, so every date is real: trade 14
    // gives 2026-12-14.
    const std::string day = "2026-" + std::to_string(10 + i % 3) + "-1" + std::to_string(i % 10);
    trade.reset();
    trade.bind(1, "buy-" + std::to_string(i));
    trade.bind(2, undatable ? std::string("soon") : day + "T10:00:00.000Z");
    if (undatable) {
      // Binding without a value stores NULL. It cannot be left out, because reset() keeps the old
      // bindings and the row would get the date of the trade before it.
      trade.bind(3);
    } else {
      trade.bind(3, day);
    }
    trade.exec();
  }
  db.exec("COMMIT");
}

// A current file of each kind, made once.
QString currentFile(const std::string& kind) {
  // The directories stay in this static map until the program ends, since a QTemporaryDir deletes
  // its files when destroyed. The store and raw benchmarks of one kind thus open the same file.
  static std::map<std::string, std::unique_ptr<QTemporaryDir>> dirs;
  auto& dir = dirs[kind];
  const bool made = dir != nullptr;
  if (!made) dir = std::make_unique<QTemporaryDir>();
  const QString path = dir->filePath(QStringLiteral("velmorant.db"));
  if (made) return path;
  SqliteLocalStore store(path);
  // A kind that matches neither name gets the schema and no added rows, as "small" does. The names
  // must therefore agree with those in registerAll().
  if (kind == "sales_100000") fillSales(store.connection(), 100'000);
  if (kind == "gold_trades_500000") fillGoldTrades(store.connection(), 500'000);
  // A checkpoint moves the filled rows from the write-ahead log into the database file, so the
  // timed openings do not begin with a long log.
  store.checkpoint();
  return path;
}

// Making the directory and disposing of the store fall in the pauses. Each round needs a new
// directory, because a file opened once is no longer fresh.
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

void exec(sqlite3* db, const std::string& sql) {
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// These must run outside a transaction: SQLite ignores foreign_keys inside one and refuses to
// change the journal mode or synchronous there. WAL is recorded in the file, but the other three
// belong to the connection, so each opening has to set them again.
void applyPragmas(sqlite3* db) {
  exec(db, "PRAGMA journal_mode = WAL;");
  exec(db, "PRAGMA foreign_keys = ON;");
  exec(db, "PRAGMA busy_timeout = 5000;");
  exec(db, "PRAGMA synchronous = FULL;");
}

// The same schema texts and version, in one transaction.
void BM_RawFreshFile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("velmorant.db")).toStdString();
    state.ResumeTiming();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    applyPragmas(db);
    exec(db, "PRAGMA user_version;");
    exec(db, "BEGIN IMMEDIATE;");
    for (const auto& statement : velmorant::localSchemaCreationStatements()) {
      exec(db, std::string(statement.sql));
    }
    // Indexes come after the creation statements, as an index can only be made on a table and
    // columns that exist.
    for (const auto* group : {&velmorant::localSchemaIndexesAfterMainColumns(),
                              &velmorant::localSchemaIndexesAfterSettingsColumns()}) {
      for (std::string_view index : *group) exec(db, std::string(index));
    }
    for (const auto& trade : velmorant::goldTradeHardeningTables()) {
      for (const std::string& index : velmorant::goldTradeHardeningIndexStatements(trade.table)) {
        exec(db, index);
      }
    }
    for (std::string_view table : velmorant::goldMasterHardeningTables()) {
      for (const std::string& index : velmorant::goldMasterHardeningIndexStatements(table)) {
        exec(db, index);
      }
    }
    for (const std::string& statement : velmorant::archivedSequenceRunSchemaStatements()) {
      exec(db, statement);
    }
    exec(db, "INSERT INTO archived_sync_sequence_run_state (id, is_current, real_numbers) VALUES "
             "(1, 1, 0);");
    exec(db, "PRAGMA user_version = " + std::to_string(velmorant::kLocalSchemaVersion) + ";");
    exec(db, "COMMIT;");
    sqlite3_close(db);
  }
}

// Opening brings the old file up to date, so a file can be used only once; each round writes a new
// one while the clock is stopped.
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

// The store is destroyed at the end of each round, so closing is timed as well, as sqlite3_close
// is in the raw counterpart.
void BM_OpenCurrentFile(benchmark::State& state, std::string kind) {
  const QString path = currentFile(kind);
  for (auto _ : state) {
    SqliteLocalStore store(path);
    benchmark::DoNotOptimize(store.transactionDepth());
  }
}

// Open, pragmas, the version, and one read of the schema cookie beside the
// one remembered when the schema was last found complete (the store reads
// the schema's tables, indexes and columns only when they differ).
void BM_RawOpenCurrentFile(benchmark::State& state, std::string kind) {
  const std::string path = currentFile(kind).toStdString();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version;", -1, &version, nullptr);
    sqlite3_step(version);
    benchmark::DoNotOptimize(sqlite3_column_int(version, 0));
    sqlite3_finalize(version);
    applyPragmas(db);
    sqlite3_stmt* remembered = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT schema_cookie = (SELECT schema_version FROM pragma_schema_version) "
                       "FROM local_schema_check WHERE id = 1",
                       -1, &remembered, nullptr);
    // The query gives 1 when the remembered cookie equals the present one, 0 when the schema has
    // changed since, and no row when nothing was remembered. In the last two cases the store would
    // have to read the whole schema on opening, so the two sides would not be doing the same work.
    if (sqlite3_step(remembered) != SQLITE_ROW || sqlite3_column_int(remembered, 0) != 1) {
      state.SkipWithError("the schema check is not remembered");
    }
    // sqlite3_close refuses to close while a statement is still open, so both statements are
    // finalised before it.
    sqlite3_finalize(remembered);
    sqlite3_close(db);
  }
}

void registerAll() {
  // Both halves of a pair carry the same name after the prefix store: or raw:, and main() lists
  // that shared part for the ratios. A new name has to be changed in all three places.
  benchmark::RegisterBenchmark("store:open_fresh", BM_OpenFreshFile)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("raw:open_fresh", BM_RawFreshFile)->Unit(benchmark::kMillisecond);
  for (const std::string kind : {"small", "sales_100000", "gold_trades_500000"}) {
    benchmark::RegisterBenchmark(("store:open_current/" + kind).c_str(), BM_OpenCurrentFile, kind)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("raw:open_current/" + kind).c_str(), BM_RawOpenCurrentFile, kind)
        ->Unit(benchmark::kMillisecond);
  }
  // The argument is the number of rows in each of three tables, so 1000 means 3,000 rows. This
  // opening has no raw counterpart and is therefore not in the ratio list.
  benchmark::RegisterBenchmark("store:open_first_release", BM_OpenFirstReleaseFile)
      ->Arg(10)
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  return velmorant::bench::runWithRatios(argc, argv,
                                         {{"open_fresh", 1.5},
                                          {"open_current/small", 1.5},
                                          {"open_current/sales_100000", 1.5},
                                          {"open_current/gold_trades_500000", 1.5}});
}
