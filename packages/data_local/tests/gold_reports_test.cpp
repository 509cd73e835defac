/*
 * Checks the gold reports from stored rows to the exact texts a reader gets. Most tests use a
 * fixture that fills a ledger and stores output descriptors, then ask the service for a report and
 * compare its title, status and rows. Two inputs are kept apart throughout: ledger rows decide the
 * figures and the day, while stored outputs decide whether a report is ready. Later tests change
 * one of the two, by adding rows before the build or by writing other outputs. Two tests skip the
 * service and call fromSummaries with handmade summaries, which brings out ordering and ties.
 */
#include "gold_reports_test_support.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::readError;
using testing::rowTexts;
using Rows = std::vector<std::pair<QString, QString>>;

// GoogleTest makes a new fixture object for each test, and SetUp runs before the test body. Tests
// that need other data add to the ledger or call writeOutputs again before they build a report.
class GoldReports : public testing::GoldReportLedgerTest {
 protected:
  void SetUp() override {
    writeLedger();
    // The first list names the contracts to store, the second those among them stored in the
    // report role. Only the capital output gets that role here, so it is the one the daily
    // business report can pick by default.
    writeOutputs(testing::reportContracts(), {"gold_capital_output_contract"});
  }
};

TEST_F(GoldReports, StockInventoryProfitReportOfTheLatestTradingDay) {
  // No day is passed in. The service picks the latest business date that has a row not reversed,
  // which is why the reversed buy of 2024-05-03 does not move the report to that day.
  const VelmorantGoldStockInventoryProfitReport report =
      service().buildGoldStockInventoryProfitReport(scope());
  EXPECT_EQ(report.title(), "Gold stock/inventory/profit report - 2024-05-02");
  EXPECT_EQ(report.subtitle(),
            "Review gold stock movement, inventory and profit totals for the selected business "
            "date.");
  EXPECT_EQ(report.statusMessage(),
            "Gold stock, inventory and profit report is ready for review. Opening it will not "
            "change saved transactions or stock.");
  EXPECT_TRUE(report.reportReady());
  // The reversed sale of the day and the reversed buy of 2024-05-03 are in
  // no row and no total; the buy of 2024-05-01 belongs to another day.
  EXPECT_EQ(rowTexts(report.summaryRows()),
            (Rows{{"Business date", "2024-05-02"},
                  {"Buying transaction count", "1"},
                  {"Selling transaction count", "2"},
                  {"Inventory row count", "3"},
                  {"Profit row count", "2"},
                  {"Unmatched profit row count", "1"},
                  {"Buy gross grams total", "23.25"},
                  {"Sell gross grams total", "15.50"},
                  {"Net observed inventory grams", "7.75"},
                  {"Latest gold grams snapshot", "120.50"},
                  {"Latest gold volume snapshot", "6.25"},
                  {"Latest gold snapshot at", "2024-05-02T09:00:00.000Z"},
                  {"Buying amount total", "3000.00"},
                  {"Selling amount total", "1800.00"},
                  {"Matched profit bought amount total", "900.00"},
                  {"Matched profit sold amount total", "1000.00"},
                  {"Matched profit total", "100.00"}}));
  // Oldest first, whatever order they were written in.
  EXPECT_EQ(rowTexts(report.inventoryRows()),
            (Rows{{"BUY R-1001",
                   "2024-05-02T09:00:00.000Z | Ama Mensah | +grams 23.25 | amount 3000.00 | "
                   "snapshot 120.50g/6.25vol"},
                  {"SELL sale-1",
                   "2024-05-02T10:00:00.000Z | Kofi Boateng | -grams 7.75 | amount 1000.00"},
                  {"SELL sale-2",
                   "2024-05-02T11:00:00.000Z | Kofi Boateng | -grams 7.75 | amount 800.00"}}));
  // A sale without a bought amount keeps its row and reads "not available" instead of a made-up
  // profit. It counts as unmatched, and its 800.00 stays out of the matched sold total: 1000.00 -
  // 900.00 gives the profit of 100.00.
  EXPECT_EQ(rowTexts(report.profitRows()),
            (Rows{{"sale-1",
                   "2024-05-02T10:00:00.000Z | Kofi Boateng | sold 1000.00 | bought 900.00 | "
                   "profit 100.00"},
                  {"sale-2",
                   "2024-05-02T11:00:00.000Z | Kofi Boateng | sold 800.00 | bought not available "
                   "| profit not available"}}));
  // ASSERT rather than EXPECT, because the next check reads the first element.
  ASSERT_EQ(report.sellingDescriptors().size(), 2u);
  EXPECT_EQ(report.sellingDescriptors()[0].descriptor.outputContract(),
            "gold_supplier_selling_output_contract");
  // The profit list is the full selling list, unmatched sale included, so the profit row count
  // equals the selling count.
  EXPECT_EQ(report.profitTransactions(), report.sellingTransactions());
}

