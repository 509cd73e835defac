#pragma once

// The gold ledger of the gold benchmarks: 1,000,000 gold rows in one scope,
// 400,000 buys, 200,000 sales, 250,000 payments and debits, 100,000
// expenses and 50,000 capital writes (each a state row, most also a
// capital-details row), for 1,000 customers and 200 suppliers; one row in
// two hundred is reversed. The rows are copies of one stored row per kind,
// spread over the parties and a range of weights, rates and amounts (each
// buy and sale input recurs about ten times). Every row keeps the stored
// input its read rebuilds the draft from and the business date its write
// would have stamped; the rest of the persisted draft and the legacy row
// JSON are left empty to keep the file near 1.3 GB (a full draft is about
// 5 KB a row).
//
// Dense, the copies of each kind are one second apart from 2024-01-01 on (a
// few days of tens of thousands of rows each); spread, the rows of every
// kind lie evenly over the same span of days, as a shop's years of trading
// do. VELMORANT_BENCH_GOLD_ROWS scales the ledger down for a quick run (the
// kinds keep their shares); with VELMORANT_BENCH_GOLD_DIR the ledger is
// kept in that folder (one file per shape) and a ledger found there is used
// again.
//
// The rows are written straight into the gold tables, behind the back of
// the figures the store's gold writes keep (gold_ledger_figures.h): once
// written, the figures are made from them, as at the first start of a file
// an earlier build left, and the time that took is kept
// (goldBenchFiguresRebuildSeconds).

#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_ledger_scope.h"
#include "data_local/sqlite_local_store.h"

#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"

#include <SQLiteCpp/Database.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velmorant::bench {

inline constexpr int kGoldBenchCustomers = 1000;
inline constexpr int kGoldBenchSuppliers = 200;

// The one terminal every row belongs to.
inline const testing::GoldRowScope& goldBenchTerminal() {
  static const testing::GoldRowScope terminal;
  return terminal;
}

inline GoldLedgerScope goldBenchScope() {
  const testing::GoldRowScope& terminal = goldBenchTerminal();
  return {terminal.tenantId, terminal.storeId, terminal.branchId, terminal.deviceId};
}

inline int goldBenchLedgerRows() {
  const char* rows = std::getenv("VELMORANT_BENCH_GOLD_ROWS");
  return rows != nullptr ? std::atoi(rows) : 1'000'000;
}

