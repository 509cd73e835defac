/*
 * Checks the gold transaction history search on a store filled by each test, and the choice of
 * receipt and reprint layouts for a single entry. The search tests insert records, build a query
 * for the terminal's scope and compare the ids, counts and paging of the page that comes back.
 * Records of five kinds end up in one list with one order and one text filter. The layout test
 * needs no store: it turns records into history entries itself and hands them to the select
 * functions with descriptors built in memory.
 */
#include "data_local/gold/gold_transaction_history_service.h"

#include "gold_summary_test_support.h"
#include "support/record_ids.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldRowScope;
using testing::idsOf;
using testing::LocalZone;
using testing::readError;
using Capital = GoldCapitalMovementType;
using Movement = GoldAccountMovementType;

// Tests that need another offset, page size or reversal setting change the query they get here and
// call the service themselves; the rest go through the short search call.
class GoldHistorySearch : public testing::GoldStoreTest {
 protected:
  // Builds a new service on each call, so nothing a service might hold carries over from one
  // search to the next.
  GoldTransactionHistoryService history() const {
    return GoldTransactionHistoryService(repository.goldTransactionDao(),
                                         repository.goldAccountMovementDao(),
                                         repository.goldExpenseCapitalDao());
  }

  // Sets only the scope and the text. Page offset, page size and the reversed switch keep the
  // defaults of the query type until a test changes them.
  GoldTransactionHistoryQuery query(std::optional<QString> searchText = std::nullopt) const {
    return GoldTransactionHistoryQuery{.tenantId = terminal.tenantId,
                                       .storeId = terminal.storeId,
                                       .branchId = terminal.branchId,
                                       .deviceId = terminal.deviceId,
                                       .searchText = std::move(searchText)};
  }

  GoldTransactionHistoryPage search(std::optional<QString> searchText = std::nullopt) const {
    return history().searchTransactionHistoryPage(query(std::move(searchText)));
  }
};

// The order of the checks shows through a row that cannot be read: a search that reached the table
// before checking its arguments would report the row's state error instead of the argument error.
TEST_F(GoldHistorySearch, ScopeIsCheckedBeforeAnythingIsReadAndReadFailuresPassOn) {
  ledger.insert(testing::datedBuy("buy-1", terminal, "2024-03-01", at(0)));
  // Puts text where a number belongs, directly in the column, because the record types hold a
  // number there. SQLite keeps such text as it is, and reading the row then fails.
  ledger.setColumn("gold_buying_transactions", "buy-1", "gross_weight_grams",
                   SqlValue(std::string("n/a")));
  struct Case {
    QString tenant;
    QString store;
    QString error;
  };
  // In the first case both ids are blank and the error names the tenant, so the tenant is checked
  // before the store. Blank means empty after trimming, while the message quotes the value
  // untrimmed.
  forEachCase<Case>(
      {{" ", "",
        "argument: Invalid argument (tenantId): is required for V4D-02 search scope: \" \""},
       {"tenant-1", "  ",
        "argument: Invalid argument (storeId): is required for V4D-02 search scope: \"  \""},
       // A scope that reads meets the broken row: the whole search fails.
       {"tenant-1", "store-1", "state: Bad state: Required Velmorant numeric field was null."}},
      [&](const Case& c) {
        GoldTransactionHistoryQuery asked = query();
        asked.tenantId = c.tenant;
        asked.storeId = c.store;
        EXPECT_EQ(readError([&] { history().searchTransactionHistoryPage(asked); }), c.error);
      });

  // The unreadable row is still in the table, so getting the argument error here shows that the
  // offset too is checked before any row is read.
  GoldTransactionHistoryQuery negative = query();
  negative.pageOffset = -1;
  EXPECT_EQ(readError([&] { history().searchTransactionHistoryPage(negative); }),
            "argument: Invalid argument (pageOffset): must not be negative: -1");
}