// Both reports can be had from one call, and they must equal the ones built separately from the
// same ledger. A rule changed in one path but not in the other fails here.
TEST_F(GoldReports, TheTradeDayReportsReadTogetherAreThoseBuiltApart) {
  const GoldTradeDayReports together = service().buildTradeDayReports(scope());
  EXPECT_EQ(together.stock, service().buildGoldStockInventoryProfitReport(scope()));
  EXPECT_EQ(together.trading, service().buildDailyBuyingSellingBusinessReport(scope()));
  // Two empty reports would also be equal, so the day and a row count show that real data was
  // compared.
  EXPECT_EQ(together.stock.businessDate(), "2024-05-02");
  EXPECT_EQ(together.trading.buyingRows().size(), 1u);
}

// Covers one day of capital, cash and expense. Current capital follows from the start and the two
// movements: 5000 + 155 - 60 = 5095. The initialization counts as a state but not as a movement,
// hence three states and two movements.
TEST_F(GoldReports, CapitalCashExpenseReportOfTheLatestDay) {
  const VelmorantCapitalCashExpenseReport report = service().buildCapitalCashExpenseReport(scope());
  EXPECT_EQ(report.title(), "Capital/cash/expense report - 2024-05-02");
  EXPECT_EQ(report.subtitle(),
            "Review capital, cash movement and expense totals for the selected business date.");
  // Inflow is the injections plus all cash movements, the supplier debit included: 155 + 40 + 25 =
  // 220. Outflow is withdrawals plus expenses: 60 + 15 = 75. The transfer total of 10 is shown on
  // its own line and enters neither sum.
  EXPECT_EQ(report.statusMessage(),
            "Capital, cash and expense report is ready for review. Opening it will not change "
            "saved shop balances.");
  // Injection 100 + 50 + 5, withdrawal 20 + 30 + 10, expense 15, cash
  // movements 40 + 25: inflow 220, outflow 75, net 145.
  EXPECT_EQ(rowTexts(report.summaryRows()), (Rows{{"Business date", "2024-05-02"},
                                                  {"Capital state count", "3"},
                                                  {"Capital movement count", "2"},
                                                  {"Capital initialization count", "1"},
                                                  {"Capital injection count", "1"},
                                                  {"Capital withdrawal count", "1"},
                                                  {"Expense count", "1"},
                                                  {"Cash movement count", "2"},
                                                  {"Initial capital", "5000.00"},
                                                  {"Current capital", "5095.00"},
                                                  {"Capital injection total", "155.00"},
                                                  {"Capital withdrawal total", "60.00"},
                                                  {"Expense total", "15.00"},
                                                  {"Customer cash movement total", "40.00"},
                                                  {"Supplier cash movement total", "25.00"},
                                                  {"Cash movement total", "65.00"},
                                                  {"Transfer total", "10.00"},
                                                  {"Cash inflow total", "220.00"},
                                                  {"Cash outflow total", "75.00"},
                                                  {"Net cash/capital/expense total", "145.00"}}));
  // One list holds two kinds of row: first each capital state, then the movements with their
  // components. That is why cap-add and cap-ded appear twice with different texts, and why the
  // initialization appears once.
  EXPECT_EQ(
      rowTexts(report.capitalRows()),
      (Rows{{"cap-init",
             "2024-05-02T08:00:00.000Z | initialization | current 5000.00 | initial 5000.00"},
            {"cap-add", "2024-05-02T12:00:00.000Z | addition | current 5155.00 | initial 0.00"},
            {"cap-ded", "2024-05-02T16:00:00.000Z | deduction | current 5095.00 | initial 0.00"},
            {"cap-add",
             "2024-05-02T12:00:00.000Z | addition | payment 100.00 | buying 0.00 | expenses "
             "0.00 | selling 50.00 | profit 5.00 | current 5155.00"},
            {"cap-ded",
             "2024-05-02T16:00:00.000Z | deduction | payment 20.00 | buying 30.00 | "
             "expenses 10.00 | selling 0.00 | profit 0.00 | current 5095.00"}}));
  EXPECT_EQ(rowTexts(report.cashMovementRows()),
            (Rows{{"mv-pay",
                   "2024-05-02T14:00:00.000Z | customerPayment | Party C-001 | amount 40.00 | "
                   "transfer 10.00 | balance 60.00"},
                  {"mv-debit",
                   "2024-05-02T15:00:00.000Z | supplierDebit | Party S-010 | amount 25.00 | "
                   "transfer 0.00 | balance 125.00"}}));
  // The date text is printed as entered, with a space and no zone, and is not rewritten to the ISO
  // form of the other rows.
  EXPECT_EQ(rowTexts(report.expenseRows()),
            (Rows{{"exp-1", "2024-05-02 13:00:00 | Fuel | Generator diesel | amount 15.00"}}));
}

