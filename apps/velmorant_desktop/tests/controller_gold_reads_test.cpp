// What the gold screens read through the controller on a real shop
// database: finds, the history page and the correction path, the view
// snapshots over saved records, the receipt layouts and the choice lists
// of the gold forms, on a terminal whose local day is not UTC's.

#include "controller_gold_test_support.h"

#include "data_local/gold/gold_correction_reversal_read_model.h"
#include "core_domain/text_utils.h"
#include "data_local/gold/gold_option_reads.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_transaction_history.h"
#include "providers/gold/gold_expense_capital_reads.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "providers/gold/velmorant_workflow_snapshots.h"

#include "support/gold_trade_inputs.h"

#include <set>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldControllerTest;

// Keeps the records' order, so comparing two results with EXPECT_EQ checks the sequence as well as
// which records were found. It needs a public `id` on the record type, which is why the same
// helper serves trades, movements, expenses, capital and categories.
template <typename Record>
std::vector<QString> goldIdsOf(const std::vector<Record>& records) {
  std::vector<QString> ids;
  for (const Record& record : records) ids.push_back(record.id);
  return ids;
}

// Tests here fill the ledger in two ways. Saves through the controller go the way the forms do and
// keep the ledger figures up to date; rows inserted with GoldLedgerFixture bypass that, which
// gives control over ids, scopes and times but leaves the figures needing a rebuild. Pick the way
// by what the test has to prove.
class ControllerGoldReads : public GoldControllerTest {
 protected:
  // `count` expenses under "Utilities", the first created first, written
  // straight into the store: ids e-0 ... e-(count - 1).
  void storeExpenses(int count, const QString& category = QStringLiteral("Utilities")) {
    // Creation times are spread by adding seconds to clock.now(), while the clock itself stays
    // put. With a count of 30, e-0 is created now and e-29 is 29 seconds later, so e-29 is the
    // newest. A save made afterwards through the controller would still be stamped with the
    // unmoved time.
    testing::GoldLedgerFixture ledger(Access::store(*controller));
    for (int i = 0; i < count; ++i) {
      ledger.insert(testing::goldExpenseRecord(QStringLiteral("e-%1").arg(i), rowScope(),
                                               testing::expenseFields(category, 10 + i),
                                               clock.now().addSeconds(i)));
    }
  }

  // Counts down with both ends included, matching the newest-first order of the finds:
  // expenseIds(29, 5) holds 25 ids and expenseIds(29, 6) holds 24. A `from` below `downTo` gives
  // an empty list.
  static std::vector<QString> expenseIds(int from, int downTo) {
    std::vector<QString> ids;
    for (int i = from; i >= downTo; --i) ids.push_back(QStringLiteral("e-%1").arg(i));
    return ids;
  }
};

// The ledger holds 31 expenses, 30 under Utilities and one under Rent, so both the blank query and
// the category query have more matches than a find may return. That makes the limit and the choice
// of the newest visible in the same comparison.
TEST_F(ControllerGoldReads, FindsGiveAtMost25OfTheNewestMatches) {
  storeExpenses(30);
  testing::GoldLedgerFixture(Access::store(*controller))
      .insert(testing::goldExpenseRecord(QStringLiteral("rent"), rowScope(),
                                         testing::expenseFields(QStringLiteral("Rent"), 900),
                                         clock.now().addSeconds(100)));
  // 24 Utilities ids leave one place for the rent expense, which makes 25. The find therefore has
  // to drop e-0 to e-5.
  std::vector<QString> newest = expenseIds(29, 6);
  // The rent was created 100 seconds after the clock's time, later than e-29 at 29 seconds, so it
  // leads the newest-first list although it was not part of the numbered series.
  newest.insert(newest.begin(), QStringLiteral("rent"));
  struct Case {
    QString query;
    std::vector<QString> ids;
  };
  // Spaces alone count as no query and give the newest records. " UTILITIES " has to be trimmed
  // and matched without regard to case; the rent then drops out, so the 25 places reach one
  // further down, to e-5. A query without matches gives an empty list, not the newest records.
  forEachCase<Case>(
      {{"", newest}, {"   ", newest}, {" UTILITIES ", expenseIds(29, 5)}, {"nothing like it", {}}},
      [&](const Case& c) { EXPECT_EQ(goldIdsOf(controller->findGoldExpenses(c.query)), c.ids); });
}

// The same cheque number is put on a buy, a sale and a payment, so one query shows which kinds
// search that text. The payment's number is stored in lower case and queried in upper case, which
// also checks that case is ignored.
TEST_F(ControllerGoldReads, TradeAndMovementFindsSearchTheirOwnTexts) {
  stockAndCapital();  // one buy paid in cash
  GoldBuyingTransactionForm byBank = buyForm(QStringLiteral("R-2"));
  byBank.paymentMode = QStringLiteral("Bank transfer");
  byBank.chequeNo = QStringLiteral("CHQ-77");  // buys are not searched by cheque
  const QString bankBuy = controller->recordGoldBuyingTransaction(byBank).id;
  const QString sale = controller->recordGoldSellingTransaction(sellForm(10)).id;
  GoldAccountMovementForm chequePayment = paymentForm();
  chequePayment.chequeNo = QStringLiteral("chq-77");
  const QString payment = controller->recordGoldAccountMovement(chequePayment).id;

  // The first buy was paid in cash, so "bank" can match just the second one, through part of its
  // payment mode "Bank transfer".
  EXPECT_EQ(goldIdsOf(controller->findGoldBuyingTransactions(QStringLiteral("bank"))),
            std::vector<QString>{bankBuy});
  EXPECT_EQ(goldIdsOf(controller->findGoldBuyingTransactions(QStringLiteral("CHQ-77"))),
            std::vector<QString>{});
  EXPECT_EQ(goldIdsOf(controller->findGoldSellingTransactions(QStringLiteral("CHQ-77"))),
            std::vector<QString>{sale});
  EXPECT_EQ(goldIdsOf(controller->findGoldAccountMovements(QStringLiteral("CHQ-77"))),
            std::vector<QString>{payment});
  // The legacy table of a buy's type, a movement's workflow name.
  EXPECT_EQ(controller->findGoldBuyingTransactions(QStringLiteral("customergold")).size(), 2U);
  // The query is a text that belongs to the movement's type and was not typed into the form, so
  // the search has to look at the type's workflow name as well as at the stored fields.
  EXPECT_EQ(goldIdsOf(controller->findGoldAccountMovements(QStringLiteral("payment workflow"))),
            std::vector<QString>{payment});
}

// What a find gives when it filters the kind's whole list: the first 25
// records, in the list's order, any of whose texts contains the trimmed
// query without regard to case.
template <typename Record, typename Texts>
std::vector<QString> plainFind(const std::vector<Record>& records, const QString& query,
                               Texts textsOf) {
  // The query is trimmed and lowered once, and each text is lowered before the comparison. Qt's
  // lowering works on Unicode letters, so a capital with an accent matches its small form and the
  // Kelvin sign becomes a plain "k". A search that folds ASCII letters alone would give different
  // ids.
  const QString needle = query.trimmed().toLower();
  std::vector<QString> ids;
  for (const Record& record : records) {
    // The limit is tested before the next record is looked at, so the result stops at exactly 25
    // matches. Records that do not match use up no places.
    if (ids.size() == 25) break;
    // An empty needle matches a record at once, whatever texts it has, so a blank query yields the
    // first 25 records of the list.
    bool matches = needle.isEmpty();
    for (const QString& text : textsOf(record))
      matches = matches || text.toLower().contains(needle);
    if (matches) ids.push_back(record.id);
  }
  return ids;
}

// An absent optional text becomes an empty one, which contains no non-empty needle. It therefore
// adds no match, and the lists of searched texts below can hold optional and required fields side
// by side.
QString orEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }

