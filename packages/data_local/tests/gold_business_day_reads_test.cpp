// The business-day reads and the dated reports built on them are held to
// reading every record and working in memory (the full reads, the
// business-date helpers and the reports' own builders), over a ledger of
// every date form, stored and missing business date, reversal, tie and scope
// the tables can hold.

#include "gold_reports_test_support.h"

namespace velmorant {
namespace {

using testing::rowTexts;

class GoldBusinessDays : public testing::GoldReportLedgerTest {
 protected:
  StoreScopeFilter filter() const { return terminal.filter(); }

  // The records of the full read that are not reversed and belong to the
  // date, in that read's order.
  template <typename Record, typename DateOf>
  static std::vector<Record> ofDate(std::vector<Record> all, const QString& date, DateOf dateOf) {
    std::vector<Record> kept;
    for (Record& record : all) {
      if (!record.isReversed &&
          gold_summary::recordBusinessDate(record.businessDate, dateOf(record)) == date) {
        kept.push_back(std::move(record));
      }
    }
    return kept;
  }

  static std::vector<QString> idsOf(const auto& records) {
    std::vector<QString> ids;
    for (const auto& record : records) ids.push_back(record.id);
    return ids;
  }

  // Every business date the tables hold, and one they do not.
  std::vector<QString> datesOfLedger() {
    std::vector<QString> dates = {QStringLiteral("2030-01-01")};
    const auto add = [&](const auto& records, auto dateOf) {
      for (const auto& record : records) {
        const QString date = gold_summary::recordBusinessDate(record.businessDate, dateOf(record));
        if (std::find(dates.begin(), dates.end(), date) == dates.end()) dates.push_back(date);
      }
    };
    add(store.getGoldBuyingTransactions(filter()), tradeDate<GoldBuyingTransactionLocalRecord>);
    add(store.getGoldSellingTransactions(filter()), tradeDate<GoldSellingTransactionLocalRecord>);
    add(store.getGoldAccountMovements(filter()), movementDate);
    add(store.getGoldExpenses(filter()), expenseDate);
    add(store.getGoldCapitalMovements(filter()), capitalDate);
    add(store.getGoldCapitalStates(filter()), capitalDate);
    return dates;
  }

  template <typename Record>
  static QString tradeDate(const Record& record) {
    return record.draft.input().transactionAtText();
  }
  static QString movementDate(const GoldAccountMovementLocalRecord& record) {
    return record.draft.input().movementAtText();
  }
  static QString expenseDate(const GoldExpenseLocalRecord& record) {
    return record.draft.input().expenseDateText();
  }
  static QString capitalDate(const GoldCapitalMovementLocalRecord& record) {
    return record.draft.input().movementDateText();
  }

  // The reads of every date and the three dated reports against the full
  // reads worked in memory.
  void expectDayReadsMatchTheFullReads() {
    const auto buys = store.getGoldBuyingTransactions(filter());
    const auto sales = store.getGoldSellingTransactions(filter());
    const auto movements = store.getGoldAccountMovements(filter());
    const auto expenses = store.getGoldExpenses(filter());
    const auto capitalMovements = store.getGoldCapitalMovements(filter());
    const auto states = store.getGoldCapitalStates(filter());
    const auto outputs = repository.goldReceiptReportDao().listOutputDescriptors(filter());

    const QString tradeDay = gold_summary::latestBusinessDateFromTransactions(buys, sales);
    const QString capitalDay = gold_summary::latestBusinessDateFromCapitalCashExpense(
        states, capitalMovements, expenses, movements);
    // The store has none where the helpers fall back to today's UTC date.
    const QString today = gold_summary::todayUtcBusinessDate();
    EXPECT_EQ(store.getLatestGoldTradeBusinessDate(filter()).value_or(today), tradeDay);
    EXPECT_EQ(store.getLatestGoldCapitalCashExpenseBusinessDate(filter()).value_or(today),
              capitalDay);

    for (const QString& date : datesOfLedger()) {
      SCOPED_TRACE(date.toStdString());
      EXPECT_EQ(idsOf(store.getGoldBuyingTransactionsOfBusinessDate(date, filter())),
                idsOf(ofDate(buys, date, tradeDate<GoldBuyingTransactionLocalRecord>)));
      EXPECT_EQ(idsOf(store.getGoldSellingTransactionsOfBusinessDate(date, filter())),
                idsOf(ofDate(sales, date, tradeDate<GoldSellingTransactionLocalRecord>)));
      EXPECT_EQ(idsOf(store.getGoldAccountMovementsOfBusinessDate(date, filter())),
                idsOf(ofDate(movements, date, movementDate)));
      EXPECT_EQ(idsOf(store.getGoldExpensesOfBusinessDate(date, filter())),
                idsOf(ofDate(expenses, date, expenseDate)));
      EXPECT_EQ(idsOf(store.getGoldCapitalMovementsOfBusinessDate(date, filter())),
                idsOf(ofDate(capitalMovements, date, capitalDate)));
      EXPECT_EQ(idsOf(store.getGoldCapitalStatesOfBusinessDate(date, filter())),
                idsOf(ofDate(states, date, capitalDate)));
    }

    const auto stock = service().buildGoldStockInventoryProfitReport(scope());
    const auto stockInMemory = VelmorantGoldStockInventoryProfitReport::fromLocalRows(
        scope(), tradeDay, buys, sales, outputs);
    EXPECT_EQ(rowTexts(stock.inventoryRows()), rowTexts(stockInMemory.inventoryRows()));
    EXPECT_TRUE(stock == stockInMemory);

    const auto daily = service().buildDailyBuyingSellingBusinessReport(scope());
    EXPECT_TRUE(daily == VelmorantDailyBuyingSellingBusinessReport::fromTransactions(
                             scope(), tradeDay, buys, sales, outputs));

    const auto capital = service().buildCapitalCashExpenseReport(scope());
    const auto capitalInMemory = VelmorantCapitalCashExpenseReport::fromLocalRows(
        scope(), capitalDay, states, capitalMovements, expenses, movements, outputs);
    EXPECT_EQ(rowTexts(capital.summaryRows()), rowTexts(capitalInMemory.summaryRows()));
    EXPECT_TRUE(capital == capitalInMemory);
  }