// Uses the same latest trading day as the stock report but leaves out profit and snapshots. Net
// grams are bought less sold: 23.25 - 15.50 = 7.75.
TEST_F(GoldReports, DailyBuyingSellingReportOfTheLatestTradingDay) {
  const VelmorantDailyBuyingSellingBusinessReport report =
      service().buildDailyBuyingSellingBusinessReport(scope());
  EXPECT_EQ(report.title(), "Daily buying/selling report - 2024-05-02");
  EXPECT_EQ(report.subtitle(), "Review buying and selling totals for the selected business date.");
  EXPECT_EQ(report.statusMessage(),
            "Daily buying and selling report is ready for review. Opening it will not change "
            "saved transactions.");
  EXPECT_EQ(rowTexts(report.summaryRows()),
            (Rows{{"Business date", "2024-05-02"},
                  {"Buying transaction count", "1"},
                  {"Selling transaction count", "2"},
                  {"Daily buy gross grams", "23.25"},
                  {"Daily sell gross grams", "15.50"},
                  {"Daily net observed trade grams", "7.75"},
                  {"Daily buy amount total", "3000.00"},
                  {"Daily sell amount total", "1800.00"},
                  {"Daily buy transfer/payment total", "500.00"},
                  {"Daily sell transfer/payment total", "400.00"}}));
  // A buy is labelled by its receipt reference. The transfer amounts appear only in the summary,
  // not in these rows.
  EXPECT_EQ(
      rowTexts(report.buyingRows()),
      (Rows{{"R-1001", "2024-05-02T09:00:00.000Z | Ama Mensah | grams 23.25 | amount 3000.00"}}));
  EXPECT_EQ(
      rowTexts(report.sellingRows()),
      (Rows{{"sale-1", "2024-05-02T10:00:00.000Z | Kofi Boateng | grams 7.75 | amount 1000.00"},
            {"sale-2", "2024-05-02T11:00:00.000Z | Kofi Boateng | grams 7.75 | amount 800.00"}}));
}

// Unlike the reports for one day, this one adds up all days of the scope. The earlier buy brings
// the grams to 23.25 + 7.75 = 31.00 and the amount to 3000 + 1000 = 4000, and a second expense
// lifts 15.00 to 35.00.
TEST_F(GoldReports, DailyBusinessReportCoversTheWholeScope) {
  const GoldDailyBusinessReportReadModel report = service().buildDailyBusinessReport(scope());
  // The title carries the full text of the latest activity, time included, and not a business
  // date. Here that is the capital deduction at 16:00.
  EXPECT_EQ(report.title(), "Daily/business report opened for 2024-05-02T16:00:00.000Z");
  EXPECT_EQ(report.subtitle(),
            "Review buying, selling, cash, capital, expense and stock totals for the shop day.");
  EXPECT_EQ(report.statusMessage(),
            "Daily business report is ready for review. Opening it will not change saved shop "
            "records.");
  // A descriptor must exist before the next line looks into it, so a missing one stops the test
  // here.
  ASSERT_TRUE(report.reportDescriptor());
  EXPECT_EQ(report.reportDescriptor()->descriptor.outputContract(), "gold_capital_output_contract");
  // Both days, reversed rows left out.
  EXPECT_EQ(rowTexts(report.summaryRows()),
            (Rows{{"Buying transactions", "2"},
                  {"Selling transactions", "2"},
                  {"Payment/debit snapshots", "1"},
                  {"Buy gross grams", "31.00"},
                  {"Sell gross grams", "15.50"},
                  {"Net observed trade grams", "15.50"},
                  {"Buy amount total", "4000.00"},
                  {"Sell amount total", "1800.00"},
                  {"Expense count", "2"},
                  {"Expense total", "35.00"},
                  {"Capital movement count", "2"},
                  {"Current capital", "5095.00"},
                  {"Latest activity", "2024-05-02T16:00:00.000Z"}}));
}

