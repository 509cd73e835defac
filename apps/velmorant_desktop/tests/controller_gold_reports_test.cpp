// The gold reports and the history's detail dialog through the controller
// on a real shop database: the reports of the running scope only, the
// detail rows and receipt preview of a saved entry, and the reprint request
// with its one audit event.

#include "controller_gold_test_support.h"

#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_history_read_models.h"
#include "data_local/gold/gold_stock_capital_reports.h"
#include "data_local/gold/gold_transaction_history.h"
#include "gold_domain/permissions/gold_permission_decision.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"

#include "support/gold_trade_inputs.h"

#include <map>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldControllerTest;
using testing::GoldRowScope;

// The layout tests store an output under this contract and expect the descriptor found for a buy
// to carry the same name.
const QString kBuyingReceipt = QStringLiteral("gold_customer_buying_receipt_output_contract");

// Trade goes in through the controller under the running scope, while output descriptors and
// another store's rows are inserted straight into the same database. The base constructor has
// already signed in an owner, so a test may save at once.
class ControllerGoldReports : public GoldControllerTest {
 protected:
  // One output per contract in `scope` (receipt role, or report role for
  // those listed), written as the catalogue import leaves them.
  void storeOutputs(const GoldRowScope& scope, const QStringList& contracts,
                    const QStringList& reportRoles = {}, bool reprintable = false) {
    testing::GoldLedgerFixture ledger(Access::store(*controller));
    for (const QString& contract : contracts) {
      GoldReceiptReportOutputDescriptor::Fields fields = testing::outputDescriptorFields(contract);
      if (reportRoles.contains(contract)) fields.outputRole = GoldReceiptReportOutputRole::report;
      // The reprint tests leave this flag false and still expect a reprint to be recorded, so a
      // reprint request must not hinge on it.
      fields.isReprintCandidate = reprintable;
      // The counter runs on across calls, so a second call in one test makes new ids: seven
      // contracts stored elsewhere take out-1 to out-7, and the same seven stored here take out-8
      // to out-14.
      ledger.insert(testing::goldOutputRecord(QStringLiteral("out-%1").arg(++m_outputs), scope,
                                              fields, clock.now()));
    }
  }

  // This terminal's tenant and branch, another store.
  GoldRowScope elsewhere() const {
    GoldRowScope scope = rowScope();
    // Only the store differs. A query that filters by tenant and branch but forgets the store
    // would let these rows through, which is what the scope checks are there to catch.
    scope.storeId = QStringLiteral("store-elsewhere");
    return scope;
  }

  // The day's trade: opening capital, a buy, a sale, a payment and an
  // expense, all saved through the controller; and a later buy of another
  // store, which no report of this one may show.
  void tradeOneDay() {
    // The codes C-001 and S-010 are those the buy, sell and payment forms use, so the trade falls
    // on these two parties and the balances report has one of each.
    controller->upsertGoldCustomerMaster(
        customerForm(QStringLiteral("C-001"), QStringLiteral("Ama Mensah")));
    controller->upsertGoldSupplierMaster(
        supplierForm(QStringLiteral("S-010"), QStringLiteral("Kumasi Refiners")));
    // This must come before the sale: it gives the shop its opening capital and 12.5 g of stock,
    // of which the sale takes 10.
    stockAndCapital();
    controller->recordGoldSellingTransaction(sellForm(10));
    controller->recordGoldAccountMovement(paymentForm());
    controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 40));
    GoldBuyingInput::Fields later =
        testing::buyFields(GoldBuyingTransactionType::customerGold, 99, 1, 5400, 0, 0, 0);
    // A week after this store's trade, so a report that took its latest business date across
    // stores would land on 2026-03-09 and lose the day it should show.
    later.transactionAtText = QStringLiteral("2026-03-09T10:00:00.000Z");
    GoldBuyingTransactionLocalRecord other =
        testing::goldBuyingRecord(QStringLiteral("buy-elsewhere"), elsewhere(), later, clock.now());
    // Set by hand to agree with the time above, because this record is inserted directly and does
    // not pass through the controller's save.
    other.businessDate = QStringLiteral("2026-03-09");
    testing::GoldLedgerFixture(Access::store(*controller)).insert(other);
  }

  // Customer C-001 debited 601.255, 19791.64 and 169968.00 in cash, one
  // after the other, each from the balance the one before left.
  void recordThreeCustomerDebits() {
    controller->upsertGoldCustomerMaster(
        customerForm(QStringLiteral("C-001"), QStringLiteral("Ama Mensah")));
    // The caller supplies each movement's opening balance, so the sum is carried here: 0, then
    // 601.255, then 20392.895, which leaves 190360.895 after the last debit.
    double opening = 0;
    for (const double amount : {601.255, 19791.64, 169968.00}) {
      GoldAccountMovementForm debit = paymentForm();
      debit.movementType = GoldAccountMovementType::customerDebit;
      debit.paymentMode = QStringLiteral("CASH");
      debit.movementAmount = amount;
      // The payment form starts with a transfer of 50 and an opening balance of 400. Both are
      // replaced, so that the balances come from the three amounts alone.
      debit.transferAmount = 0;
      debit.openingBalance = opening;
      // The three debits share one movement time from the form; moving the clock gives each save a
      // time of its own.
      clock.advanceSeconds(1);
      controller->recordGoldAccountMovement(debit);
      opening += amount;
    }
  }

  // Takes the first entry of the kind, and so relies on the page listing the newest first. It
  // looks only at the page returned for an empty search.
  GoldTransactionHistoryEntry newestEntryOf(GoldTransactionHistoryEntryKind kind) {
    for (const GoldTransactionHistoryEntry& entry :
         controller->buildGoldTransactionHistoryPage(QString()).rows) {
      if (entry.kind == kind) return entry;
    }
    // This failure does not stop the test: the caller goes on with a default entry, so later
    // failures may only follow from this one.
    ADD_FAILURE() << "no history entry of that kind";
    return {};
  }

 private:
  int m_outputs = 0;
};

