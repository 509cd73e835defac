/*
 * Checks the money arithmetic of a sale: discount, tax, tax lines, total and notes for a cart,
 * then the tax lines rebuilt for a stored sale. Expected values are written out by hand and mostly
 * run as tables through forEachCase, with ghanaRules and breakdown supplying the usual inputs and
 * results. Tax lines are compared by position, so their order is part of what is tested. One test
 * sweeps many amounts instead, to show that the rounded parts still add up to the rounded tax.
 */
#include "sales/sale_amounts.h"

#include "core_domain/identity/store_profile.h"
#include "core_domain/settings/system_settings.h"
#include "sales/tests/sales_test_support.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::taxLine;

// The defaults meet every condition of the three-way split: country GH, rate 20 and a name that
// mentions VAT. Changing one of them would move most tables here onto the single-line path.
SaleAmountRules ghanaRules(double discountRate = 0, double taxRate = 20,
                           std::optional<QString> taxName = QStringLiteral("VAT")) {
  return SaleAmountRules{.discountRatePercent = discountRate,
                         .taxRatePercent = taxRate,
                         .countryCode = QStringLiteral("GH"),
                         .taxDisplayName = std::move(taxName)};
}

// The three rates, 15, 2.5 and 2.5, add up to the 20 % of ghanaRules. Only the amounts vary
// between cases; the order VAT, NHIL, GETFL matters because expectTaxLines compares index by
// index.
std::vector<SaleTaxLine> breakdown(double vat, double nhil, double getfund) {
  return {taxLine("VAT", "VAT", 15, vat), taxLine("NHIL", "NHIL", 2.5, nhil),
          taxLine("GETFL", "GETFund", 2.5, getfund)};
}

void expectTaxLines(const std::vector<SaleTaxLine>& actual,
                    const std::vector<SaleTaxLine>& expected) {
  // A size mismatch has to stop here, since the loop indexes both vectors. ASSERT_EQ leaves only
  // this helper, so the caller's later checks still run.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "tax line #" << i);
    EXPECT_EQ(actual[i].code, expected[i].code);
    EXPECT_EQ(actual[i].label, expected[i].label);
    EXPECT_DOUBLE_EQ(actual[i].ratePercent, expected[i].ratePercent);
    EXPECT_DOUBLE_EQ(actual[i].amount, expected[i].amount);
  }
}

