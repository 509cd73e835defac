// The gold history and summaries over a shop of 1,000,000 gold rows in one
// scope: 400,000 buys, 200,000 sales, 250,000 payments and debits, 100,000
// expenses and 50,000 capital writes (each a state row, most also a
// capital-details row), for 1,000 customers and 200 suppliers; one row in
// two hundred is reversed. The rows are copies of one stored row per kind,
// spread over the parties, the year and a range of weights, rates and
// amounts (each buy and sale input recurs about ten times). Every row keeps
// the stored input its read rebuilds the draft from; the rest of the
// persisted draft and the legacy row JSON are left empty to keep the file
// near 1.3 GB (a full draft is about 5 KB a row).
//
// Times a history search for one customer's name, the history's first page
// without a search, both party summary lists, summarizeGoldStock and
// summarizeCapital; aim: each well under 100 ms. Beside each, its floor
// measured in the same run: SQLite stepping the same rows of the same
// tables and handing over the columns the operation reads, with nothing
// done with them. The program ends with each time against the aim and
// against its floor. VELMORANT_BENCH_GOLD_ROWS
// scales the ledger down for a quick run (the kinds keep their shares);
// with VELMORANT_BENCH_GOLD_DIR the ledger is kept in that folder and a
// ledger found there is used again.
#include "data_local/gold/gold_party_account_summary_service.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_transaction_history_service.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace velmorant;
using testing::GoldRowScope;

constexpr int kCustomers = 1000;
constexpr int kSuppliers = 200;
const GoldRowScope kTerminal;

int ledgerRows() {
  const char* rows = std::getenv("VELMORANT_BENCH_GOLD_ROWS");
  return rows != nullptr ? std::atoi(rows) : 1'000'000;
}

struct Ledger {
  QTemporaryDir dir;
  std::unique_ptr<SqliteLocalStore> store;
};

void exec(SqliteLocalStore& store, const std::string& sql) { store.connection().exec(sql); }

// The template row of each kind, its stored draft cut to its input.
void insertTemplates(SqliteLocalStore& store, testing::GoldLedgerFixture& fixture) {
  const UtcDateTime at = UtcDateTime::fromUtcFields(2024, 1, 1);
  GoldBuyingInput::Fields buy =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50);
  buy.chequeNo = QStringLiteral("CHQ-100");
  buy.description = QStringLiteral("Bangles and a chain");
  fixture.insert(testing::goldBuyingRecord("t-buy", kTerminal, buy, at));
  fixture.insert(testing::goldSellingRecord(
      "t-sale", kTerminal,
      testing::sellFields(GoldSellingTransactionType::supplierGold, 40, 0.6, 5600, 1000, 200), at));
  GoldAccountMovementInput::Fields payment =
      testing::movementFields(GoldAccountMovementType::customerPayment, "C-0000", 150);
  payment.legacyReferenceNo = QStringLiteral("PAY-1");
  fixture.insert(testing::goldAccountMovementRecord("t-move", kTerminal, payment, at));
  fixture.insert(testing::goldExpenseRecord(
      "t-exp", kTerminal, testing::expenseFields(QStringLiteral("Fuel"), 25), at));
  fixture.insert(testing::goldCapitalRecord(
      "t-add", kTerminal, testing::capitalFields(GoldCapitalMovementType::addition, "2024-01-01"),
      at));
  for (const char* table :
       {"gold_buying_transactions", "gold_selling_transactions", "gold_account_movements",
        "gold_expenses", "gold_capital_state", "gold_capital_movements"}) {
    exec(store, std::string("UPDATE ") + table +
                    " SET domain_draft_json = json_object('input', json(json_extract("
                    "domain_draft_json, '$.input')))");
  }
  exec(store, "UPDATE gold_buying_transactions SET legacy_transaction_json = '{}'");
  exec(store, "UPDATE gold_selling_transactions SET legacy_transaction_json = '{}'");
  exec(store,
       "UPDATE gold_account_movements SET legacy_global_ledger_json = '{}',"
       " legacy_party_ledger_json = '{}'");
  exec(store, "UPDATE gold_expenses SET legacy_expenditure_json = '{}'");
  exec(store, "UPDATE gold_capital_state SET legacy_capital_json = '{}'");
  exec(store, "UPDATE gold_capital_movements SET legacy_capital_details_json = '{}'");
}