// The finds are checked against plainFind run over the controller's own whole lists. The rows are
// built so that ties, reversals, optional texts and non-ASCII letters all occur; a change to what
// a find searches has to be made in the matching text list of this test too.
TEST_F(ControllerGoldReads, NarrowedFindsGiveExactlyWhatFilteringTheWholeListGives) {
  testing::GoldLedgerFixture ledger(Access::store(*controller));
  const UtcDateTime base = clock.now();
  // Names of every kind of letter: a capital, a grave accent, a Kelvin sign
  // that reads as a "k", a doubled space.
  const QStringList names = {QStringLiteral("Ama Mensah"), QStringLiteral("KOJO Boateng"),
                             QStringLiteral("\u00C0kua Dede"), QStringLiteral("\u212Aofi Asante"),
                             QStringLiteral("Esi  Owusu")};
  const QStringList modes = {QStringLiteral("Cash"), QStringLiteral("BANK TRANSFER"),
                             QStringLiteral("MoMo"), QStringLiteral("cheque"),
                             QStringLiteral("Mobile money")};
  // 36 rows are more than the 25 a find returns, so broad queries reach the limit. The number also
  // shares no factor with the step of 7 used below; a multiple of 7 would make row numbers repeat
  // and the ids collide.
  constexpr int kRows = 36;
  // Written out of order, so the table's order is not the lists': three
  // rows at each creation time, each three on one date, every fifth row
  // reversed (and so updated later): the others of a three are equal in
  // everything the order looks at.
  for (int step = 0; step < kRows; ++step) {
    // Visits each number from 0 to 35 once in a scattered order: steps 0 to 6 give 0, 7, 14, 21,
    // 28, 35, 6. Everything below is derived from j and not from step, so a row's content does not
    // depend on when it was inserted.
    const int j = (step * 7) % kRows;
    // Integer division puts rows 0 to 2 at the base time, rows 3 to 5 one second later, and so on
    // up to row 35 at 11 seconds. Records within a group of three tie on their creation time.
    const UtcDateTime created = base.addSeconds(j / 3);
    const UtcDateTime updated = j % 5 == 0 ? created.addSeconds(3600) : created;
    // The dates run from 2026-03-01 to 2026-03-04 in blocks of six rows and then start again: rows
    // 0 to 5 and rows 24 to 29 are both dated the 1st. Business date and creation time thus
    // disagree, and an order that mixes them up shows.
    const QString date = QStringLiteral("2026-03-0%1").arg(1 + (j / 6) % 4);
    const QString at = date + QStringLiteral("T10:00:00.000Z");
    const QString name = names.at(j % 5);
    const QString mode = modes.at(j % 5);
    // Takes the record by value and returns the changed copy, and is generic because five
    // different record types pass through it. It overwrites the times the builders set, so it has
    // to wrap the record before the insert.
    const auto stamp = [&](auto record) {
      record.createdAt = created;
      record.updatedAt = updated;
      record.isReversed = j % 5 == 0;
      return record;
    };

    GoldBuyingInput::Fields buy =
        testing::buyFields(j % 2 == 0 ? GoldBuyingTransactionType::customerGold
                                      : GoldBuyingTransactionType::ordinaryCustomerGold,
                           10 + j, 0.5, 5400, 1, 100, 0);
    // The code is padded to three digits and cycles through C-000 to C-005, so six rows share one
    // party code. The receipt reference uses j itself and is therefore unique to a row.
    buy.legacyPartyCode = QStringLiteral("C-%1").arg(j % 6, 3, 10, QLatin1Char('0'));
    buy.partyDisplayName = name;
    buy.legacyReceiptRefNo = QStringLiteral("R-%1").arg(j);
    buy.transactionAtText = at;
    buy.paymentMode = mode;
    ledger.insert(stamp(
        testing::goldBuyingRecord(QStringLiteral("buy-%1").arg(j), rowScope(), buy, created)));

    GoldSellingInput::Fields sale =
        testing::sellFields(j % 3 == 0 ? GoldSellingTransactionType::ordinarySupplierGold
                                       : GoldSellingTransactionType::supplierGold,
                            20 + j, 1, 5600, 100, 0);
    sale.legacySupplierCode = QStringLiteral("S-%1").arg(j % 4, 3, 10, QLatin1Char('0'));
    sale.partyDisplayName = name;
    sale.transactionAtText = at;
    sale.paymentMode = mode;
    // Cheque number and recipient are set on different quarters of the rows and left absent on the
    // other half. The find has to cope with a missing text without losing the row for its other
    // texts.
    if (j % 4 == 1) sale.chequeNo = QStringLiteral("CHQ-%1").arg(j);
    if (j % 4 == 2) sale.recipient = QStringLiteral("\u00C9lodie");
    ledger.insert(stamp(
        testing::goldSellingRecord(QStringLiteral("sale-%1").arg(j), rowScope(), sale, created)));

    // Cycles through the first six movement types, so that queries on type names and workflow
    // names have several types to tell apart. The row's type and its party code repeat at
    // different rates, six and three.
    GoldAccountMovementInput::Fields movement =
        testing::movementFields(kGoldAccountMovementTypes.at(static_cast<std::size_t>(j % 6)),
                                QStringLiteral("P-%1").arg(j % 3), 50 + j);
    movement.partyDisplayName = name;
    movement.movementAtText = at;
    movement.paymentMode = mode;
    if (j % 3 == 0) movement.description = QStringLiteral("Settled at the counter");
    if (j % 4 == 0) movement.legacyReferenceNo = QStringLiteral("REF-%1").arg(j);
    ledger.insert(stamp(testing::goldAccountMovementRecord(QStringLiteral("move-%1").arg(j),
                                                           rowScope(), movement, created)));

    GoldExpenseInput::Fields expense = testing::expenseFields(
        j % 2 == 0 ? QStringLiteral("Utilities") : QStringLiteral("Fuel"), 10 + j);
    expense.currentUser = name;
    expense.expenseDateText = date;
    // The label is a year and month on every third row and a month's name on the others. A query
    // for "march" thus matches by label, while one for a date such as "2026-03-02" has to match by
    // the expense date.
    expense.legacyMonthLabel = j % 3 == 0 ? QStringLiteral("2026-03") : QStringLiteral("March");
    ledger.insert(stamp(
        testing::goldExpenseRecord(QStringLiteral("exp-%1").arg(j), rowScope(), expense, created)));

    GoldCapitalMovementInput::Fields capital = testing::capitalFields(
        j % 2 == 0 ? GoldCapitalMovementType::addition : GoldCapitalMovementType::deduction, date);
    // The year is a number in the record but is searched as text. "2025" matches the 12 rows with
    // j % 3 == 1 through this field, as the dates lie in 2026 and the labels hold no 2025.
    capital.legacyYear = 2024 + j % 3;
    capital.legacyMonthLabel = j % 4 == 0 ? QStringLiteral("2026-02") : QStringLiteral("March");
    ledger.insert(stamp(
        testing::goldCapitalRecord(QStringLiteral("cap-%1").arg(j), rowScope(), capital, created)));
  }
  // A buy and a sale whose stored input holds no payment method read as cash.
  SQLite::Database& db = Access::store(*controller).connection();
  // Row 7 was written with the mode "MoMo" (7 % 5 is 2), and removing the key makes the stored
  // draft lack one. The update goes straight to the database because the input fields used above
  // set a payment mode. The "cash" query must now find this buy.
  db.exec(
      "UPDATE gold_buying_transactions SET domain_draft_json = "
      "json_remove(domain_draft_json, '$.input.paymentMode') WHERE id = 'buy-7'");
  db.exec(
      "UPDATE gold_selling_transactions SET domain_draft_json = "
      "json_remove(domain_draft_json, '$.input.paymentMode') WHERE id = 'sale-8'");

  // These five texts are what a buy is searched by. The cheque number is left out on purpose, in
  // line with the test above where a buy's cheque number finds nothing; adding it here would claim
  // a match the find does not make.
  const auto buyTexts = [](const GoldBuyingTransactionLocalRecord& r) {
    const GoldBuyingInput& in = r.draft.input();
    return QStringList{in.legacyPartyCode(), in.partyDisplayName(), in.legacyReceiptRefNo(),
                       in.typeFields().legacyTransactionTable, in.paymentMode()};
  };
  // Unlike a buy, a sale is also searched by its cheque number and recipient. Both are optional,
  // hence the conversion to an empty text.
  const auto saleTexts = [](const GoldSellingTransactionLocalRecord& r) {
    const GoldSellingInput& in = r.draft.input();
    return QStringList{
        in.legacySupplierCode(), in.partyDisplayName(),  in.typeFields().legacyTransactionTable,
        in.paymentMode(),        orEmpty(in.chequeNo()), orEmpty(in.recipient())};
  };
  // A movement has the longest list: besides party and payment it is searched by its type's name
  // and workflow name and by four optional texts. The order in the list does not matter, since one
  // matching text is enough.
  const auto movementTexts = [](const GoldAccountMovementLocalRecord& r) {
    const GoldAccountMovementInput& in = r.draft.input();
    return QStringList{in.legacyPartyCode(),
                       in.partyDisplayName(),
                       goldAccountMovementTypeName(in.movementType()),
                       in.typeFields().workflowName,
                       in.paymentMode(),
                       orEmpty(in.chequeNo()),
                       orEmpty(in.recipient()),
                       orEmpty(in.description()),
                       orEmpty(in.legacyReferenceNo())};
  };
  const auto expenseTexts = [](const GoldExpenseLocalRecord& r) {
    const GoldExpenseInput& in = r.draft.input();
    return QStringList{in.categoryName(), in.description(), in.expenseDateText(), in.currentUser(),
                       in.legacyMonthLabel()};
  };
  // The year is turned into text so that a query can match part of it, and the source procedure
  // comes from the movement's type, not from the row's own input.
  const auto capitalTexts = [](const GoldCapitalMovementLocalRecord& r) {
    const GoldCapitalMovementInput& in = r.draft.input();
    return QStringList{goldCapitalMovementTypeName(in.movementType()),
                       in.typeFields().sourceProcedure, in.movementDateText(),
                       in.legacyMonthLabel(), QString::number(in.legacyYear())};
  };

  // Reversed rows belong to the list too, so all 36 are expected. Without this check the
  // comparisons below could pass on two empty results and prove nothing.
  ASSERT_EQ(controller->goldBuyingTransactions().size(), std::size_t{kRows});
  // The queries cover blanks, surrounding spaces, mixed case, part of a word, letters outside
  // ASCII in both cases, a doubled space inside the query, texts taken from a type, numbers read
  // as text, and one without matches.
  for (const QString& query : {QString(),
                               QStringLiteral("   "),
                               QStringLiteral("ama"),
                               QStringLiteral(" AMA "),
                               QStringLiteral("cash"),
                               QStringLiteral("bank"),
                               QStringLiteral("customergold"),
                               QStringLiteral("ordinary"),
                               QStringLiteral("r-1"),
                               QStringLiteral("\u00E0kua"),
                               QStringLiteral("\u00C0KUA"),
                               QStringLiteral("kofi"),
                               QStringLiteral("k"),
                               QStringLiteral("esi  owusu"),
                               QStringLiteral("chq-"),
                               QStringLiteral("\u00E9lodie"),
                               QStringLiteral("payment workflow"),
                               QStringLiteral("supplierdebit"),
                               QStringLiteral("counter"),
                               QStringLiteral("ref-"),
                               QStringLiteral("2026-03-02"),
                               QStringLiteral("march"),
                               QStringLiteral("myaddition"),
                               QStringLiteral("2025"),
                               QStringLiteral("fuel"),
                               QStringLiteral("nothing like it")}) {
    SCOPED_TRACE(query.toStdString());
    // Both sides are ordered id lists, so a difference in how ties are broken fails as surely as a
    // missing match. With the blank query, the 25 ids must be the first 25 of the 36 in the
    // controller's own order.
    EXPECT_EQ(goldIdsOf(controller->findGoldBuyingTransactions(query)),
              plainFind(controller->goldBuyingTransactions(), query, buyTexts));
    EXPECT_EQ(goldIdsOf(controller->findGoldSellingTransactions(query)),
              plainFind(controller->goldSellingTransactions(), query, saleTexts));
    EXPECT_EQ(goldIdsOf(controller->findGoldAccountMovements(query)),
              plainFind(controller->goldAccountMovements(), query, movementTexts));
    EXPECT_EQ(goldIdsOf(controller->findGoldExpenses(query)),
              plainFind(controller->goldExpenses(), query, expenseTexts));
    EXPECT_EQ(goldIdsOf(controller->findGoldCapitalMovements(query)),
              plainFind(controller->goldCapitalMovements(), query, capitalTexts));
    // The dashboard's counts of the same finds, made without their records.
    EXPECT_EQ(controller->countGoldAccountMovementFinds(query),
              static_cast<std::int64_t>(
                  plainFind(controller->goldAccountMovements(), query, movementTexts).size()));
    // The expected count is the size of a list that stops at 25, so the count has the same limit
    // as the find: a blank query over 36 expenses must give 25, not 36.
    EXPECT_EQ(controller->countGoldExpenseFinds(query),
              static_cast<std::int64_t>(
                  plainFind(controller->goldExpenses(), query, expenseTexts).size()));
    EXPECT_EQ(controller->countGoldCapitalMovementFinds(query),
              static_cast<std::int64_t>(
                  plainFind(controller->goldCapitalMovements(), query, capitalTexts).size()));
  }
  // The finds hand back whole records, reversals included.
  const auto reversed = controller->findGoldBuyingTransactions(QStringLiteral("r-35"));
  // "r-35" matches one receipt reference, and row 35 is a reversed one because 35 is a multiple of
  // 5. The size is asserted first since front() on an empty vector is undefined.
  ASSERT_EQ(reversed.size(), 1U);
  EXPECT_TRUE(reversed.front().isReversed);
  // Looks up the same buy in the whole list and compares fields that a shortened record could have
  // lost: the update time, which for this row is an hour after its creation, and an amount from
  // the calculation.
  for (const GoldBuyingTransactionLocalRecord& whole : controller->goldBuyingTransactions()) {
    if (whole.id != reversed.front().id) continue;
    EXPECT_EQ(whole.updatedAt, reversed.front().updatedAt);
    EXPECT_EQ(whole.draft.calculation().amountDisplay(),
              reversed.front().draft.calculation().amountDisplay());
  }
  // Row 7 is the one whose stored payment mode was removed, and the fallback comes back in upper
  // case. References stop at R-35, so no R-70 or the like can match this query.
  EXPECT_EQ(controller->findGoldBuyingTransactions(QStringLiteral("r-7"))
                .front()
                .draft.input()
                .paymentMode(),
            QStringLiteral("CASH"));
}