TEST_F(ControllerGoldReports, EachReportReadsTheRunningScopeOnly) {
  tradeOneDay();
  // Read from the saved buy and not written out, because the zone is fourteen hours ahead of UTC:
  // 2026-03-02T10:00Z is already midnight of 2026-03-03 on the local calendar.
  const QString date =
      controller->goldBuyingTransactions().front().businessDate.value_or(QString());
  // A missing date becomes an empty string above. Without this stop, reports that had no date
  // either would pass the comparisons below.
  ASSERT_FALSE(date.isEmpty());

  const VelmorantGoldStockInventoryProfitReport stock =
      controller->buildGoldStockInventoryProfitReport();
  EXPECT_EQ(stock.storeId(), controller->syncContext().storeId);
  EXPECT_EQ(stock.businessDate(), date);
  // The other store's buy would make this 2 and would also raise the gross weight above 12.5.
  EXPECT_EQ(stock.buyingTransactions().size(), 1U);
  EXPECT_EQ(stock.buyGrossWeightGramsTotal(), 12.5);
  EXPECT_EQ(stock.sellGrossWeightGramsTotal(), 10);

  const VelmorantCapitalCashExpenseReport capital = controller->buildGoldCapitalCashExpenseReport();
  EXPECT_EQ(capital.businessDate(), date);
  EXPECT_EQ(capital.expenseTotal(), 40);
  // Only the customer payment counts as a cash movement. The 100 paid on the buy, the 200 received
  // on the sale and the expense of 40 do not add entries here.
  EXPECT_EQ(capital.cashMovements().size(), 1U);

  const VelmorantDailyBuyingSellingBusinessReport daily =
      controller->buildGoldDailyBuyingSellingBusinessReport();
  EXPECT_EQ(daily.businessDate(), date);
  // Grams bought less grams sold: 12.5 - 10 = 2.5.
  EXPECT_EQ(daily.dailyNetObservedTradeGrams(), 2.5);
  // The sale's 200 alone; the 100 paid out on the buy is not mixed in.
  EXPECT_EQ(daily.dailySellTransferOrPaymentTotal(), 200);

  const GoldDailyBusinessReportReadModel business = controller->buildGoldDailyBusinessReport();
  EXPECT_TRUE(business.title().startsWith(QStringLiteral("Daily/business report")));
  // Trade by itself does not make the report ready. No outputs have been stored in this test, and
  // readiness depends on them.
  EXPECT_FALSE(business.reportReady());

  const VelmorantCustomerSupplierBalancesReport balances =
      controller->buildGoldCustomerSupplierBalancesReport();
  ASSERT_EQ(balances.customerSummaries().size(), 1U);
  ASSERT_EQ(balances.supplierSummaries().size(), 1U);
  EXPECT_EQ(balances.partyCount(), 2);
  EXPECT_EQ(balances.title(), QStringLiteral("Customer/supplier balances report"));
}