namespace gold_bench_ledger {

inline void exec(SqliteLocalStore& store, const std::string& sql) { store.connection().exec(sql); }

// The template row of each kind, its stored draft cut to its input.
inline void insertTemplates(SqliteLocalStore& store, testing::GoldLedgerFixture& fixture) {
  const testing::GoldRowScope& terminal = goldBenchTerminal();
  const UtcDateTime at = UtcDateTime::fromUtcFields(2024, 1, 1);
  GoldBuyingInput::Fields buy =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50);
  buy.chequeNo = QStringLiteral("CHQ-100");
  buy.description = QStringLiteral("Bangles and a chain");
  fixture.insert(testing::goldBuyingRecord("t-buy", terminal, buy, at));
  fixture.insert(testing::goldSellingRecord(
      "t-sale", terminal,
      testing::sellFields(GoldSellingTransactionType::supplierGold, 40, 0.6, 5600, 1000, 200), at));
  GoldAccountMovementInput::Fields payment =
      testing::movementFields(GoldAccountMovementType::customerPayment, "C-0000", 150);
  payment.legacyReferenceNo = QStringLiteral("PAY-1");
  fixture.insert(testing::goldAccountMovementRecord("t-move", terminal, payment, at));
  fixture.insert(testing::goldExpenseRecord(
      "t-exp", terminal, testing::expenseFields(QStringLiteral("Fuel"), 25), at));
  fixture.insert(testing::goldCapitalRecord(
      "t-add", terminal, testing::capitalFields(GoldCapitalMovementType::addition, "2024-01-01"),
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
inline void spread(SqliteLocalStore& store) {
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
  // The capital movements keep the business date of their writes, as the
  // trades do.
  exec(store, "UPDATE gold_capital_movements SET business_date = substr(movement_date, 1, 10)");
  exec(store, "DELETE FROM gold_capital_movements WHERE rowid % 10 = 0");
}

struct Ledger {
  QTemporaryDir dir;
  std::unique_ptr<SqliteLocalStore> store;
};

inline std::map<int, double>& rebuildSeconds() {
  static std::map<int, double> seconds;
  return seconds;
}

// Makes the figures of a ledger whose figures do not follow its rows.
inline void makeFigures(SqliteLocalStore& store, int spreadDays) {
  if (store.goldLedgerFiguresStatus() == GoldLedgerFiguresStatus::current) return;
  QElapsedTimer timer;
  timer.start();
  store.rebuildGoldLedgerFigures();
  rebuildSeconds()[spreadDays] = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  store.checkpoint();
}

}  // namespace gold_bench_ledger

// The seconds the figures of the ledger of that shape took to make in this
// run; none when a kept ledger already had them.
inline std::optional<double> goldBenchFiguresRebuildSeconds(int spreadDays = 0) {
  const auto& seconds = gold_bench_ledger::rebuildSeconds();
  const auto found = seconds.find(spreadDays);
  if (found == seconds.end()) return std::nullopt;
  return found->second;
}

// The ledger of the program, built on first use. With `spreadDays` 0 the
// ledger is dense; otherwise every kind's rows lie evenly over that many
// days from 2024-01-01 on.
inline SqliteLocalStore& goldBenchLedger(int spreadDays = 0) {
  using namespace gold_bench_ledger;
  static std::map<int, Ledger> ledgers;
  Ledger& ledger = ledgers[spreadDays];
  if (ledger.store) return *ledger.store;
  const QString kept = qEnvironmentVariable("VELMORANT_BENCH_GOLD_DIR");
  const QString name = spreadDays == 0
                           ? QStringLiteral("velmorant.db")
                           : QStringLiteral("velmorant-spread-%1-days.db").arg(spreadDays);
  const QString path = (kept.isEmpty() ? ledger.dir.path() : kept) + QLatin1Char('/') + name;
  const bool reuse = !kept.isEmpty() && QFileInfo::exists(path);
  ledger.store = std::make_unique<SqliteLocalStore>(path);
  SqliteLocalStore& store = *ledger.store;
  if (reuse) {
    makeFigures(store, spreadDays);
    return store;
  }
  const testing::GoldRowScope& terminal = goldBenchTerminal();
  testing::GoldLedgerFixture fixture(store);
  const int rows = goldBenchLedgerRows();
  store.runInImmediateTransaction([&] {
    insertTemplates(store, fixture);
    const UtcDateTime at = UtcDateTime::fromUtcFields(2024, 1, 1);
    for (int i = 0; i < kGoldBenchCustomers; ++i) {
      const QString code = QStringLiteral("C-%1").arg(i, 4, 10, QLatin1Char('0'));
      fixture.insert(testing::goldCustomerRecord(
          "cust-" + code, terminal,
          testing::customerFields(QStringLiteral("Customer %1").arg(i, 4, 10, QLatin1Char('0')),
                                  code),
          at));
    }
    for (int i = 0; i < kGoldBenchSuppliers; ++i) {
      const QString code = QStringLiteral("S-%1").arg(i, 3, 10, QLatin1Char('0'));
      fixture.insert(testing::goldSupplierRecord(
          "sup-" + code, terminal,
          testing::supplierFields(QStringLiteral("Supplier %1").arg(i, 3, 10, QLatin1Char('0')),
                                  code),
          at));
    }
    const auto copy = [&](const char* table, const char* source, double share, const char* prefix,
                          const char* dateColumn) {
      const int count = static_cast<int>(rows * share);
      const std::int64_t secondsApart =
          spreadDays == 0
              ? 1
              : std::max<std::int64_t>(1, std::int64_t{spreadDays} * 86'400 / std::max(count, 1));
      fixture.copyRow(table, source, count, prefix, terminal, dateColumn, secondsApart);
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
  makeFigures(store, spreadDays);
  exec(store, "ANALYZE");
  return store;
}

}  // namespace velmorant::bench
