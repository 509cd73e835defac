// The gold history and summaries over the dense gold ledger of
// gold_bench_ledger.h: 1,000,000 gold rows in one scope, the copies of each
// kind one second apart, with the figures the gold writes keep made from
// them.
//
// Times a history search for one customer's name, the history's first page
// without a search (aim: each under 50 ms), one customer's account summary
// (under 5 ms), both party summary lists (under 100 ms each),
// summarizeGoldStock and summarizeCapital (under 50 ms), and making the
// figures of the whole ledger again (under 30 s). Beside each read, its
// floor measured in the same run: SQLite stepping the rows of the same
// tables the plain pass reads and handing over their columns, with nothing
// done with them. The program ends with each time against its aim and its
// floor, and with the buys' gross grams added as doubles in the order the
// records are read beside the exact total the figures keep.
// VELMORANT_BENCH_GOLD_ROWS and VELMORANT_BENCH_GOLD_DIR work as
// gold_bench_ledger.h says.
#include "data_local/gold/gold_party_account_summary_service.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_transaction_history_service.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include "best_time.h"
#include "gold_bench_ledger.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace velmorant;
using testing::GoldRowScope;

constexpr int kCustomers = bench::kGoldBenchCustomers;
constexpr int kSuppliers = bench::kGoldBenchSuppliers;
// The scope given to the history queries and bound by the floors. stepRows dereferences branchId
// and deviceId, so both must hold a value.
const GoldRowScope& kTerminal = bench::goldBenchTerminal();

int ledgerRows() { return bench::goldBenchLedgerRows(); }

// The reads, the rebuild and the floors share this one store, so whatever one benchmark writes to
// it is what the next ones read.
SqliteLocalStore& ledgerStore() { return bench::goldBenchLedger(); }

GoldLedgerScope scope() { return bench::goldBenchScope(); }

// The repository is opened before the timed loop, while the service is built anew in each
// iteration. Its construction is therefore part of the time, and nothing held in the service
// object carries over from one iteration to the next.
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
    // The customer has about one buy in 2,500 of the ledger's rows: a whole
    // page at a million, fewer on a ledger cut down for a quick run.
    const auto expected = static_cast<std::size_t>(std::min<std::int64_t>(75, page.totalCount));
    // The test for zero is needed beside the size test: with no match the expected size would be 0
    // too, and an empty page would pass. At 1,000,000 rows one in 2,500 gives about 400 matches,
    // so 75 rows are expected; at 100,000 rows about 40 matches, so the page must hold those 40.
    if (page.totalCount == 0 || page.rows.size() != expected) state.SkipWithError("wrong page");
    benchmark::DoNotOptimize(page.totalCount);
  }
}
// The unit has to stay milliseconds, here and in the registrations below: GetAdjustedRealTime
// gives a time in the run's own unit, and the closing table prints it as ms and compares it with
// aims in ms.
BENCHMARK(BM_HistorySearchForACustomer)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// The same call as the search but with no searchText, so the page comes from the whole scope.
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
    // Unlike the search, this asks for a full page whatever the ledger's size, so a scope with
    // fewer than 75 history rows ends in "wrong page".
    if (page.rows.size() != 75) state.SkipWithError("wrong page");
    benchmark::DoNotOptimize(page.totalCount);
  }
}
BENCHMARK(BM_HistoryFirstPage)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// One body for both lists, the side chosen at compile time. The two registrations give it plain
// names, because the closing table finds the aim and the floor by name: as
// "BM_PartySummaries<true>" it would match no floor and fall back to the default aim.
template <bool customers>
void BM_PartySummaries(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const GoldPartyAccountSummaryService service(repository.goldPartyDao(),
                                                 repository.goldTransactionDao(),
                                                 repository.goldAccountMovementDao());
    const auto summaries = customers ? service.listCustomerAccountSummaries(scope())
                                     : service.listSupplierAccountSummaries(scope());
    // The list must have exactly one summary for each party of the bench ledger; a missing or an
    // extra one fails the run.
    if (summaries.size() != (customers ? kCustomers : kSuppliers)) {
      state.SkipWithError("wrong summaries");
    }
    benchmark::DoNotOptimize(summaries.data());
  }
}
BENCHMARK(BM_PartySummaries<true>)
    ->Name("BM_CustomerAccountSummaries")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);