// The value of the row labelled `label`; empty when there is none.
QString rowValue(const GoldReportRows& rows, const QString& label) {
  // The label must match exactly, and the first match wins if a label occurs twice.
  for (const GoldReportRow& row : rows) {
    if (row.label == label) return row.value;
  }
  // Reported without stopping, so the caller compares an empty string and usually adds a second
  // failure for the same missing row.
  ADD_FAILURE() << "no row " << label.toStdString();
  return {};
}

TEST_F(ControllerGoldReports, TotalsOnAHalfCentAreTheExactSumRoundedHalfAwayFromZero) {
  // 601.255 + 19791.64 + 169968.00 is exactly 190360.895, which shows as
  // 190360.90.
  recordThreeCustomerDebits();
  // The double nearest to 190360.895 lies slightly below it, so plain two-decimal formatting would
  // give 190360.89. The expected text holds only if the total is rounded as a decimal.
  const QString total = QStringLiteral("190360.90");

  // One set of checks serves both passes, so the kept figures and the plain records are held to
  // the same strings.
  const auto checkReads = [&] {
    const VelmorantCustomerSupplierBalancesReport balances =
        controller->buildGoldCustomerSupplierBalancesReport();
    EXPECT_EQ(rowValue(balances.summaryRows(), QStringLiteral("Customer debit total")), total);
    // Inside the lambda this assertion leaves only the lambda: the remaining checks of that pass
    // are skipped, but the test itself carries on.
    ASSERT_EQ(balances.customerRows().size(), 1U);
    EXPECT_TRUE(balances.customerRows()[0].value.contains(QStringLiteral(" | debits ") + total +
                                                          QStringLiteral(" | ")))
        << balances.customerRows()[0].value.toStdString();

    const VelmorantCapitalCashExpenseReport cashReport =
        controller->buildGoldCapitalCashExpenseReport();
    // The three debits are the only movements and there is no capital or expense, so these four
    // totals must all come to the same figure.
    for (const char* label : {"Customer cash movement total", "Cash movement total",
                              "Cash inflow total", "Net cash/capital/expense total"}) {
      EXPECT_EQ(rowValue(cashReport.summaryRows(), QString::fromLatin1(label)), total) << label;
    }

    const VelmorantCashCapitalSummarySnapshot cash = controller->goldCashCapitalSummarySnapshot();
    // The snapshots count a customer debit as cash going out, hence the minus sign, while the cash
    // report above shows the same figure without one.
    EXPECT_EQ(cash.netCashFlowLabel(), QStringLiteral("Net cash -") + total);
    EXPECT_EQ(cash.cashOutText(), total);
    EXPECT_EQ(cash.cashInText(), QStringLiteral("0.00"));

    const VelmorantDashboardExposureSnapshot exposure =
        controller->goldDashboardExposureSnapshot();
    EXPECT_EQ(exposure.cashBalanceText(), QStringLiteral("-") + total);
  };
  {
    // Both passes fail on the same lines of the lambda, so the trace text is what tells them
    // apart.
    SCOPED_TRACE("from the figures the writes keep");
    checkReads();
  }
  {
    SCOPED_TRACE("from the records, while the figures are made again");
    // Only the flag is cleared; the figure rows themselves are left as they were.
    Access::store(*controller).connection().exec(
        "UPDATE gold_ledger_figure_state SET is_current = 0");
    // Shows that the flag took effect. Otherwise the second pass could read the kept figures again
    // and prove nothing new.
    ASSERT_TRUE(controller->goldLedgerFiguresNeedRebuild());
    checkReads();
  }
}

// The first row whose label or value contains `part`; fails the test when
// there is none.
GoldReportRow rowContaining(const GoldReportRows& rows, const QString& part) {
  for (const GoldReportRow& row : rows) {
    // This is a substring match, so the part must be narrow enough to single out a row: "S-01"
    // would also match a supplier S-010, which this test does not have.
    if (row.label.contains(part) || row.value.contains(part)) return row;
  }
  ADD_FAILURE() << "no row with " << part.toStdString();
  return {};
}