// The first three rows each carry 2026 in one place only: the year, the date or the month label.
// If one of these stopped being searched, its row's id would be missing from the result and name
// the culprit.
TEST_F(ControllerGoldReads, CapitalFindsSearchYearDateAndMonth) {
  testing::GoldLedgerFixture ledger(Access::store(*controller));
  struct Row {
    const char* id;
    const char* date;
    const char* month;
    std::int64_t year;
  };
  // Gives the rows rising creation times in the order they are written, so their newest-first
  // order is fixed and does not rest on a tie.
  int n = 0;
  for (const Row& row : std::vector<Row>{{"by-year", "2024-03-01", "March", 2026},
                                         {"by-date", "2026-03-01 10:00", "March", 2024},
                                         {"by-month", "2024-03-01", "2026-02", 2024},
                                         {"none", "2019-03-01", "March", 2019}}) {
    GoldCapitalMovementInput::Fields fields =
        testing::capitalFields(GoldCapitalMovementType::addition, QString::fromUtf8(row.date));
    fields.legacyMonthLabel = QString::fromUtf8(row.month);
    fields.legacyYear = row.year;
    ledger.insert(testing::goldCapitalRecord(QString::fromUtf8(row.id), rowScope(), fields,
                                             clock.now().addSeconds(n++)));
  }
  // The result is in reverse order of creation. "by-month" comes before "by-date" although its
  // movement date, in 2024, is the earlier one, so the order follows the creation time and not the
  // business date.
  EXPECT_EQ(goldIdsOf(controller->findGoldCapitalMovements(QStringLiteral("2026"))),
            (std::vector<QString>{"by-month", "by-date", "by-year"}));
  // All four rows are additions, so a text that comes with the movement type finds the lot,
  // including the 2019 row that the year query left out.
  EXPECT_EQ(goldIdsOf(controller->findGoldCapitalMovements(QStringLiteral("myaddition"))).size(), 4U);
}

