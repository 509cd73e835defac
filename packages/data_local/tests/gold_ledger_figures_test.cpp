// The figures every gold write keeps beside its row. The history, the party
// accounts and the whole-ledger summaries answer from them exactly as the
// plain pass over every record does: after the figures are made, after
// writes of every kind, after a write that rolled back. A file whose
// figures are missing, of another version or behind its rows is found as
// such, read the plain way, and has its figures made once.
#include "data_local/gold/gold_ledger_figures.h"
#include "core_domain/number_text.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_party_account_summary_service.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_transaction_history_service.h"

#include "gold_mixed_ledger.h"
#include "gold_plain_passes.h"
#include "support/faulty_vfs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace velmorant {
namespace {

using testing::GoldRowScope;
using testing::LocalZone;
using testing::TextRow;

GoldLedgerScope ledgerScope(const GoldRowScope& terminal) {
  return {terminal.tenantId, terminal.storeId, terminal.branchId, terminal.deviceId};
}

// The expense and capital rows of the scope counted the plain way, reversed
// ones too: all, protected (the three audit texts and the side-effect
// envelope set), audited (none of the three texts blank either), and the
// capital movements by type; then those counts from the day figures.
using MoneyCounts = std::array<std::int64_t, 9>;

template <typename Record>
bool carriesWriteAudit(const Record& r, bool filled) {
  const auto set = [&](const std::optional<QString>& text) {
    return text.has_value() && (!filled || !text->trimmed().isEmpty());
  };
  return set(r.idempotencyKey) && set(r.auditIntentId) && set(r.businessDate) &&
         r.sideEffectEnvelope.has_value();
}

MoneyCounts plainMoneyCounts(const PosRepository& repository, const StoreScopeFilter& filter) {
  MoneyCounts counts{};
  for (const auto& expense : repository.goldExpenseCapitalDao().listExpenses(filter)) {
    ++counts[0];
    counts[1] += carriesWriteAudit(expense, false) ? 1 : 0;
    counts[2] += carriesWriteAudit(expense, true) ? 1 : 0;
  }
  for (const auto& movement : repository.goldExpenseCapitalDao().listCapitalMovements(filter)) {
    ++counts[3];
    counts[4] += carriesWriteAudit(movement, false) ? 1 : 0;
    counts[5] += carriesWriteAudit(movement, true) ? 1 : 0;
    switch (movement.draft.input().movementType()) {
      case GoldCapitalMovementType::initialization:
        ++counts[6];
        break;
      case GoldCapitalMovementType::addition:
        ++counts[7];
        break;
      case GoldCapitalMovementType::deduction:
        ++counts[8];
        break;
    }
  }
  return counts;
}

MoneyCounts figureMoneyCounts(const gold_figures::DayFigures& totals) {
  using namespace gold_figures;
  const auto& c = totals.counts;
  return {c[expenseCount] + c[expenseReversedCount],
          c[expenseProtectedCount],
          c[expenseAuditedCount],
          c[capitalMovementCount] + c[capitalMovementReversedCount],
          c[capitalProtectedCount],
          c[capitalAuditedCount],
          c[capitalOpeningCount],
          c[capitalAdditionCount],
          c[capitalWithdrawalCount]};
}

// Every read the figures serve against the plain pass over every record,
// in UTC and in a zone east of it (texts without a zone are local times).
void expectReadsAsThePlainPass(const PosRepository& repository, const GoldRowScope& terminal,
                               const char* when) {
  SCOPED_TRACE(when);
  const GoldLedgerScope scope = ledgerScope(terminal);
  const GoldTransactionHistoryService history(repository.goldTransactionDao(),
                                              repository.goldAccountMovementDao(),
                                              repository.goldExpenseCapitalDao());
  const GoldPartyAccountSummaryService accounts(repository.goldPartyDao(),
                                                repository.goldTransactionDao(),
                                                repository.goldAccountMovementDao());
  const GoldStockCapitalReportSummaryService summaries(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
  const std::vector<std::optional<QString>> texts = {std::nullopt, "c-1",
                                                     "kwá",        "2024-03",
                                                     "capital",    "CUSTOMERGOLD",
                                                     "x",          "\"gold\"",
                                                     "ä",          "5",
                                                     "cash",       "frmExpenditure",
                                                     "key-e",      "chq-",
                                                     "w-",         "Ring \"gold\""};
  for (const char* zone : {"UTC", "EAT-3"}) {
    LocalZone local(zone);
    SCOPED_TRACE(zone);
    for (const auto& text : texts) {
      for (const bool includeReversed : {false, true}) {
        for (const auto& [offset, size] :
             std::vector<std::pair<int, int>>{{0, 75}, {3, 5}, {2, 0}}) {
          const GoldTransactionHistoryQuery query{.tenantId = terminal.tenantId,
                                                  .storeId = terminal.storeId,
                                                  .branchId = terminal.branchId,
                                                  .deviceId = terminal.deviceId,
                                                  .searchText = text,
                                                  .includeReversed = includeReversed,
                                                  .pageSize = size,
                                                  .pageOffset = offset};
          ASSERT_EQ(history.searchTransactionHistoryPage(query),
                    testing::plainHistoryPage(repository, query))
              << text.value_or("<none>").toStdString() << " " << includeReversed << " " << offset
              << "/" << size;
        }
      }
    }
    const auto customers = testing::plainCustomerSummaries(repository, terminal.filter());
    const auto suppliers = testing::plainSupplierSummaries(repository, terminal.filter());
    EXPECT_EQ(accounts.listCustomerAccountSummaries(scope), customers);
    EXPECT_EQ(accounts.listSupplierAccountSummaries(scope), suppliers);
    for (const GoldPartyAccountSummary& customer : customers) {
      EXPECT_EQ(accounts.customerAccountSummary(scope, customer.legacyPartyCode), customer);
    }
    for (const GoldPartyAccountSummary& supplier : suppliers) {
      EXPECT_EQ(accounts.supplierAccountSummary(scope, supplier.legacyPartyCode), supplier);
    }
    EXPECT_EQ(accounts.customerAccountSummary(scope, QStringLiteral("nobody")), std::nullopt);
    const GoldStockSummary stock = testing::plainGoldStock(repository, scope);
    const GoldCapitalSummary capital = testing::plainCapital(repository, scope);
    EXPECT_EQ(summaries.summarizeGoldStock(scope), stock);
    EXPECT_EQ(summaries.summarizeCapital(scope), capital);
    // Both from one read: the same summaries, and the sums added up once
    // are those of the scope's day figures (none on the plain pass).
    const GoldStockCapitalSummaries both = summaries.summarizeGoldStockAndCapital(scope);
    EXPECT_EQ(both.stock, stock);
    EXPECT_EQ(both.capital, capital);
    SqliteLocalStore& store = repository.goldTransactionDao().store();
    if (store.goldLedgerFiguresStatus() == GoldLedgerFiguresStatus::current) {
      ASSERT_TRUE(both.totals.has_value());
      gold_figures::DayFigures added;
      for (const auto& [day, figures] : gold_figures::dayFigures(store, terminal.filter())) {
        added += figures;
      }
      EXPECT_EQ(*both.totals, added);
      EXPECT_EQ(gold_figures::scopeTotals(store, terminal.filter()), added);
      EXPECT_EQ(figureMoneyCounts(added), plainMoneyCounts(repository, terminal.filter()));
    } else {
      EXPECT_FALSE(both.totals.has_value());
    }
    EXPECT_EQ(summaries.buildDailyBusinessReport(scope),
              GoldDailyBusinessReportReadModel::fromSummaries(
                  stock, capital,
                  repository.goldReceiptReportDao().listOutputDescriptors(terminal.filter())));
  }
}

class GoldLedgerFigures : public testing::GoldMixedLedgerTest {
 protected:
  // The figures as stored: entries (without their own numbers, which
  // depend on the order they were written in), day figures, accounts.
  std::vector<TextRow> figureRows() {
    SQLite::Database& db = store.connection();
    std::vector<TextRow> rows = testing::queryRows(
        db,
        "SELECT kind, source_rowid, record_id, tenant_id, store_id, branch_id, device_id, "
        "type_index, date_key, date_text, updated_key, updated_at, is_reversed, has_snapshot, "
        "party_side, party_key, balance_after, search_text FROM gold_ledger_entries ORDER BY "
        "kind, source_rowid");
    for (const char* sql :
         {"SELECT * FROM gold_ledger_day_figures ORDER BY scope_key, business_day",
          "SELECT * FROM gold_ledger_party_figures ORDER BY scope_key, party_side, party_key"}) {
      rows.push_back(TextRow{std::string(sql)});
      for (TextRow& row : testing::queryRows(db, sql)) rows.push_back(std::move(row));
    }
    return rows;
  }

  GoldLedgerFiguresStatus status() { return store.goldLedgerFiguresStatus(); }

  // Rows of every kind through the store's row writes, each in its own
  // transaction: dates in the system's form and others, a reversal, a new
  // party, a gold snapshot, a capital state alone.
  void writeRowsOfEveryKind() {
    const auto write = [&](const std::function<void()>& insert) {
      store.runInImmediateTransaction(insert);
    };
    auto lateBuy = testing::datedBuy("x-buy", terminal, "2024-03-12T08:00:00.000Z", at(40));
    write([&] { store.insertGoldBuyingTransaction(lateBuy); });
    auto reversedBuy = testing::datedBuy("x-rev", terminal, "2024-03-13T08:00:00.000Z", at(41));
    reversedBuy.isReversed = true;
    write([&] { store.insertGoldBuyingTransaction(reversedBuy); });
    write([&] {
      store.insertGoldSellingTransaction(
          testing::datedSale("x-sale", terminal, "2024-03-12", at(42)));
    });
    GoldAccountMovementInput::Fields snapshot =
        testing::movementFields(Movement::customerPayment, "new-1", 7.25);
    snapshot.goldVolumeSnapshot = 2.5;
    snapshot.movementAtText = QStringLiteral("2024-03-14T00:00:00.000Z");
    write([&] {
      store.insertGoldAccountMovement(
          testing::goldAccountMovementRecord("x-move", terminal, snapshot, at(43)));
    });
    write([&] {
      store.insertGoldExpense(
          testing::datedExpense("x-exp", terminal, 4.125, "2024-03-14 07:00", at(44)));
    });
    write([&] {
      store.insertGoldCapitalMovement(testing::datedCapital(
          "x-init", terminal, Capital::initialization, "2024-03-15T09:00:00.000Z", at(45)));
    });
    // Rows whose audit data is set but blank, set in full, or partly set:
    // protected and audited differ.
    auto blankAudit = testing::datedExpense("x-blank", terminal, 3, "2024-03-15", at(46));
    blankAudit.idempotencyKey = QStringLiteral(" ");
    blankAudit.auditIntentId = QStringLiteral("intent-x");
    blankAudit.businessDate = QStringLiteral("2024-03-15");
    blankAudit.sideEffectEnvelope = JsonMap::object();
    write([&] { store.insertGoldExpense(blankAudit); });
    auto fullAudit = testing::datedCapital("x-ded", terminal, Capital::deduction, "2024-03-15",
                                           at(47));
    fullAudit.idempotencyKey = QStringLiteral("key-x-ded");
    fullAudit.auditIntentId = QStringLiteral("intent-x-ded");
    fullAudit.businessDate = QStringLiteral("2024-03-15");
    fullAudit.sideEffectEnvelope = JsonMap::object();
    write([&] { store.insertGoldCapitalMovement(fullAudit); });
    auto partAudit = fullAudit;
    partAudit.id = QStringLiteral("x-ded-2");
    partAudit.idempotencyKey = QStringLiteral("key-x-ded-2");
    partAudit.auditIntentId.reset();
    partAudit.isReversed = true;
    write([&] { store.insertGoldCapitalMovement(partAudit); });
  }
};

TEST_F(GoldLedgerFigures, ReadsAnswerAsThePlainPassOnceMadeAfterWritesAndAfterARollback) {
  // Written behind the figures' back: the reads go the plain way.
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::needsRebuild);
  expectReadsAsThePlainPass(repository, terminal, "before the figures are made");

  store.rebuildGoldLedgerFigures();
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::current);
  expectReadsAsThePlainPass(repository, terminal, "made from the ledger");