TEST_F(GoldReports, BalancesReportOfTheLedgersParties) {
  // Adds a customer without any event, so the report has to show both sources of a balance: the
  // latest event where there is one, and the legacy balance otherwise.
  ledger.insert(testing::goldCustomerRecord(
      "cust-2", terminal, testing::customerFields(QStringLiteral("Yaw Asante"), "C-002"), at(0)));
  const VelmorantCustomerSupplierBalancesReport report = balances(scope());
  EXPECT_EQ(report.title(), "Customer/supplier balances report");
  EXPECT_EQ(report.subtitle(), "Review customer and supplier balances, payments and debits.");
  // Balances are added, not set against each other: customers 60 + 250 = 310, plus the supplier's
  // 125, makes 435. The largest party is sought among customers and suppliers together.
  EXPECT_EQ(report.statusMessage(),
            "Customer and supplier balance report is ready for review. Opening it will not change "
            "account records.");
  // Ama Mensah's latest event is her payment (balance 60); Yaw Asante has
  // none and keeps his legacy balance of 250; the supplier's is the debit.
  EXPECT_EQ(rowTexts(report.summaryRows()),
            (Rows{{"Customer party count", "2"},
                  {"Supplier party count", "1"},
                  {"Total party count", "3"},
                  {"Non-zero party balance count", "3"},
                  {"Customer balance total", "310.00"},
                  {"Supplier balance total", "125.00"},
                  {"Net party balance total", "435.00"},
                  {"Customer payment total", "40.00"},
                  {"Supplier payment total", "0.00"},
                  {"Customer debit total", "0.00"},
                  {"Supplier debit total", "25.00"},
                  {"Legacy debit total", "0.00"},
                  {"Legacy credit total", "0.00"},
                  {"Largest balance party", "Yaw Asante / C-002 / 250.00"}}));
  // The larger balance comes first, so Yaw Asante leads with 250.00 although he has no
  // transactions and was added last.
  EXPECT_EQ(rowTexts(report.customerRows()),
            (Rows{{"Yaw Asante / C-002",
                   "balance 250.00 | opening 250.00 | transactions 0 | payments 0.00 | debits "
                   "0.00 | latest none"},
                  {"Ama Mensah / C-001",
                   "balance 60.00 | opening 250.00 | transactions 2 | payments 40.00 | debits "
                   "0.00 | latest 2024-05-02T14:00:00.000Z"}}));
  EXPECT_EQ(rowTexts(report.supplierRows()),
            (Rows{{"Kofi Boateng / S-010",
                   "balance 125.00 | opening 250.00 | transactions 2 | payments 0.00 | debits "
                   "25.00 | latest 2024-05-02T15:00:00.000Z"}}));
}