TEST_F(ControllerGoldReads, CategoriesAreInCharacterOrderAndPartiesComeFromThePartySearch) {
  for (const auto& [name, code] : std::vector<std::pair<QString, QString>>{
           {"utilities", "UT"}, {"Zinc", "ZN"}, {"Rent", "RE"}}) {
    controller->upsertGoldExpenseCategory(name, code);
  }
  std::vector<QString> names;
  for (const auto& category : controller->goldExpenseCategories()) {
    names.push_back(category.category.categoryName());
  }
  // Character order compares code values, so capitals come before small letters: "R", then "Z",
  // then "u". An order that ignores case would put "utilities" before "Zinc".
  EXPECT_EQ(names, (std::vector<QString>{"Rent", "Zinc", "utilities"}));
  EXPECT_EQ(controller->findGoldExpenseCategories(QStringLiteral("z")).size(), 1U);

  // 27 customers exceed the 25 of a blank find but stay within the 50 of the party search, so the
  // two limits can be told apart. The numbers are padded to two digits to keep text order and
  // number order the same.
  for (int i = 0; i < 27; ++i) {
    controller->upsertGoldCustomerMaster(
        customerForm(QStringLiteral("C-%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0'))));
  }
  GoldCustomerMasterForm other = customerForm(QStringLiteral("X-1"), QStringLiteral("Ama"));
  other.town = QStringLiteral("Tamale");
  controller->upsertGoldCustomerMaster(other);
  const auto blank = controller->findGoldCustomerMasters(QStringLiteral(" "));
  ASSERT_EQ(blank.size(), 25U);
  EXPECT_EQ(blank.front().customer.values().displayName, QStringLiteral("Ama"));
  // The head of the whole list, read without reading the rest.
  const std::vector<GoldCustomerLocalRecord> all = controller->goldCustomerMasters();
  // Compares whole records, not ids alone, with the first 25 of the 28 customers. A blank find
  // that left out fields to read faster would fail here.
  EXPECT_EQ(blank, std::vector<GoldCustomerLocalRecord>(all.begin(), all.begin() + 25));
  EXPECT_EQ(controller->findGoldCustomerMasters(QStringLiteral("tamale")).size(), 1U);
  // The party search gives up to 50 matches.
  EXPECT_EQ(controller->findGoldCustomerMasters(QStringLiteral("kumasi")).size(), 27U);
  // No supplier has been saved, so the customers must not leak into the supplier search, and a
  // blank query on an empty list gives nothing.
  EXPECT_EQ(controller->findGoldSupplierMasters(QStringLiteral("")).size(), 0U);

  const VelmorantCustomerWorkflowSnapshot latest =
      controller->buildGoldCustomerWorkflowSnapshot(QStringLiteral("  "));
  EXPECT_EQ(latest.searchStateLabel(), QStringLiteral("Showing latest customers"));
  // The total counts all 28 customers, the 27 numbered ones and Ama, even though a blank find
  // returns no more than 25 of them.
  EXPECT_EQ(latest.totalCount(), 28);
  EXPECT_EQ(
      controller->buildGoldCustomerWorkflowSnapshot(QStringLiteral("tamale")).searchStateLabel(),
      QStringLiteral("Search matched 1 customer(s)"));
  EXPECT_EQ(controller->buildGoldSupplierWorkflowSnapshot(QStringLiteral("x")).searchStateLabel(),
            QStringLiteral("No supplier search matches"));
}

TEST_F(ControllerGoldReads, TheHistoryPageHoldsThe75NewestEntriesOfEveryKind) {
  stockAndCapital();
  controller->recordGoldSellingTransaction(sellForm(10));
  controller->recordGoldAccountMovement(paymentForm());
  controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 40));
  storeExpenses(80);  // dated 2024, older than the saves above
  // Marks the newest of the stored expenses as reversed directly in its column. No reversal entry
  // is written with it, so the totals below change by exactly this one row.
  testing::GoldLedgerFixture(Access::store(*controller))
      .setColumn("gold_expenses", QStringLiteral("e-79"), "is_reversed", SqlValue(std::int64_t{1}));

  const GoldTransactionHistoryPage page =
      controller->buildGoldTransactionHistoryPage(QStringLiteral("   "));
  // The expected totals separate three numbers: 84 entries that count (5 saves and 79 expenses),
  // 75 rows on the page, and 85 rows scanned, since the reversed expense is read before it is left
  // out.
  ASSERT_EQ(page.rows.size(), 75U);
  EXPECT_EQ(page.totalCount, 5 + 79);  // the reversed expense is left out
  EXPECT_TRUE(page.hasMore);
  EXPECT_EQ(page.performanceCheck.rowBudget, 1000);
  EXPECT_EQ(page.performanceCheck.scannedRows, 5 + 80);
  // The five saves are newer than the stored expenses, so they take the first five places.
  // Collecting their kinds in a set gives five only when no kind occurs twice: buy, sale, account
  // movement, expense and capital.
  std::set<GoldTransactionHistoryEntryKind> firstKinds;
  for (std::size_t i = 0; i < 5; ++i) firstKinds.insert(page.rows[i].kind);
  EXPECT_EQ(firstKinds.size(), 5U);

  // The query is trimmed, and the cheque number comes from the sale form. The match must be found
  // across the kinds and not just among the rows of the first page.
  const GoldTransactionHistoryPage cheque =
      controller->buildGoldTransactionHistoryPage(QStringLiteral(" CHQ-77 "));
  ASSERT_EQ(cheque.rows.size(), 1U);
  EXPECT_EQ(cheque.rows.front().kind, GoldTransactionHistoryEntryKind::selling);
}

TEST_F(ControllerGoldReads, ACorrectionPathNeedsAReasonAndAnotherUsersApproval) {
  controller->recordGoldBuyingTransaction(buyForm(QStringLiteral("R-1")));
  // Copies the entry out of a temporary page, so a plain value is needed here; a pointer or an
  // iterator into the rows would dangle once the statement ends. The ledger holds one buy, so the
  // front entry is that buy.
  const GoldTransactionHistoryEntry entry =
      controller->buildGoldTransactionHistoryPage(QString()).rows.front();
  struct Case {
    GoldTransactionCorrectionReversalPath path;
    QString reason;
    QString approver;
    QString occurredAt;
    bool allowed;
  };
  const auto reversal = GoldTransactionCorrectionReversalPath::compensatingReversal;
  const auto correction = GoldTransactionCorrectionReversalPath::supersedingCorrection;
  // The second case shows that an unreadable time does not block a superseding correction. The
  // refused ones differ from the first case in one field each: a blank reason, no approver, and an
  // approver who is also the operator.
  forEachCase<Case>({{reversal, "Wrong weight", "user_manager", "2026-03-02T10:00:00.000Z", true},
                     {correction, "Wrong weight", "user_manager", "not a time", true},
                     {reversal, "  ", "user_manager", "2026-03-02T10:00:00.000Z", false},
                     // The decision takes the operator's own approval, the correction rules do not.
                     {reversal, "Wrong weight", "", "2026-03-02T10:00:00.000Z", false},
                     {reversal, "Wrong weight", "user_owner", "2026-03-02T10:00:00.000Z", false}},
                    [&](const Case& c) {
                      // Taken before the plan is built, because building it must leave no trace:
                      // neither an allowed nor a refused plan may add rows or change the status
                      // line. Carrying the plan out would be a separate step.
                      const auto before = rowCounts(*controller);
                      const QString status = controller->statusMessage();
                      const GoldTransactionCorrectionReversalReadModel plan =
                          controller->buildGoldTransactionCorrectionReversalPath(
                              {.path = c.path,
                               .reason = c.reason,
                               .operatorUserId = QStringLiteral("user_owner"),
                               .approvingUserId = c.approver,
                               .businessDate = QStringLiteral("2026-03-02"),
                               .occurredAtText = c.occurredAt},
                              entry);
                      EXPECT_EQ(plan.allowed, c.allowed);
                      // The compensating rows exist exactly when the plan is allowed, so a caller
                      // that looked at the rows without the flag would find nothing to write for a
                      // refused plan.
                      EXPECT_EQ(plan.compensatingRows.empty(), !c.allowed);
                      EXPECT_EQ(rowCounts(*controller), before);
                      EXPECT_EQ(controller->statusMessage(), status);
                    });
}

TEST_F(ControllerGoldReads, DashboardFiguresFollowTheSavedRecordsOnTheLocalBusinessDay) {
  // 12:00 UTC on 2 March is 02:00 on 3 March on this terminal.
  clock.set(UtcDateTime::fromUtcFields(2026, 3, 2, 12, 0));
  stockAndCapital();  // a buy dated 2 March: not today here
  // This terminal is 14 hours ahead of UTC, so 01:00 on 3 March here is 11:00 on 2 March in UTC.
  // The buy counts as today's only when the business day is taken from local time.
  GoldBuyingTransactionForm today = buyForm(QStringLiteral("R-TODAY"));
  today.transactionAtText = QStringLiteral("2026-03-03 01:00:00");  // local time
  controller->recordGoldBuyingTransaction(today);
  controller->recordGoldSellingTransaction(sellForm(10));  // dated 2 March
  controller->recordGoldAccountMovement(paymentForm());    // 100 + 50, dated 2 March
  controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 12.5));

  const VelmorantDashboardTodayTotalsSnapshot totals =
      controller->goldDashboardTodayTotalsSnapshot();
  // Two buys are saved, but the one dated 2 March is yesterday's here. One buy remains, with a
  // gross weight of 12.5 g, and the sale and the payment of 2 March drop out in the same way.
  EXPECT_EQ(totals.buyingCount(), 1);
  EXPECT_EQ(totals.buyingGrossWeightGrams(), 12.5);
  EXPECT_EQ(totals.sellingCount(), 0);
  EXPECT_EQ(totals.accountMovementCount(), 0);
  EXPECT_TRUE(totals.hasTodayActivity());

  const VelmorantDashboardExposureSnapshot exposure = controller->goldDashboardExposureSnapshot();
  // Exposure covers the whole ledger and not just today, so both buys count: 25 g bought less 10 g
  // sold leaves 15 g.
  EXPECT_EQ(exposure.netGoldWeightGrams(), 12.5 + 12.5 - 10);
  // Cash in is 350 and cash out 212.50: the payment brings in 150, while 12.50 goes out as the
  // expense. The difference is the 137.50 that the cash summary shows further down.
  EXPECT_EQ(exposure.cashIn(), 200 + 150);
  EXPECT_EQ(exposure.cashOut(), 100 + 100 + 12.5);

  const VelmorantCashCapitalSummarySnapshot cash = controller->goldCashCapitalSummarySnapshot();
  EXPECT_EQ(cash.paymentTotal(), 150);
  EXPECT_EQ(cash.capitalAdditionTotal(), 0);  // the opening counts in neither total
  EXPECT_EQ(cash.currentCapitalLabel(), QStringLiteral("Current capital 5000.00"));
  EXPECT_EQ(cash.netCashFlowLabel(), QStringLiteral("Net cash 137.50"));
  EXPECT_EQ(cash.statusLabel(), QStringLiteral("Cash and capital summary ready"));

  // Those came from the figures the writes kept; the records give the same.
  EXPECT_FALSE(controller->goldLedgerFiguresNeedRebuild());
  EXPECT_EQ(exposure, VelmorantDashboardExposureSnapshot::fromLocalReadModels(
                          controller->goldAccountMovements(), cash.capitalSummary(),
                          exposure.stockSummary()));
  // Feeds the capital and stock summaries already obtained back in, so this compares the totals
  // derived from movements, capital and expenses. It does not check those two summaries
  // independently.
  EXPECT_EQ(cash, VelmorantCashCapitalSummarySnapshot::fromLocalReadModels(
                      controller->goldAccountMovements(), controller->goldCapitalMovements(),
                      cash.capitalSummary(), controller->goldExpenses(), cash.stockSummary()));
}