// The sort keys are the business date, then the update time, then the id. The rows are inserted
// out of that order, so the order of insertion cannot give the expected list by chance.
TEST_F(GoldHistorySearch, NewestFirstOverMixedDateFormsThenNewerUpdateThenIdAscending) {
  ledger.insert(testing::datedBuy("b-plain", terminal, "2024-03-01", at(0)));
  ledger.insert(testing::datedBuy("b-new", terminal, "2024-03-01", at(5)));
  ledger.insert(testing::datedSale("s-day-before", terminal, "2024-02-29T09:00", at(0)));
  ledger.insert(testing::datedMovement("m-nine", terminal, Movement::customerPayment, "C-001", 10,
                                       "2024-03-01T09:00", at(0)));
  // Dates the earlier system took and no date reader of today does (a
  // minute of 60, a day without dashes that does not exist) are ordered as
  // text, against the written UTC form of the dates that read.
  ledger.insert(testing::datedExpense("e-minute", terminal, 10, "2024-03-01T10:60", at(0)));
  // Compared as text, 20240230 beats every 2024-.. date: the fifth character is 0 against a dash,
  // and 0 sorts higher. This puts the row first in a newest-first list.
  ledger.insert(testing::datedExpense("x-basic", terminal, 10, "20240230", at(0)));
  // Both capital rows share date and update time, so only the id is left to decide. cap-b goes in
  // first, yet cap-a must come out first.
  ledger.insert(testing::datedCapital("cap-b", terminal, Capital::addition, "2024-03-02", at(3)));
  ledger.insert(testing::datedCapital("cap-a", terminal, Capital::deduction, "2024-03-02", at(3)));

  // EAT-3 is the POSIX spelling of a zone three hours ahead of UTC. Midnight of 2024-03-02 there
  // is 2024-03-01T21:00 in UTC, still above the text 2024-03-01T10:60, so the same order must hold
  // in both zones.
  for (const char* zone : {"UTC", "EAT-3"}) {
    LocalZone local(zone);
    EXPECT_EQ(idsOf(search().rows),
              (std::vector<QString>{"x-basic", "cap-a", "cap-b", "e-minute", "m-nine", "b-new",
                                    "b-plain", "s-day-before"}))
        << zone;
  }
}

TEST_F(GoldHistorySearch, ReversedEntriesAreNeverShownYetCountAsScanned) {
  // Dated a day after the kept entry, so it would head the list if the search let it through.
  auto reversed = testing::datedBuy("buy-reversed", terminal, "2024-03-02", at(0));
  reversed.isReversed = true;
  ledger.insert(reversed);
  ledger.insert(testing::datedBuy("buy-kept", terminal, "2024-03-01", at(0)));
  // No text and "buy-" fit both entries, which leaves buy-kept. The text "reversed" fits only the
  // hidden one, so that page is empty and its total is 0.
  for (const std::optional<QString>& text :
       {std::optional<QString>(), std::optional<QString>("buy-"),
        std::optional<QString>("reversed")}) {
    const GoldTransactionHistoryPage page = search(text);
    // Rows are counted as they are read, before the text and the reversal drop any, so the number
    // is 2 for each of the texts.
    EXPECT_EQ(page.performanceCheck.scannedRows, 2);
    EXPECT_EQ(page.totalCount, static_cast<std::int64_t>(page.rows.size()));
    for (const auto& row : page.rows) EXPECT_EQ(row.id, "buy-kept");
  }
  // The same text now finds the entry, which shows that the reversal hid it above and not a failed
  // match.
  GoldTransactionHistoryQuery withReversed = query(QStringLiteral("reversed"));
  withReversed.includeReversed = true;
  EXPECT_EQ(idsOf(history().searchTransactionHistoryPage(withReversed).rows),
            (std::vector<QString>{"buy-reversed"}));
}

TEST_F(GoldHistorySearch, PagesStartAtTheOffsetAndSayWhetherMoreFollow) {
  ledger.insert(testing::datedBuy("template", terminal, "2024-03-01", at(0)));
  // buy-0 ... buy-79, each a second newer than the one before.
  ledger.copyRow("gold_buying_transactions", "template", 80, "buy-", terminal, "transaction_at");
  // The template has served its purpose; left in, it would make the total 81 and shift the last
  // page.
  store.connection().exec("DELETE FROM gold_buying_transactions WHERE id = 'template'");

  struct Case {
    std::int64_t offset;
    std::int64_t size;
    QString first;
    QString last;
    std::size_t rows;
    bool hasMore;
  };
  // With the newest first, the row at offset k is buy-(79 - k): offset 75 starts at buy-4 and
  // leaves five rows. More follow only while offset plus rows stays below 80, so a page of exactly
  // 80 has none. An offset at or past the end gives an empty page, not an error.
  forEachCase<Case>({{0, 75, "buy-79", "buy-5", 75, true},
                     {75, 75, "buy-4", "buy-0", 5, false},
                     {10, 10, "buy-69", "buy-60", 10, true},
                     {0, 80, "buy-79", "buy-0", 80, false},
                     {80, 75, "", "", 0, false},
                     {500, 75, "", "", 0, false}},
                    [&](const Case& c) {
                      GoldTransactionHistoryQuery asked = query();
                      asked.pageOffset = c.offset;
                      asked.pageSize = c.size;
                      const auto page = history().searchTransactionHistoryPage(asked);
                      // The total counts all matches whatever the page holds, even for the offset
                      // of 500.
                      EXPECT_EQ(page.totalCount, 80);
                      EXPECT_EQ(page.rows.size(), c.rows);
                      EXPECT_EQ(page.hasMore, c.hasMore);
                      // Calling front or back on an empty vector is undefined, so the two pages
                      // past the end stop at the counts.
                      if (!page.rows.empty()) {
                        EXPECT_EQ(page.rows.front().id, c.first);
                        EXPECT_EQ(page.rows.back().id, c.last);
                      }
                    });
}

