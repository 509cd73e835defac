/*
 * Checks how gold parties and their trades come back from the store: which rows a scope sees, in
 * what order, and how the stored columns and draft JSON become records again. Tests write sound
 * records through the ledger and, where a damaged or unusual row is needed, overwrite single
 * columns afterwards, since a record could not be built in that state. Trade results are worked
 * out again from the inputs on reading, and the side effect envelope is decoded only on demand.
 * The later tests cover rows that cannot be read, copied rows and the index a scoped read uses.
 */
#include "gold_read_test_support.h"
#include "store_test_support.h"

#include "data_local/store/record_rows.h"
#include "support/record_ids.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldRowScope;
using testing::idsOf;
using testing::preparedSql;
using testing::readError;

// A sound customer buy that the tests share. The gross weight of 12.5 is looked for again below to
// show that a row was still read from its columns.
GoldBuyingInput::Fields buy(const QString& code = QStringLiteral("C-001")) {
  GoldBuyingInput::Fields fields =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50);
  fields.legacyPartyCode = code;
  return fields;
}

// The party code is left as sellFields sets it; the supplier read further down finds this trade
// under s-010.
GoldSellingInput::Fields sell() {
  return testing::sellFields(GoldSellingTransactionType::supplierGold, 20, 1.1, 6100, 500, 80);
}

// Extends the store fixture with a helper for round trips, where the expected record must equal
// the one read.
class GoldPartyTradeReads : public testing::GoldStoreTest {
 protected:
  // A record as the reads give it back: the envelope of a row written
  // without one reads as an empty map.
  template <typename Record>
  Record stored(Record record) {
    // The check on the member is made at compile time, so the helper also takes record types that
    // have no envelope. The adjusted record is both inserted and returned, which keeps the
    // expected value and the row alike.
    if constexpr (requires { record.sideEffectEnvelope; }) {
      if (!record.sideEffectEnvelope) record.sideEffectEnvelope = JsonMap::object();
    }
    ledger.insert(record);
    return record;
  }
};

// A row with no branch or device is not tied to one terminal, so a scoped read takes it along with
// the terminal's own rows. Tenant and store get no such leniency: a row of another store stays
// out.
TEST_F(GoldPartyTradeReads, RowsWithoutBranchOrDeviceAreSeenByEveryTerminalOfTheirStore) {
  const GoldRowScope shopWide{.branchId = std::nullopt, .deviceId = std::nullopt};
  // Keeps the default branch and drops only the device. The first terminal therefore sees it,
  // while the second, which is on branch-2, does not.
  const GoldRowScope noDevice{.deviceId = std::nullopt};
  const GoldRowScope secondTerminal{.branchId = QStringLiteral("branch-2"),
                                    .deviceId = QStringLiteral("device-2")};
  const GoldRowScope otherStore{
      .storeId = QStringLiteral("store-2"), .branchId = std::nullopt, .deviceId = std::nullopt};
  // Serves as the recording time, so own is the oldest at 0 and other-store the newest at 4. The
  // buy lists below follow from these numbers.
  int n = 0;
  for (const auto& [id, scope] :
       std::vector<std::pair<QString, GoldRowScope>>{{"own", terminal},
                                                     {"shop-wide", shopWide},
                                                     {"no-device", noDevice},
                                                     {"second", secondTerminal},
                                                     {"other-store", otherStore}}) {
    ledger.insert(testing::goldCustomerRecord(id, scope, testing::customerFields(id, id), at(n)));
    ledger.insert(testing::goldBuyingRecord(id, scope, buy(), at(n++)));
  }
  // The buys share their transaction time, so the newest update leads.
  EXPECT_EQ(idsOf(store.getGoldBuyingTransactions(terminal.filter())),
            (std::vector<QString>{"no-device", "shop-wide", "own"}));
  // The second terminal shares only the shop-wide row: second was recorded at 3 and shop-wide at
  // 1.
  EXPECT_EQ(idsOf(store.getGoldBuyingTransactions(secondTerminal.filter())),
            (std::vector<QString>{"second", "shop-wide"}));
  // Customers come by name, which here equals the id, so the recording time plays no part in this
  // order.
  EXPECT_EQ(idsOf(store.getGoldCustomers(terminal.filter())),
            (std::vector<QString>{"no-device", "own", "shop-wide"}));
  // No scope at all: every row of every shop.
  EXPECT_EQ(store.getGoldCustomers().size(), 5u);
  // A filter that names just the store is enough to select by it.
  EXPECT_EQ(idsOf(store.getGoldBuyingTransactions({.storeId = QStringLiteral("store-2")})),
            std::vector<QString>{"other-store"});
}