// In the first row 100.00 less 10 % leaves 90.00, of which 15 % is 13.50 and 2.5 % is 2.25 twice:
// tax 18.00, total 108.00. A rate of 150 % takes off no more than the subtotal, so nothing is left
// to tax and no tax line appears.
TEST(SaleAmountsTest, CartSubtotalIsPricedWithTheShopsRates) {
  struct Case {
    const char* name;
    double subtotal;
    SaleAmountRules rules;
    double discount;
    double tax;
    std::vector<SaleTaxLine> taxLines;
    double totalDue;
    // Absent when there is neither discount nor tax, rather than an empty text. Amounts in the
    // notes show two decimals even where the discount itself is unrounded: 3.333 reads as 3.33.
    std::optional<QString> notes;
  };
  forEachCase<Case>(
      {
          {"10 % off, 20 % split three ways", 100.00, ghanaRules(10), 10.00, 18.00,
           breakdown(13.50, 2.25, 2.25), 108.00,
           QStringLiteral("Discount GHS 10.00; VAT/NHIL/GETFund GHS 18.00")},
          // NHIL: 0.025 × 1 × 100 = 2.5 rounds up; GETFund takes what is left.
          {"one cedi split", 1.00, ghanaRules(), 0, 0.20, breakdown(0.15, 0.03, 0.02), 1.20,
           QStringLiteral("VAT/NHIL/GETFund GHS 0.20")},
          {"rate 15 is one line",
           100.00,
           ghanaRules(10, 15),
           10.00,
           13.50,
           {taxLine("TAX", "VAT", 15, 13.50)},
           103.50,
           QStringLiteral("Discount GHS 10.00; VAT GHS 13.50")},
          {"discount above 100 % leaves nothing to pay",
           100.00,
           ghanaRules(150),
           100.00,
           0,
           {},
           0.00,
           QStringLiteral("Discount GHS 100.00")},
          {"untaxed shop", 12.50, SaleAmountRules{}, 0, 0, {}, 12.50, std::nullopt},
          {"blank tax name outside the breakdown",
           10.00,
           SaleAmountRules{.taxRatePercent = 12.5,
                           .countryCode = QStringLiteral("NG"),
                           .taxDisplayName = QStringLiteral("  ")},
           0,
           1.25,
           {taxLine("TAX", "Tax", 12.5, 1.25)},
           11.25,
           QStringLiteral("Tax GHS 1.25")},
          {"tax name trimmed on the line, kept in the notes",
           10.00,
           SaleAmountRules{.taxRatePercent = 10, .taxDisplayName = QStringLiteral(" Sales tax ")},
           0,
           1.00,
           {taxLine("TAX", "Sales tax", 10, 1.00)},
           11.00,
           QStringLiteral(" Sales tax  GHS 1.00")},
          // 33.33 % of 10.00 is 3.333: unrounded discount, tax on 6.667 rounded.
          {"discount is not rounded",
           10.00,
           SaleAmountRules{.discountRatePercent = 33.33, .taxRatePercent = 10},
           3.333,
           0.67,
           {taxLine("TAX", "Tax", 10, 0.67)},
           7.34,
           QStringLiteral("Discount GHS 3.33; Tax GHS 0.67")},
          {"empty cart", 0, ghanaRules(10), 0, 0, {}, 0, std::nullopt},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        const SaleAmounts amounts = saleAmountsForSubtotal(c.subtotal, c.rules);
        EXPECT_DOUBLE_EQ(amounts.subtotal, c.subtotal);
        EXPECT_DOUBLE_EQ(amounts.discount, c.discount);
        EXPECT_DOUBLE_EQ(amounts.tax, c.tax);
        expectTaxLines(amounts.taxLines, c.taxLines);
        // The total is rounded once, at the end: 10.00 - 3.333 + 0.67 is 7.337, which gives 7.34.
        EXPECT_DOUBLE_EQ(amounts.totalDue, c.totalDue);
        EXPECT_EQ(amounts.notes, c.notes);
      });
}

// Rounding each part alone could miss the rounded tax by a cent, so the last line takes the
// remainder. The sweep runs from 0.01 to 200.00; a step of 7 shares no factor with 100, so every
// ending from .00 to .99 comes up.
TEST(SaleAmountsTest, BreakdownAddsUpToTheTaxForAnyAmount) {
  const SaleAmountRules rules = ghanaRules();
  for (int cents = 1; cents <= 20000; cents += 7) {
    const double taxable = cents / 100.0;
    const std::vector<SaleTaxLine> lines = splitTaxComponents(taxable, rules);
    // Three lines are required even at 0.01, where the whole tax of 0.002 rounds to nothing.
    ASSERT_EQ(lines.size(), 3u);
    const double sum = lines[0].amount + lines[1].amount + lines[2].amount;
    // The sum is rounded first because adding binary fractions can drift in the last bits, and
    // ASSERT_EQ compares exactly.
    ASSERT_EQ(roundMoney(sum), taxForSubtotal(taxable, rules)) << "taxable " << taxable;
    // The remainder is at risk when NHIL rounds up and the tax rounds down. At 0.22 the tax is
    // 0.04, VAT 0.03 and NHIL 0.01 (from 0.0055), which leaves exactly 0 for GETFund.
    ASSERT_GE(lines[2].amount, 0) << "taxable " << taxable;
  }
}

// The rate has a small tolerance: 20.0009 passes and 20.002 does not. The country ignores letter
// case but is not trimmed, and an absent or blank tax name does not block the split, while an
// unrelated one such as "Sales tax" does.
TEST(SaleAmountsTest, BreakdownAppliesOnlyToAGhanaShopAtTwentyPercent) {
  struct Case {
    const char* country;
    double rate;
    std::optional<QString> taxName;
    bool applies;
  };
  forEachCase<Case>({{"GH", 20, QStringLiteral("VAT"), true},
                     {"gh", 20, QStringLiteral("Ghana levies"), true},
                     {"GH", 20.0009, std::nullopt, true},
                     {"GH", 20, QStringLiteral("   "), true},
                     {"GH", 20, QStringLiteral("NHIL+GETFL"), true},
                     {"GH", 20, QStringLiteral("GETFund"), true},
                     {"GH", 20.002, QStringLiteral("VAT"), false},
                     {"GH", 15, QStringLiteral("VAT"), false},
                     {"GH", 20, QStringLiteral("Sales tax"), false},
                     {"NG", 20, QStringLiteral("VAT"), false},
                     {" GH", 20, QStringLiteral("VAT"), false}},
                    [](const Case& c) {
                      SCOPED_TRACE(c.country);
                      EXPECT_EQ(usesGhanaTaxBreakdown(
                                    SaleAmountRules{.taxRatePercent = c.rate,
                                                    .countryCode = QString::fromLatin1(c.country),
                                                    .taxDisplayName = c.taxName}),
                                c.applies);
                    });
}