TEST_F(ControllerGoldReads, TabSnapshotsSeeTheControllersSavesAsProtected) {
  EXPECT_EQ(controller->buildGoldCapitalMovementSnapshot().workflowStateMessage(),
            QStringLiteral("Use Add capital to set opening capital, add more capital, or record "
                           "a withdrawal."));
  controller->recordGoldCapitalMovement(openingCapitalForm(5000));
  controller->recordGoldCapitalMovement(capitalAdditionForm());
  controller->upsertGoldExpenseCategory(QStringLiteral("Rent"), QStringLiteral("RE"));
  controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 40));

  const VelmorantCapitalMovementSnapshot capital = controller->buildGoldCapitalMovementSnapshot();
  EXPECT_EQ(capital.workflowStateMessage(),
            QStringLiteral("Capital movements are visible and protected. New movements keep "
                           "approval, reason and balance details together."));
  // The label carries the opening capital of 5000 plus the addition; the expense of 40 does not
  // reduce it, as capital and cash flow are reported apart.
  EXPECT_EQ(capital.currentCapitalLabel(), QStringLiteral("Current capital 5600.00"));

  const VelmorantExpenseEntryCategorySnapshot expenses =
      controller->buildGoldExpenseEntryCategorySnapshot(QStringLiteral("rent"));
  EXPECT_EQ(expenses.coverageLabel(),
            QStringLiteral("1 matching category row(s), 1 matching expense row(s)"));
  // Protected rows are those saved with their audit data, which a save through the controller
  // writes. The next test inserts expenses without it and sees this fraction fall.
  EXPECT_EQ(expenses.atomicCoverageLabel(), QStringLiteral("1 of 1 expense row(s) are protected"));

  const VelmorantExpenseCapitalAuditPermissionSnapshot audit =
      controller->buildGoldExpenseCapitalAuditPermissionSnapshot();
  EXPECT_TRUE(audit.expensePermissionAllowed());
  EXPECT_TRUE(audit.capitalPermissionAllowed());
  EXPECT_TRUE(audit.allTransactionalRowsAudited());
  EXPECT_EQ(audit.scopedCategoryCount(), 1);
  EXPECT_EQ(audit.workflowStateMessage(),
            QStringLiteral("Expense and capital permissions are ready. Saved movements keep "
                           "approval, reason and balance details together."));

  struct Case {
    std::optional<UserRole> role;
    QString label;
  };
  forEachCase<Case>(
      {{UserRole::manager, "Velmorant save buttons enabled"},
       {UserRole::cashier, "Velmorant save buttons disabled"},
       {std::nullopt, "Velmorant save buttons disabled"}},
      [&](const Case& c) {
        // Signs the previous user out first, so the case without a role really runs with nobody
        // signed in instead of keeping the cashier from the case before.
        Access::state(*controller).currentUser.reset();
        if (c.role) signIn(*controller, *c.role);
        EXPECT_EQ(controller->goldPermissionValidationSnapshot().saveButtonStateLabel(), c.label);
      });
  // Relies on the order of the cases: the last one leaves nobody signed in, so this snapshot is
  // built without permissions. A case added after it would change what is tested here.
  EXPECT_EQ(controller->buildGoldExpenseCapitalAuditPermissionSnapshot().workflowStateMessage(),
            QStringLiteral("Expense, category and capital save actions stay locked until the "
                           "correct manager permission is granted."));
}

TEST_F(ControllerGoldReads, ExpenseAndCapitalTabsCountFromTheFiguresAsFromTheRecords) {
  controller->recordGoldCapitalMovement(openingCapitalForm(5000));
  controller->recordGoldCapitalMovement(capitalAdditionForm());
  controller->upsertGoldExpenseCategory(QStringLiteral("Rent"), QStringLiteral("RE"));
  controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 40));
  // Written behind the figures' back, without audit data: the reads go
  // the plain way over every record until the figures are made again.
  storeExpenses(3, QStringLiteral("Rent"));
  // Confirms that the direct inserts made the kept figures stale. If they had not, the first read
  // would use the figures, and comparing it with the read after the rebuild would prove nothing.
  ASSERT_TRUE(controller->goldLedgerFiguresNeedRebuild());

  struct TabReads {
    GoldMoneyRowCounts counts;
    VelmorantCapitalMovementSnapshot capital;
    VelmorantExpenseEntryCategorySnapshot expenses;
    VelmorantExpenseCapitalAuditPermissionSnapshot audit;
    VelmorantCashCapitalSummarySnapshot cash;
  };
  // Takes the five reads together, so the same set can be made in each state of the figures:
  // stale, rebuilt, and kept up by later saves.
  const auto read = [&] {
    return TabReads{controller->goldMoneyRowCounts(), controller->buildGoldCapitalMovementSnapshot(),
                    controller->buildGoldExpenseEntryCategorySnapshot(QStringLiteral("rent")),
                    controller->buildGoldExpenseCapitalAuditPermissionSnapshot(),
                    controller->goldCashCapitalSummarySnapshot()};
  };
  // Compares part by part, so that a failure names the read that differs.
  const auto expectSame = [](const TabReads& got, const TabReads& expected) {
    EXPECT_EQ(got.counts, expected.counts);
    EXPECT_EQ(got.capital, expected.capital);
    EXPECT_EQ(got.expenses, expected.expenses);
    EXPECT_EQ(got.audit, expected.audit);
    EXPECT_EQ(got.cash, expected.cash);
  };
  const TabReads plain = read();
  EXPECT_EQ(plain.counts, GoldMoneyRowCounts::ofRecords(controller->goldExpenses(),
                                                        controller->goldCapitalMovements()));
  // One expense was saved through the controller and three were inserted directly, which makes
  // four, of which one is protected.
  EXPECT_EQ(plain.counts.expenseCount, 4);
  EXPECT_EQ(plain.counts.protectedExpenseCount, 1);
  EXPECT_EQ(plain.expenses.atomicCoverageLabel(),
            QStringLiteral("1 of 4 expense row(s) are protected"));
  EXPECT_FALSE(plain.audit.allTransactionalRowsAudited());

  controller->rebuildGoldLedgerFigures({});
  ASSERT_FALSE(controller->goldLedgerFiguresNeedRebuild());
  // The rebuild may change how the numbers are obtained but not the numbers: the reads now based
  // on figures must equal those made over the records a moment ago.
  expectSame(read(), plain);

  // Saves through the controller keep the figures; the records agree.
  controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 7.5));
  controller->recordGoldCapitalMovement(capitalAdditionForm());
  ASSERT_FALSE(controller->goldLedgerFiguresNeedRebuild());
  const TabReads kept = read();
  EXPECT_EQ(kept.counts, GoldMoneyRowCounts::ofRecords(controller->goldExpenses(),
                                                       controller->goldCapitalMovements()));
  EXPECT_EQ(kept.counts.expenseCount, 5);
  EXPECT_EQ(kept.counts.protectedExpenseCount, 2);
  // The permission is taken from the snapshot under test, because the records do not say whether
  // the user may manage capital. The rest is worked out from the records.
  EXPECT_EQ(kept.capital, VelmorantCapitalMovementSnapshot::fromLocalReadModels(
                              controller->latestGoldCapitalState(),
                              controller->goldCapitalMovements(), kept.capital.canManage()));

  // The tabs' one read gives what the single reads give.
  for (const bool expensePart : {false, true}) {
    for (const bool capitalPart : {false, true}) {
      SCOPED_TRACE(std::to_string(expensePart) + std::to_string(capitalPart));
      // An absent query leaves that part out, whereas an empty one asks for the part without
      // narrowing it. Passing an empty text where no part is wanted would therefore change the
      // result.
      const GoldExpenseCapitalReads both = controller->readGoldExpenseCapital(
          expensePart ? std::optional(QStringLiteral("rent")) : std::nullopt,
          capitalPart ? std::optional(QString()) : std::nullopt);
      EXPECT_EQ(both.expenseEntry.has_value(), expensePart);
      EXPECT_EQ(both.capitalMovement.has_value(), capitalPart);
      EXPECT_EQ(both.cashCapital.has_value(), capitalPart);
      if (expensePart) {
        EXPECT_EQ(*both.expenseEntry, kept.expenses);
        EXPECT_EQ(goldIdsOf(both.expenses),
                  goldIdsOf(controller->findGoldExpenses(QStringLiteral("rent"))));
        EXPECT_EQ(goldIdsOf(both.categories),
                  goldIdsOf(controller->findGoldExpenseCategories(QStringLiteral("rent"))));
      }
      if (capitalPart) {
        EXPECT_EQ(*both.capitalMovement, kept.capital);
        EXPECT_EQ(*both.cashCapital, kept.cash);
        EXPECT_EQ(both.latestCapital, controller->latestGoldCapitalState());
        EXPECT_EQ(goldIdsOf(both.movements), goldIdsOf(controller->findGoldCapitalMovements({})));
      }
      // The audit is expected in all four combinations, also when neither part was asked for. The
      // assertion guards the dereference that follows.
      ASSERT_TRUE(both.audit.has_value());
      EXPECT_EQ(*both.audit, kept.audit);
    }
  }
}