// Ids are set to the codes, so the id lists show the order directly. Without regard to case the
// names run Alice, bob, kwame, Kwame, and the last two are told apart by C-2 before C-9.
TEST_F(GoldPartyTradeReads, PartiesComeByNameWithoutCaseThenCodeTerminatedIncluded) {
  for (const auto& [name, code] : std::vector<std::pair<QString, QString>>{
           {"bob", "C-1"}, {"Kwame", "C-9"}, {"Alice", "C-5"}, {"kwame", "C-2"}}) {
    ledger.insert(
        testing::goldCustomerRecord(code, terminal, testing::customerFields(name, code), at(0)));
  }
  EXPECT_EQ(idsOf(repository.goldPartyDao().listCustomers(terminal.filter())),
            (std::vector<QString>{"C-5", "C-1", "C-2", "C-9"}));
  // A limit keeps the head of the same order, cutting between the two
  // "kwame"s by code; none, or more than there are, as asked.
  EXPECT_EQ(idsOf(repository.goldPartyDao().listCustomers(terminal.filter(), 3)),
            (std::vector<QString>{"C-5", "C-1", "C-2"}));
  EXPECT_TRUE(repository.goldPartyDao().listCustomers(terminal.filter(), 0).empty());
  EXPECT_EQ(repository.goldPartyDao().listCustomers(terminal.filter(), 25).size(), 4u);

  // A terminated supplier must stay in the list with its flag set, so callers that want active
  // suppliers alone have to look at the flag.
  GoldSupplier::Fields terminated = testing::supplierFields("Old Supplier", "S-1");
  terminated.isTerminated = true;
  const auto record = stored(testing::goldSupplierRecord("S-1", terminal, terminated, at(0)));
  const auto suppliers = repository.goldPartyDao().listSuppliers(terminal.filter());
  ASSERT_EQ(suppliers.size(), 1u);
  EXPECT_EQ(suppliers.front(), record);
  EXPECT_TRUE(suppliers.front().supplier.isTerminated());
  for (const auto& [name, code] : std::vector<std::pair<QString, QString>>{
           {"zed", "S-3"}, {"Amber", "S-2"}, {"amber", "S-0"}}) {
    ledger.insert(
        testing::goldSupplierRecord(code, terminal, testing::supplierFields(name, code), at(1)));
  }
  // Amber and amber are equal without case, so S-0 leads S-2 by code. The later recording time of
  // these rows does not move them ahead.
  EXPECT_EQ(idsOf(repository.goldPartyDao().listSuppliers(terminal.filter(), 2)),
            (std::vector<QString>{"S-0", "S-2"}));
  // The terminated Old Supplier keeps its place by name, between amber and zed.
  EXPECT_EQ(idsOf(repository.goldPartyDao().listSuppliers(terminal.filter())),
            (std::vector<QString>{"S-0", "S-2", "S-1", "S-3"}));
}

// Optional fields are filled in on purpose, since one lost on the way in or out shows only if it
// held a value. Whole records are compared, so a new field in their equality is covered without a
// further line here.
TEST_F(GoldPartyTradeReads, StoredPartiesAndTradesReadBackAsTheRecordsWritten) {
  GoldCustomer::Fields fields = testing::customerFields("Ama Mensah", "C-001");
  fields.creditLimitAmount = 1000;
  // Kept as text: the form with a space and no zone must come back unchanged.
  fields.lastTransactionAtText = QStringLiteral("2024-02-29 10:00");
  fields.legacyBalanceType = GoldLegacyBalanceType::legacyTrue;
  fields.depotName = QStringLiteral("Adum");
  GoldCustomerLocalRecord customer = testing::goldCustomerRecord("cus-1", terminal, fields, at(0));
  customer.velmorantCustomerId = QStringLiteral("retail-7");
  customer.idempotencyKey = QStringLiteral("key-c");
  ledger.insert(customer);

  GoldBuyingTransactionLocalRecord buying =
      testing::goldBuyingRecord("buy-1", terminal, buy(), at(1));
  buying.idempotencyKey = QStringLiteral("key-b");
  buying.auditIntentId = QStringLiteral("intent-b");
  buying.businessDate = QStringLiteral("2024-03-05");
  // This buy brings an envelope of its own and can be inserted directly. The sale below has none
  // and goes through stored(), as it would otherwise differ from the empty map that is read back.
  buying.sideEffectEnvelope = JsonMap::parse(R"({"contract_id":"V4B-01","writes":2})");
  ledger.insert(buying);
  GoldSellingInput::Fields ordinary = sell();
  ordinary.transactionType = GoldSellingTransactionType::ordinarySupplierGold;
  ordinary.amountBoughtForProfit = 900;
  ordinary.chequeNo = QStringLiteral("CHQ-1");
  const auto selling = stored(testing::goldSellingRecord("sell-1", terminal, ordinary, at(2)));

  EXPECT_EQ(store.getGoldCustomers(terminal.filter()), std::vector{customer});
  EXPECT_EQ(repository.goldTransactionDao().listBuyingTransactions(terminal.filter()),
            std::vector{buying});
  EXPECT_EQ(repository.goldTransactionDao().listSellingTransactions(terminal.filter()),
            std::vector{selling});
}