TEST_F(GoldHistorySearch, SearchLooksInsideEachTokenWithoutRegardToCase) {
  GoldBuyingInput::Fields buy =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 10, 0.5, 5000, 0, 0, 0);
  buy.recipient = QStringLiteral("Yaw Darko");
  ledger.insert(testing::goldBuyingRecord("buy-1", terminal, buy, at(0)));
  GoldSellingInput::Fields sale =
      testing::sellFields(GoldSellingTransactionType::supplierGold, 8, 0.5, 5200, 0, 0);
  sale.chequeNo = QStringLiteral("CHQ-5521");
  ledger.insert(testing::goldSellingRecord("sale-1", terminal, sale, at(0)));
  GoldAccountMovementInput::Fields payment =
      testing::movementFields(Movement::supplierPaymentReceived, "S-010", 40);
  payment.legacyReferenceNo = QStringLiteral("ref7731");
  ledger.insert(testing::goldAccountMovementRecord("pay-1", terminal, payment, at(0)));
  ledger.insert(testing::goldExpenseRecord(
      "exp-1", terminal, testing::expenseFields(QStringLiteral("Fuel"), 25), at(0)));
  ledger.insert(testing::datedCapital("cap-1", terminal, Capital::addition, "2024-03-01", at(0)));
  // One second newer than cap-1 on the same date, which is why cap-2 comes first wherever both
  // match.
  auto keyed =
      testing::datedCapital("cap-2", terminal, Capital::initialization, "2024-03-01", at(1));
  ledger.insert(keyed);

  struct Case {
    QString text;
    std::vector<QString> ids;
  };
  // The text is trimmed and matched as one piece without regard to case, so "generator diesel"
  // needs a single token holding both words with the space between. Text of blanks alone counts as
  // no filter and returns all six entries.
  forEachCase<Case>({{"cap", {"cap-2", "cap-1"}},
                     {"  CAPITALDETAILS ", {"cap-2", "cap-1"}},
                     {"frmExpenditure.frm", {"exp-1"}},
                     {"saveme", {"exp-1"}},
                     {"GOLD_EXPENSES", {"exp-1"}},
                     {"generator diesel", {"exp-1"}},
                     {"REF77", {"pay-1"}},
                     {"chq-55", {"sale-1"}},
                     {"darko", {"buy-1"}},
                     {"r-1001", {"buy-1"}},
                     {"3H-CAPITAL-INITIAL", {"cap-2"}},
                     // Words are not split: no single token holds both.
                     {"ama cash", {}},
                     {"   ", {"pay-1", "sale-1", "buy-1", "exp-1", "cap-2", "cap-1"}}},
                    [&](const Case& c) { EXPECT_EQ(idsOf(search(c.text).rows), c.ids); });
}

TEST_F(GoldHistorySearch, MoreEntriesThanTheBudgetWarnEvenWhenOneRowMatches) {
  ledger.insert(testing::datedBuy("template", terminal, "2024-03-01", at(0)));
  // The template stays this time: 1000 copies and the template make the 1001 scanned rows, one
  // over the budget.
  ledger.copyRow("gold_buying_transactions", "template", 1000, "buy-", terminal, "transaction_at");
  GoldRowScope otherShop = terminal;
  otherShop.storeId = QStringLiteral("store-2");
  // Rows of another store must not add to the scan; if they did, the count below would be 1006.
  ledger.copyRow("gold_buying_transactions", "template", 5, "far-", otherShop, "transaction_at");

  // The copies end at buy-999, so no longer id such as buy-4170 can contain this text as well.
  const GoldTransactionHistoryPage page = search(QStringLiteral("buy-417"));
  EXPECT_EQ(idsOf(page.rows), (std::vector<QString>{"buy-417"}));
  EXPECT_EQ(page.performanceCheck,
            (GoldTransactionHistoryPerformanceCheck{.scannedRows = 1001, .rowBudget = 1000}));
  EXPECT_TRUE(page.performanceCheck.exceedsBudget());
  // The limit itself is still allowed: 1000 rows against the default budget do not exceed it.
  EXPECT_FALSE(GoldTransactionHistoryPerformanceCheck{.scannedRows = 1000}.exceedsBudget());
}

