/*
 * Pins down how the gold summary helpers turn amounts and date texts into what a report shows. The
 * amount tests go from one rounded figure to exact sums, where the text must follow the decimals
 * typed rather than the doubles that hold them. The date tests build on one another:
 * compareGoldDateTexts sets the order, and sortByGoldDateText is held against a stable sort that
 * uses it. Business dates follow another rule, the greatest text by code units. The last tests
 * hand fixture rows straight to the helpers and check which record or sum comes back.
 */
#include "data_local/gold/gold_report_summary_helpers.h"
#include "core_domain/number_text.h"
#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_exact_amount.h"

#include "gold_summary_test_support.h"
#include "support/fixed_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldRowScope;
using testing::LocalZone;
using Capital = GoldCapitalMovementType;

// Handed to the fixture rows as their last argument. It is later than the dates these rows are
// entered under, so a helper that took it for a row's date would miss the expected values.
const UtcDateTime kUpdated = UtcDateTime::fromUtcFields(2024, 6, 1);

TEST(GoldReportAmounts, RoundTheDecimalHalvesAwayFromZeroAndNeverReadMinusZero) {
  struct Case {
    double value;
    QString text;
  };
  forEachCase<Case>(
      {{0.125, "0.13"},
       // The decimal typed, not the double a hair below it.
       {1.005, "1.01"},
       {-0.004, "0.00"},
       {2.5, "2.50"},
       {-1.5, "-1.50"},
       {0, "0.00"},
       {1500, "1500.00"}},
      [](const Case& c) { EXPECT_EQ(gold_summary::reportNullableAmount(c.value), c.text); });
  // An absent amount gets words of its own, so it can't be mistaken for a true zero, which reads
  // "0.00".
  EXPECT_EQ(gold_summary::reportNullableAmount(std::nullopt), "not available");
}

TEST(GoldReportAmounts, TotalsAreTheExactSumRoundedHalfAwayFromZero) {
  struct Case {
    const char* name;
    std::vector<double> amounts;
    QString text;
  };
  forEachCase<Case>(
      {// The double sum is 190360.89500000002, the double nearest the exact
       // 190360.895 lies below it: neither decides, the exact sum does.
       {"three debits", {601.255, 19791.64, 169968.00}, "190360.90"},
       {"their negatives", {-601.255, -19791.64, -169968.00}, "-190360.90"},
       {"one half-cent amount", {1.005}, "1.01"},
       {"a half cent made of many tenths", {0.1, 0.2, 0.3, 0.4, 0.005}, "1.01"},
       {"just under a half cent", {0.1, 0.2, 0.0049}, "0.30"},
       {"a half cent cancelled out", {601.255, -601.25}, "0.01"},
       {"less than half a cent below zero", {0.001, -0.005}, "0.00"},
       {"nothing", {}, "0.00"}},
      [](const Case& c) {
        // Two routes must agree on the same text. goldExactTotal hands back a double that
        // figureText rounds, while GoldExactAmount keeps the running sum exact and rounds once in
        // toDecimal(2). Rounding each amount first would be wrong: 0.001 and -0.005 would give
        // 0.00 and -0.01, while their exact sum -0.004 reads "0.00".
        SCOPED_TRACE(c.name);
        const double total = goldExactTotal(c.amounts);
        EXPECT_EQ(figureText(total), c.text);
        GoldExactAmount exact;
        for (const double amount : c.amounts) exact += GoldExactAmount::ofDouble(amount);
        EXPECT_EQ(exact.toDecimal(2).toFixedString(), c.text);
      });
  // Grams at three decimals.
  EXPECT_EQ(figureText(goldExactTotal({390.50, 294.68, -344.14}), 3), "341.040");
  // At three digits the tie sits on the fourth decimal, and it goes away from zero as it does for
  // amounts.
  EXPECT_EQ(figureText(0.0005, 3), "0.001");
  // A figure that is not a number is shown as it is.
  EXPECT_EQ(figureText(goldExactTotal({1.0, std::nan("")}), 2), "NaN");
}