// Values kept only in the draft JSON fall back to the input defaults when the draft lacks them,
// while those with a column of their own are still read from it.
TEST_F(GoldPartyTradeReads, AnEmptyDraftMapFallsBackOnTheInputDefaults) {
  GoldBuyingInput::Fields buyInput = buy();
  // These three differ from the defaults, so the fallback can be seen: 75 and 3 must read as 0,
  // and source code 9 as 3.
  buyInput.openingCustomerBalance = 75;
  buyInput.goldGramsSnapshot = 3;
  buyInput.legacySourceCode = 9;
  ledger.insert(testing::goldBuyingRecord("buy-1", terminal, buyInput, at(0)));
  ledger.insert(testing::goldSellingRecord("sell-1", terminal, sell(), at(0)));
  ledger.setColumn("gold_buying_transactions", "buy-1", "domain_draft_json", SqlValue("{}"));
  // A draft that is no object, or whose input is none, reads the same way.
  ledger.setColumn("gold_selling_transactions", "sell-1", "domain_draft_json",
                   SqlValue(R"({"input":[1,2]})"));

  const GoldBuyingInput read = store.getGoldBuyingTransactions().front().draft.input();
  EXPECT_EQ(read.paymentMode(), QStringLiteral("CASH"));
  EXPECT_EQ(read.openingCustomerBalance(), 0);
  EXPECT_EQ(read.goldGramsSnapshot(), 0);
  EXPECT_EQ(read.goldVolumeSnapshot(), 0);
  EXPECT_EQ(read.legacySourceCode(), 3);
  EXPECT_EQ(read.legacyProfitSourceCode(), 3);
  EXPECT_EQ(read.grossWeightGrams(), 12.5);  // columns still count
  const GoldSellingInput sold = store.getGoldSellingTransactions().front().draft.input();
  EXPECT_EQ(sold.paymentMode(), QStringLiteral("CASH"));
  EXPECT_EQ(sold.openingSupplierBalance(), 0);
  EXPECT_EQ(sold.amountBoughtForProfit(), std::nullopt);
  // Sales fall back to 4 where buys fall back to 3, so the default depends on the kind of trade.
  EXPECT_EQ(sold.legacySourceCode(), 4);
  EXPECT_EQ(sold.legacyProfitSourceCode(), 4);
  EXPECT_EQ(store.getGoldSellingTransactions().front().sideEffectEnvelope, JsonMap::object());

  // A blank draft, which is no JSON at all, reads as an empty map too.
  ledger.setColumn("gold_buying_transactions", "buy-1", "domain_draft_json", SqlValue("  "));
  const GoldBuyingInput blank = store.getGoldBuyingTransactions().front().draft.input();
  EXPECT_EQ(blank.paymentMode(), QStringLiteral("CASH"));
  EXPECT_EQ(blank.legacySourceCode(), 3);
}