  // Writes through the local write service and the store's row writes.
  commit(buying(QStringLiteral("w-buy")));
  commit(selling(QStringLiteral("w-sale")));
  commit(GoldWriteTest::movement(QStringLiteral("w-pay")));
  commit(GoldWriteTest::movement(QStringLiteral("w-debit"), Movement::supplierDebit));
  commit(GoldWriteTest::expense(QStringLiteral("w-exp")));
  commit(capital(QStringLiteral("w-add")));
  writeRowsOfEveryKind();
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::current);
  expectReadsAsThePlainPass(repository, terminal, "after writes");

  // What the writes kept is what making the figures again gives.
  const std::vector<TextRow> kept = figureRows();
  store.rebuildGoldLedgerFigures();
  EXPECT_EQ(figureRows(), kept);

  // A write that rolls back leaves the figures as they were.
  EXPECT_THROW(store.runInImmediateTransaction([&] {
    store.insertGoldBuyingTransaction(
        testing::datedBuy("x-gone", terminal, "2024-03-20T08:00:00.000Z", at(50)));
    store.insertGoldExpense(
        testing::datedExpense("x-gone", terminal, 9, "2024-03-20T08:00:00.000Z", at(50)));
    throw StateError(QStringLiteral("stopped"));
  }),
               StateError);
  EXPECT_EQ(figureRows(), kept);
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::current);
  expectReadsAsThePlainPass(repository, terminal, "after a rolled-back write");

  // The answers above came from the figures: a weight changed in place
  // (which no write of the system does) is not in them.
  store.connection().exec(
      "UPDATE gold_buying_transactions SET gross_weight_grams = gross_weight_grams + 1000");
  const GoldStockCapitalReportSummaryService summaries(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
  EXPECT_LT(summaries.summarizeGoldStock(scope()).buyGrossWeightGramsTotal,
            testing::plainGoldStock(repository, scope()).buyGrossWeightGramsTotal);
}