// Figures the counter works out in doubles, summed as they read: a month of
// them adds up to the decimal they stand for, where the double sum drifts.
TEST(FigureSums, AddTheFiguresAsTheyReadExactlyWhateverTheirNumber) {
  // 136.70 less its 5 % discount, the double 129.86499999999998, 3,001
  // times: 389724.865, which the plain double sum reads as .86.
  const double taxable = 136.7 - 5.0 / 100 * 136.7;
  FigureSum month;
  double plain = 0;
  // Both sums are fed the very same double, so a difference at the end comes from the adding
  // alone. The exact result 389724.865 is a tie at two digits, where the slightest loss turns the
  // last digit from 7 to 6.
  for (int i = 0; i < 3001; ++i) {
    month.add(taxable);
    plain += taxable;
  }
  EXPECT_EQ(figureText(month.value()), "389724.87");
  EXPECT_EQ(figureText(plain), "389724.86");  // the drift this sum is for

  struct Case {
    const char* name;
    std::vector<double> amounts;
    QString text;
    // One case asks for 11 digits: at two digits a surviving 10^-10 and a lost one would both read
    // "0.00".
    int digits = 2;
  };
  // The bill is 811.38 + 3.00 + 41.52 = 855.90, and 5 % of it is 42.795. With the other discount,
  // 6.835, the sum is exactly 49.63; rounding each part first would give 42.80 + 6.84 = 49.64.
  const double discount = 5.0 / 100 * (6 * 135.23 + 3 * 1.00 + 3 * 13.84);  // 42.795
  forEachCase<Case>(
      {{"two discounts on half a pesewa", {discount, 5.0 / 100 * 136.7}, "49.63"},
       {"a refund takes one back", {discount, -discount, discount}, "42.80"},
       {"their negatives", {-discount, -(5.0 / 100 * 136.7)}, "-49.63"},
       {"3 x 1.15 and 0.1 + 0.2", {3 * 1.15, 0.1 + 0.2}, "3.75"},
       {"less than half a pesewa below zero", {0.001, -0.005}, "0.00"},
       {"nothing", {}, "0.00"},
       // Beyond 128 bits: 10^30 and 10^-10 at one scale.
       {"a tenth of a nano beside 10^30 taken away", {1e30, 1e-10, -1e30}, "0.00000000010", 11},
       {"not a number", {1.0, std::nan(""), 2.0}, "NaN"}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        FigureSum sum;
        for (const double amount : c.amounts) sum.add(amount);
        // A single NaN decides the whole sum, even when ordinary numbers are added after it.
        EXPECT_EQ(figureText(sum.value(), c.digits), c.text);
      });
}

TEST(GoldDateTexts, CompareInstantsWhenBothReadAndTextsOtherwise) {
  struct Case {
    const char* name;
    QString newer;
    QString older;
  };
  const std::vector<Case> cases = {
      {"a plain date is midnight, after hours of the day before", "2024-03-01", "2024-02-29T09:00"},
      {"a plain date is before hours of its own day", "2024-03-01T09:00", "2024-03-01"},
      {"instants, not texts, when both read", "2024-03-01T08:00:00Z", "20240301T070000Z"},
      {"day/month/year is compared as text", "31/05/24", "2024-05-01"},
      {"two unread texts as texts, whatever they mean", "31/05/24", "01/06/24"},
      // The text that reads stands for its UTC form: 05:00Z comes before
      // the typed 07, whatever its own text says.
      {"a read text against an unread one by its UTC form", "2024-03-01T07 in the morning",
       "2024-03-01T10:00:00+05:00"},
  };
  // In a POSIX zone text the sign counts hours west, so EAT-3 lies three hours east of UTC. The
  // order of these pairs must be the same in both zones.
  for (const char* zone : {"UTC", "EAT-3"}) {
    LocalZone local(zone);
    forEachCase(cases, [](const Case& c) {
      // Both directions are checked because a sort needs a comparison whose sign flips when its
      // arguments are swapped. The pair 08:00:00Z and 20240301T070000Z would come out the wrong
      // way round as plain texts, since '-' sorts before '0'.
      EXPECT_GT(compareGoldDateTexts(c.newer, c.older), 0);
      EXPECT_LT(compareGoldDateTexts(c.older, c.newer), 0);
    });
    // Different texts for one instant compare as equal: 10:00 at +02:00 is 08:00Z. The stable
    // order of the sorts below rests on this zero.
    EXPECT_EQ(compareGoldDateTexts("2024-03-01T10:00:00+02:00", "2024-03-01T08:00:00.000Z"), 0);
  }
}