// Figures that lie on a half cent as decimals, most of them a hair below it
// as doubles: every row, running balance and history figure reads the
// decimal rounded half away from zero, so the rows add up to their totals.
TEST_F(ControllerGoldReports, RowsAndBalancesOnAHalfCentReadTheirDecimalRoundedHalfAwayFromZero) {
  storeOutputs(rowScope(), {"gold_customer_ledger_output_contract"});
  // A balance of exactly 190360.895 after the last customer debit.
  recordThreeCustomerDebits();
  // Supplier S-01 opens at 29969.56, is debited 2733549.745 (2763519.305)
  // and pays 45.51: exactly 2763473.795. S-02 keeps its 5703571.65, so the
  // supplier balances come to exactly 8467045.445.
  GoldSupplierMasterForm s01 = supplierForm(QStringLiteral("S-01"), QStringLiteral("Obuasi Gold"));
  // Must equal the opening balance given to the first S-01 movement below, since the report shows
  // this amount as the opening figure.
  s01.legacyBalanceAmount = 29969.56;
  controller->upsertGoldSupplierMaster(s01);
  GoldSupplierMasterForm s02 = supplierForm(QStringLiteral("S-02"), QStringLiteral("Tarkwa Mines"));
  s02.legacyBalanceAmount = 5703571.65;
  controller->upsertGoldSupplierMaster(s02);
  GoldAccountMovementForm supplierDebit = paymentForm();
  supplierDebit.movementType = GoldAccountMovementType::supplierDebit;
  supplierDebit.partyCode = QStringLiteral("S-01");
  supplierDebit.partyName = QStringLiteral("Obuasi Gold");
  supplierDebit.movementAtText = QStringLiteral("2026-03-02T13:00:00.000Z");
  supplierDebit.movementAmount = 2733549.745;
  supplierDebit.transferAmount = 0;
  supplierDebit.openingBalance = 29969.56;
  controller->recordGoldAccountMovement(supplierDebit);
  // Copied from the debit to keep the party, the payment mode and the zero transfer. The later
  // time makes this the movement that the supplier's row shows as latest.
  GoldAccountMovementForm supplierPayment = supplierDebit;
  supplierPayment.movementType = GoldAccountMovementType::supplierPaymentReceived;
  supplierPayment.movementAtText = QStringLiteral("2026-03-02T14:00:00.000Z");
  supplierPayment.movementAmount = 45.51;
  // The unrounded balance the debit leaves, 29969.56 + 2733549.745. Entering 2763519.31 here would
  // move the next balance off its half cent.
  supplierPayment.openingBalance = 2763519.305;
  controller->recordGoldAccountMovement(supplierPayment);
  // A typed expense on a half cent.
  controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 87.785));

  // The balances report: each party's row, and the totals beside them.
  const VelmorantCustomerSupplierBalancesReport balances =
      controller->buildGoldCustomerSupplierBalancesReport();
  const GoldReportRows& suppliers = balances.supplierRows();
  ASSERT_EQ(suppliers.size(), 2U);
  // The rounded parts agree with the rounded balance: 29969.56 + 2733549.75 - 45.51 = 2763473.80.
  // The count of 0 transactions shows that payments and debits are not counted as trades.
  EXPECT_EQ(rowContaining(suppliers, QStringLiteral("S-01")).value,
            QStringLiteral("balance 2763473.80 | opening 29969.56 | transactions 0 | payments "
                           "45.51 | debits 2733549.75 | latest 2026-03-02T14:00:00.000Z"));
  EXPECT_TRUE(rowContaining(suppliers, QStringLiteral("S-02"))
                  .value.startsWith(QStringLiteral("balance 5703571.65 | opening 5703571.65 |")));
  // The two rows shown add up to this total: 2763473.80 + 5703571.65 = 8467045.45.
  EXPECT_EQ(rowValue(balances.summaryRows(), QStringLiteral("Supplier balance total")),
            QStringLiteral("8467045.45"));
  ASSERT_EQ(balances.customerRows().size(), 1U);
  EXPECT_TRUE(balances.customerRows()[0].value.startsWith(
      QStringLiteral("balance 190360.90 | opening 0.00 | transactions 0 | payments 0.00 | "
                     "debits 190360.90 |")))
      << balances.customerRows()[0].value.toStdString();
  EXPECT_EQ(rowValue(balances.summaryRows(), QStringLiteral("Customer balance total")),
            QStringLiteral("190360.90"));

  // The cash report: the balance after each payment or debit, and the
  // expense as typed.
  const VelmorantCapitalCashExpenseReport cash = controller->buildGoldCapitalCashExpenseReport();
  // Each amount occurs once, so it serves to find the row, and the ending then pins the balance
  // right after that movement.
  EXPECT_TRUE(rowContaining(cash.cashMovementRows(), QStringLiteral("| amount 169968.00"))
                  .value.endsWith(
                      QStringLiteral("| amount 169968.00 | transfer 0.00 | balance 190360.90")));
  EXPECT_TRUE(rowContaining(cash.cashMovementRows(), QStringLiteral("| amount 2733549.75"))
                  .value.endsWith(QStringLiteral("| transfer 0.00 | balance 2763519.31")));
  EXPECT_TRUE(rowContaining(cash.cashMovementRows(), QStringLiteral("| amount 45.51"))
                  .value.endsWith(QStringLiteral("| transfer 0.00 | balance 2763473.80")));
  ASSERT_EQ(cash.expenseRows().size(), 1U);
  EXPECT_TRUE(cash.expenseRows()[0].value.endsWith(QStringLiteral(" | amount 87.79")));
  EXPECT_EQ(rowValue(cash.summaryRows(), QStringLiteral("Expense total")), QStringLiteral("87.79"));

  // The history: the detail rows and the receipt preview of each, the
  // balance after by the amount.
  std::map<QString, QString> balanceAfterByAmount;
  for (const GoldTransactionHistoryEntry& entry :
       controller->buildGoldTransactionHistoryPage(QString()).rows) {
    const GoldTransactionHistoryDetailReadModel detail =
        controller->buildGoldTransactionHistoryDetail(entry);
    const QString amount = rowValue(detail.rows, QStringLiteral("Amount"));
    const QString balanceAfter = rowValue(detail.rows, QStringLiteral("Balance after"));
    const QStringList receipt =
        controller->buildGoldPostTransactionReceiptDisplay(entry).previewLines;
    // The preview must repeat the detail's text exactly, for expenses too, although they have no
    // receipt layout.
    EXPECT_TRUE(receipt.contains(QStringLiteral("Amount: ") + amount)) << amount.toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("Balance after: ") + balanceAfter));
    // Keyed by amount, which works only while the amounts differ: two entries of the same amount
    // would overwrite each other.
    balanceAfterByAmount[amount] = balanceAfter;
  }
  // Comparing whole maps also catches a missing or extra entry. The second balance is 601.255 +
  // 19791.64 = 20392.895, shown as 20392.90, and an expense shows a balance of 0.00.
  EXPECT_EQ(balanceAfterByAmount, (std::map<QString, QString>{{"601.26", "601.26"},
                                                              {"19791.64", "20392.90"},
                                                              {"169968.00", "190360.90"},
                                                              {"2733549.75", "2763519.31"},
                                                              {"45.51", "2763473.80"},
                                                              {"87.79", "0.00"}}));
}

