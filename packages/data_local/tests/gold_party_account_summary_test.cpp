/*
 * Checks the account summaries of gold customers and suppliers against rows written to a test
 * store. A test puts down master records, trades and account movements through the fixture's
 * helpers, then asks the summary service for its lists and compares balances, totals and latest
 * event. The balance comes from the newest event of the party, or from its legacy balance when it
 * has none, so most cases differ only in dates, recording times or party codes. The last tests
 * need no stored trades: they check list order, report order and the exact sums over summaries.
 */
#include "data_local/gold/gold_party_account_summary_service.h"

#include "gold_plain_passes.h"
#include "gold_summary_test_support.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;
using Movement = GoldAccountMovementType;

// Adds the gold party helpers to the shared store fixture. Rows are written through the ledger and
// read back through the repository, so both must stand on the same test store for a written row to
// show in a summary.
class GoldPartyAccounts : public testing::GoldStoreTest {
 protected:
  // Built anew for each call from the repository's three DAOs, so a test can write between two
  // reads without holding on to a service.
  GoldPartyAccountSummaryService service() const {
    return GoldPartyAccountSummaryService(repository.goldPartyDao(),
                                          repository.goldTransactionDao(),
                                          repository.goldAccountMovementDao());
  }
  // The same four ids that the helpers' rows are written under. A scope that differed from the
  // terminal would leave the summaries without the rows a test has just inserted.
  GoldLedgerScope scope() const {
    return {terminal.tenantId, terminal.storeId, terminal.branchId, terminal.deviceId};
  }
  std::vector<GoldPartyAccountSummary> customers() const {
    return service().listCustomerAccountSummaries(scope());
  }
  std::vector<GoldPartyAccountSummary> suppliers() const {
    return service().listSupplierAccountSummaries(scope());
  }

  // The row id is derived from the code, so a second customer of the same code in one test would
  // ask for the same id. A balance of nullopt stands for a master record that holds no legacy
  // balance, which is not the same input as 0.
  void customer(const QString& name, const QString& code, std::optional<double> balance = 250) {
    GoldCustomer::Fields fields = testing::customerFields(name, code);
    fields.legacyBalanceAmount = balance;
    ledger.insert(testing::goldCustomerRecord("cust-" + code, terminal, fields, at(0)));
  }
  // The opening balance is the part of the trade that tests vary to steer the balance after it.
  // Recording time is fixed at at(0), so buys made here differ by their date text and never by
  // when they were recorded. The record is returned so that a test can compare with the balance
  // its own draft works out.
  GoldBuyingTransactionLocalRecord buy(const QString& id, const QString& code, const QString& date,
                                       double opening) {
    GoldBuyingInput::Fields fields =
        testing::buyFields(GoldBuyingTransactionType::customerGold, 10, 0.5, 5000, 0, 100, opening);
    fields.legacyPartyCode = code;
    fields.transactionAtText = date;
    auto record = testing::goldBuyingRecord(id, terminal, fields, at(0));
    ledger.insert(record);
    return record;
  }
  // Recorded at at(0) like the buys, which leaves the date as the only thing that orders the two.
  // Tests that need a later recording time build the record themselves.
  GoldAccountMovementLocalRecord movement(const QString& id, Movement type, const QString& code,
                                          double amount, const QString& date) {
    auto record = testing::datedMovement(id, terminal, type, code, amount, date, at(0));
    ledger.insert(record);
    return record;
  }
};

// With no trade or movement there is no event to take a balance from, so the legacy 250 serves as
// both opening and current balance. Comparing the whole summary also holds the totals and the
// latest event to their defaults.
TEST_F(GoldPartyAccounts, APartyWithoutEventsKeepsItsLegacyBalance) {
  customer("Alpha", "C-1");
  customer("Beta", "C-2", std::nullopt);
  const auto summaries = customers();
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0], (GoldPartyAccountSummary{.legacyPartyCode = "C-1",
                                                   .displayName = "Alpha",
                                                   .openingBalance = 250,
                                                   .currentBalance = 250}));
  // A missing legacy balance counts as 0 in both figures, while the latest event stays unset
  // rather than becoming an empty text.
  EXPECT_EQ(summaries[1].currentBalance, 0);
  EXPECT_EQ(summaries[1].openingBalance, 0);
  EXPECT_EQ(summaries[1].latestEventAt, std::nullopt);
}