BENCHMARK(BM_PartySummaries<false>)
    ->Name("BM_SupplierAccountSummaries")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// Reads one party by its code instead of the whole list. It has no BM_Floor_ counterpart, so its
// floor and ratio are printed as 0.
void BM_OneCustomerAccountSummary(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  const QString code = QStringLiteral("C-0042");
  for (auto _ : state) {
    const GoldPartyAccountSummaryService service(repository.goldPartyDao(),
                                                 repository.goldTransactionDao(),
                                                 repository.goldAccountMovementDao());
    const auto summary = service.customerAccountSummary(scope(), code);
    // The summary may be absent, so it is tested before its count is read. A count of 0 also fails
    // the run, since it would mean that a party without transactions was timed.
    if (!summary || summary->transactionCount == 0) state.SkipWithError("no summary");
    benchmark::DoNotOptimize(summary->currentBalance);
  }
}
BENCHMARK(BM_OneCustomerAccountSummary)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// Making the figures of the whole ledger again, as the first start of a
// file without them does (in one transaction, its progress reported).
void BM_RebuildLedgerFigures(benchmark::State& state) {
  // Benchmarks run in the order of their registration unless told otherwise, so the reads above
  // meet the figures as the ledger came with them, and the stock and capital summaries below meet
  // the ones made here.
  SqliteLocalStore& store = ledgerStore();
  std::int64_t steps = 0;
  for (auto _ : state) {
    // The callback ignores its two numbers and counts the calls, so the cost of reporting progress
    // is inside the measured time.
    store.rebuildGoldLedgerFigures([&](std::int64_t, std::int64_t) { ++steps; });
  }
  // Outside the loop, so not timed. It moves the rebuilt pages from the write-ahead log into the
  // database file, so that the benchmarks after this one do not read them through the log.
  store.checkpoint();
  state.counters["progress_steps"] = static_cast<double>(steps);
}
// One iteration and one repetition, because a single rebuild may take up to half a minute by its
// aim. With one repetition there is no best to choose, hence no "min" statistic.
BENCHMARK(BM_RebuildLedgerFigures)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

// Shared by both summary benchmarks and by printReadOrderSum. The callers use the returned service
// within one expression while their repository is still alive; keep that order, as the service is
// made from the repository's DAOs.
GoldStockCapitalReportSummaryService summaryService(const PosRepository& repository) {
  return GoldStockCapitalReportSummaryService(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
}

void BM_SummarizeGoldStock(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const GoldStockSummary summary = summaryService(repository).summarizeGoldStock(scope());
    // A count of 0 means that the scope matched no buys, and the time of an empty summary would
    // look like a very good one.
    if (summary.buyingTransactionCount == 0) state.SkipWithError("no buys");
    benchmark::DoNotOptimize(summary.buyAmountTotal);
  }
}
BENCHMARK(BM_SummarizeGoldStock)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

void BM_SummarizeCapital(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const GoldCapitalSummary summary = summaryService(repository).summarizeCapital(scope());
    if (summary.capitalStateCount == 0) state.SkipWithError("no capital");
    benchmark::DoNotOptimize(summary.expenseTotal);
  }
}
BENCHMARK(BM_SummarizeCapital)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// ---- Floors ----