TEST(GoldHistoryLayouts, ReceiptAndReprintLayoutsFollowTheEntryKind) {
  const GoldRowScope scope;
  const UtcDateTime time = UtcDateTime::fromUtcFields(2024, 3, 1);
  // The role defaults to receipt, so a descriptor has to be made audit only on purpose. The two
  // flags say which of the selections may consider it.
  const auto output = [&](const char* id, const char* contract, bool receipt, bool reprint,
                          GoldReceiptReportOutputRole role = GoldReceiptReportOutputRole::receipt) {
    GoldReceiptReportOutputDescriptor::Fields fields = testing::outputDescriptorFields(contract);
    fields.isReceiptCandidate = receipt;
    fields.isReprintCandidate = reprint;
    fields.outputRole = role;
    return testing::goldOutputRecord(id, scope, fields, time);
  };
  const auto buying = goldHistoryEntryFromBuying(testing::datedBuy("b", scope, "2024-03-01", time));
  const auto selling =
      goldHistoryEntryFromSelling(testing::datedSale("s", scope, "2024-03-01", time));
  const auto payment = goldHistoryEntryFromAccountMovement(
      testing::datedMovement("m", scope, Movement::customerPayment, "C-1", 5, "2024-03-01", time));
  const auto expense =
      goldHistoryEntryFromExpense(testing::datedExpense("e", scope, 5, "2024-03-01", time));

  // The order matters, since the fallback takes the first candidate. The audit layout stands first
  // and its name fits a buying, yet its role rules it out. The buying layout is in capitals to
  // show that case is ignored, and the payment report fits by name but is no receipt candidate.
  const std::vector receipts = {
      output("o-audit", "gold_customer_buying_receipt_audit", true, false,
             GoldReceiptReportOutputRole::auditOnly),
      output("o-general", "gold_general_receipt", true, false),
      output("o-buy", "GOLD_ORDINARY_CUSTOMER_BUYING_RECEIPT", true, false),
      output("o-sell", "gold_ordinary_supplier_receipt", true, false),
      output("o-report", "gold_customer_payment_report", false, false),
  };
  struct Case {
    GoldTransactionHistoryEntry entry;
    std::optional<QString> receipt;
  };
  // An expense gets no receipt at all, although the general layout that serves the payment is on
  // offer.
  forEachCase<Case>({{buying, "o-buy"},
                     {selling, "o-sell"},
                     // No candidate holds a payment fragment: the first candidate.
                     {payment, "o-general"},
                     {expense, std::nullopt}},
                    [&](const Case& c) {
                      const auto chosen = selectReceiptDescriptorForEntry(c.entry, receipts);
                      EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.receipt);
                      // Without reprint candidates a reprint takes the receipt layout.
                      const auto reprint = selectReprintDescriptorForEntry(c.entry, receipts);
                      EXPECT_EQ(reprint ? std::optional(reprint->id) : std::nullopt, c.receipt);
                    });
  // Only the audit layout and the report without the receipt flag are left, so there is nothing to
  // fall back on.
  EXPECT_EQ(selectReceiptDescriptorForEntry(buying, {receipts[0], receipts[4]}), std::nullopt);

  // Reprint candidates that are no receipt candidates: the first of them,
  // for every kind, an expense included.
  const std::vector reprints = {output("r-1", "gold_report_a", false, true),
                                output("r-2", "gold_customer_buying_receipt", false, true),
                                receipts[2]};
  // The name of r-2 would fit the buying, but reprint candidates are not matched by name, so r-1
  // wins by its place in the list.
  for (const auto& entry : {buying, expense}) {
    EXPECT_EQ(selectReprintDescriptorForEntry(entry, reprints)->id, "r-1");
  }
}

}  // namespace
}  // namespace velmorant