TEST_F(GoldReports, EveryReportOfAnEmptyScope) {
  // The fixture's ledger and outputs are still in place, but under another tenant and store. The
  // zeros below therefore also show that rows of one scope do not reach the reports of another.
  const GoldLedgerScope empty{"tenant-2", "store-9", std::nullopt, std::nullopt};
  const QString today = testing::todayUtc();

  const auto stock = service().buildGoldStockInventoryProfitReport(empty);
  EXPECT_EQ(stock.title(), "Gold stock/inventory/profit report - " + today);
  EXPECT_EQ(stock.statusMessage(),
            "Gold stock, inventory and profit report is unavailable until report setup is "
            "complete.");
  // A sum over no rows is a plain zero, while a snapshot that no row carries is "not available".
  // Without any row the business date falls back to today in UTC.
  EXPECT_EQ(rowTexts(stock.summaryRows()), (Rows{{"Business date", today},
                                                 {"Buying transaction count", "0"},
                                                 {"Selling transaction count", "0"},
                                                 {"Inventory row count", "0"},
                                                 {"Profit row count", "0"},
                                                 {"Unmatched profit row count", "0"},
                                                 {"Buy gross grams total", "0.00"},
                                                 {"Sell gross grams total", "0.00"},
                                                 {"Net observed inventory grams", "0.00"},
                                                 {"Latest gold grams snapshot", "not available"},
                                                 {"Latest gold volume snapshot", "not available"},
                                                 {"Latest gold snapshot at", "not available"},
                                                 {"Buying amount total", "0.00"},
                                                 {"Selling amount total", "0.00"},
                                                 {"Matched profit bought amount total", "0.00"},
                                                 {"Matched profit sold amount total", "0.00"},
                                                 {"Matched profit total", "0.00"}}));
  EXPECT_TRUE(stock.inventoryRows().empty());
  EXPECT_TRUE(stock.profitRows().empty());

  const auto capital = service().buildCapitalCashExpenseReport(empty);
  const Rows capitalRows = rowTexts(capital.summaryRows());
  // The loop below depends on row positions, so a changed row count has to stop the test first.
  ASSERT_EQ(capitalRows.size(), 20u);
  EXPECT_EQ(capitalRows[0], (std::pair<QString, QString>{"Business date", today}));
  for (std::size_t i = 1; i < capitalRows.size(); ++i) {
    SCOPED_TRACE(capitalRows[i].first.toStdString());
    // Rows 1 to 7 are counts, rows 8 and 9 are the initial and current capital, and the rest are
    // totals. A row added or moved in the summary shifts these limits.
    const QString expected = i < 8 ? "0" : (i < 10 ? "not available" : "0.00");
    EXPECT_EQ(capitalRows[i].second, expected);
  }
  EXPECT_TRUE(capital.capitalRows().empty() && capital.cashMovementRows().empty() &&
              capital.expenseRows().empty());

  const auto daily = service().buildDailyBuyingSellingBusinessReport(empty);
  EXPECT_EQ(daily.title(), "Daily buying/selling report - " + today);
  EXPECT_EQ(rowTexts(daily.summaryRows()), (Rows{{"Business date", today},
                                                 {"Buying transaction count", "0"},
                                                 {"Selling transaction count", "0"},
                                                 {"Daily buy gross grams", "0.00"},
                                                 {"Daily sell gross grams", "0.00"},
                                                 {"Daily net observed trade grams", "0.00"},
                                                 {"Daily buy amount total", "0.00"},
                                                 {"Daily sell amount total", "0.00"},
                                                 {"Daily buy transfer/payment total", "0.00"},
                                                 {"Daily sell transfer/payment total", "0.00"}}));

  // With no activity to name, the title drops its "opened for" part instead of falling back to
  // today, as the reports for one day do.
  const auto business = service().buildDailyBusinessReport(empty);
  EXPECT_EQ(business.title(), "Daily/business report");
  EXPECT_FALSE(business.reportDescriptor());
  EXPECT_EQ(business.statusMessage(),
            "Daily business report is unavailable until report setup is complete.");
  // Current capital and latest activity are the last two of the 13 summary rows. A capital never
  // entered reads "not available", while a missing activity reads "none".
  EXPECT_EQ(business.summaryRows()[11], (GoldReportRow{"Current capital", "not available"}));
  EXPECT_EQ(business.summaryRows()[12], (GoldReportRow{"Latest activity", "none"}));

  const auto parties = balances(empty);
  // With no parties at all there is no largest one, so the last row reads "none". A party whose
  // balance is zero would still be named there.
  EXPECT_EQ(rowTexts(parties.summaryRows()), (Rows{{"Customer party count", "0"},
                                                   {"Supplier party count", "0"},
                                                   {"Total party count", "0"},
                                                   {"Non-zero party balance count", "0"},
                                                   {"Customer balance total", "0.00"},
                                                   {"Supplier balance total", "0.00"},
                                                   {"Net party balance total", "0.00"},
                                                   {"Customer payment total", "0.00"},
                                                   {"Supplier payment total", "0.00"},
                                                   {"Customer debit total", "0.00"},
                                                   {"Supplier debit total", "0.00"},
                                                   {"Legacy debit total", "0.00"},
                                                   {"Legacy credit total", "0.00"},
                                                   {"Largest balance party", "none"}}));
  EXPECT_TRUE(parties.customerRows().empty() && parties.supplierRows().empty());
}

// A blank tenant or store is refused by each build called here with the same message. The first
// case leaves both blank and expects the tenant to be named, so the order of the checks matters
// too.
TEST_F(GoldReports, EveryBuildChecksTheScopeBeforeReading) {
  struct Case {
    QString tenant;
    QString store;
    QString name;
  };
  forEachCase<Case>({{" ", "", "tenantId"}, {"tenant-1", " ", "storeId"}}, [&](const Case& c) {
    // Branch and device are filled with valid values, so the error can only come from the tenant
    // or the store.
    const GoldLedgerScope blank{c.tenant, c.store, terminal.branchId, terminal.deviceId};
    // The message quotes the value as it was given, spaces included, which is why it is put
    // together from the case and not written out.
    const QString expected = "argument: Invalid argument (" + c.name +
                             "): is required for V4D-03 summary scope: \"" +
                             (c.name == "tenantId" ? c.tenant : c.store) + "\"";
    EXPECT_EQ(readError([&] { service().buildGoldStockInventoryProfitReport(blank); }), expected);
    EXPECT_EQ(readError([&] { service().buildCapitalCashExpenseReport(blank); }), expected);
    EXPECT_EQ(readError([&] { service().buildTradeDayReports(blank); }), expected);
    EXPECT_EQ(readError([&] { service().summarizeGoldStockAndCapital(blank); }), expected);
    EXPECT_EQ(readError([&] { service().buildDailyBuyingSellingBusinessReport(blank); }), expected);
    EXPECT_EQ(readError([&] { service().buildDailyBusinessReport(blank); }), expected);
  });
}