TEST_F(ControllerGoldReports, ReportsAreReadyOnceTheirOutputsAreSetUpInThisScope) {
  tradeOneDay();
  const QStringList contracts = {kBuyingReceipt,
                                 "gold_supplier_selling_output_contract",
                                 "gold_profit_output_contract",
                                 "gold_capital_output_contract",
                                 "gold_expense_output_contract",
                                 "gold_customer_ledger_output_contract",
                                 "gold_supplier_ledger_output_contract"};
  // Capital is stored in the report role, and the other contracts keep the receipt role.
  const QStringList reportRoles = {"gold_capital_output_contract"};
  // Stock, capital, daily buying and selling, daily business.
  const auto readiness = [&] {
    // The reports keep a fixed order, so one comparison shows by position which of them is not as
    // expected.
    return std::vector<bool>{controller->buildGoldStockInventoryProfitReport().reportReady(),
                             controller->buildGoldCapitalCashExpenseReport().reportReady(),
                             controller->buildGoldDailyBuyingSellingBusinessReport().reportReady(),
                             controller->buildGoldDailyBusinessReport().reportReady()};
  };
  // The full set goes to the other store first. A lookup that ignored the store would already turn
  // the reports ready at this point.
  storeOutputs(elsewhere(), contracts, reportRoles);
  EXPECT_EQ(readiness(), std::vector<bool>(4, false));
  EXPECT_FALSE(controller->buildGoldCustomerSupplierBalancesReport().customerLedgerDescriptor());

  storeOutputs(rowScope(), contracts, reportRoles);
  EXPECT_EQ(readiness(), std::vector<bool>(4, true));
  const VelmorantCustomerSupplierBalancesReport balances =
      controller->buildGoldCustomerSupplierBalancesReport();
  ASSERT_TRUE(balances.customerLedgerDescriptor());
  // Both stores now hold this contract, so finding a descriptor is not enough; its store id shows
  // which one was picked.
  EXPECT_EQ(balances.customerLedgerDescriptor()->storeId, controller->syncContext().storeId);
}