// The two texts for 08:00Z must keep their order in both directions, so oldest first is not simply
// newest first reversed. The unread "31/05/24" is placed by its text, where '3' comes after the
// '2' of the others.
TEST(GoldDateTexts, SortStablyAndTakeTheFirstOfEquallyNewTexts) {
  std::vector<QString> dates = {"2024-03-01T08:00:00Z", "31/05/24", "2024-03-01T10:00:00+02:00",
                                "2024-02-29"};
  sortByGoldDateText(
      dates, [](const QString& date) { return date; }, true);
  EXPECT_EQ(dates, (std::vector<QString>{"31/05/24", "2024-03-01T08:00:00Z",
                                         "2024-03-01T10:00:00+02:00", "2024-02-29"}));
  sortByGoldDateText(
      dates, [](const QString& date) { return date; }, false);
  EXPECT_EQ(dates, (std::vector<QString>{"2024-02-29", "2024-03-01T08:00:00Z",
                                         "2024-03-01T10:00:00+02:00", "31/05/24"}));

  // Long lists with many equal dates and long cycles: the order a stable
  // sort of the same list gives, the records moved in place.
  std::uint32_t seed = 7;
  // The unsigned arithmetic wraps modulo 2^32 by definition, and the fixed seed gives the same
  // list on each run.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const bool newestFirst : {true, false}) {
    std::vector<std::pair<QString, int>> rows;
    // Days run from 01 to 09 only, so 500 rows share at most nine dates. The second member holds
    // the starting position, which makes a swap of two equal dates show up in the comparison with
    // expected.
    for (int i = 0; i < 500; ++i) {
      rows.emplace_back(QStringLiteral("2024-03-%1").arg(1 + next() % 9, 2, 10, QLatin1Char('0')),
                        i);
    }
    std::vector<std::pair<QString, int>> expected = rows;
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      const int compared = compareGoldDateTexts(a.first, b.first);
      return newestFirst ? compared > 0 : compared < 0;
    });
    sortByGoldDateText(
        rows, [](const std::pair<QString, int>& row) { return row.first; }, newestFirst);
    EXPECT_EQ(rows, expected);
  }

  // Absent and blank entries are passed over. The two March texts are the same instant, so the
  // first one met is returned, in its own wording and not in its UTC form.
  EXPECT_EQ(gold_summary::latestText({std::nullopt, "  ", "2024-03-01T10:00:00+02:00",
                                      "2024-03-01T08:00:00Z", "2024-02-28T23:00"}),
            "2024-03-01T10:00:00+02:00");
  // With no usable text left the answer is no value, not an empty or blank text.
  EXPECT_EQ(gold_summary::latestText({std::nullopt, " "}), std::nullopt);
}

// A stored date wins once trimmed, and a blank one counts as absent. Otherwise the date comes from
// the text as it was entered: 2024-05-01T00:30:00+03:00 is 21:30Z on 30 April, yet its business
// date stays 2024-05-01.
TEST(GoldBusinessDates, StoredDateFirstThenTheDateEveryWriteDerived) {
  struct Case {
    std::optional<QString> stored;
    QString dateText;
    QString businessDate;
  };
  const std::vector<Case> cases = {
      {"2024-05-02", "2024-05-01T17:00:00.000Z", "2024-05-02"},
      {" 2024-05-02 ", "2024-05-01", "2024-05-02"},
      {"  ", "2024-05-01", "2024-05-01"},
      // The day as entered, also east of UTC, where its UTC date is the day before.
      {std::nullopt, "2024-05-01", "2024-05-01"},
      {std::nullopt, "2024-05-01T00:30:00+03:00", "2024-05-01"},
      {std::nullopt, " 2024-05-01 09:00 ", "2024-05-01"},
      // A date without dashes is no business date: shorter than ten
      // characters, it is its own.
      {std::nullopt, "20240501", "20240501"},
      // Texts no write would take keep their own first ten characters.
      {std::nullopt, "31/05/24", "31/05/24"},
      {std::nullopt, "1 May 2024 at noon", "1 May 2024"},
  };
  for (const char* zone : {"UTC", "EAT-3"}) {
    LocalZone local(zone);
    forEachCase(cases, [](const Case& c) {
      EXPECT_EQ(gold_summary::recordBusinessDate(c.stored, c.dateText), c.businessDate);
    });
  }
}