// Spreads the copies over the parties, the dates and the figures; every
// row gets the business date its write would have stamped.
void spread(SqliteLocalStore& store) {
  exec(store,
       "UPDATE gold_buying_transactions SET"
       " legacy_party_code = printf('C-%04d', rowid % 1000),"
       " party_display_name = printf('Customer %04d', rowid % 1000),"
       " legacy_receipt_ref_no = printf('R-%07d', rowid),"
       " gross_weight_grams = 5 + (rowid % 40000) / 100.0,"
       " buy_rate = 5000 + rowid % 10,"
       " is_reversed = (rowid % 200 = 0),"
       " business_date = substr(transaction_at, 1, 10)");
  exec(store,
       "UPDATE gold_selling_transactions SET"
       " legacy_supplier_code = printf('S-%03d', rowid % 200),"
       " party_display_name = printf('Supplier %03d', rowid % 200),"
       " gross_weight_grams = 20 + (rowid % 20000) / 100.0,"
       " sell_rate = 5500 + rowid % 10,"
       " is_reversed = (rowid % 200 = 0),"
       " business_date = substr(transaction_at, 1, 10)");
  // Customer payments and debits, supplier payments and debits, and a
  // credit edit in one row of five; one in ten carries a gold snapshot.
  exec(store,
       "UPDATE gold_account_movements SET"
       " movement_type = CASE rowid % 5 WHEN 0 THEN 'customerPayment' WHEN 1 THEN 'customerDebit'"
       "   WHEN 2 THEN 'supplierPaymentReceived' WHEN 3 THEN 'supplierDebit'"
       "   ELSE 'customerCreditEditOrDebitEdit' END,"
       " legacy_party_code = CASE WHEN rowid % 5 IN (2, 3) THEN printf('S-%03d', rowid % 200)"
       "   ELSE printf('C-%04d', rowid % 1000) END,"
       " movement_amount = 10 + (rowid % 3000) / 10.0,"
       " balance_after = 40,"
       " gold_grams_snapshot = CASE WHEN rowid % 10 = 0 THEN 3.5 END,"
       " is_reversed = (rowid % 200 = 0),"
       " business_date = substr(movement_at, 1, 10)");
  exec(store,
       "UPDATE gold_expenses SET amount = 10 + (rowid % 500) * 0.25,"
       " is_reversed = (rowid % 200 = 0), business_date = substr(expense_date, 1, 10)");
  // Additions and deductions in turn; every tenth write only states capital.
  for (const char* table : {"gold_capital_state", "gold_capital_movements"}) {
    exec(store, std::string("UPDATE ") + table +
                    " SET movement_type = CASE WHEN rowid % 2 = 0 THEN 'addition' ELSE"
                    " 'deduction' END, payment_amount = 100 + rowid % 50, buying_amount ="
                    " CASE WHEN rowid % 2 = 0 THEN 0 ELSE 200 END, selling_amount ="
                    " CASE WHEN rowid % 2 = 0 THEN 300 ELSE 0 END, profit_amount = 0,"
                    " expense_amount = 0");
  }
  exec(store, "DELETE FROM gold_capital_movements WHERE rowid % 10 = 0");
}