TEST_F(ControllerGoldReports, TheDetailAndReceiptPreviewShowTheSavedEntry) {
  // The selling layout is stored ahead of the buying one, so the right receipt must be found by
  // its contract and not by being first.
  storeOutputs(rowScope(), {"gold_supplier_selling_output_contract", kBuyingReceipt});
  controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-1")));
  controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 40));
  const GoldTransactionHistoryEntry buy = newestEntryOf(GoldTransactionHistoryEntryKind::buying);

  const GoldTransactionHistoryDetailReadModel detail =
      controller->buildGoldTransactionHistoryDetail(buy);
  // The checks below go by position, so a row added to or moved in the detail needs this count and
  // those indexes changed with it.
  ASSERT_EQ(detail.rows.size(), 14U);
  EXPECT_EQ(detail.rows.front().value, buy.id);
  EXPECT_EQ(detail.rows[3].value, QStringLiteral("C-001"));

  const GoldPostTransactionReceiptReadModel receipt =
      controller->buildGoldPostTransactionReceiptDisplay(buy);
  ASSERT_TRUE(receipt.receiptDescriptor);
  EXPECT_EQ(receipt.receiptDescriptor->descriptor.outputContract(), kBuyingReceipt);
  EXPECT_EQ(receipt.previewLines.front(), QStringLiteral("VELMORANT RECEIPT PREVIEW"));
  EXPECT_TRUE(receipt.previewLines.contains(QStringLiteral("Transaction: ") + buy.id));

  // Expenses have no receipt layout.
  const GoldPostTransactionReceiptReadModel expense =
      controller->buildGoldPostTransactionReceiptDisplay(
          newestEntryOf(GoldTransactionHistoryEntryKind::expense));
  // Other layouts are present in this scope, yet none may be borrowed for an expense. The preview
  // is still built and says that no contract is loaded.
  EXPECT_FALSE(expense.receiptDescriptor);
  EXPECT_TRUE(expense.previewLines.contains(QStringLiteral("Output contract: not loaded")));
}