TEST(GoldBusinessDates, LatestIsTheGreatestTextOfRecordsNotReversedElseTodayInUtc) {
  const GoldRowScope scope;
  auto mayFirst = testing::datedBuy("buy-1", scope, "2024-05-01", kUpdated);
  auto reversed = testing::datedBuy("buy-2", scope, "2024-05-03", kUpdated);
  // This row would be the latest by its text and by its stored date alike, so the results below
  // hold only if reversal is checked before either is used.
  reversed.isReversed = true;
  reversed.businessDate = QStringLiteral("2024-06-01");
  // A date written without dashes is shorter than ten characters and keeps
  // its own text, greater than any "2024-..." by code units.
  const auto typed = testing::datedSale("sale-1", scope, "20240430", kUpdated);
  EXPECT_EQ(gold_summary::latestBusinessDateFromTransactions({mayFirst, reversed}, {}),
            "2024-05-01");
  EXPECT_EQ(gold_summary::latestBusinessDateFromTransactions({mayFirst, reversed}, {typed}),
            "20240430");

  const auto payment =
      testing::datedMovement("mv-1", scope, GoldAccountMovementType::customerPayment, "C-1", 10,
                             "2024-05-04T10:00:00Z", kUpdated);
  const auto expense = testing::datedExpense("ex-1", scope, 10, "2024-05-02", kUpdated);
  EXPECT_EQ(
      gold_summary::latestBusinessDateFromCapitalCashExpense(
          {testing::datedCapital("cap-1", scope, Capital::initialization, "2024-05-03", kUpdated)},
          {}, {expense}, {payment}),
      "2024-05-04");

  // At 22:30Z it is already 01:30 on 15 December three hours east. The fallback must still give
  // the 14th, and a list with nothing but reversed rows falls back just as an empty one does.
  testing::FixedClock clock("2026-12-14T22:30:00.000Z");
  LocalZone east("EAT-3");
  EXPECT_EQ(gold_summary::latestBusinessDateFromTransactions({reversed}, {}), "2026-12-14");
  EXPECT_EQ(gold_summary::latestBusinessDateFromCapitalCashExpense({}, {}, {}, {}), "2026-12-14");
}

TEST(GoldSummaryHelpers, CapitalComponentsLatestStateAndInitialCapital) {
  const GoldRowScope scope;
  auto olderStart =
      testing::datedCapital("cap-0", scope, Capital::initialization, "2024-02-01", kUpdated);
  GoldCapitalMovementInput::Fields fields =
      testing::capitalFields(Capital::initialization, "2024-03-01");
  // Sets this start apart from the older one, which brings the remaining 5000 of the 12000
  // expected below. The older start is first in the list, so taking the first initialization met
  // would not give 7000.
  fields.initialCapitalAmount = 7000;
  const auto start = testing::goldCapitalRecord("cap-1", scope, fields, kUpdated);
  const auto addition =
      testing::datedCapital("cap-2", scope, Capital::addition, "2024-03-04", kUpdated);
  const auto deduction =
      testing::datedCapital("cap-3", scope, Capital::deduction, "2024-03-04", kUpdated);
  const std::vector records = {olderStart, start, addition, deduction};

  EXPECT_EQ(gold_summary::sumCapitalComponents(records, Capital::initialization), 12000.0);
  EXPECT_EQ(gold_summary::sumCapitalComponents(records, Capital::deduction), 500.0);
  EXPECT_EQ(gold_summary::sumCapitalComponents(records, Capital::addition), 600.0);
  // Of two states of one day the first met is the latest.
  EXPECT_EQ(gold_summary::latestCapitalState(records)->id, "cap-2");
  EXPECT_EQ(gold_summary::latestCapitalState({}), std::nullopt);
  EXPECT_EQ(gold_summary::latestInitialCapital(records), 7000.0);
  // An addition alone yields no initial capital at all, rather than a zero.
  EXPECT_EQ(gold_summary::latestInitialCapital({addition}), std::nullopt);
}

// With both parts blank the tenant is the one reported. Spaces alone count as blank, and the
// message quotes the text untrimmed.
TEST(GoldSummaryHelpers, ScopeCheckNamesTheTenantFirst) {
  struct Case {
    QString tenant;
    QString store;
    QString error;
  };
  forEachCase<Case>(
      {{"  ", "",
        "argument: Invalid argument (tenantId): is required for V4D-03 summary scope: \"  \""},
       {"tenant-1", " ",
        "argument: Invalid argument (storeId): is required for V4D-03 summary scope: \" \""},
       {"tenant-1", "store-1", "<no error>"}},
      [](const Case& c) {
        EXPECT_EQ(
            testing::readError([&] { gold_summary::validateSummaryScope(c.tenant, c.store); }),
            c.error);
      });
}

TEST(GoldSummaryHelpers, OutputByContractIsTheFirstInListOrder) {
  const GoldRowScope scope;
  const auto first = testing::goldOutputRecord(
      "out-1", scope, testing::outputDescriptorFields("gold_profit_output_contract"), kUpdated);
  const auto second = testing::goldOutputRecord(
      "out-2", scope, testing::outputDescriptorFields("gold_profit_output_contract"), kUpdated);
  // When two outputs carry the same contract, list position decides. The contract name is matched
  // with regard to case, and a miss gives no value.
  EXPECT_EQ(
      gold_summary::selectReportOutputByContract({first, second}, "gold_profit_output_contract")
          ->id,
      "out-1");
  EXPECT_EQ(gold_summary::selectReportOutputByContract({first}, "GOLD_PROFIT_OUTPUT_CONTRACT"),
            std::nullopt);
}

}  // namespace
}  // namespace velmorant