SqliteLocalStore& ledgerStore() {
  static Ledger ledger;
  if (ledger.store) return *ledger.store;
  const QString kept = qEnvironmentVariable("VELMORANT_BENCH_GOLD_DIR");
  const QString path =
      (kept.isEmpty() ? ledger.dir.path() : kept) + QStringLiteral("/velmorant.db");
  const bool reuse = !kept.isEmpty() && QFileInfo::exists(path);
  ledger.store = std::make_unique<SqliteLocalStore>(path);
  SqliteLocalStore& store = *ledger.store;
  if (reuse) return store;
  testing::GoldLedgerFixture fixture(store);
  const int rows = ledgerRows();
  store.runInImmediateTransaction([&] {
    insertTemplates(store, fixture);
    const UtcDateTime at = UtcDateTime::fromUtcFields(2024, 1, 1);
    for (int i = 0; i < kCustomers; ++i) {
      const QString code = QStringLiteral("C-%1").arg(i, 4, 10, QLatin1Char('0'));
      fixture.insert(testing::goldCustomerRecord(
          "cust-" + code, kTerminal,
          testing::customerFields(QStringLiteral("Customer %1").arg(i, 4, 10, QLatin1Char('0')),
                                  code),
          at));
    }
    for (int i = 0; i < kSuppliers; ++i) {
      const QString code = QStringLiteral("S-%1").arg(i, 3, 10, QLatin1Char('0'));
      fixture.insert(testing::goldSupplierRecord(
          "sup-" + code, kTerminal,
          testing::supplierFields(QStringLiteral("Supplier %1").arg(i, 3, 10, QLatin1Char('0')),
                                  code),
          at));
    }
    const auto copy = [&](const char* table, const char* source, double share, const char* prefix,
                          const char* dateColumn) {
      fixture.copyRow(table, source, static_cast<int>(rows * share), prefix, kTerminal, dateColumn);
    };
    copy("gold_buying_transactions", "t-buy", 0.40, "buy-", "transaction_at");
    copy("gold_selling_transactions", "t-sale", 0.20, "sale-", "transaction_at");
    copy("gold_account_movements", "t-move", 0.25, "move-", "movement_at");
    copy("gold_expenses", "t-exp", 0.10, "exp-", "expense_date");
    copy("gold_capital_state", "t-add", 0.05, "cap-", "movement_date");
    copy("gold_capital_movements", "t-add", 0.05, "cap-", "movement_date");
    for (const char* table :
         {"gold_buying_transactions", "gold_selling_transactions", "gold_account_movements",
          "gold_expenses", "gold_capital_state", "gold_capital_movements"}) {
      exec(store, std::string("DELETE FROM ") + table + " WHERE id LIKE 't-%'");
    }
    spread(store);
  });
  exec(store, "ANALYZE");
  // Reads meet the rows in the database file, as after any quiet moment of
  // the shop, not in a write-ahead log of a million fresh rows.
  store.checkpoint();
  return store;
}

GoldLedgerScope scope() {
  return {kTerminal.tenantId, kTerminal.storeId, kTerminal.branchId, kTerminal.deviceId};
}

void BM_HistorySearchForACustomer(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  const GoldTransactionHistoryQuery query{.tenantId = kTerminal.tenantId,
                                          .storeId = kTerminal.storeId,
                                          .branchId = kTerminal.branchId,
                                          .deviceId = kTerminal.deviceId,
                                          .searchText = QStringLiteral("customer 0042")};
  for (auto _ : state) {
    const GoldTransactionHistoryService history(repository.goldTransactionDao(),
                                                repository.goldAccountMovementDao(),
                                                repository.goldExpenseCapitalDao());
    const GoldTransactionHistoryPage page = history.searchTransactionHistoryPage(query);
    if (page.rows.size() != 75) state.SkipWithError("wrong page");
    benchmark::DoNotOptimize(page.totalCount);
  }
}
BENCHMARK(BM_HistorySearchForACustomer)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_HistoryFirstPage(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  const GoldTransactionHistoryQuery query{.tenantId = kTerminal.tenantId,
                                          .storeId = kTerminal.storeId,
                                          .branchId = kTerminal.branchId,
                                          .deviceId = kTerminal.deviceId};
  for (auto _ : state) {
    const GoldTransactionHistoryService history(repository.goldTransactionDao(),
                                                repository.goldAccountMovementDao(),
                                                repository.goldExpenseCapitalDao());
    const GoldTransactionHistoryPage page = history.searchTransactionHistoryPage(query);
    if (page.rows.size() != 75) state.SkipWithError("wrong page");
    benchmark::DoNotOptimize(page.totalCount);
  }
}
BENCHMARK(BM_HistoryFirstPage)->Unit(benchmark::kMillisecond)->Repetitions(3);

