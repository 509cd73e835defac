/*
 * Checks the stock, capital and report summaries against rows inserted through the ledger and read
 * back by a service built on the repository's DAOs. Helpers build a record, set its reversed flag
 * and insert it, returning it where a test needs its computed amounts. Rows that must be left out
 * often carry the latest date or a large amount, so that counting one by mistake shifts a visible
 * figure.
 */
#include "data_local/gold/gold_stock_capital_report_summary_service.h"

#include "gold_summary_test_support.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::readError;
using Capital = GoldCapitalMovementType;
using Movement = GoldAccountMovementType;

class GoldLedgerSummaries : public testing::GoldStoreTest {
 protected:
  // Built anew at each call, so a summary taken after an insert owes nothing to an earlier service
  // object; the stock test relies on this when it summarises before and after writing rows.
  GoldStockCapitalReportSummaryService service() const {
    return GoldStockCapitalReportSummaryService(
        repository.goldTransactionDao(), repository.goldAccountMovementDao(),
        repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
  }
  // Uses the ids of the same terminal that the records are built with, so the inserted rows belong
  // to the summarised scope.
  GoldLedgerScope scope() const {
    return {terminal.tenantId, terminal.storeId, terminal.branchId, terminal.deviceId};
  }

  // Takes the record by value, sets the flag before the insert and returns that copy, from whose
  // draft a test can work out the expected amounts.
  template <typename Record>
  Record stored(Record record, bool reversed = false) {
    record.isReversed = reversed;
    ledger.insert(record);
    return record;
  }
  GoldBuyingTransactionLocalRecord buy(const QString& id, double gross, double transfer,
                                       const QString& at, bool reversed = false) {
    GoldBuyingInput::Fields fields = testing::buyFields(GoldBuyingTransactionType::customerGold,
                                                        gross, 0.5, 5000, 1, transfer, 0);
    fields.transactionAtText = at;
    // The parameter at hides the fixture's at(), hence this->. The trade date is the text set
    // above, apart from this time, which is the same for every buy.
    return stored(testing::goldBuyingRecord(id, terminal, fields, this->at(0)), reversed);
  }
  GoldSellingTransactionLocalRecord sale(const QString& id, double gross, double transfer,
                                         const QString& at) {
    GoldSellingInput::Fields fields = testing::sellFields(GoldSellingTransactionType::supplierGold,
                                                          gross, 0.5, 5200, transfer, 0);
    fields.transactionAtText = at;
    return stored(testing::goldSellingRecord(id, terminal, fields, this->at(0)));
  }
};

TEST_F(GoldLedgerSummaries, EverySummaryChecksTheScopeFirst) {
  struct Case {
    QString tenant;
    QString store;
    QString name;
  };
  // In the first row both ids are blank and the tenant is the one reported, so the tenant must be
  // checked before the store.
  forEachCase<Case>({{"", " ", "tenantId"}, {"tenant-1", "", "storeId"}}, [&](const Case& c) {
    const GoldLedgerScope blank{c.tenant, c.store, terminal.branchId, terminal.deviceId};
    const QString expected = "argument: Invalid argument (" + c.name +
                             "): is required for V4D-03 summary scope: \"" +
                             (c.name == "tenantId" ? c.tenant : c.store) + "\"";
    // All three summaries must fail with the same text, whichever one is called first.
    EXPECT_EQ(readError([&] { service().summarizeGoldStock(blank); }), expected);
    EXPECT_EQ(readError([&] { service().summarizeCapital(blank); }), expected);
    EXPECT_EQ(readError([&] { service().summarizeReports(blank); }), expected);
  });
}

TEST_F(GoldLedgerSummaries, StockLeavesReversedTradesOutOfEveryFigure) {
  // With no rows the summary still carries the ids of its scope. Comparing the whole struct makes
  // any figure that is not at its default fail.
  EXPECT_EQ(service().summarizeGoldStock(scope()), (GoldStockSummary{.tenantId = "tenant-1",
                                                                     .storeId = "store-1",
                                                                     .branchId = "branch-1",
                                                                     .deviceId = "device-1"}));

  // The dates are out of insertion order and in three text forms, so the latest one must be found
  // by comparing, not by taking the last row. The reversed buy of 9 March would win if it counted.
  const auto first = buy("buy-1", 10.25, 100, "2024-03-05T10:00:00.000Z");
  const auto second = buy("buy-2", 3.5, 0, "2024-03-04");
  buy("buy-reversed", 99, 999, "2024-03-09T10:00:00.000Z", true);
  const auto sold = sale("sale-1", 8, 40, "2024-03-06 09:00:00");
  // A payment with only a volume snapshot counts, and is the latest snapshot.
  GoldAccountMovementInput::Fields volumeOnly =
      testing::movementFields(Movement::customerPayment, "C-001", 10);
  volumeOnly.goldVolumeSnapshot = 2.5;
  volumeOnly.movementAtText = QStringLiteral("2024-03-07T08:00:00.000Z");
  stored(testing::goldAccountMovementRecord("mv-volume", terminal, volumeOnly, at(0)));
  // This payment is later than the volume one but has no snapshot, so the snapshot count stays 1
  // and the latest snapshot stays at 7 March.
  stored(testing::datedMovement("mv-plain", terminal, Movement::customerPayment, "C-001", 10,
                                "2024-03-08T08:00:00.000Z", at(0)));
  // The copy keeps the volume of 2.5 and has the latest date of all, so the reversed flag alone
  // keeps it out.
  GoldAccountMovementInput::Fields reversedSnapshot = volumeOnly;
  reversedSnapshot.movementAtText = QStringLiteral("2024-03-10T08:00:00.000Z");
  stored(testing::goldAccountMovementRecord("mv-reversed", terminal, reversedSnapshot, at(0)),
         true);

  const GoldStockSummary summary = service().summarizeGoldStock(scope());
  EXPECT_EQ(summary.buyingTransactionCount, 2);
  EXPECT_EQ(summary.sellingTransactionCount, 1);
  EXPECT_EQ(summary.goldSnapshotMovementCount, 1);
  // 10.25 and 3.5 make 13.75; with the reversed 99 it would be 112.75.
  EXPECT_EQ(summary.buyGrossWeightGramsTotal, 0.0 + 10.25 + 3.5);
  EXPECT_EQ(summary.sellGrossWeightGramsTotal, 8);
  // The expected amounts come from the stored drafts, so this checks which rows are added up, not
  // the amount formula itself.
  EXPECT_EQ(summary.buyAmountTotal,
            0.0 + first.draft.calculation().amount() + second.draft.calculation().amount());
  EXPECT_EQ(summary.sellAmountTotal, 0.0 + sold.draft.calculation().amount());
  EXPECT_EQ(summary.buyTransferOrPaymentTotal, 100);
  EXPECT_EQ(summary.sellTransferOrPaymentTotal, 40);
  EXPECT_EQ(summary.latestGoldSnapshotAtText, "2024-03-07T08:00:00.000Z");
  // The latest trade is the sale of 6 March, which takes both buys and sales to find. Account
  // movements do not count here, and the text comes back as it was written.
  EXPECT_EQ(summary.latestTransactionAtText, "2024-03-06 09:00:00");
}

TEST_F(GoldLedgerSummaries, CapitalTakesTheLatestStateAndLeavesReversedRowsOut) {
  // Without rows the current capital is missing, not zero, and a report prints it as "not
  // available".
  GoldCapitalSummary empty = service().summarizeCapital(scope());
  EXPECT_EQ(empty, GoldCapitalSummary{});
  EXPECT_EQ(gold_summary::reportNullableAmount(empty.currentCapital), "not available");

  // The second and third states share the date 4 March and differ in their update times, at(1) and
  // at(2), which must settle which one is current.
  stored(testing::datedCapital("cap-1", terminal, Capital::initialization, "2024-03-01", at(0)));
  stored(testing::datedCapital("cap-2", terminal, Capital::addition, "2024-03-04", at(1)));
  const auto deduction =
      stored(testing::datedCapital("cap-3", terminal, Capital::deduction, "2024-03-04", at(2)));
  // Capital-details rows may be reversed; the state rows never are.
  ledger.setColumn("gold_capital_movements", "cap-2", "is_reversed", SqlValue(std::int64_t{1}));
  // The two valid expenses make 37.625. The reversed one of 1000 on 9 March would change both the
  // total and the latest date.
  stored(testing::datedExpense("exp-1", terminal, 25.125, "2024-03-05 09:15:00", at(0)));
  stored(testing::datedExpense("exp-2", terminal, 12.5, "2024-03-06T09:15:00.000Z", at(0)));
  stored(testing::datedExpense("exp-reversed", terminal, 1000, "2024-03-09", at(0)), true);

  const GoldCapitalSummary summary = service().summarizeCapital(scope());
  // The reversed cap-2 still counts as a state, which gives three, but not as a movement.
  EXPECT_EQ(summary.capitalStateCount, 3);
  EXPECT_EQ(summary.capitalMovementCount, 1);
  EXPECT_EQ(summary.expenseCount, 2);
  EXPECT_EQ(summary.expenseTotal, 0.0 + 25.125 + 12.5);
  // Of the two states of 4 March the later update is read first.
  EXPECT_EQ(summary.currentCapital, deduction.draft.currentCapitalAfter());
  EXPECT_EQ(summary.latestCapitalStateAtText, "2024-03-04");
  EXPECT_EQ(summary.latestExpenseAtText, "2024-03-06T09:15:00.000Z");
  // The later of the capital and expense dates: 6 March for the expense against 4 March for the
  // state.
  EXPECT_EQ(summary.latestActivityAtText, "2024-03-06T09:15:00.000Z");
}

TEST_F(GoldLedgerSummaries, ReportsCountTheCatalogue) {
  // The two flags vary on their own: out-1 has both, out-2 can only print, and out-3 has neither
  // but still counts as a descriptor.
  const auto output = [&](const char* id, bool print, bool preview) {
    GoldReceiptReportOutputDescriptor::Fields fields =
        testing::outputDescriptorFields("gold_profit_output_contract");
    fields.isPrintCapable = print;
    fields.isPreviewCapable = preview;
    ledger.insert(testing::goldOutputRecord(id, terminal, fields, at(0)));
  };
  output("out-1", true, true);
  output("out-2", true, false);
  output("out-3", false, false);
  int number = 0;
  // Gives exc-1 and exc-3 as blocked and exc-2 as open, so counting every row would yield 3
  // instead of 2.
  for (const bool blocked : {true, false, true}) {
    GoldReceiptReportExceptionDisposition::Fields fields =
        testing::exceptionDispositionFields(blocked ? "blocked" : "open");
    fields.doNotImplementWithoutFollowup = blocked;
    ledger.insert(testing::goldExceptionRecord(QStringLiteral("exc-%1").arg(++number), terminal,
                                               fields, at(0)));
  }
  EXPECT_EQ(service().summarizeReports(scope()), (GoldReportSummary{.outputDescriptorCount = 3,
                                                                    .printCapableOutputCount = 2,
                                                                    .previewCapableOutputCount = 1,
                                                                    .blockedExceptionCount = 2}));
}

}  // namespace
}  // namespace velmorant