TEST_F(ControllerGoldReads, TheProtectionSnapshotReadsTheQueueAndTheLastBackup) {
  // Read before the save, because starting up and signing in may have queued tasks already. The
  // check further down counts from here and does not assume an empty queue.
  const std::int64_t queued = controller->syncOverview().queuedCount;
  controller->recordGoldExpense(expenseForm(QStringLiteral("Rent"), 40));
  struct Case {
    std::optional<BackupDestinationStatus> documents;  // none: no backup run yet
    QString status;
    QString headline;
  };
  forEachCase<Case>(
      {{std::nullopt, "Not run today", "Backup not run yet"},
       {BackupDestinationStatus::created, "OK", "Documents backup ready"},
       {BackupDestinationStatus::failed, "Failed", "Documents backup failed"},
       {BackupDestinationStatus::notAvailable, "Not run today", "Backup not run yet"}},
      [&](const Case& c) {
        // A reference into the controller's state, so each case replaces the result of the last
        // backup in place. It is reset first, since the first case stands for a shop where no
        // backup has run.
        std::optional<OperationalBackupResult>& last = Access::state(*controller).lastBackupResult;
        last.reset();
        if (c.documents) {
          last = OperationalBackupResult{.documents = {.label = QStringLiteral("Documents"),
                                                       .status = *c.documents,
                                                       .backupPath = std::nullopt,
                                                       .message = std::nullopt},
                                         .removable = BackupDestinationResult::noRemovableDrive()};
        }
        const VelmorantDashboardProtectionSnapshot protection =
            controller->goldDashboardProtectionSnapshot();
        EXPECT_EQ(protection.queuedCount(), queued + 2);  // the expense's two tasks
        EXPECT_EQ(protection.alertCount(), 0);
        EXPECT_EQ(protection.reviewRequiredCount(), 0);
        EXPECT_EQ(protection.documentsBackupStatus(), c.status);
        EXPECT_EQ(protection.removableDriveBackupStatus(),
                  controller->pendriveProtectionStatusLabel());
        EXPECT_EQ(protection.backupHeadline(), c.headline);
      });
}

TEST_F(ControllerGoldReads, ReceiptLayoutsAreInContractThenGroupOrder) {
  testing::GoldLedgerFixture ledger(Access::store(*controller));
  int n = 0;
  // Inserted with rising creation times in an order that is neither that of the result nor its
  // reverse, so the result cannot come from the order of insertion.
  for (const auto& [contract, group] : std::vector<std::pair<QString, QString>>{
           {"gold_supplier_selling_output_contract", "Receipts"},
           {"gold_customer_buying_receipt_output_contract", "Reprints"},
           {"gold_customer_buying_receipt_output_contract", "Receipts"},
           {"Gold_capital_output_contract", "Capital"}}) {
    GoldReceiptReportOutputDescriptor::Fields fields = testing::outputDescriptorFields(contract);
    fields.reportGroup = group;
    fields.sourceArtifactFile = QStringLiteral("rpt%1.Dsr").arg(n);
    ledger.insert(testing::goldOutputRecord(QStringLiteral("out-%1").arg(n), rowScope(), fields,
                                            clock.now().addSeconds(n)));
    ++n;
  }
  std::vector<QString> order;
  for (const auto& output : controller->goldReceiptReportOutputs()) {
    order.push_back(output.descriptor.outputContract() + u'/' + output.descriptor.reportGroup());
  }
  // The capital "G" sorts before the small "g" in character order, which brings the capital
  // contract to the front. Within one contract the group decides: "Receipts" before "Reprints".
  EXPECT_EQ(order, (std::vector<QString>{"Gold_capital_output_contract/Capital",
                                         "gold_customer_buying_receipt_output_contract/Receipts",
                                         "gold_customer_buying_receipt_output_contract/Reprints",
                                         "gold_supplier_selling_output_contract/Receipts"}));
}

TEST_F(ControllerGoldReads, YearAndMonthChoicesFollowTheLocalCalendar) {
  // 12:00 UTC on 31 December 2025 is already 1 January 2026 here.
  clock.set(UtcDateTime::fromUtcFields(2025, 12, 31, 12, 0));
  // The choices are next year, this year and last year, newest first. Taken from the UTC date,
  // which is still in 2025, they would begin with 2026.
  EXPECT_EQ(controller->goldBusinessYearOptions(), QStringList({"2027", "2026", "2025"}));
  QStringList months;
  // Thirteen months reach back to the same month a year earlier. The list is built from the first
  // of the month, so shorter months cannot shift it, and the two checks below pin its ends to
  // fixed texts.
  for (int i = 0; i < 13; ++i) {
    months.append(QDate(2026, 1, 1).addMonths(-i).toString(QStringLiteral("yyyy-MM")));
  }
  EXPECT_EQ(months.front(), QStringLiteral("2026-01"));
  EXPECT_EQ(months.back(), QStringLiteral("2025-01"));
  EXPECT_EQ(controller->goldBusinessMonthOptions(), months);

  GoldCapitalMovementForm old = capitalAdditionForm();
  old.legacyYear = 2019;
  old.legacyMonthLabel = QStringLiteral("2019-06");
  controller->recordGoldCapitalMovement(old);
  // Moves the clock so the saves have different times, which makes "newest first" definite for the
  // labels that follow.
  clock.advanceSeconds(1);
  controller->recordGoldCapitalMovement(capitalAdditionForm());  // 2026, "March"
  GoldExpenseForm expense = expenseForm(QStringLiteral("Rent"), 5);
  expense.legacyMonthLabel = QStringLiteral("MARCH ");
  controller->recordGoldExpense(expense);
  clock.advanceSeconds(1);
  // This month lies among the thirteen already offered, so the newest expense must add nothing to
  // the list. The label "MARCH " of the earlier expense is trimmed and, being read before the
  // capital movements, wins over their "March".
  expense.legacyMonthLabel = QStringLiteral("2025-06");
  controller->recordGoldExpense(expense);

  EXPECT_EQ(controller->goldBusinessYearOptions(), QStringList({"2027", "2026", "2025", "2019"}));
  // Expenses newest first, then capital movements; a month already listed
  // in any letter case is not listed again.
  EXPECT_EQ(controller->goldBusinessMonthOptions(), months + QStringList({"MARCH", "2019-06"}));
}