template <bool customers>
void BM_PartySummaries(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const GoldPartyAccountSummaryService service(repository.goldPartyDao(),
                                                 repository.goldTransactionDao(),
                                                 repository.goldAccountMovementDao());
    const auto summaries = customers ? service.listCustomerAccountSummaries(scope())
                                     : service.listSupplierAccountSummaries(scope());
    if (summaries.size() != (customers ? kCustomers : kSuppliers)) {
      state.SkipWithError("wrong summaries");
    }
    benchmark::DoNotOptimize(summaries.data());
  }
}
BENCHMARK(BM_PartySummaries<true>)
    ->Name("BM_CustomerAccountSummaries")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK(BM_PartySummaries<false>)
    ->Name("BM_SupplierAccountSummaries")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

GoldStockCapitalReportSummaryService summaryService(const PosRepository& repository) {
  return GoldStockCapitalReportSummaryService(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
}

void BM_SummarizeGoldStock(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const GoldStockSummary summary = summaryService(repository).summarizeGoldStock(scope());
    if (summary.buyingTransactionCount == 0) state.SkipWithError("no buys");
    benchmark::DoNotOptimize(summary.buyAmountTotal);
  }
}
BENCHMARK(BM_SummarizeGoldStock)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_SummarizeCapital(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const GoldCapitalSummary summary = summaryService(repository).summarizeCapital(scope());
    if (summary.capitalStateCount == 0) state.SkipWithError("no capital");
    benchmark::DoNotOptimize(summary.expenseTotal);
  }
}
BENCHMARK(BM_SummarizeCapital)->Unit(benchmark::kMillisecond)->Repetitions(3);

// ---- Floors ----

// Steps every row of the scope of each (table, columns) pair and hands over
// every column's value (texts as UTF-8, numbers as doubles).
void stepRows(benchmark::State& state,
              const std::vector<std::pair<const char*, const char*>>& reads) {
  sqlite3* db = ledgerStore().connection().getHandle();
  for (auto _ : state) {
    std::size_t bytes = 0;
    double sum = 0;
    for (const auto& [table, columns] : reads) {
      const std::string sql =
          std::string("SELECT ") + columns + " FROM " + table +
          " WHERE tenant_id = ?1 AND store_id = ?2 AND (branch_id = ?3 OR branch_id IS NULL)"
          " AND (device_id = ?4 OR device_id IS NULL)";
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
      const std::string ids[] = {kTerminal.tenantId.toStdString(), kTerminal.storeId.toStdString(),
                                 kTerminal.branchId->toStdString(),
                                 kTerminal.deviceId->toStdString()};
      for (int i = 0; i < 4; ++i) {
        sqlite3_bind_text(statement, i + 1, ids[i].c_str(), -1, SQLITE_TRANSIENT);
      }
      const int count = sqlite3_column_count(statement);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
          if (sqlite3_column_type(statement, i) == SQLITE_TEXT) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
          } else {
            sum += sqlite3_column_double(statement, i);
          }
        }
      }
      sqlite3_finalize(statement);
    }
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(sum);
  }
}

constexpr const char* kHistoryKeys = "rowid, transaction_at, is_reversed";
constexpr const char* kInputEntries =
    "json_extract(domain_draft_json, '$.input.paymentMode', '$.input.chequeNo',"
    " '$.input.recipient', '$.input.description')";