TEST_F(ControllerGoldReports, AReprintRequestLeavesOneAuditEventOnlyWhenAllowedAndLaidOut) {
  struct Case {
    QString reference;
    bool outputs;     // a receipt layout in this scope
    bool activeUser;  // the operator's decision allows the reprint
    bool recorded;
  };
  // The first case meets both conditions and each of the others lacks exactly one, which shows
  // that neither a layout nor the permission is enough alone.
  forEachCase<Case>(
      {{"R-ALLOWED", true, true, true},
       {"R-NO-LAYOUT", false, true, false},
       {"R-INACTIVE", true, false, false}},
      [&](const Case& c) {
        // The cases share one database. Without this, R-NO-LAYOUT would find the layout stored for
        // R-ALLOWED.
        Access::store(*controller).connection().exec("DELETE FROM gold_receipt_report_outputs");
        if (c.outputs) storeOutputs(rowScope(), {kBuyingReceipt});
        // The buy is saved under an active owner whatever the case, so that an inactive operator
        // matters only for the reprint request.
        signIn(*controller, UserRole::owner);
        controller->recordGoldBuyingTransaction(buyForm(c.reference));
        // Buys of earlier cases are still in the history, so the search by this case's own
        // reference picks out the right one.
        const GoldTransactionHistoryEntry buy =
            controller->buildGoldTransactionHistoryPage(c.reference).rows.front();
        signIn(*controller, UserRole::owner, c.activeUser);
        // Counted after the buy and the second sign-in, so that only rows written by the reprint
        // request show up as changes.
        const auto before = rowCounts(*controller);

        const GoldReceiptReprintFromHistoryReadModel reprint =
            controller->requestGoldReceiptReprintFromHistory(buy);

        EXPECT_EQ(reprint.canRequestReprint(), c.recorded);
        EXPECT_EQ(reprint.auditEvent().has_value(), c.recorded);
        // Permission is checked apart from the outcome: R-NO-LAYOUT is allowed and still records
        // nothing.
        EXPECT_EQ(reprint.permissionDecision().kind() == GoldPermissionDecisionKind::allowed,
                  c.activeUser);
        // No transaction, stock, cash or sync task: the audit event at most.
        std::map<std::string, std::int64_t> changed;
        // A refused request leaves the map empty, so it must not write even an audit event.
        if (c.recorded) changed["audit_events"] = 1;
        EXPECT_EQ(changedRows(before, rowCounts(*controller)), changed);
        EXPECT_EQ(controller->statusMessage(),
                  c.recorded ? QStringLiteral("Receipt reprint request recorded for ") + buy.id +
                                   QStringLiteral(". Reprinting does not create another "
                                                  "transaction.")
                             : QStringLiteral("Receipt reprint is not available for ") + buy.id +
                                   QStringLiteral(". Check manager access and the saved receipt "
                                                  "record."));
      });
}

TEST_F(ControllerGoldReports, AReprintIsAuditedForTheOperatorUnderTheSameKeyEachTime) {
  storeOutputs(rowScope(), {kBuyingReceipt});
  controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-1")));
  const GoldTransactionHistoryEntry buy = newestEntryOf(GoldTransactionHistoryEntryKind::buying);

  const GoldReceiptReprintFromHistoryReadModel first =
      controller->requestGoldReceiptReprintFromHistory(buy);
  // Time moves only here, so the events fall at 09:15:00 and 09:15:30, which shows that each is
  // stamped when it is requested.
  clock.advanceSeconds(30);
  const GoldReceiptReprintFromHistoryReadModel second =
      controller->requestGoldReceiptReprintFromHistory(buy);
  ASSERT_TRUE(first.auditEvent());
  ASSERT_TRUE(second.auditEvent());

  const SyncContext& scope = controller->syncContext();
  // Built from tenant, store and entry id, with no time or counter in it, so repeated requests for
  // one entry carry the same key.
  const QString key =
      QStringLiteral("v5h02-reprint:") + scope.tenantId + u':' + scope.storeId + u':' + buy.id;
  for (const GoldReceiptReprintFromHistoryReadModel* reprint : {&first, &second}) {
    // Dereferencing is valid only because both events were asserted to exist above.
    const AuditEvent& event = *reprint->auditEvent();
    EXPECT_EQ(event.eventType, QStringLiteral("velmorant.receiptReprintRequested"));
    EXPECT_EQ(event.entityId, buy.id);
    EXPECT_EQ(event.actorUserId, QStringLiteral("user_owner"));
    EXPECT_EQ(json::requireText(detailsOf(event), "idempotency_key"), key);
    const GoldPermissionContext& context = reprint->permissionDecision().context();
    EXPECT_EQ(context.reason,
              QStringLiteral("Controlled reprint request from transaction history"));
    // The owner's own decision is enough here, so no separate approver is recorded.
    EXPECT_EQ(context.approvedByUserId, std::nullopt);
    EXPECT_EQ(context.targetRecordId, buy.id);
  }
  EXPECT_EQ(first.auditEvent()->occurredAt,
            UtcDateTime::parse(QStringLiteral("2026-03-02T09:15:00.000Z")));
  EXPECT_EQ(second.auditEvent()->occurredAt,
            UtcDateTime::parse(QStringLiteral("2026-03-02T09:15:30.000Z")));
  // The shared key must not merge the requests or reject the second: both events stay in the audit
  // trail.
  EXPECT_EQ(auditEvents(*controller, QStringLiteral("velmorant.receiptReprintRequested")).size(),
            2U);
}

}  // namespace
}  // namespace velmorant