// Decoding is put off until the envelope is compared or opened. The order of the checks matters
// here, because the comparison itself decodes the map.
TEST_F(GoldPartyTradeReads, TheEnvelopeIsDecodedOnlyWhenLookedAt) {
  ledger.insert(testing::goldBuyingRecord("buy-1", terminal, buy(), at(0)));
  const std::string key = GoldBuyingTransactionLocalRecord::sideEffectEnvelopeKey();
  // Splices the envelope into the draft as raw text, giving a small object with the envelope under
  // its key. Forms such as 2.50 or 1e400 thus reach the column exactly as written, and values that
  // are no map can be stored too.
  const auto storeEnvelope = [&](const std::string& envelope) {
    ledger.setColumn("gold_buying_transactions", "buy-1", "domain_draft_json",
                     SqlValue(R"({"microphase":"x",")" + key + "\":" + envelope + "}"));
  };

  // A map comes back as it was stored, numbers in their own form.
  storeEnvelope(R"({"contract_id":"V4B-01","n":[1,2.50,"{x"],"deep":{"a":null}})");
  // The copy is taken before anything is decoded. Only then does its decoded state below prove
  // that the two share one map, rather than a copy of a map already decoded.
  const GoldBuyingTransactionLocalRecord read = store.getGoldBuyingTransactions().front();
  const GoldBuyingTransactionLocalRecord copy = read;
  // Must stand before the comparison, which would turn this to true.
  EXPECT_FALSE(read.sideEffectEnvelope.decoded());
  EXPECT_EQ(read.sideEffectEnvelope,
            JsonMap::parse(R"({"contract_id":"V4B-01","n":[1,2.50,"{x"],"deep":{"a":null}})"));
  EXPECT_TRUE(copy.sideEffectEnvelope.decoded());  // copies share the decoded map
  // Writing through one copy must not reach the others that share the map: read still holds V4B-01
  // after the edit, and the two records no longer compare equal.
  GoldBuyingTransactionLocalRecord changed = copy;
  (*changed.sideEffectEnvelope)["contract_id"] = "edited";
  EXPECT_EQ((*read.sideEffectEnvelope)["contract_id"], "V4B-01");
  EXPECT_NE(changed, read);

  // No map (a text that looks like one, a number, null, none) reads as an
  // empty map, as a draft without an envelope does.
  for (const char* envelope : {R"("{not a map}")", "7", "null", "[{}]"}) {
    storeEnvelope(envelope);
    EXPECT_EQ(store.getGoldBuyingTransactions().front().sideEffectEnvelope, JsonMap::object())
        << envelope;
  }

  // A map SQLite takes but the decoder refuses leaves the list readable and
  // fails where the envelope is needed, every time.
  storeEnvelope(R"({"too_big":1e400})");
  // 1e400 is beyond the range of a double, whose largest value is about 1.8e308. Reading the row
  // succeeds because the envelope is left alone, and the weight shows that the rest of the draft
  // is usable.
  const GoldBuyingTransactionLocalRecord unreadable = store.getGoldBuyingTransactions().front();
  EXPECT_EQ(unreadable.draft.input().grossWeightGrams(), 12.5);
  // Looking twice shows that a failed decoding is not remembered as an empty map, which would let
  // the second call succeed and hide the loss.
  for (int look = 0; look < 2; ++look) {
    EXPECT_TRUE(readError([&] { (void)unreadable.toContractMap(); }).startsWith("format: "));
  }
}

// Results are computed from the inputs on each read, so overwritten result columns have no effect
// on the record. Code that changes such a column alone will not change what callers see.
TEST_F(GoldPartyTradeReads, StoredResultsAreNeverReadBackTheKernelPricesEveryRowAgain) {
  const auto buying = stored(testing::goldBuyingRecord("buy-1", terminal, buy(), at(0)));
  const auto selling = stored(testing::goldSellingRecord("sell-1", terminal, sell(), at(0)));
  // Only derived columns are overwritten. Changing an input such as the weight in grams or the
  // rate would change the computed result, and the records would rightly differ.
  for (const char* column : {"customer_balance_after", "buying_amount", "karat", "weight_lbs"}) {
    ledger.setColumn("gold_buying_transactions", "buy-1", column, SqlValue(999999.0));
  }
  ledger.setColumn("gold_selling_transactions", "sell-1", "supplier_balance_after", SqlValue(-1.0));
  const auto readBuying = store.getGoldBuyingTransactions().front();
  EXPECT_EQ(readBuying, buying);
  EXPECT_EQ(readBuying.draft.customerBalanceAfter(), buying.draft.customerBalanceAfter());
  // Shows that the equality above is not met by both sides holding the overwritten number.
  EXPECT_NE(readBuying.draft.customerBalanceAfter(), 999999.0);
  EXPECT_EQ(store.getGoldSellingTransactions().front(), selling);
}

// Case is ignored on both sides and the outer blanks of the requested code are dropped, so "  c001
// " finds C001 as well as c001. The newer buy-3 comes first.
TEST_F(GoldPartyTradeReads, PartyReadsMatchTheTrimmedCodeWithoutCase) {
  ledger.insert(testing::goldBuyingRecord("buy-1", terminal, buy("C001"), at(0)));
  ledger.insert(testing::goldBuyingRecord("buy-2", terminal, buy("C002"), at(1)));
  ledger.insert(testing::goldBuyingRecord("buy-3", terminal, buy("c001"), at(2)));
  EXPECT_EQ(idsOf(repository.goldTransactionDao().listBuyingTransactionsForParty(
                "  c001 ", terminal.filter())),
            (std::vector<QString>{"buy-3", "buy-1"}));
  ledger.insert(testing::goldSellingRecord("sell-1", terminal, sell(), at(0)));
  EXPECT_EQ(idsOf(repository.goldTransactionDao().listSellingTransactionsForSupplier(
                " s-010", terminal.filter())),
            std::vector<QString>{"sell-1"});
  // S-01 is the beginning of S-010 and still finds nothing: the whole code must match.
  EXPECT_TRUE(store.getGoldSellingTransactionsForSupplier("S-01").empty());
}

// Flags may be stored in more than one SQL type. A real 1.0 reads as true, and for the balance
// type the text "1" is true, the integer 0 false and null is unknown, not false.
TEST_F(GoldPartyTradeReads, FlagsReadAsStoredNumbersAndTextsAllow) {
  ledger.insert(testing::goldBuyingRecord("buy-1", terminal, buy(), at(0)));
  ledger.insert(testing::goldBuyingRecord("buy-2", terminal, buy(), at(1)));
  // Only the older row is changed, so the two checks below also show that the flag stays with its
  // own row.
  ledger.setColumn("gold_buying_transactions", "buy-1", "is_reversed", SqlValue(1.0));
  const auto buys = store.getGoldBuyingTransactions();
  EXPECT_FALSE(buys[0].isReversed);  // buy-2, the newer
  EXPECT_TRUE(buys[1].isReversed);

  struct Case {
    SqlValue stored;
    GoldLegacyBalanceType expected;
  };
  ledger.insert(
      testing::goldCustomerRecord("cus-1", terminal, testing::customerFields("Ama", "C-1"), at(0)));
  forEachCase<Case>({{SqlValue(std::string("1")), GoldLegacyBalanceType::legacyTrue},
                     {SqlValue(std::int64_t{0}), GoldLegacyBalanceType::legacyFalse},
                     {SqlValue(), GoldLegacyBalanceType::unknown}},
                    [&](const Case& c) {
                      ledger.setColumn("gold_customers", "cus-1", "legacy_balance_type", c.stored);
                      EXPECT_EQ(store.getGoldCustomers().front().customer.legacyBalanceType(),
                                c.expected);
                    });
}

// A row that cannot be read is not skipped, because a list that was silently short would give
// wrong totals. The error starts with its kind (state, format or argument) and, for a bad column
// value, names the table and column.
TEST_F(GoldPartyTradeReads, OneBadRowFailsTheWholeReadWithItsError) {
  ledger.insert(testing::goldBuyingRecord("good-1", terminal, buy(), at(0)));
  ledger.insert(testing::goldBuyingRecord("good-2", terminal, buy(), at(2)));
  struct Case {
    const char* column;
    SqlValue value;
    QString expected;
  };
  // Each case spoils one column of a sound row. The blob holds the same characters as a valid code
  // and is refused for its type alone, while the blank name and the date "soon" are proper texts
  // that the input's own checks turn down. Expected texts are compared as beginnings, since the
  // cut-off JSON gives just "format: " here.
  forEachCase<Case>(
      {
          {"buy_rate", SqlValue(std::string("abc")),
           "state: Bad state: Required Velmorant numeric field was null."},
          {"domain_draft_json", SqlValue(std::string(R"({"input":)")), "format: "},
          {"created_at", SqlValue(std::string("yesterday")),
           "format: A row of gold_buying_transactions could not be read: column created_at holds "
           "\"yesterday\" where a date-time is required."},
          {"legacy_party_code", SqlValue(SqlBlob{"C-001"}),
           "format: A row of gold_buying_transactions could not be read: column "
           "legacy_party_code holds a blob where text is required."},
          {"party_display_name", SqlValue(std::string("   ")),
           "argument: Invalid argument (partyDisplayName): must not be blank: \"   \""},
          {"transaction_at", SqlValue(std::string("soon")),
           "argument: Invalid argument (transactionAtText): must be a parseable legacy or "
           "ISO-8601 date/time text: \"soon\""},
      },
      [&](const Case& c) {
        // Recorded at 1, between the good rows at 0 and 2, so the failure comes with a readable
        // row on either side of it.
        ledger.insert(testing::goldBuyingRecord("bad", terminal, buy(), at(1)));
        ledger.setColumn("gold_buying_transactions", "bad", c.column, c.value);
        const QString error = readError([&] { store.getGoldBuyingTransactions(); });
        EXPECT_TRUE(error.startsWith(c.expected)) << error.toStdString();
        // Frees the id for the next case. It also leaves just the two good rows for the final
        // count, which shows that the list reads again once the bad row is gone.
        store.connection().exec("DELETE FROM gold_buying_transactions WHERE id = 'bad'");
      });
  EXPECT_EQ(store.getGoldBuyingTransactions().size(), 2u);
}

// Copies take the new scope and their own ids and times, but keep the trade's figures. Tests that
// need many rows can rely on this instead of building each record.
TEST_F(GoldPartyTradeReads, CopiedRowsBelongToTheirNewScopeInTheirOwnOrder) {
  GoldBuyingTransactionLocalRecord source =
      testing::goldBuyingRecord("source", terminal, buy(), at(0));
  source.idempotencyKey = QStringLiteral("key-1");
  ledger.insert(source);
  const GoldRowScope elsewhere{.storeId = QStringLiteral("store-9")};
  // Makes copy-0 to copy-2 with transaction times that rise by a second, so copy-2 stands at
  // 00:00:02 and leads the newest-first list.
  ledger.copyRow("gold_buying_transactions", "source", 3, "copy-", elsewhere, "transaction_at");
  const auto copies = store.getGoldBuyingTransactions(elsewhere.filter());
  EXPECT_EQ(idsOf(copies), (std::vector<QString>{"copy-2", "copy-1", "copy-0"}));
  EXPECT_EQ(copies[0].draft.input().transactionAtText(),
            QStringLiteral("2024-01-01T00:00:02.000Z"));
  // The source has key-1, and the copies must come without it, so a copied row does not pass for
  // the same request.
  EXPECT_EQ(copies[0].idempotencyKey, std::nullopt);
  EXPECT_EQ(copies[0].draft.calculation(), source.draft.calculation());
  // The source stays alone in its own store, so the copies have not leaked into the first scope.
  EXPECT_EQ(store.getGoldBuyingTransactions(terminal.filter()).size(), 1u);
}

// Takes the SQL that the read really prepares and asks SQLite for its plan, so the check follows
// the query when its text changes.
TEST_F(GoldPartyTradeReads, AScopedReadSeeksTheTenantAndStoreIndex) {
  ledger.insert(testing::goldBuyingRecord("buy-1", terminal, buy(), at(0)));
  const std::vector<std::string> texts =
      preparedSql(store.connection(), [&] { store.getGoldBuyingTransactions(terminal.filter()); });
  // Exactly one statement is expected. With more, the plan below would describe only the first of
  // them.
  ASSERT_EQ(texts.size(), 1u);
  SQLite::Statement plan(store.connection(), "EXPLAIN QUERY PLAN " + texts.front());
  // The explained text still has the parameters of the read, so the scope is bound to it before it
  // is stepped.
  RecordRowBinder(plan).scope(terminal.filter());
  std::vector<std::string> details;
  while (plan.executeStep()) details.push_back(plan.getColumn("detail").getString());
  ASSERT_FALSE(details.empty());
  // Only the first step is checked. SEARCH with both equalities means the index is entered at the
  // tenant and store, where SCAN would walk through the rows of other shops too. The wording is
  // SQLite's own, so a new library version may call for a new text here.
  EXPECT_EQ(details.front(),
            "SEARCH gold_buying_transactions USING INDEX idx_gold_buying_transactions_scope_date "
            "(tenant_id=? AND store_id=?)");
}

}  // namespace
}  // namespace velmorant