// Events are ordered by the instant their text stands for, not by comparing texts: 12:00 at +02:00
// is 10:00Z and so ties with the payment. Both rows are recorded at at(0), so nothing but the rule
// for ties can pick the trade.
TEST_F(GoldPartyAccounts, TheLatestEventGivesTheBalanceAndATieGoesToTheTrade) {
  struct Case {
    const char* name;
    QString buyAt;
    QString paymentAt;
    bool paymentIsLatest;
  };
  const std::vector<Case> cases = {
      {"a payment of 2 May after a buy at 17:00 on 1 May", "2024-05-01T17:00:00.000Z", "2024-05-02",
       true},
      {"a buy of 2 May after a payment at 17:00 on 1 May", "2024-05-02", "2024-05-01T17:00:00.000Z",
       false},
      {"the same date text", "2024-05-01T10:00:00.000Z", "2024-05-01T10:00:00.000Z", false},
      {"the same instant in other forms", "2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00.000Z",
       false},
  };
  // EAT-3 is the POSIX form for three hours ahead of UTC. Local midnight of 2 May is then 21:00Z
  // on 1 May, still after 17:00Z, so the same event must win in both zones.
  for (const char* zone : {"UTC", "EAT-3"}) {
    LocalZone local(zone);
    forEachCase(cases, [&](const Case& c) {
      // The cases reuse the ids buy-1, pay-1 and cust-C-1, so the tables are emptied before each
      // case in each zone.
      store.connection().exec("DELETE FROM gold_buying_transactions");
      store.connection().exec("DELETE FROM gold_account_movements");
      store.connection().exec("DELETE FROM gold_customers");
      customer("Alpha", "C-1");
      const auto bought = buy("buy-1", "C-1", c.buyAt, 40);
      const auto paid = movement("pay-1", Movement::customerPayment, "C-1", 30, c.paymentAt);
      const GoldPartyAccountSummary summary = customers().at(0);
      EXPECT_EQ(summary.currentBalance,
                c.paymentIsLatest ? paid.draft.balanceAfter() : bought.draft.customerBalanceAfter())
          << c.name << " in " << zone;
      // The event's text comes back as it was written. In the last case that is the form with
      // +02:00, not its UTC equivalent.
      EXPECT_EQ(summary.latestEventAt, c.paymentIsLatest ? c.paymentAt : c.buyAt);
      // Guards the case itself: if both events left the same balance, the check above would pass
      // whichever of them had been chosen.
      EXPECT_NE(paid.draft.balanceAfter(), bought.draft.customerBalanceAfter());
    });
  }
}