TEST_F(ControllerGoldReads, PaymentModesAreListedOnceEachInUpperCase) {
  controller->updatePaymentMethodEnabled(PaymentMethod::other, true);
  controller->updateCustomPaymentMethodLabel(QStringLiteral("Gold loan"));
  stockAndCapital();
  GoldBuyingTransactionForm buy = buyForm(QStringLiteral("R-2"));
  buy.paymentMode = QStringLiteral("cash");
  controller->recordGoldBuyingTransaction(buy);
  buy = buyForm(QStringLiteral("R-3"));
  // Trimmed and put in upper case this becomes "MOMO". Whether it is a new choice depends on the
  // shop's mobile money number, which the two expectations below differ in.
  buy.paymentMode = QStringLiteral(" Momo ");
  controller->recordGoldBuyingTransaction(buy);
  GoldAccountMovementForm payment = paymentForm();
  payment.paymentMode = QStringLiteral("Bank Draft");
  controller->recordGoldAccountMovement(payment);

  // Pins the enabled methods first, since the expected list contains choices that depend on them.
  // If the defaults change, the failure points here and not at the list of modes.
  QStringList enabled;
  for (const PaymentMethod method : controller->enabledPaymentMethods()) {
    enabled.append(paymentMethodName(method));
  }
  ASSERT_EQ(enabled, (QStringList{"card", "cash", "mobileMoney", "other"}));
  Access::state(*controller).storeProfile.mobileMoneyNumber = std::nullopt;
  const QStringList withoutMobileNumber = controller->goldPaymentModeOptions();
  // Without a number, MOMO is not among the standing choices and is listed because a buy used it,
  // ahead of the movement's BANK DRAFT. The buy paid in "cash" adds nothing, as CASH is there
  // already.
  EXPECT_EQ(withoutMobileNumber,
            (QStringList{"CASH", "BANK TRANSFER", "CHEQUE", "CARD/POS", "MOBILE MONEY",
                         "OTHER/CUSTOM", "GOLD LOAN", "MOMO", "BANK DRAFT"}));

  Access::state(*controller).storeProfile.mobileMoneyNumber = QStringLiteral("0244000000");
  // With a number, MOMO moves up to second place, and the buy that used it no longer adds an entry
  // of its own.
  EXPECT_EQ(controller->goldPaymentModeOptions(),
            (QStringList{"CASH", "MOMO", "BANK TRANSFER", "CHEQUE", "CARD/POS", "MOBILE MONEY",
                         "OTHER/CUSTOM", "GOLD LOAN", "BANK DRAFT"}));
}

TEST_F(ControllerGoldReads, RecordedByNamesTheOperatorTheStaffAndTheExpenseRecorders) {
  const SyncContext& scope = controller->syncContext();
  const auto staff = [&](const QString& id, const QString& username, const QString& name,
                         bool active) {
    Access::repository(*controller)
        .saveUser(UserAccount{.id = id,
                              .username = username,
                              .displayName = name,
                              .role = UserRole::cashier,
                              .tenantId = scope.tenantId,
                              .storeId = scope.storeId,
                              .branchId = scope.branchId,
                              .deviceId = scope.deviceId,
                              .isActive = active});
  };
  staff(QStringLiteral("u1"), QStringLiteral("adwoa"), QStringLiteral("Adwoa Boateng"), true);
  // The display name is blank, so this person appears by username alone. Ordered by display name
  // the blank sorts first, which is why "kofi" stands before "Adwoa Boateng" in the result.
  staff(QStringLiteral("u2"), QStringLiteral("kofi"), QStringLiteral(" "), true);
  staff(QStringLiteral("u3"), QStringLiteral("gone"), QStringLiteral("Left Us"), false);
  // Two of the three recorders repeat names already listed, in another letter case: "KOFI" the
  // username and "test OWNER" the operator. Just "Esi" is new and goes to the end.
  for (const char* recorder : {"KOFI", "test OWNER", "Esi"}) {
    GoldExpenseForm expense = expenseForm(QStringLiteral("Rent"), 5);
    expense.currentUser = QString::fromUtf8(recorder);
    controller->recordGoldExpense(expense);
    clock.advanceSeconds(1);
  }
  // The operator, the active staff (in the staff list's order, by display
  // name) with name then username, then the recorders of the newest
  // expenses first; blanks skipped, once each ignoring case.
  EXPECT_EQ(controller->goldRecordedByOptions(),
            QStringList({"Test owner", "kofi", "Adwoa Boateng", "adwoa", "Esi"}));
}

// The texts once each as the choice lists keep them: trimmed, blanks
// skipped, a text equal to one already listed (ignoring case when asked)
// skipped; `listed` comes first.
QStringList goldOptionsOnceEach(QStringList listed, const QStringList& texts,
                                Qt::CaseSensitivity sensitivity) {
  std::set<QString> seen;
  const auto key = [&](const QString& text) {
    return sensitivity == Qt::CaseInsensitive ? text.toLower() : text;
  };
  // The starting texts go into the set first, so a later text equal to one of them is not added.
  // They are kept as they are, without trimming.
  for (const QString& text : listed) seen.insert(key(text));
  for (const QString& raw : texts) {
    const QString text = trimText(raw);
    // The blank test comes first, so a blank text does not enter the set. A text that passes is
    // added in its own spelling while the set holds its key, which means the first spelling met
    // wins.
    if (!text.isEmpty() && seen.insert(key(text)).second) listed.append(text);
  }
  return listed;
}