// Steps every row of the scope of each (table, columns) pair and hands over
// every column's value (texts as UTF-8, numbers as doubles).
void stepRows(benchmark::State& state,
              const std::vector<std::pair<const char*, const char*>>& reads) {
  // The common body of the floors. Preparing, binding and finalizing happen inside the timed loop,
  // once for each table, so they count towards the floor. There is no ORDER BY and no filter on
  // is_reversed: sorting is left out of the floor, and reversed rows are stepped too.
  sqlite3* db = ledgerStore().connection().getHandle();
  for (auto _ : state) {
    std::size_t bytes = 0;
    double sum = 0;
    for (const auto& [table, columns] : reads) {
      // Table and column names cannot be bound as parameters, so they are joined into the text,
      // while the scope ids are bound. A row whose branch or device is NULL belongs to the scope
      // as well.
      const std::string sql =
          std::string("SELECT ") + columns + " FROM " + table +
          " WHERE tenant_id = ?1 AND store_id = ?2 AND (branch_id = ?3 OR branch_id IS NULL)"
          " AND (device_id = ?4 OR device_id IS NULL)";
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
      // The order must match ?1 to ?4 in the query: tenant, store, branch, device. SQLite numbers
      // parameters from 1, hence i + 1 below.
      const std::string ids[] = {kTerminal.tenantId.toStdString(), kTerminal.storeId.toStdString(),
                                 kTerminal.branchId->toStdString(),
                                 kTerminal.deviceId->toStdString()};
      for (int i = 0; i < 4; ++i) {
        sqlite3_bind_text(statement, i + 1, ids[i].c_str(), -1, SQLITE_TRANSIENT);
      }
      const int count = sqlite3_column_count(statement);
      while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
          // The stored type is asked first, so that a number is not turned into text just to be
          // measured. A NULL goes to the other branch and adds 0, as SQLite reads it as 0.0.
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
    // Without a use of the two totals the compiler could drop the work that feeds them.
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(sum);
  }
}

constexpr const char* kHistoryKeys = "rowid, transaction_at, is_reversed";
// With several paths json_extract returns one text holding a JSON array, for example
// ["CASH","CHQ-100",null,"Bangles"], with null for a path that is not found. The four entries thus
// reach stepRows as a single column, and the floor includes SQLite's parsing of the draft.
constexpr const char* kInputEntries =
    "json_extract(domain_draft_json, '$.input.paymentMode', '$.input.chequeNo',"
    " '$.input.recipient', '$.input.description')";

void BM_Floor_HistorySearchForACustomer(benchmark::State& state) {
  // The pairs passed to stepRows hold bare pointers, so buys and sales must be named strings that
  // outlive the call; a c_str() of a temporary kept in a variable would dangle.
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
// The name must be "BM_Floor_" followed by the read's name without its "BM_": printSummary joins
// the two by that rule, and a floor named otherwise would silently show as 0.
BENCHMARK(BM_Floor_HistorySearchForACustomer)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// A page without a search needs just the time and the reversal mark to place a row, so no
// searchable texts are taken here, and the draft is not parsed.
void BM_Floor_HistoryFirstPage(benchmark::State& state) {
  stepRows(state, {{"gold_buying_transactions", kHistoryKeys},
                   {"gold_selling_transactions", kHistoryKeys},
                   {"gold_account_movements", "rowid, movement_at, is_reversed"},
                   {"gold_expenses", "rowid, expense_date, is_reversed"},
                   {"gold_capital_state", "rowid, movement_date"}});
}
BENCHMARK(BM_Floor_HistoryFirstPage)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// lower() runs inside SQLite for each row, so folding the code's case is part of this floor. The
// movements are stepped for the whole scope, whichever kind of party they belong to.
void BM_Floor_CustomerAccountSummaries(benchmark::State& state) {
  stepRows(state, {{"gold_buying_transactions",
                    "rowid, lower(legacy_party_code), transaction_at, updated_at"},
                   {"gold_account_movements",
                    "rowid, lower(legacy_party_code), movement_type, movement_at,"
                    " movement_amount, updated_at"}});
}
BENCHMARK(BM_Floor_CustomerAccountSummaries)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

void BM_Floor_SupplierAccountSummaries(benchmark::State& state) {
  stepRows(state, {{"gold_selling_transactions",
                    "rowid, lower(legacy_supplier_code), transaction_at, updated_at"},
                   {"gold_account_movements",
                    "rowid, lower(legacy_party_code), movement_type, movement_at,"
                    " movement_amount, updated_at"}});
}
BENCHMARK(BM_Floor_SupplierAccountSummaries)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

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
BENCHMARK(BM_Floor_SummarizeGoldStock)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// From gold_capital_movements the reversal mark alone is taken; the amounts read here come from
// gold_expenses.
void BM_Floor_SummarizeCapital(benchmark::State& state) {
  stepRows(state, {{"gold_capital_state", "rowid, movement_date, updated_at"},
                   {"gold_capital_movements", "is_reversed"},
                   {"gold_expenses",
                    "rowid, amount, expense_date, is_reversed, category_name, description,"
                    " created_by_legacy_user, legacy_month_label, updated_at"}});
}
BENCHMARK(BM_Floor_SummarizeCapital)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// Keeps each benchmark's best time over its repetitions (the machine may be
// busy with other work) and closes with each operation against the aim and
// against its floor.
class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  // The library may call this several times in a run, so the minimum is kept in a member and not
  // worked out per call. Repetitions of 41.2, 39.8 and 40.5 ms leave 39.8.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!bench::givesBestTime(run)) continue;
      // function_name carries no suffix such as "/repeats:3", so repetitions share one key and the
      // lookups by plain name work.
      const std::string name = run.run_name.function_name;
      const double time = run.GetAdjustedRealTime();
      const auto known = m_times.find(name);
      if (known == m_times.end() || time < known->second) m_times[name] = time;
    }
    // The base class prints the usual table; without this call the results would be collected but
    // not shown as they arrive.
    ConsoleReporter::ReportRuns(runs);
  }
  void printSummary() const {
    std::printf("\nBest of each over %d gold rows:\n", ledgerRows());
    std::printf("  %-30s %10s %10s %10s %7s\n", "operation", "time", "aim", "floor", "ratio");
    for (const auto& [name, time] : m_times) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // Floors get no line of their own; they appear beside their read.
      if (name.rfind("BM_Floor_", 0) == 0) continue;
      // substr(3) drops "BM_": "BM_HistoryFirstPage" looks for "BM_Floor_HistoryFirstPage". A
      // floor that is absent, or was left out by a filter, counts as 0, and the ratio is then
      // printed as 0.00 instead of dividing by it.
      const auto floor = m_times.find("BM_Floor_" + name.substr(3));
      const double floorTime = floor != m_times.end() ? floor->second : 0;
      const double aim = aimOf(name.substr(3));
      // A ratio under 1 means that the read took less time than stepping the rows: 12 ms over a
      // floor of 300 ms gives 0.04. The comparison with the aim is strict, so a time equal to it
      // is marked too.
      std::printf("  %-30s %7.1f ms %7.0f ms %7.1f ms %7.2f%s\n", name.substr(3).c_str(), time, aim,
                  floorTime, floorTime > 0 ? time / floorTime : 0.0,
                  time < aim ? "" : "  OVER AIM");
    }
    if (const auto seconds = bench::goldBenchFiguresRebuildSeconds()) {
      std::printf("  figures made when the ledger was built: %.1f s\n", *seconds);
    }
  }

  // Aims in milliseconds, keyed by the name without "BM_". A benchmark missing from the table gets
  // 100, so a new one needs its entry here to be held to another limit.
  static double aimOf(const std::string& name) {
    static const std::map<std::string, double> aims = {
        {"HistorySearchForACustomer", 50}, {"HistoryFirstPage", 50},
        {"OneCustomerAccountSummary", 5},  {"CustomerAccountSummaries", 100},
        {"SupplierAccountSummaries", 100}, {"SummarizeGoldStock", 50},
        {"SummarizeCapital", 50},          {"RebuildLedgerFigures", 30000}};
    const auto found = aims.find(name);
    return found != aims.end() ? found->second : 100;
  }

 private:
  // Best time in ms by full benchmark name, floors included. Being a sorted map, it makes the
  // closing table alphabetical, not in the order of the runs.
  std::map<std::string, double> m_times;
};