TEST_F(GoldLedgerFigures, RowsWrittenBehindTheFiguresBackAreSeenAndTheFiguresMadeOnce) {
  store.rebuildGoldLedgerFigures();
  ASSERT_EQ(status(), GoldLedgerFiguresStatus::current);

  // A row the store's writes never saw, then a write that now keeps nothing.
  ledger.insert(testing::datedBuy("late", terminal, "2024-03-20T10:00:00.000Z", at(60)));
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::needsRebuild);
  commit(buying(QStringLiteral("w-after")));
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::needsRebuild);
  expectReadsAsThePlainPass(repository, terminal, "behind the figures");

  // Making them again reports its progress row by row to the end.
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  store.rebuildGoldLedgerFigures(
      [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });
  std::int64_t rows = 0;
  for (const char* table :
       {"gold_buying_transactions", "gold_selling_transactions", "gold_account_movements",
        "gold_expenses", "gold_capital_state", "gold_capital_movements"}) {
    rows += count(table);
  }
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), (std::pair<std::int64_t, std::int64_t>(0, rows)));
  EXPECT_EQ(progress.back(), (std::pair<std::int64_t, std::int64_t>(rows, rows)));
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::current);
  expectReadsAsThePlainPass(repository, terminal, "made again");

  // Opened again, the file needs nothing more.
  SqliteLocalStore reopened(store.databasePath());
  EXPECT_EQ(reopened.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::current);
}