// The split ignores the stored tax: a sale holding 15 still gets lines worth 20 under a 20 % rate.
// The single line instead keeps the stored 18, even beside a current rate of 15. With no stored
// tax, it is derived from the total: 118 - 100 = 18.
TEST(SaleAmountsTest, StoredSaleWithoutTaxLinesGetsThemFromTheCurrentRules) {
  const auto sale = [](double subtotal, double discount, double tax, double total) {
    return Sale{.id = QStringLiteral("s1"),
                .subtotalAmount = subtotal,
                .discountAmount = discount,
                .taxAmount = tax,
                .totalAmount = total};
  };
  struct Case {
    const char* name;
    Sale sale;
    SaleAmountRules rules;
    std::vector<SaleTaxLine> expected;
  };
  forEachCase<Case>(
      {
          {"breakdown of subtotal less discount", sale(100, 10, 18, 108), ghanaRules(),
           breakdown(13.50, 2.25, 2.25)},
          // The breakdown is worked out afresh from the current rate.
          {"breakdown uses the current rate", sale(100, 0, 15, 115), ghanaRules(),
           breakdown(15.00, 2.50, 2.50)},
          {"a refund's negative discount counts as a discount", sale(100, -10, 18, 108),
           ghanaRules(), breakdown(13.50, 2.25, 2.25)},
          {"one line carries the sale's own tax",
           sale(100, 10, 18, 108),
           ghanaRules(0, 15),
           {taxLine("TAX", "VAT", 15, 18)}},
          {"tax worked out from the total",
           sale(100, 0, 0, 118),
           SaleAmountRules{.taxRatePercent = 18},
           {taxLine("TAX", "Tax", 18, 18)}},
          {"no tax", sale(100, 0, 0, 100), ghanaRules(), {}},
          {"a refund's negative tax gives none", sale(-100, -10, -18, -108), ghanaRules(), {}},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        expectTaxLines(fallbackTaxLinesForSale(c.sale, c.rules), c.expected);
      });
}

// The two rates differ, as do the two texts, so a mix-up between fields would show.
TEST(SaleAmountsTest, RulesComeFromSettingsAndStoreProfile) {
  SystemSettings settings;
  settings.defaultDiscountRate = 5;
  settings.defaultTaxRate = 20;
  StoreProfile profile;
  profile.countryCode = QStringLiteral("GH");
  profile.taxDisplayName = QStringLiteral("VAT");
  const SaleAmountRules rules = SaleAmountRules::from(settings, profile);
  EXPECT_DOUBLE_EQ(rules.discountRatePercent, 5);
  EXPECT_DOUBLE_EQ(rules.taxRatePercent, 20);
  EXPECT_EQ(rules.countryCode, QStringLiteral("GH"));
  EXPECT_EQ(rules.taxDisplayName, QStringLiteral("VAT"));
}

TEST(SaleAmountsTest, MoneyRoundsHalfAwayFromZero) {
  struct Case {
    double value;
    double rounded;
  };
  // 2.675 is held as 2.67499...; times 100 it is 267.5, so it rounds up as
  // a shopkeeper would expect.
  forEachCase<Case>(
      {{0.125, 0.13}, {-0.125, -0.13}, {0.005, 0.01}, {2.675, 2.68}, {0.004, 0}, {-0.004, 0}},
      [](const Case& c) { EXPECT_DOUBLE_EQ(roundMoney(c.value), c.rounded); });
}

}  // namespace
}  // namespace velmorant