// Each case removes some contracts from the full list and states which of the four reports stay
// ready. Stock needs the buying, profit and one selling output; the daily report needs the same
// without profit. Capital needs the capital and expense outputs, and balances need the ledger and
// master outputs of both customers and suppliers.
TEST_F(GoldReports, ReadinessFollowsEachOutputItNeeds) {
  struct Case {
    QStringList missing;
    bool stock;
    bool capital;
    bool daily;
    bool balances;
  };
  const QString buying = "gold_customer_buying_receipt_output_contract";
  const QString supplier = "gold_supplier_selling_output_contract";
  const QString ordinary = "gold_ordinary_supplier_selling_output_contract";
  forEachCase<Case>(
      {
          {{}, true, true, true, true},
          {{buying}, false, true, false, true},
          // One selling output is enough.
          {{supplier}, true, true, true, true},
          {{ordinary}, true, true, true, true},
          {{supplier, ordinary}, false, true, false, true},
          {{"gold_profit_output_contract"}, false, true, true, true},
          {{"gold_capital_output_contract"}, true, false, true, true},
          {{"gold_expense_output_contract"}, true, false, true, true},
          {{"gold_customer_ledger_output_contract"}, true, true, true, false},
          {{"gold_customer_master_output_contract"}, true, true, true, false},
          {{"gold_supplier_ledger_output_contract"}, true, true, true, false},
          {{"gold_supplier_master_output_contract"}, true, true, true, false},
      },
      [&](const Case& c) {
        // Every case starts again from the full list. The outputs written next have to take the
        // place of those from SetUp and from the case before, or a removed contract would still be
        // found.
        QStringList contracts = testing::reportContracts();
        for (const QString& contract : c.missing) contracts.removeAll(contract);
        writeOutputs(contracts);
        const auto stock = service().buildGoldStockInventoryProfitReport(scope());
        const auto capital = service().buildCapitalCashExpenseReport(scope());
        const auto daily = service().buildDailyBuyingSellingBusinessReport(scope());
        const auto parties = balances(scope());
        // The flag and the status text are checked one by one, so neither can change without the
        // other.
        EXPECT_EQ(stock.reportReady(), c.stock);
        EXPECT_EQ(stock.statusMessage().contains("is ready for review"), c.stock);
        EXPECT_EQ(capital.reportReady(), c.capital);
        EXPECT_EQ(capital.statusMessage().contains("is ready for review"), c.capital);
        EXPECT_EQ(daily.reportReady(), c.daily);
        EXPECT_EQ(daily.statusMessage().contains("is ready for review"), c.daily);
        EXPECT_EQ(parties.reportReady(), c.balances);
        EXPECT_EQ(parties.statusMessage().contains("is ready for review"), c.balances);
        // One descriptor is expected for each selling contract still stored, so the size is 2, 1
        // or 0. The cast brings Qt's signed count to the unsigned type of size().
        EXPECT_EQ(
            stock.sellingDescriptors().size(),
            static_cast<std::size_t>(2 - c.missing.count(supplier) - c.missing.count(ordinary)));
        // Both reports must apply the same rule, that either selling output will do.
        EXPECT_EQ(daily.sellingDescriptorReady(), stock.sellingDescriptorReady());
        // The rows do not depend on the outputs.
        EXPECT_EQ(stock.summaryRows()[13], (GoldReportRow{"Selling amount total", "1800.00"}));
      });
}

// Only outputs stored in the report role can be chosen. Among those the capital contract wins
// wherever it sorts; without it the one that sorts first is taken, as early is before expense.
TEST_F(GoldReports, DailyBusinessReportTakesAReportOutputCapitalFirst) {
  const QString capital = "gold_capital_output_contract";
  const QString expense = "gold_expense_output_contract";
  // Sorts before every other contract of the catalogue.
  const QString early = "gold_buying_report_output_contract";
  // The contracts are all stored, and reportRoles names those that get the report role. An empty
  // chosen means that no output qualifies and the report isn't ready, however many are stored.
  struct Case {
    QStringList contracts;
    QStringList reportRoles;
    std::optional<QString> chosen;
  };
  forEachCase<Case>(
      {
          {{early, capital, expense}, {}, std::nullopt},
          {{early, capital, expense}, {early, expense}, early},
          {{early, capital, expense}, {early, capital, expense}, capital},
          // A capital output of another role is never taken.
          {{capital, expense}, {expense}, expense},
      },
      [&](const Case& c) {
        writeOutputs(c.contracts, c.reportRoles);
        const GoldDailyBusinessReportReadModel report = service().buildDailyBusinessReport(scope());
        EXPECT_EQ(report.reportReady(), c.chosen.has_value());
        EXPECT_EQ(report.reportDescriptor()
                      ? std::optional(report.reportDescriptor()->descriptor.outputContract())
                      : std::nullopt,
                  c.chosen);
      });
}