TEST_F(ControllerGoldReads, ChoiceListsGiveExactlyWhatTheWholeListsGive) {
  // The lists of an empty ledger: what every list starts with.
  const QStringList modesHead = controller->goldPaymentModeOptions();
  // Has to be read while the ledger is empty, like the lists beside it. Read after the inserts,
  // the start would already contain the ledger's texts, and the comparison below would hide
  // entries missing at the end.
  const QStringList monthsHead = controller->goldBusinessMonthOptions();
  const QStringList namesHead = controller->goldRecordedByOptions();

  testing::GoldLedgerFixture ledger(Access::store(*controller));
  const UtcDateTime base = clock.now();
  // The list has variants of one text in different letter case, so the result depends on removing
  // duplicates after the texts are put in a common form, not before.
  const QStringList modes = {QStringLiteral("Cash"),          QStringLiteral("MoMo"),
                             QStringLiteral("momo"),          QStringLiteral("Bank Draft"),
                             QStringLiteral("BANK DRAFT"),    QStringLiteral("Gold loan"),
                             QStringLiteral("cheque"),        QStringLiteral("Barter")};
  const QStringList names = {QStringLiteral("Esi"), QStringLiteral("ESI"), QStringLiteral("Kofi"),
                             QStringLiteral("kofi"), QStringLiteral("Adwoa Boateng")};
  const QStringList months = {QStringLiteral("March"), QStringLiteral("MARCH"),
                              QStringLiteral("2019-06"), QStringLiteral("march"),
                              QStringLiteral("2026-03"), QStringLiteral("Harmattan")};
  constexpr int kRows = 40;
  // Written out of order; three rows at each creation time, each three on
  // one date (so ties fall to the table's order), every fifth reversed and
  // updated later. Some rows belong to another device or store (not read)
  // and some to no device (read); their texts are their own.
  for (int step = 0; step < kRows; ++step) {
    const int j = (step * 7) % kRows;
    const UtcDateTime created = base.addSeconds(j / 3);
    const UtcDateTime updated = j % 5 == 0 ? created.addSeconds(3600) : created;
    const QString date = QStringLiteral("2026-03-0%1").arg(1 + (j / 6) % 4);
    testing::GoldRowScope scope = rowScope();
    QString own;
    // The first branch takes rows 4, 13, 22 and 31, the second 6, 19 and 32, the third 5, 16, 27
    // and 38. Of the 40 rows, 33 are thus in the terminal's reach: 29 of its own and 4 without a
    // device.
    if (j % 9 == 4) {
      scope.deviceId = QStringLiteral("another-device");
      own = QStringLiteral("Other device %1").arg(j);
    } else if (j % 13 == 6) {
      scope.storeId = QStringLiteral("another-store");
      own = QStringLiteral("Other store %1").arg(j);
    } else if (j % 11 == 5) {
      scope.deviceId = std::nullopt;
      own = QStringLiteral("No device %1").arg(j);
    }
    // A row with its own text uses it everywhere, so a row read from the wrong scope shows up by
    // name. For the others the shift makes a buy, a sale and a movement with the same number start
    // at different modes.
    const auto pick = [&](const QStringList& list, int shift) {
      return own.isEmpty() ? list.at((j + shift) % list.size()) : own;
    };
    const auto stamp = [&](auto record) {
      record.createdAt = created;
      record.updatedAt = updated;
      record.isReversed = j % 5 == 0;
      return record;
    };
    GoldBuyingInput::Fields buy = testing::buyFields(GoldBuyingTransactionType::customerGold,
                                                     10 + j, 0.5, 5400, 1, 100, 0);
    buy.transactionAtText = date + QStringLiteral("T10:00:00.000Z");
    buy.paymentMode = pick(modes, 0);
    ledger.insert(
        stamp(testing::goldBuyingRecord(QStringLiteral("buy-%1").arg(j), scope, buy, created)));
    GoldSellingInput::Fields sale = testing::sellFields(GoldSellingTransactionType::supplierGold,
                                                        20 + j, 1, 5600, 100, 0);
    sale.transactionAtText = buy.transactionAtText;
    sale.paymentMode = pick(modes, 3);
    ledger.insert(
        stamp(testing::goldSellingRecord(QStringLiteral("sale-%1").arg(j), scope, sale, created)));
    GoldAccountMovementInput::Fields movement = testing::movementFields(
        GoldAccountMovementType::customerPayment, QStringLiteral("P-%1").arg(j % 3), 50 + j);
    movement.movementAtText = buy.transactionAtText;
    movement.paymentMode = pick(modes, 5);
    ledger.insert(stamp(testing::goldAccountMovementRecord(QStringLiteral("move-%1").arg(j),
                                                           scope, movement, created)));
    GoldExpenseInput::Fields expense = testing::expenseFields(QStringLiteral("Utilities"), 10 + j);
    expense.expenseDateText = date;
    expense.currentUser = pick(names, 0);
    // The longest own text, such as "Other device 13", has 15 characters, so the cut leaves these
    // labels whole and they can still be recognised in the result.
    expense.legacyMonthLabel = pick(months, 0).left(15);
    ledger.insert(
        stamp(testing::goldExpenseRecord(QStringLiteral("exp-%1").arg(j), scope, expense, created)));
    GoldCapitalMovementInput::Fields capital =
        testing::capitalFields(GoldCapitalMovementType::addition, date);
    capital.legacyMonthLabel = pick(months, 2).left(15);
    // Ordinary rows use the years 2017 to 2020. The others get 1990 + j, for instance 1994 for row
    // 4 of another device, a year that would stand out in the choices if that row were read.
    capital.legacyYear = own.isEmpty() ? 2017 + j % 4 : 1990 + j;
    ledger.insert(
        stamp(testing::goldCapitalRecord(QStringLiteral("cap-%1").arg(j), scope, capital, created)));
  }
  // Stored texts as other writers left them: blanks around them, a draft
  // without a payment mode or with a blank one (read as cash), a year
  // stored as text.
  SQLite::Database& db = Access::store(*controller).connection();
  // The rows changed here are all ones the terminal reads: 38 has no device, and the rest carry
  // the terminal's own scope. Changing a row of another device or store would test nothing.
  for (const char* statement :
       {"UPDATE gold_buying_transactions SET domain_draft_json = json_set(domain_draft_json, "
        "'$.input.paymentMode', ' barter ') WHERE id = 'buy-11'",
        "UPDATE gold_buying_transactions SET domain_draft_json = json_remove(domain_draft_json, "
        "'$.input.paymentMode') WHERE id = 'buy-17'",
        "UPDATE gold_selling_transactions SET domain_draft_json = json_set(domain_draft_json, "
        "'$.input.paymentMode', '  ') WHERE id = 'sale-2'",
        "UPDATE gold_account_movements SET payment_mode = ' gold LOAN ' WHERE id = 'move-1'",
        "UPDATE gold_expenses SET created_by_legacy_user = ' esi  ', legacy_month_label = "
        "' harmattan' WHERE id = 'exp-33'",
        "UPDATE gold_capital_movements SET legacy_year = '2016', legacy_month_label = '2019-06 ' "
        "WHERE id = 'cap-38'"}) {
    db.exec(statement);
  }

  // Collects one text from each record's draft in the order of the list. Keeping that order
  // matters, because the first spelling met is the one that stays.
  const auto texts = [](const auto& records, auto textOf) {
    QStringList all;
    for (const auto& record : records) all.append(textOf(record.draft.input()));
    return all;
  };
  // Already trims and raises the case, so the comparison of payment modes can be case-sensitive.
  // Months and names keep their spelling and are compared without regard to case instead.
  const auto modeOf = [](const auto& input) { return trimText(input.paymentMode()).toUpper(); };
  const auto monthOf = [](const auto& input) { return input.legacyMonthLabel(); };
  // 33 buys are in reach. More than 25 are needed, so that choices drawn from a find's limited
  // result would differ from those of the whole list.
  ASSERT_GT(controller->goldBuyingTransactions().size(), 25U);
  // Buys come first, then sales, then movements, each in its list's order. Swapping the parts
  // would change the order in which modes outside the starting list appear.
  EXPECT_EQ(controller->goldPaymentModeOptions(),
            goldOptionsOnceEach(modesHead,
                                texts(controller->goldBuyingTransactions(), modeOf) +
                                    texts(controller->goldSellingTransactions(), modeOf) +
                                    texts(controller->goldAccountMovements(), modeOf),
                                Qt::CaseSensitive));
  EXPECT_EQ(controller->goldBusinessMonthOptions(),
            goldOptionsOnceEach(monthsHead,
                                texts(controller->goldExpenses(), monthOf) +
                                    texts(controller->goldCapitalMovements(), monthOf),
                                Qt::CaseInsensitive));
  EXPECT_EQ(controller->goldRecordedByOptions(),
            goldOptionsOnceEach(namesHead,
                                texts(controller->goldExpenses(),
                                      [](const auto& input) { return input.currentUser(); }),
                                Qt::CaseInsensitive));
  // A set ordered from high to low removes repeated years and gives the order of the choices in
  // one go. It starts with the three years offered around 2026, the clock's year in this fixture.
  std::set<std::int64_t, std::greater<>> years{2025, 2026, 2027};
  for (const auto& capital : controller->goldCapitalMovements()) {
    years.insert(capital.draft.input().legacyYear());
  }
  QStringList yearTexts;
  for (const std::int64_t year : years) yearTexts.append(QString::number(year));
  EXPECT_EQ(controller->goldBusinessYearOptions(), yearTexts);
  // What the ledger holds shows: the first variant of a text in the lists'
  // order, rows without a device, never another device's or store's.
  const QStringList listed = controller->goldPaymentModeOptions() +
                             controller->goldBusinessMonthOptions() +
                             controller->goldRecordedByOptions();
  EXPECT_TRUE(listed.contains(QStringLiteral("BARTER")));
  EXPECT_TRUE(listed.contains(QStringLiteral("NO DEVICE 5")));
  // Looked up in upper case because it would appear among the payment modes. The store's text on
  // the next line keeps its own case, as it would appear among the months and the recorders.
  EXPECT_FALSE(listed.contains(QStringLiteral("OTHER DEVICE 4")));
  EXPECT_FALSE(listed.contains(QStringLiteral("Other store 6")));
  EXPECT_TRUE(controller->goldBusinessYearOptions().contains(QStringLiteral("2016")));

  // A scope without a store (read without the index's seek) gives what its
  // whole list gives too.
  SqliteLocalStore& store = Access::store(*controller);
  // Just the tenant is set, so rows of the other store and the other device now belong to the
  // result, unlike in the controller's lists above.
  const StoreScopeFilter tenantOnly{.tenantId = rowScope().tenantId};
  // Sorts a copy by creation time, newest first. The sort is stable, so the three rows sharing a
  // creation time stay in the order the store gave them, which decides whose spelling comes first.
  const auto newest = [](auto records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    return records;
  };
  // Both sides pass through the same removal of duplicates, so the narrowed read may return
  // several records for one mode. What has to agree is the resulting texts and their order.
  EXPECT_EQ(goldOptionsOnceEach({}, texts(firstGoldBuyingTransactionsByPaymentMode(store, tenantOnly),
                                         modeOf),
                                Qt::CaseSensitive),
            goldOptionsOnceEach({}, texts(newest(store.getGoldBuyingTransactions(tenantOnly)),
                                         modeOf),
                                Qt::CaseSensitive));
  // The same comparison for month labels, without regard to case, because here the spelling is
  // kept: the first record for a label must bring the same spelling as the whole list does.
  EXPECT_EQ(goldOptionsOnceEach({}, texts(firstGoldExpensesByMonthLabel(store, tenantOnly),
                                         monthOf),
                                Qt::CaseInsensitive),
            goldOptionsOnceEach({}, texts(newest(store.getGoldExpenses(tenantOnly)), monthOf),
                                Qt::CaseInsensitive));
}

}  // namespace
}  // namespace velmorant