// A day at the counter: a buy, then the customer pays, both dated that
// day. The payment, recorded later, tells the balance, as the history
// orders the two; the plain pass and the kept figures agree.
TEST_F(GoldPartyAccounts, OfATradeAndAPaymentOfOneDateTheOneRecordedLaterGivesTheBalance) {
  // The two numbers go to at() as recording times, the higher being the later. The buy is always
  // inserted first, so the cases where it wins show that the recording time decides and not the
  // order of insertion.
  struct Case {
    const char* name;
    QString date;
    int buyUpdated;
    int paymentUpdated;
    bool paymentIsLatest;
  };
  forEachCase<Case>(
      {{"a payment after the day's buy", "2024-05-01", 1, 2, true},
       {"a buy after the day's payment", "2024-05-01", 2, 1, false},
       {"a payment after a buy at the same instant", "2024-05-01T10:00:00.000Z", 1, 2, true},
       {"a buy after a payment at the same instant", "2024-05-01T10:00:00.000Z", 2, 1, false}},
      [&, number = 0](const Case& c) mutable {
        // Each case gets a party of its own, C-1 to C-4, because rows are not cleared between
        // cases. The list comparison below therefore covers all parties written so far.
        const QString code = QStringLiteral("C-%1").arg(++number);
        customer(QStringLiteral("Party %1").arg(number), code);
        GoldBuyingInput::Fields fields =
            testing::buyFields(GoldBuyingTransactionType::customerGold, 10, 0.5, 5000, 0, 100, 40);
        fields.legacyPartyCode = code;
        fields.transactionAtText = c.date;
        const auto bought =
            testing::goldBuyingRecord("buy-" + code, terminal, fields, at(c.buyUpdated));
        ledger.insert(bought);
        const auto paid = testing::datedMovement("pay-" + code, terminal, Movement::customerPayment,
                                                 code, 30, c.date, at(c.paymentUpdated));
        ledger.insert(paid);
        // Equal balances would make the case prove nothing, so it stops here.
        ASSERT_NE(paid.draft.balanceAfter(), bought.draft.customerBalanceAfter());
        const double expected =
            c.paymentIsLatest ? paid.draft.balanceAfter() : bought.draft.customerBalanceAfter();
        // The plain pass must come first, since a rebuild makes the figures current. From the
        // second case on, the status check also shows that the new inserts have put the figures of
        // the previous rebuild out of date.
        for (const bool figures : {false, true}) {
          if (figures) store.rebuildGoldLedgerFigures();
          ASSERT_EQ(store.goldLedgerFiguresStatus() == GoldLedgerFiguresStatus::current, figures);
          EXPECT_EQ(service().customerAccountSummary(scope(), code)->currentBalance, expected)
              << c.name << (figures ? " from the figures" : " on the plain pass");
          // The whole list is held against a separate plain computation, so a slip in a party of
          // an earlier case shows as well.
          EXPECT_EQ(customers(), testing::plainCustomerSummaries(repository, terminal.filter()));
        }
      });
}

// A customer and a supplier share one code, written as C-7 and c-7. Codes must match without case,
// yet the kind of each movement decides whose totals it enters, or the supplier's 500 would land
// in the customer's account.
TEST_F(GoldPartyAccounts, TotalsCountThePartyKindOfEachMovementAndIgnoreLetterCase) {
  customer("Ama", "C-7");
  GoldSupplier::Fields supplierMaster = testing::supplierFields("Kofi", "c-7");
  supplierMaster.legacyDebitAmount = 12;
  supplierMaster.legacyCreditAmount = 3;
  ledger.insert(testing::goldSupplierRecord("sup-1", terminal, supplierMaster, at(0)));
  buy("buy-1", "c-7", "2024-05-01T09:00:00.000Z", 0);
  buy("buy-2", "C-7", "2024-05-02T09:00:00.000Z", 0);
  // Belongs to another code and is dated after all other events. If it leaked in, the count would
  // be 3 and the latest event 9 May.
  buy("buy-other", "C-8", "2024-05-09T09:00:00.000Z", 0);
  movement("pay-1", Movement::customerPayment, "C-7", 30, "2024-05-03T09:00:00.000Z");
  auto reversed = testing::datedMovement("pay-2", terminal, Movement::customerPayment, "C-7", 20,
                                         "2024-05-03T10:00:00.000Z", at(0));
  reversed.isReversed = true;
  ledger.insert(reversed);
  // Counted as a debit of 15, apart from the payments of 30 and 20 that make up the 50 below.
  movement("debit-1", Movement::customerDebit, "C-7", 15, "2024-05-03T11:00:00.000Z");
  movement("edit-1", Movement::customerCreditEditOrDebitEdit, "C-7", 99,
           "2024-05-04T09:00:00.000Z");
  // The supplier sharing the code: in its own account, never in the customer's.
  const auto supplierDebit =
      movement("sdebit-1", Movement::supplierDebit, "C-7", 500, "2024-05-08T09:00:00.000Z");
  // Inserted after the debit but dated a day before it, so the supplier's balance must still come
  // from the debit of 8 May.
  movement("spay-1", Movement::supplierPaymentReceived, "c-7", 7, "2024-05-07T09:00:00.000Z");

  const GoldPartyAccountSummary customerSummary = customers().at(0);
  // The two buys of the party, one under each spelling of the code. Movements do not count as
  // transactions.
  EXPECT_EQ(customerSummary.transactionCount, 2);
  // Reversed movements are summarised like any other.
  EXPECT_EQ(customerSummary.paymentTotal, 50);
  EXPECT_EQ(customerSummary.debitTotal, 15);
  // The edit states its balance: no total, but the latest event.
  EXPECT_EQ(customerSummary.latestEventAt, "2024-05-04T09:00:00.000Z");
  // The balance the edit leaves, neither its amount of 99 nor the legacy 250.
  EXPECT_EQ(customerSummary.currentBalance, 40);

  const GoldPartyAccountSummary supplierSummary = suppliers().at(0);
  // No transaction is counted, although the customer's buys carry the same code. The legacy debit
  // and credit are taken from the master record and stay apart from the movement totals of 7 and
  // 500.
  EXPECT_EQ(supplierSummary,
            (GoldPartyAccountSummary{.legacyPartyCode = "c-7",
                                     .displayName = "Kofi",
                                     .openingBalance = 250,
                                     .currentBalance = supplierDebit.draft.balanceAfter(),
                                     .legacyDebitAmount = 12,
                                     .legacyCreditAmount = 3,
                                     .transactionCount = 0,
                                     .paymentTotal = 7,
                                     .debitTotal = 500,
                                     .latestEventAt = "2024-05-08T09:00:00.000Z"}));
}