// The newest date does not win here: the expense text says 2024-05-03, yet the transaction's text
// of 2 May is expected. The blank capital activity must not be shown, and the outer spaces of the
// chosen text are removed.
TEST_F(GoldReports, DailyBusinessTitleTakesTheFirstLatestTextTrimmed) {
  const GoldStockSummary stock{.tenantId = "tenant-1",
                               .storeId = "store-1",
                               .latestGoldSnapshotAtText = "2024-05-01T10:00:00.000Z",
                               .latestTransactionAtText = "  2024-05-02 09:00  "};
  GoldCapitalSummary capital;
  capital.latestActivityAtText = " ";
  capital.latestExpenseAtText = "2024-05-03";
  const auto report = GoldDailyBusinessReportReadModel::fromSummaries(stock, capital, {});
  EXPECT_EQ(report.title(), "Daily/business report opened for 2024-05-02 09:00");
  // The last summary row must show the same trimmed text as the title.
  EXPECT_EQ(report.summaryRows().back(), (GoldReportRow{"Latest activity", "2024-05-02 09:00"}));
}

TEST_F(GoldReports, AStoredBusinessDateBeatsTheDateText) {
  // Entered on 2 May, booked by its write on 3 May: the 3 May report holds
  // it, though the reversed buy of that day stays out.
  GoldBuyingInput::Fields fields =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 7.75, 0.65, 3680, 0, 0, 0);
  // By this text alone the buy would belong to 2 May, together with the fixture's other rows of
  // that day.
  fields.transactionAtText = QStringLiteral("2024-05-02T18:00:00.000Z");
  fields.legacyReceiptRefNo = QStringLiteral("R-1003");
  // The second argument is the stored business date. It gives 3 May its first row that is not
  // reversed, and that makes it the latest trading day.
  written(testing::goldBuyingRecord("buy-booked-later", terminal, fields, at(0)), "2024-05-03");

  const auto report = service().buildDailyBuyingSellingBusinessReport(scope());
  EXPECT_EQ(report.businessDate(), "2024-05-03");
  // The stored date decides which day the row belongs to, but the row still prints the date text
  // it was entered with.
  EXPECT_EQ(
      rowTexts(report.buyingRows()),
      (Rows{{"R-1003", "2024-05-02T18:00:00.000Z | Ama Mensah | grams 7.75 | amount 1000.00"}}));
  // The fixture's sales belong to 2 May, so none of them follows the report to the new day.
  EXPECT_TRUE(report.sellingRows().empty());
}

TEST_F(GoldReports, ADateTextGivesItsOwnDateWhateverTheZone) {
  // Rows without a stored business date take the date their text gives, the
  // date their write would have derived: a local zone fourteen hours east,
  // where both texts fall on 3 May in UTC, does not move them to that day.
  testing::LocalZone east("<+14>-14");
  // The two buys share these fields and differ only in receipt reference and time. At fourteen
  // hours east, 08:00 on 4 May is 18:00 UTC on 3 May, and 00:30 is 10:30 UTC on 3 May.
  GoldBuyingInput::Fields fields =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 7.75, 0.65, 3680, 0, 0, 0);
  fields.legacyReceiptRefNo = QStringLiteral("R-2001");
  fields.transactionAtText = QStringLiteral("2024-05-04 08:00");
  ledger.insert(testing::goldBuyingRecord("buy-morning", terminal, fields, at(0)));
  fields.legacyReceiptRefNo = QStringLiteral("R-2002");
  fields.transactionAtText = QStringLiteral("2024-05-04 00:30");
  ledger.insert(testing::goldBuyingRecord("buy-night", terminal, fields, at(1)));

  const auto report = service().buildDailyBuyingSellingBusinessReport(scope());
  EXPECT_EQ(report.businessDate(), "2024-05-04");
  // Stops before the indexed reads if a buy was moved to another day.
  ASSERT_EQ(report.buyingRows().size(), 2u);
  // The buy of 00:30 was inserted second but comes first, so the rows are ordered by their date
  // texts and not by insertion.
  EXPECT_EQ(report.buyingRows()[0].label, "R-2002");
  EXPECT_EQ(report.buyingRows()[1].label, "R-2001");
}