  // A row as a gold write stores it, or (without a business date) as an
  // older row the start-up migration could not date; the stored date text
  // may then be set to a form no write stores.
  template <typename Record>
  void row(Record record, const std::optional<QString>& businessDate, bool reversed = false) {
    record.businessDate = businessDate;
    record.isReversed = reversed;
    ledger.insert(record);
  }
  void storedDateText(const char* table, const char* column, const QString& id,
                      const QString& text) {
    ledger.setColumn(table, id, column, SqlValue(text.toStdString()));
  }

  testing::GoldRowScope otherBranch() const {
    testing::GoldRowScope other = terminal;
    other.branchId = QStringLiteral("branch-2");
    return other;
  }
  testing::GoldRowScope wholeStore() const {
    testing::GoldRowScope shared = terminal;
    shared.branchId = std::nullopt;
    shared.deviceId = std::nullopt;
    return shared;
  }
};

TEST_F(GoldBusinessDays, TradeDaysMatchTheFullReads) {
  writeOutputs(testing::reportContracts());
  expectDayReadsMatchTheFullReads();  // no rows: today's date, nothing read

  using testing::datedBuy;
  using testing::datedSale;
  row(datedBuy("b-stored", terminal, "2024-06-01T10:00:00.000Z", at(0)), "2024-06-01");
  row(datedSale("s-stored", terminal, "2024-06-01T11:00:00.000Z", at(0)), "2024-06-01");
  expectDayReadsMatchTheFullReads();

  // Rows the migration could not date: their texts give the date, also with
  // blanks the record reads trim (an ASCII blank, a no-break space).
  row(datedBuy("b-text", terminal, "2024-06-02T09:00:00.000Z", at(0)), std::nullopt);
  row(datedBuy("b-blank", terminal, "2024-06-02T07:00:00.000Z", at(0)), std::nullopt);
  storedDateText("gold_buying_transactions", "transaction_at", "b-blank",
                 " 2024-06-02T07:00:00.000Z");
  row(datedBuy("b-nbsp", terminal, "2024-06-02 06:00", at(0)), std::nullopt);
  storedDateText("gold_buying_transactions", "transaction_at", "b-nbsp",
                 QStringLiteral("\u00A02024-06-02 06:00"));
  // Stored the day after its text; two sales alike in time and update.
  row(datedBuy("b-booked", terminal, "2024-06-01T23:00:00.000Z", at(0)), "2024-06-02");
  row(datedSale("s-tie-b", terminal, "2024-06-02T12:00:00.000Z", at(5)), "2024-06-02");
  row(datedSale("s-tie-a", terminal, "2024-06-02T12:00:00.000Z", at(5)), "2024-06-02");
  row(datedSale("s-offset", terminal, "2024-06-02 14:00+02", at(5)), "2024-06-02");
  // Rows of the whole store pass; other branches and reversed rows do not.
  row(datedBuy("b-store", wholeStore(), "2024-06-02T12:00:00.000Z", at(1)), "2024-06-02");
  row(datedBuy("b-branch-2", otherBranch(), "2024-06-20T12:00:00.000Z", at(0)), "2024-06-20");
  row(datedBuy("b-reversed", terminal, "2024-06-09T10:00:00.000Z", at(0)), "2024-06-09", true);
  row(datedSale("s-reversed", terminal, "2024-06-10", at(0)), std::nullopt, true);
  expectDayReadsMatchTheFullReads();
  EXPECT_EQ(store.getLatestGoldTradeBusinessDate(filter()), "2024-06-02");

  // A compact date text is its own business date, and sorts above the
  // dashed ones.
  row(datedSale("s-compact", terminal, "20240603", at(0)), std::nullopt);
  expectDayReadsMatchTheFullReads();
  EXPECT_EQ(store.getLatestGoldTradeBusinessDate(filter()), "20240603");
}

TEST_F(GoldBusinessDays, CapitalCashExpenseDaysMatchTheFullReads) {
  writeOutputs(testing::reportContracts());
  using Capital = GoldCapitalMovementType;
  const auto capital = [&](const QString& id, const testing::GoldRowScope& scope, Capital type,
                           const QString& date, std::optional<QString> businessDate,
                           bool reversed = false, int updated = 0) {
    row(testing::datedCapital(id, scope, type, date, at(updated)), businessDate, reversed);
  };
  capital("c-init", terminal, Capital::initialization, "2024-06-01T08:00:00.000Z", "2024-06-01");
  capital("c-add", terminal, Capital::addition, "2024-06-02T08:00:00.000Z", "2024-06-02");
  capital("c-text", terminal, Capital::deduction, "2024-06-02 09:00", std::nullopt);
  // A capital state keeps its date text only; with a leading blank, in a
  // compact form, alike in time and update.
  capital("c-blank", terminal, Capital::addition, "2024-06-02T10:00:00.000Z", "2024-06-02");
  storedDateText("gold_capital_state", "movement_date", "c-blank", " 2024-06-02T10:00:00.000Z");
  capital("c-tie-b", terminal, Capital::deduction, "2024-06-02T11:00:00.000Z", "2024-06-02", false,
          3);
  capital("c-tie-a", terminal, Capital::deduction, "2024-06-02T11:00:00.000Z", "2024-06-02", false,
          3);
  capital("c-branch-2", otherBranch(), Capital::addition, "2024-06-30", "2024-06-30");
  capital("c-store", wholeStore(), Capital::addition, "2024-06-02T12:00:00.000Z", "2024-06-02");
  // A reversed capital movement keeps its state row, which counts.
  capital("c-reversed", terminal, Capital::addition, "2024-06-02T13:00:00.000Z", "2024-06-02",
          true);
  row(testing::datedExpense("e-1", terminal, 12.5, "2024-06-02 08:30:00", at(0)), "2024-06-02");
  row(testing::datedExpense("e-text", terminal, 7, "2024-06-02T09:30:00.000Z", at(0)),
      std::nullopt);
  row(testing::datedExpense("e-reversed", terminal, 99, "2024-06-08", at(0)), "2024-06-08", true);
  row(testing::datedMovement("m-1", terminal, GoldAccountMovementType::customerPayment, "C-001", 40,
                             "2024-06-02T15:00:00.000Z", at(0)),
      "2024-06-02");
  row(testing::datedMovement("m-text", terminal, GoldAccountMovementType::supplierDebit, "S-010",
                             25, "2024-06-01 18:00", at(0)),
      std::nullopt);
  row(testing::datedMovement("m-reversed", terminal, GoldAccountMovementType::customerDebit,
                             "C-001", 5, "2024-06-07T10:00:00.000Z", at(0)),
      "2024-06-07", true);
  expectDayReadsMatchTheFullReads();
  EXPECT_EQ(store.getLatestGoldCapitalCashExpenseBusinessDate(filter()), "2024-06-02");

  // A state dated in the compact form only: the greatest date of all.
  capital("c-compact", terminal, Capital::initialization, "20240603T0900", std::nullopt);
  storedDateText("gold_capital_state", "movement_date", "c-compact", "20240603T0900 ");
  expectDayReadsMatchTheFullReads();
  EXPECT_EQ(store.getLatestGoldCapitalCashExpenseBusinessDate(filter()), "20240603T0");
}

TEST_F(GoldBusinessDays, ARowTheRecordsCannotReadFailsTheDayThatHoldsIt) {
  row(testing::datedBuy("b-1", terminal, "2024-06-02T09:00:00.000Z", at(0)), "2024-06-02");
  row(testing::datedBuy("b-old", terminal, "2024-06-01T09:00:00.000Z", at(0)), "2024-06-01");
  ledger.setColumn("gold_buying_transactions", "b-old", "gross_weight_grams",
                   SqlValue(std::string("heavy")));
  // Another day's row is not read.
  EXPECT_EQ(store.getGoldBuyingTransactionsOfBusinessDate("2024-06-02", filter()).size(), 1u);
  EXPECT_EQ(testing::readError(
                [&] { store.getGoldBuyingTransactionsOfBusinessDate("2024-06-01", filter()); }),
            "state: Bad state: Required Velmorant numeric field was null.");
}

}  // namespace
}  // namespace velmorant
