// The history, the party accounts and the stock and capital summaries read
// the ledger in narrow passes; over a ledger of every kind of row, date
// form, tie, reversal and text they must give exactly what reading every
// record and working in memory gives.
#include "data_local/gold/gold_party_account_summary_service.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_transaction_history_service.h"

#include "data_local/gold/gold_ledger_scan.h"

#include "gold_mixed_ledger.h"
#include "gold_plain_passes.h"

namespace velmorant {
namespace {

using testing::GoldRowScope;
using testing::LocalZone;
using Buying = GoldBuyingTransactionType;
using Capital = GoldCapitalMovementType;
using Movement = GoldAccountMovementType;

// Adds nothing of its own; the name groups these tests while the rows come from the base fixture's
// SetUp.
class GoldNarrowPasses : public testing::GoldMixedLedgerTest {};

TEST_F(GoldNarrowPasses, HistoryPagesEqualThoseOfEveryRecordMappedAndSorted) {
  const GoldTransactionHistoryService history(repository.goldTransactionDao(),
                                              repository.goldAccountMovementDao(),
                                              repository.goldExpenseCapitalDao());
  // No text and blank text stand beside texts that differ in letter case, some with letters beyond
  // ASCII, where folding case byte by byte would not be enough. Others hold a quote mark, which
  // JSON stores as an escape.
  const std::vector<std::optional<QString>> texts = {std::nullopt,
                                                     "  ",
                                                     "c-1",
                                                     "CASH",
                                                     "5",
                                                     "kwá",
                                                     "KWÁ",
                                                     "ä",
                                                     "chq",
                                                     "2024-03",
                                                     "capital",
                                                     "frmExpenditure",
                                                     "r-1",
                                                     "customerGold",
                                                     "MasterFileCustomer",
                                                     "with a tab",
                                                     "café",
                                                     "key-e",
                                                     "3H-",
                                                     "2024",
                                                     "x",
                                                     "100",
                                                     "\"gold\"",
                                                     "gold"};
  // In a POSIX zone string the sign is reversed, so EAT-3 is three hours ahead of UTC. Dates
  // without an offset then mean other instants, which can change the order of rows.
  for (const char* zone : {"UTC", "EAT-3"}) {
    LocalZone local(zone);
    for (const auto& text : texts) {
      for (const bool includeReversed : {false, true}) {
        // Each pair is an offset and a page size. The ledger holds 29 history rows at most, so 75
        // fits them all on one page; 3 and 5 start in the middle, where a wrongly settled tie
        // would show, and 7 and 0 ask for an empty page.
        for (const auto& [offset, size] :
             std::vector<std::pair<int, int>>{{0, 75}, {0, 4}, {3, 5}, {7, 0}}) {
          const GoldTransactionHistoryQuery query{.tenantId = terminal.tenantId,
                                                  .storeId = terminal.storeId,
                                                  .branchId = terminal.branchId,
                                                  .deviceId = terminal.deviceId,
                                                  .searchText = text,
                                                  .includeReversed = includeReversed,
                                                  .pageSize = size,
                                                  .pageOffset = offset};
          // The first mismatch ends the test, and the message names the zone, text, reversal flag
          // and page out of the 384 combinations.
          ASSERT_EQ(history.searchTransactionHistoryPage(query),
                    testing::plainHistoryPage(repository, query))
              << zone << " " << text.value_or("<none>").toStdString() << " " << includeReversed
              << " " << offset << "/" << size;
        }
      }
    }
  }
}

TEST_F(GoldNarrowPasses, PartyAccountsEqualThoseOfEachPartysOwnReads) {
  // One service object serves both zones, so a day worked out under the first and kept would show
  // as a difference under the second.
  const GoldPartyAccountSummaryService accounts(repository.goldPartyDao(),
                                                repository.goldTransactionDao(),
                                                repository.goldAccountMovementDao());
  for (const char* zone : {"UTC", "EAT-3"}) {
    LocalZone local(zone);
    const auto customers = accounts.listCustomerAccountSummaries(scope());
    EXPECT_EQ(customers, testing::plainCustomerSummaries(repository, terminal.filter())) << zone;
    EXPECT_EQ(accounts.listSupplierAccountSummaries(scope()),
              testing::plainSupplierSummaries(repository, terminal.filter()))
        << zone;
    // All four customers are listed, the terminated one included. The size is asserted before the
    // first element is read.
    ASSERT_EQ(customers.size(), 4u);
    // The first is Abena, whose only row is the reversed payment m7, so nothing counts for her.
    EXPECT_EQ(customers[0].transactionCount, 0);
  }
}

TEST_F(GoldNarrowPasses, StockAndCapitalEqualTheSumsOfEveryRecord) {
  // The service takes its figures from several DAOs, and the plain versions it is compared with
  // read the same repository.
  const GoldStockCapitalReportSummaryService summaries(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
  for (const char* zone : {"UTC", "EAT-3"}) {
    LocalZone local(zone);
    const GoldStockSummary stock = summaries.summarizeGoldStock(scope());
    EXPECT_EQ(stock, testing::plainGoldStock(repository, scope())) << zone;
    // Ten buying rows, less the reversed b4, b9 of another store and b10 of another device, leave
    // seven; b8, which has no branch, is among them.
    EXPECT_EQ(stock.buyingTransactionCount, 7);
    const GoldCapitalSummary capital = summaries.summarizeCapital(scope());
    EXPECT_EQ(capital, testing::plainCapital(repository, scope())) << zone;
    // c1 sets the initial capital and c3 is reversed, which leaves c2 and the branchless c4.
    EXPECT_EQ(capital.capitalMovementCount, 2);
  }
}

}  // namespace
}  // namespace velmorant

namespace velmorant {
namespace {

// Three answers are possible: yes and no are final, while unsure means the bytes can't settle it
// and the value has to be read in full. Needles are given in lower case.
TEST(GoldScanTokens, PrintableAsciiIsJudgedByItsBytesAndAnythingElseIsReadWhole) {
  using gold_scan::TokenMatch;
  struct Case {
    std::string token;
    std::string needle;
    TokenMatch match;
  };
  // Outer spaces are dropped, so a blank token holds not even a space, but inner spaces count: two
  // in the needle don't match one. Kwámé is unsure although its first letters would match, and a
  // tab has the same effect. The last token needs its length of 3, because without it the string
  // would end at the zero byte and be plain A.
  testing::forEachCase<Case>({{"R-1001", "r-10", TokenMatch::yes},
                              {"  Ama Mensah  ", "ama m", TokenMatch::yes},
                              {"Ama Mensah", "ama  m", TokenMatch::no},
                              {"   ", " ", TokenMatch::no},
                              {"", "a", TokenMatch::no},
                              {"CHQ", "chq-", TokenMatch::no},
                              {"Kwámé", "kw", TokenMatch::unsure},
                              {"Ring\twith a tab", "ring", TokenMatch::unsure},
                              {std::string("A\0B", 3), "a", TokenMatch::unsure}},
                             [](const Case& c) {
                               // Both strings are printed on failure, since the cases have no
                               // names to tell them apart.
                               EXPECT_EQ(gold_scan::matchToken(c.token, c.needle), c.match)
                                   << c.token << " / " << c.needle;
                             });
}

}  // namespace
}  // namespace velmorant