TEST_F(GoldLedgerFigures, RowKeysWithAWideGapAreMadeAsTheDenseOnesAre) {
  // Dense row keys are made in ranges by reading threads; a table whose
  // keys jump far is read row after row by the store's connection. Both
  // give the same figures.
  store.rebuildGoldLedgerFigures();
  std::vector<TextRow> expected = figureRows();
  const std::int64_t last =
      store.connection().execAndGet("SELECT max(rowid) FROM gold_buying_transactions").getInt64();
  constexpr std::int64_t kFar = 1'000'000'000;
  store.connection().exec("UPDATE gold_buying_transactions SET rowid = " + std::to_string(kFar) +
                          " WHERE rowid = " + std::to_string(last));
  // The moved buy's entry and, when it is its customer's latest trade, the
  // account's row key of it (column 13 of the accounts).
  const std::optional<std::string> lastText = std::to_string(last);
  bool accounts = false;
  for (TextRow& row : expected) {
    accounts = accounts || (row.size() == 1 && row[0]->find("party_figures") != std::string::npos);
    if (!accounts && row.size() > 1 && row[0] == "0" && row[1] == lastText) {
      row[1] = std::to_string(kFar);
    }
    if (accounts && row.size() > 13 && row[1] == "0" && row[13] == lastText) {
      row[13] = std::to_string(kFar);
    }
  }
  store.rebuildGoldLedgerFigures();
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::current);
  EXPECT_EQ(figureRows(), expected);
  expectReadsAsThePlainPass(repository, terminal, "with a gap in the row keys");
}