void BM_Floor_HistorySearchForACustomer(benchmark::State& state) {
  const std::string buys = std::string(kHistoryKeys) +
                           ", transaction_type, id, legacy_party_code, party_display_name,"
                           " legacy_receipt_ref_no, idempotency_key, audit_intent_id,"
                           " business_date, " +
                           kInputEntries;
  const std::string sales = std::string(kHistoryKeys) +
                            ", transaction_type, id, legacy_supplier_code, party_display_name,"
                            " idempotency_key, audit_intent_id, business_date, " +
                            kInputEntries;
  stepRows(state, {{"gold_buying_transactions", buys.c_str()},
                   {"gold_selling_transactions", sales.c_str()},
                   {"gold_account_movements",
                    "rowid, movement_at, is_reversed, movement_type, id, legacy_party_code,"
                    " party_display_name, payment_mode, cheque_no, recipient, description,"
                    " legacy_reference_no, idempotency_key, audit_intent_id, business_date"},
                   {"gold_expenses",
                    "rowid, expense_date, is_reversed, id, category_name, description,"
                    " created_by_legacy_user, legacy_month_label, idempotency_key,"
                    " audit_intent_id, business_date"},
                   {"gold_capital_state",
                    "rowid, movement_date, movement_type, legacy_year, id,"
                    " legacy_month_label"}});
}
BENCHMARK(BM_Floor_HistorySearchForACustomer)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_Floor_HistoryFirstPage(benchmark::State& state) {
  stepRows(state, {{"gold_buying_transactions", kHistoryKeys},
                   {"gold_selling_transactions", kHistoryKeys},
                   {"gold_account_movements", "rowid, movement_at, is_reversed"},
                   {"gold_expenses", "rowid, expense_date, is_reversed"},
                   {"gold_capital_state", "rowid, movement_date"}});
}
BENCHMARK(BM_Floor_HistoryFirstPage)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_Floor_CustomerAccountSummaries(benchmark::State& state) {
  stepRows(state, {{"gold_buying_transactions",
                    "rowid, lower(legacy_party_code), transaction_at, updated_at"},
                   {"gold_account_movements",
                    "rowid, lower(legacy_party_code), movement_type, movement_at,"
                    " movement_amount, updated_at"}});
}
BENCHMARK(BM_Floor_CustomerAccountSummaries)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_Floor_SupplierAccountSummaries(benchmark::State& state) {
  stepRows(state, {{"gold_selling_transactions",
                    "rowid, lower(legacy_supplier_code), transaction_at, updated_at"},
                   {"gold_account_movements",
                    "rowid, lower(legacy_party_code), movement_type, movement_at,"
                    " movement_amount, updated_at"}});
}
BENCHMARK(BM_Floor_SupplierAccountSummaries)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_Floor_SummarizeGoldStock(benchmark::State& state) {
  stepRows(state, {{"gold_buying_transactions",
                    "rowid, transaction_type, gross_weight_grams, particle_count, water_deduction,"
                    " buy_rate, transfer_or_payment_amount, transaction_at, is_reversed,"
                    " updated_at"},
                   {"gold_selling_transactions",
                    "rowid, transaction_type, gross_weight_grams, water_deduction, sell_rate,"
                    " transfer_or_payment_amount, transaction_at, is_reversed, updated_at"},
                   {"gold_account_movements",
                    "rowid, movement_at, gold_grams_snapshot, gold_volume_snapshot,"
                    " is_reversed, updated_at"}});
}
BENCHMARK(BM_Floor_SummarizeGoldStock)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_Floor_SummarizeCapital(benchmark::State& state) {
  stepRows(state, {{"gold_capital_state", "rowid, movement_date, updated_at"},
                   {"gold_capital_movements", "is_reversed"},
                   {"gold_expenses",
                    "rowid, amount, expense_date, is_reversed, category_name, description,"
                    " created_by_legacy_user, legacy_month_label, updated_at"}});
}
BENCHMARK(BM_Floor_SummarizeCapital)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Keeps each benchmark's best time over its repetitions (the machine may be
// busy with other work) and closes with each operation against the aim and
// against its floor.
class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const double time = run.GetAdjustedRealTime();
      const auto known = m_times.find(name);
      if (known == m_times.end() || time < known->second) m_times[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printSummary() const {
    std::printf("\nBest of each over %d gold rows (aim: well under 100 ms):\n", ledgerRows());
    std::printf("  %-30s %10s %10s %7s\n", "operation", "time", "floor", "ratio");
    for (const auto& [name, time] : m_times) {
      if (name.rfind("BM_Floor_", 0) == 0) continue;
      const auto floor = m_times.find("BM_Floor_" + name.substr(3));
      const double floorTime = floor != m_times.end() ? floor->second : 0;
      std::printf("  %-30s %7.1f ms %7.1f ms %7.2f%s\n", name.substr(3).c_str(), time, floorTime,
                  floorTime > 0 ? time / floorTime : 0.0, time < 100 ? "" : "  OVER AIM");
    }
  }

 private:
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