// The buys' gross grams that are not reversed, added as doubles in the
// order the records are read (newest transaction text first, then newest
// update), beside the exact total the summary gives.
void printReadOrderSum() {
  SqliteLocalStore& store = ledgerStore();
  // The order matters because adding doubles rounds at each step: 0.1 + 0.2 + 0.3 gives
  // 0.6000000000000001 from the left but 0.6 from the right. The query has no scope filter while
  // the summary has one, so the two totals cover the same buys just as long as the table holds a
  // single scope.
  SQLite::Statement rows(store.connection(),
                         "SELECT gross_weight_grams FROM gold_buying_transactions WHERE "
                         "is_reversed = 0 ORDER BY transaction_at DESC, updated_at DESC");
  double readOrder = 0;
  while (rows.executeStep()) readOrder += rows.getColumn(0).getDouble();
  PosRepository repository(store);
  const double exact =
      summaryService(repository).summarizeGoldStock(scope()).buyGrossWeightGramsTotal;
  // The difference is printed with %.3g because it can be far below six decimals: 1.2e-07 would
  // show as 0.000000.
  std::printf(
      "\nBuy gross grams: added as doubles in read order %.6f, exact total %.6f (difference "
      "%.3g)\n",
      readOrder, exact, readOrder - exact);
}

}  // namespace

// Initialize takes the library's own flags out of argv, and anything left over ends the program
// with 1 before a benchmark runs. The summary has to follow the run, which fills the reporter's
// times; the read-order sum does not depend on them and is printed even when a filter leaves
// benchmarks out.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  printReadOrderSum();
  benchmark::Shutdown();
  return 0;
}