TEST_F(GoldLedgerFigures, AFileWithoutFiguresOrWithAnotherVersionOfThemIsFoundAtOpen) {
  struct Case {
    const char* name;
    const char* change;  // what an earlier build left
  };
  testing::forEachCase<Case>(
      {{"written by a build without figures",
        "DROP TABLE gold_ledger_figure_state; DROP TABLE gold_ledger_entries; "
        "DROP TABLE gold_ledger_entry_search; DROP TABLE gold_ledger_day_figures; "
        "DROP TABLE gold_ledger_party_figures;"},
       {"figures of another version", "UPDATE gold_ledger_figure_state SET figures_version = 0;"},
       {"figures of the first version, without the expense and capital counts",
        "UPDATE gold_ledger_figure_state SET figures_version = 1; "
        "ALTER TABLE gold_ledger_day_figures DROP COLUMN expense_protected_count; "
        "ALTER TABLE gold_ledger_day_figures DROP COLUMN expense_audited_count; "
        "ALTER TABLE gold_ledger_day_figures DROP COLUMN capital_opening_count; "
        "ALTER TABLE gold_ledger_day_figures DROP COLUMN capital_addition_count; "
        "ALTER TABLE gold_ledger_day_figures DROP COLUMN capital_withdrawal_count; "
        "ALTER TABLE gold_ledger_day_figures DROP COLUMN capital_protected_count; "
        "ALTER TABLE gold_ledger_day_figures DROP COLUMN capital_audited_count;"},
       {"figures of the ledger without its rows",
        "DELETE FROM gold_ledger_entries; UPDATE gold_ledger_figure_state SET is_current = 1;"}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        store.rebuildGoldLedgerFigures();
        store.connection().exec(c.change);
        SqliteLocalStore opened(store.databasePath());
        EXPECT_EQ(opened.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::needsRebuild);
        const PosRepository openedRepository(opened);
        expectReadsAsThePlainPass(openedRepository, terminal, "before");
        opened.rebuildGoldLedgerFigures();
        EXPECT_EQ(opened.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::current);
        expectReadsAsThePlainPass(openedRepository, terminal, "made again");
      });
}