// Lists sort by name without case and then by code, so alpha C-1 comes before Alpha C-9. The
// report order goes by the size of the balance whatever its sign, largest first.
TEST_F(GoldPartyAccounts, ListsComeByNameAndTheReportOrderIsByBalanceThenName) {
  customer("beta", "C-2");
  customer("Alpha", "C-9");
  customer("alpha", "C-1");
  auto names = [](const std::vector<GoldPartyAccountSummary>& summaries) {
    std::vector<QString> codes;
    for (const auto& summary : summaries) codes.push_back(summary.legacyPartyCode);
    return codes;
  };
  EXPECT_EQ(names(customers()), (std::vector<QString>{"C-1", "C-9", "C-2"}));

  std::vector<GoldPartyAccountSummary> report = {
      {.legacyPartyCode = "A", .displayName = "Zed", .currentBalance = 200},
      {.legacyPartyCode = "B", .displayName = "Yaa", .currentBalance = -300},
      {.legacyPartyCode = "C", .displayName = "Abena", .currentBalance = -200},
      {.legacyPartyCode = "D", .displayName = "Esi", .currentBalance = 20}};
  // By size the balances are 300, 200, 200 and 20. The tie between -200 and 200 falls to the name,
  // so Abena (C) comes before Zed (A).
  gold_party_summary::sortByBalanceThenName(report);
  EXPECT_EQ(names(report), (std::vector<QString>{"B", "C", "A", "D"}));
}

// The two entries use different digits for each field, so a sum that read the wrong field would
// give another result: debit 1 + 10 is 11, credit 2 + 20 is 22.
TEST(GoldPartySummaryTotals, SumExactly) {
  const std::vector<GoldPartyAccountSummary> summaries = {{.currentBalance = 0.1,
                                                           .legacyDebitAmount = 1,
                                                           .legacyCreditAmount = 2,
                                                           .paymentTotal = 3,
                                                           .debitTotal = 4},
                                                          {.currentBalance = 0.2,
                                                           .legacyDebitAmount = 10,
                                                           .legacyCreditAmount = 20,
                                                           .paymentTotal = 30,
                                                           .debitTotal = 40}};
  EXPECT_EQ(gold_party_summary::sumLegacyDebit(summaries), 11);
  EXPECT_EQ(gold_party_summary::sumLegacyCredit(summaries), 22);
  EXPECT_EQ(gold_party_summary::sumPayment(summaries), 33);
  EXPECT_EQ(gold_party_summary::sumDebit(summaries), 44);
  // Not the 0.30000000000000004 of the doubles added up.
  EXPECT_EQ(gold_party_summary::sumCurrentBalance(summaries), 0.3);
}

}  // namespace
}  // namespace velmorant
