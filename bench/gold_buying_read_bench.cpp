// Reading one terminal's gold buys back: listBuyingTransactions for a scope
// of 100,000 rows in a table of 1,000,000 (nine other shops of 100,000 each),
// beside its floor measured in the same run: SQLite stepping the same rows
// by a plain query, plus the calculation kernel preparing the same inputs.
// The terminal's rows carry the full stored draft (about 5 KB each); the
// other shops' rows, which the read never touches, carry an empty one to
// keep the file near 1 GB.
// The program ends by printing the read's time over the floor's (aim: at
// most 2).
#include "best_time.h"
#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include "gold_domain/buying/gold_buying_domain_service.h"
#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmorant;
using testing::GoldRowScope;

constexpr int kScopeRows = 100'000;
constexpr int kShops = 10;
const GoldRowScope kTerminal;

// The buy every row is a copy of: a customer's gold with particles, a
// transfer and an opening balance, as the Buy Gold form stores it.
GoldBuyingInput::Fields templateBuy() {
  GoldBuyingInput::Fields fields =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50);
  fields.chequeNo = QStringLiteral("CHQ-100");
  fields.description = QStringLiteral("Bangles and a chain");
  return fields;
}

struct Ledger {
  QTemporaryDir dir;
  std::unique_ptr<SqliteLocalStore> store;
};

// The store with its million rows, written once per run.
SqliteLocalStore& ledgerStore() {
  static Ledger ledger;
  if (ledger.store) return *ledger.store;
  ledger.store =
      std::make_unique<SqliteLocalStore>(ledger.dir.filePath(QStringLiteral("velmorant.db")));
  SqliteLocalStore& store = *ledger.store;
  testing::GoldLedgerFixture fixture(store);
  const UtcDateTime at = UtcDateTime::fromUtcFields(2024, 3, 5, 10);
  GoldBuyingTransactionLocalRecord record =
      testing::goldBuyingRecord(QStringLiteral("template"), kTerminal, templateBuy(), at);
  record.sideEffectEnvelope = JsonMap::parse(R"({"contract_id":"V4B-01","writes":4})");
  record.businessDate = QStringLiteral("2024-03-05");
  store.runInImmediateTransaction([&] {
    fixture.insert(record);
    record.id = QStringLiteral("template-other");
    fixture.insert(record);
    for (const char* column : {"domain_draft_json", "legacy_transaction_json"}) {
      fixture.setColumn("gold_buying_transactions", record.id, column, SqlValue("{}"));
    }
    for (int shop = 0; shop < kShops; ++shop) {
      GoldRowScope scope = kTerminal;
      if (shop > 0) scope.storeId = QStringLiteral("store-other-%1").arg(shop);
      fixture.copyRow("gold_buying_transactions",
                      shop == 0 ? QStringLiteral("template") : QStringLiteral("template-other"),
                      kScopeRows, QStringLiteral("buy-%1-").arg(shop), scope, "transaction_at");
    }
    store.connection().exec(
        "DELETE FROM gold_buying_transactions WHERE id IN ('template', 'template-other')");
  });
  // Reads meet the rows in the database file, as after any quiet moment of
  // the shop, not in a write-ahead log of a million fresh rows.
  store.checkpoint();
  return store;
}

// The floor's query: the rows of the read, in its order, with every column
// the read takes and the stored draft as plain text.
constexpr const char* kPlainSql =
    "SELECT id, tenant_id, store_id, branch_id, device_id, transaction_type, legacy_party_code,"
    " party_display_name, gross_weight_grams, particle_count, water_deduction, buy_rate,"
    " transfer_or_payment_amount, transaction_at, legacy_receipt_ref_no, domain_draft_json,"
    " legacy_source_row_hash, idempotency_key, audit_intent_id, correction_id,"
    " original_record_id, reversal_id, is_reversed, business_date, created_at, updated_at"
    " FROM gold_buying_transactions WHERE tenant_id = ?1 AND store_id = ?2"
    " AND (?3 IS NULL OR branch_id = ?3 OR branch_id IS NULL)"
    " AND (?4 IS NULL OR device_id = ?4 OR device_id IS NULL)"
    " ORDER BY transaction_at DESC, updated_at DESC";

void BM_ListBuyingTransactions(benchmark::State& state) {
  PosRepository repository(ledgerStore());
  for (auto _ : state) {
    const auto records = repository.goldTransactionDao().listBuyingTransactions(kTerminal.filter());
    if (records.size() != kScopeRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * kScopeRows);
}
BENCHMARK(BM_ListBuyingTransactions)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// The floor's first half: the same rows stepped by a plain statement, every
// column's value taken (texts as UTF-8, numbers as doubles).
void BM_RawSqliteStepping(benchmark::State& state) {
  SqliteLocalStore& store = ledgerStore();
  const std::string sql = kPlainSql;
  sqlite3* db = store.connection().getHandle();
  for (auto _ : state) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    const std::string scope[] = {kTerminal.tenantId.toStdString(), kTerminal.storeId.toStdString(),
                                 kTerminal.branchId->toStdString(),
                                 kTerminal.deviceId->toStdString()};
    for (int i = 0; i < 4; ++i) {
      sqlite3_bind_text(statement, i + 1, scope[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    double sum = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      ++rows;
      for (int i = 0; i < columns; ++i) {
        if (sqlite3_column_type(statement, i) == SQLITE_TEXT) {
          bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
          benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
        } else {
          sum += sqlite3_column_double(statement, i);
        }
      }
    }
    sqlite3_finalize(statement);
    if (rows != kScopeRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kScopeRows);
}
BENCHMARK(BM_RawSqliteStepping)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// The floor's second half: the kernel preparing the same 100,000 inputs.
void BM_KernelPreparing(benchmark::State& state) {
  std::vector<GoldBuyingInput> inputs;
  inputs.reserve(kScopeRows);
  for (int i = 0; i < kScopeRows; ++i) {
    GoldBuyingInput::Fields fields = templateBuy();
    fields.transactionAtText = UtcDateTime::fromUtcFields(2024, 1, 1).addSeconds(i).toIsoString();
    inputs.emplace_back(fields);
  }
  for (auto _ : state) {
    for (const GoldBuyingInput& input : inputs) {
      benchmark::DoNotOptimize(GoldBuyingDomainService::prepare(input));
    }
  }
  state.SetItemsProcessed(state.iterations() * kScopeRows);
}
BENCHMARK(BM_KernelPreparing)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->Repetitions(3)
    ->ComputeStatistics("min", bench::bestOfRepetitions);

// Keeps each benchmark's best time per iteration over its repetitions (the
// machine may be busy with other work) for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (bench::givesBestTime(run)) {
        const std::string& name = run.run_name.function_name;
        const double time = run.GetAdjustedRealTime();
        const auto known = m_times.find(name);
        if (known == m_times.end() || time < known->second) m_times[name] = time;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatio() const {
    const auto read = m_times.find("BM_ListBuyingTransactions");
    const auto raw = m_times.find("BM_RawSqliteStepping");
    const auto kernel = m_times.find("BM_KernelPreparing");
    if (read == m_times.end() || raw == m_times.end() || kernel == m_times.end()) return;
    const double floor = raw->second + kernel->second;
    std::printf(
        "\nBest of each: listBuyingTransactions %.1f ms; floor %.1f ms (SQLite %.1f + kernel "
        "%.1f); ratio %.2f (aim: at most 2)\n",
        read->second, floor, raw->second, kernel->second, read->second / floor);
  }

 private:
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio();
  benchmark::Shutdown();
  return 0;
}