TEST_F(GoldLedgerFigures, ARowTheRecordsRefuseLeavesItsKindToThePlainPass) {
  // An expense whose update time no record read takes.
  ledger.setColumn("gold_expenses", "e4", "updated_at", SqlValue(std::string("yesterday")));
  const GoldStockCapitalReportSummaryService summaries(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
  const GoldCapitalSummary plainly = summaries.summarizeCapital(scope());

  store.rebuildGoldLedgerFigures();
  EXPECT_EQ(status(), GoldLedgerFiguresStatus::current);
  EXPECT_EQ(summaries.summarizeCapital(scope()), plainly);
  EXPECT_EQ(summaries.summarizeGoldStock(scope()), testing::plainGoldStock(repository, scope()));
  EXPECT_EQ(testing::readError([&] {
              GoldTransactionHistoryService(repository.goldTransactionDao(),
                                            repository.goldAccountMovementDao(),
                                            repository.goldExpenseCapitalDao())
                  .searchTransactionHistoryPage(
                      GoldTransactionHistoryQuery{.tenantId = terminal.tenantId,
                                                  .storeId = terminal.storeId,
                                                  .searchText = QStringLiteral("fuel")});
            }),
            testing::readError(
                [&] { repository.goldExpenseCapitalDao().listExpenses(terminal.filter()); }));
}

// A read the disk refuses is no fault of the row it was for. A buy whose
// record runs on over pages of its own, one of which cannot be read twice
// in a row during the rebuild (the row keys are read without it, the
// record not): the rebuild ends, rolled back, told as the read it was in
// the store's words, the store goes on, the figures stay as they were and
// no kind is marked unreadable; the next start makes them whole. Both over
// row keys the reading threads take and over row keys with a wide gap,
// which the store's connection reads alone.
TEST_F(GoldLedgerFigures, AReadTheDiskRefusesEndsTheRebuildAndTheNextStartMakesTheFigures) {
  SQLite::Database& written = store.connection();
  written.exec(
      "UPDATE gold_buying_transactions SET domain_draft_json = json_set(domain_draft_json, "
      "'$.padding', printf('%.*c', 12000, 'x')) WHERE id = 'b2'");
  const long long page = testing::queryInt(
      written,
      "SELECT min(pageno) FROM dbstat WHERE name = 'gold_buying_transactions' AND "
      "pagetype = 'overflow'");
  ASSERT_GT(page, 0);
  const long long pageSize = testing::queryInt(written, "PRAGMA page_size");
  const QString path = store.databasePath();
  store.dispose();
  for (const bool wideGap : {false, true}) {
    SCOPED_TRACE(wideGap ? "a wide gap in the row keys" : "dense row keys");
    if (wideGap) {
      testing::openRaw(path)->exec(
          "UPDATE gold_buying_transactions SET rowid = 1000000000 WHERE rowid = "
          "(SELECT max(rowid) FROM gold_buying_transactions)");
    }
    testing::FaultyVfs vfs;
    {
      SqliteLocalStore opened(path);
      SQLite::Database& db = opened.connection();
      ASSERT_EQ(opened.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::needsRebuild);
      const std::vector<TextRow> state =
          testing::queryRows(db, "SELECT * FROM gold_ledger_figure_state");
      const std::vector<TextRow> entries =
          testing::queryRows(db, "SELECT * FROM gold_ledger_entries ORDER BY entry_id");
      vfs.arm({.call = testing::FaultyVfs::Call::read,
               .resultCode = SQLITE_IOERR_READ,
               .file = [](const std::string& name) { return name.ends_with("velmorant.db"); },
               .offset = (page - 1) * pageSize,
               .count = 2});
      EXPECT_EQ(testing::stateErrorMessageOf([&] { opened.rebuildGoldLedgerFigures(); }),
                QStringLiteral("The database ") + path +
                    QStringLiteral(" could not be read: disk I/O error"));
      EXPECT_GT(vfs.failures(), 0);
      vfs.disarm();
      // A read is no failed save: the store goes on.
      EXPECT_EQ(opened.diskFailure(), std::nullopt);
      EXPECT_EQ(opened.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::needsRebuild);
      EXPECT_EQ(testing::queryRows(db, "SELECT * FROM gold_ledger_figure_state"), state);
      EXPECT_EQ(testing::queryRows(db, "SELECT * FROM gold_ledger_entries ORDER BY entry_id"),
                entries);
    }
    SqliteLocalStore next(path);
    ASSERT_EQ(next.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::needsRebuild);
    next.rebuildGoldLedgerFigures();
    EXPECT_EQ(next.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::current);
    EXPECT_EQ(testing::queryInt(next.connection(),
                                "SELECT unreadable_kinds FROM gold_ledger_figure_state"),
              0);
    expectReadsAsThePlainPass(PosRepository(next), terminal, "made at the next start");
  }
}

// Gross weights whose sum, added as doubles, is one of two doubles by the
// order they are added in; their exact sum is 12.745, shown 12.75 (rounded
// half away from zero from the exact sum, not from its nearest double, which
// lies below it) whatever order the buys were written in.
TEST(GoldLedgerFigureTotals, AWholeLedgerTotalIsTheExactSumWhateverTheOrderOfItsRows) {
  std::vector<double> weights = {5.7, 1.998, 5.047};
  std::sort(weights.begin(), weights.end());
  std::set<double> readOrderSums;
  int orders = 0;
  do {
    SCOPED_TRACE(++orders);
    testing::TempDataDir dir;
    SqliteLocalStore store(dir.filePath(QStringLiteral("velmorant.db")));
    const PosRepository repository(store);
    const GoldRowScope terminal;
    store.runInImmediateTransaction([&] {
      for (std::size_t i = 0; i < weights.size(); ++i) {
        GoldBuyingInput::Fields fields = testing::buyFields(GoldBuyingTransactionType::customerGold,
                                                            weights[i], 0.5, 5000, 0, 0, 0);
        // The first weight is the newest: the reads' order is the list's.
        fields.transactionAtText = QStringLiteral("2024-03-0%1T10:00:00.000Z").arg(9 - i);
        store.insertGoldBuyingTransaction(
            testing::goldBuyingRecord(QStringLiteral("b%1").arg(i), terminal, fields,
                                      UtcDateTime::fromUtcFields(2024, 3, 9)));
      }
    });
    ASSERT_EQ(store.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::current);
    const GoldStockCapitalReportSummaryService summaries(
        repository.goldTransactionDao(), repository.goldAccountMovementDao(),
        repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
    const GoldLedgerScope scope = ledgerScope(terminal);
    const GoldStockSummary stock = summaries.summarizeGoldStock(scope);
    EXPECT_EQ(stock.buyGrossWeightGramsTotal, 12.745);
    EXPECT_EQ(stock, testing::plainGoldStock(repository, scope));
    EXPECT_EQ(figureText(stock.buyGrossWeightGramsTotal), QStringLiteral("12.75"));
    const GoldReportRows rows = summaries.buildDailyBusinessReport(scope).summaryRows();
    EXPECT_EQ(rows.at(3),
              (GoldReportRow{QStringLiteral("Buy gross grams"), QStringLiteral("12.75")}));

    // The plain pass without figures gives the same total.
    store.connection().exec("UPDATE gold_ledger_figure_state SET is_current = 0");
    EXPECT_EQ(summaries.summarizeGoldStock(scope), stock);

    double readOrderSum = 0;
    for (const auto& buy :
         repository.goldTransactionDao().listBuyingTransactions(terminal.filter())) {
      readOrderSum += buy.draft.input().grossWeightGrams();
    }
    readOrderSums.insert(readOrderSum);
  } while (std::next_permutation(weights.begin(), weights.end()));
  EXPECT_EQ(orders, 6);
  // Adding as doubles in the reads' order would land on either double.
  EXPECT_EQ(readOrderSums, (std::set<double>{12.745, 12.745000000000001}));
}

TEST(GoldExactAmount, AmountsAreTheirShortestDecimalsAndAddWithoutRounding) {
  struct Case {
    std::vector<double> amounts;
    std::string text;
    double value;
  };
  testing::forEachCase<Case>({{{0.1, 0.2}, "0.3", 0.3},
                              {{12.5}, "12.5", 12.5},
                              {{1500, -0.004}, "1499.996", 1499.996},
                              {{-0.0}, "0", 0.0},
                              {{1e21, 0.001}, "1000000000000000000000.001", 1e21},
                              {{1e30, 1e-10}, "1000000000000000000000000000000.0000000001", 1e30},
                              {{1e-300, -1e-300}, "0", 0.0},
                              {{std::numeric_limits<double>::denorm_min()},
                               "0." + std::string(323, '0') + "5",
                               std::numeric_limits<double>::denorm_min()},
                              {{1e308, 1e308}, "2" + std::string(308, '0'), HUGE_VAL}},
                             [](const Case& c) {
                               GoldExactAmount sum;
                               for (const double amount : c.amounts)
                                 sum += GoldExactAmount::ofDouble(amount);
                               EXPECT_EQ(sum.toText(), c.text);
                               EXPECT_EQ(sum.toDouble(), c.value);
                               EXPECT_EQ(GoldExactAmount::fromText(c.text), sum);
                             });
  for (const char* text : {"", "-", "1.", ".5", "1e5", "12a", "+1", "1.2.3"}) {
    EXPECT_EQ(GoldExactAmount::fromText(text), std::nullopt) << text;
  }
  EXPECT_EQ(GoldExactAmount::fromText("007.50")->toText(), "7.5");
  EXPECT_THROW(GoldExactAmount::ofDouble(std::nan("")), StateError);
}

}  // namespace
}  // namespace velmorant