// Feeds handmade summaries straight to fromSummaries, so order, totals and the largest party are
// tested without stored rows.
TEST(GoldCustomerSupplierBalancesReport, SortsAndTotalsTheSummaries) {
  // Everything but name, code and balance is the same for each party, so totals are easy to trace:
  // two customers at 30 make 60.00 in payments, and three parties at 1.5 make 4.50 in legacy
  // debit.
  const auto party = [](const char* name, const char* code, double balance) {
    return GoldPartyAccountSummary{.legacyPartyCode = code,
                                   .displayName = name,
                                   .openingBalance = 10,
                                   .currentBalance = balance,
                                   .legacyDebitAmount = 1.5,
                                   .legacyCreditAmount = 2.25,
                                   .transactionCount = 4,
                                   .paymentTotal = 30,
                                   .debitTotal = 12.5,
                                   .latestEventAt = "2024-05-02T10:00:00.000Z"};
  };
  const GoldLedgerScope scope{"tenant-1", "store-1", "branch-1", "device-1"};
  const auto report = VelmorantCustomerSupplierBalancesReport::fromSummaries(
      scope, {party("Ama", "C-1", 50), party("Esi", "C-2", -200)}, {party("Kofi", "S-1", 150)}, {});
  // No outputs are passed, so the report isn't ready, yet its rows and totals are still worked out
  // in full.
  EXPECT_FALSE(report.reportReady());
  EXPECT_EQ(report.statusMessage(),
            "Customer and supplier balance report is unavailable until report setup is complete.");
  // Esi was passed second but leads, because the order goes by the size of the balance without its
  // sign: 200 beats 50.
  EXPECT_EQ(report.customerSummaries()[0].displayName, "Esi");
  // The customers' 50 - 200 = -150 and the supplier's 150 cancel to a net of 0.00. The non-zero
  // count still says 3, since it looks at each party and not at the totals. The largest party is
  // found by absolute value but printed with its sign.
  EXPECT_EQ(rowTexts(report.summaryRows()),
            (Rows{{"Customer party count", "2"},
                  {"Supplier party count", "1"},
                  {"Total party count", "3"},
                  {"Non-zero party balance count", "3"},
                  {"Customer balance total", "-150.00"},
                  {"Supplier balance total", "150.00"},
                  {"Net party balance total", "0.00"},
                  {"Customer payment total", "60.00"},
                  {"Supplier payment total", "30.00"},
                  {"Customer debit total", "25.00"},
                  {"Supplier debit total", "12.50"},
                  {"Legacy debit total", "4.50"},
                  {"Legacy credit total", "6.75"},
                  {"Largest balance party", "Esi / C-2 / -200.00"}}));
  EXPECT_EQ(report.customerRows()[0],
            (GoldReportRow{"Esi / C-2",
                           "balance -200.00 | opening 10.00 | transactions 4 | payments 30.00 | "
                           "debits 12.50 | latest 2024-05-02T10:00:00.000Z"}));

  // Each case gives the two lists, the text expected for the largest party and the order of the
  // customers. The names Ama and ama differ only in case, so their codes decide, and C-1 goes
  // before C-2.
  struct Case {
    std::vector<GoldPartyAccountSummary> customers;
    std::vector<GoldPartyAccountSummary> suppliers;
    QString largest;
    QStringList customerOrder;
  };
  forEachCase<Case>(
      {
          // A tie goes to the customer, met first.
          {{party("Ama", "C-1", 300)}, {party("Kofi", "S-1", -300)}, "Ama / C-1 / 300.00", {"Ama"}},
          {{party("Ama", "C-1", 300)},
           {party("Kofi", "S-1", -300.01)},
           "Kofi / S-1 / -300.01",
           {"Ama"}},
          // Equal absolute balances by name without regard to case, then code.
          {{party("esi", "C-9", 20), party("Ama", "C-2", -20), party("ama", "C-1", 20)},
           {},
           "ama / C-1 / 20.00",
           {"ama", "Ama", "esi"}},
          {{party("Zero", "C-3", 0)}, {}, "Zero / C-3 / 0.00", {"Zero"}},
      },
      [&](const Case& c) {
        const auto sorted = VelmorantCustomerSupplierBalancesReport::fromSummaries(
            scope, c.customers, c.suppliers, {});
        // The largest party is the last summary row, so back() reads it. A customer of 300 wins
        // over a supplier of -300, but a supplier of -300.01 wins over that customer.
        EXPECT_EQ(sorted.summaryRows().back().value, c.largest);
        QStringList order;
        // Display names are collected as they stand, with their case, so a swap of "ama" and "Ama"
        // is noticed.
        for (const auto& summary : sorted.customerSummaries()) order.push_back(summary.displayName);
        EXPECT_EQ(order, c.customerOrder);
      });
}

}  // namespace
}  // namespace velmorant
