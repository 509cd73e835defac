/*
 * Holds the gold pricing calculation to exact display texts, step by step. A trade runs through
 * weight in pounds, karat, purity, effective rate, amount and balance, and later steps work from
 * the number read back from a cut text, not from the full-precision result, so a change in one cut
 * can move the figures after it. Tables drive the whole calculation for the four flows and then
 * its refusals. The later tests call the single formatting and cutting steps directly, then check
 * the flow settings that choose the decimals and the map a result is exported as.
 */
#include "gold_domain/calculation/gold_calculation_kernel.h"
#include "gold_domain/calculation/gold_legacy_precision_contract.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "support/table_cases.h"

#include "gold_domain/tests/gold_trade_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kInfinity;
using testing::kNaN;
using Flow = GoldCalculationFlow;

// Builds the input without checking it, so the failure tables can hold NaN, infinite or negative
// figures; the checks come later, in validate or calculate. The five doubles share one type, so a
// swapped argument would compile: the order is gross, water, rate, particles, transfer. The
// designated initializers must follow the order in which the struct declares its members.
GoldCalculationInput makeInput(Flow flow, double gross, double water, double rate, double particles,
                               double transfer) {
  return GoldCalculationInput{.flow = flow,
                              .grossWeightGrams = gross,
                              .waterDeduction = water,
                              .rateAt23Carat = rate,
                              .particleCount = particles,
                              .transferOrPaymentAmount = transfer};
}

// One priced trade: inputs, the expected weight source, and every step's
// display text with the value it reads back as.
struct Row {
  const char* name;
  double gross, water, rate, particles, transfer;
  // Grams that are turned into pounds: gross plus particles in the two customer flows (100 and 2
  // give 102), gross alone in the two supplier flows.
  double weightSource;
  // The texts are compared to the last character, so a trailing zero or a bare point counts: 12.90
  // and -502. are the expected forms.
  const char* weightText;
  const char* karatText;
  const char* purityText;
  const char* effectiveText;
  const char* amountText;
  const char* balanceText;
  // The numbers the texts above read back as, in the same order: 12.90 gives 12.9 and -502. gives
  // -502.
  double weight, karat, purity, effective, amount, balance;
};

// Runs every row through the full calculation for one flow and checks both forms of each step.
// Comparing text and number together catches a step that shows the right cut but hands on the
// uncut value.
void expectRows(Flow flow, const std::vector<Row>& rows) {
  forEachCase<Row>(rows, [flow](const Row& row) {
    SCOPED_TRACE(row.name);
    const GoldCalculationResult result = GoldCalculationKernel::calculate(
        makeInput(flow, row.gross, row.water, row.rate, row.particles, row.transfer));
    EXPECT_EQ(result.flow(), flow);
    EXPECT_EQ(result.weightSourceForPounds(), row.weightSource);
    EXPECT_EQ(result.weightPoundsDisplay(), QString::fromLatin1(row.weightText));
    EXPECT_EQ(result.karatDisplay(), QString::fromLatin1(row.karatText));
    EXPECT_EQ(result.pureCaratDisplay(), QString::fromLatin1(row.purityText));
    EXPECT_EQ(result.effectiveValueDisplay(), QString::fromLatin1(row.effectiveText));
    EXPECT_EQ(result.amountDisplay(), QString::fromLatin1(row.amountText));
    EXPECT_EQ(result.remainingCashBalanceDisplay(), QString::fromLatin1(row.balanceText));
    // Exact equality of doubles is intended: each number comes from reading a short decimal text,
    // so it is the same nearest double as the literal. A tolerance could hide a small slip between
    // the text and its value.
    EXPECT_EQ(result.weightPounds(), row.weight);
    EXPECT_EQ(result.karat(), row.karat);
    EXPECT_EQ(result.pureCaratValue(), row.purity);
    EXPECT_EQ(result.effectiveGoldValue(), row.effective);
    EXPECT_EQ(result.amount(), row.amount);
    EXPECT_EQ(result.remainingCashBalance(), row.balance);
  });
}

// The worked row: 100 / 7.75 is 12.903, cut to 12.90; 100 / 5.5 is 18.181818, cut to 18.18; purity
// 22.29 times 1000 / 23 is 969.13; that times 12.9 is 12501.777, shown as 12502 because this flow
// writes the amount without decimals. A low karat is not an error: its purity turns negative and
// the minus sign carries through to the amount.
TEST(GoldCalculationKernelTest, CustomerBuyingWithParticles) {
  expectRows(
      Flow::customerBuyingWithParticles,
      {
          {"worked row", 100, 5.5, 1000, 0, 0, 100,  //
           "12.90", "18.18", "22.29", "969.13", "12502", "12502", 12.9, 18.18, 22.29, 969.13, 12502,
           12502},
          {"no water deduction: karat 1, purity cut after its point", 100, 0, 1000, 0, 0, 100,
           "12.90", "1.000", "-502.", "-21826.09", "-281557", "-281557", 12.9, 1, -502, -21826.09,
           -281557, -281557},
          {"particles raise the pounds, not the karat", 100, 5.5, 1000, 2, 0, 102, "13.16", "18.18",
           "22.29", "969.13", "12754", "12754", 13.16, 18.18, 22.29, 969.13, 12754, 12754},
          {"1.290 pounds cut to 1.29", 10, 5.5, 1000, 0, 0, 10, "1.29", "1.818", "-252.",
           "-10956.52", "-14134", "-14134", 1.29, 1.818, -252, -10956.52, -14134, -14134},
          {"123.456 pounds cut to 123.45", 956.784, 5.5, 1000, 0, 0, 956.784, "123.45", "173.9",
           "49.64", "2158.26", "266437", "266437", 123.45, 173.9, 49.64, 2158.26, 266437, 266437},
          {"largest weight: 999.99 pounds", 7749.99, 5.5, 1000, 0, 0, 7749.99, "999.99", "1409.",
           "52.44", "2280.00", "2279977", "2279977", 999.99, 1409, 52.44, 2280, 2279977, 2279977},
      });
}

// The amount is a whole number here but the balance has two decimals, so 12754 less 500 shows as
// 12254.00. A transfer may exceed the amount: 12502 less 20000 gives -7498.00. Particles add
// weight only: 100 plus 7649.99 reaches 999.99 pounds while the karat is still 100 / 5.5.
TEST(GoldCalculationKernelTest, OrdinaryCustomerBuyingWithParticles) {
  expectRows(Flow::ordinaryCustomerBuyingWithParticles,
             {
                 {"worked row with particles and a transfer", 100, 5.5, 1000, 2, 500, 102, "13.16",
                  "18.18", "22.29", "969.13", "12754", "12254.00", 13.16, 18.18, 22.29, 969.13,
                  12754, 12254},
                 {"transfer above the amount", 100, 5.5, 1000, 0, 20000, 100, "12.90", "18.18",
                  "22.29", "969.13", "12502", "-7498.00", 12.9, 18.18, 22.29, 969.13, 12502, -7498},
                 {"no water deduction", 100, 0, 1000, 0, 0, 100, "12.90", "1.000", "-502.",
                  "-21826.09", "-281557", "-281557.00", 12.9, 1, -502, -21826.09, -281557, -281557},
                 {"particles bring the weight to 999.99 pounds", 100, 5.5, 1000, 7649.99, 0,
                  7749.99, "999.99", "18.18", "22.29", "969.13", "969120", "969120.00", 999.99,
                  18.18, 22.29, 969.13, 969120, 969120},
             });
}

TEST(GoldCalculationKernelTest, SupplierSelling) {
  expectRows(Flow::supplierSelling,
             {
                 {"worked row", 55.2, 3.05, 1250, 0, 100, 55.2, "7.12", "18.09", "22.13", "1202.72",
                  "8563", "8463", 7.12, 18.09, 22.13, 1202.72, 8563, 8463},
                 {"particles are not counted", 55.2, 3.05, 1250, 2, 100, 55.2, "7.12", "18.09",
                  "22.13", "1202.72", "8563", "8463", 7.12, 18.09, 22.13, 1202.72, 8563, 8463},
                 {"transfer above the amount", 55.2, 3.05, 1250, 0, 10000, 55.2, "7.12", "18.09",
                  "22.13", "1202.72", "8563", "-1437", 7.12, 18.09, 22.13, 1202.72, 8563, -1437},
                 {"largest karat kept whole", 99.9999, 0.001, 1000, 0, 0, 99.9999, "12.90", "99999",
                  "52.83", "2296.96", "29631", "29631", 12.9, 99999, 52.83, 2296.96, 29631, 29631},
             });
}

// The karat is written with three decimals here instead of six, so its text can be short enough to
// keep one character less: 18.182 has six and keeps five, 9.877 has five and keeps four. Amount
// and balance both have two decimals: 12501.777 shows as 12501.78, and 500 less is 12001.78.
TEST(GoldCalculationKernelTest, OrdinarySupplierSelling) {
  expectRows(Flow::ordinarySupplierSelling,
             {
                 {"worked row: karat 18.182 cut to 5 characters", 100, 5.5, 1000, 0, 500, 100,
                  "12.90", "18.18", "22.29", "969.13", "12501.78", "12001.78", 12.9, 18.18, 22.29,
                  969.13, 12501.78, 12001.78},
                 {"karat 10.333 cut to 10.33, negative purity", 7.75, 0.75, 800, 0, 0, 7.75, "1.00",
                  "10.33", "-0.92", "-32.00", "-32.00", "-32.00", 1, 10.33, -0.92, -32, -32, -32},
                 {"short karat text 9.877 cut to 4 characters", 9.877, 1, 1000, 0, 0, 9.877, "1.27",
                  "9.87", "-3.42", "-148.70", "-188.85", "-188.85", 1.27, 9.87, -3.42, -148.7,
                  -188.85, -188.85},
                 {"no water deduction: karat 1.000 cut to 1.00", 100, 0, 1000, 0, 0, 100, "12.90",
                  "1.00", "-502.", "-21826.09", "-281556.56", "-281556.56", 12.9, 1, -502,
                  -21826.09, -281556.56, -281556.56},
                 {"largest karat kept whole", 99.9999, 0.001, 1000, 0, 0, 99.9999, "12.90", "99999",
                  "52.83", "2296.96", "29630.78", "29630.78", 12.9, 99999, 52.83, 2296.96, 29630.78,
                  29630.78},
             });
}

// Rows with several bad fields settle the order of the checks: in the NaN row all five numbers are
// bad, yet gross weight is named; a negative water deduction is named before a zero rate, and the
// rate before negative particles. Gross weight and rate must be above zero, the other three may be
// zero. Particles are checked even for supplierSelling, which does not weigh them.
TEST(GoldCalculationKernelTest, ValidationNamesTheFirstBadFieldBeforeAnyStep) {
  struct Case {
    GoldCalculationInput input;
    const char* field;
    const char* shown;
  };
  const Flow buying = Flow::customerBuyingWithParticles;
  // The case type is spelled out because a braced list gives the compiler nothing to deduce it
  // from.
  forEachCase<Case>(
      {
          {makeInput(buying, 0, 5.5, 1000, 0, 0), "grossWeightGrams",
           "Invalid argument (grossWeightGrams): must be finite and greater than zero: 0.0"},
          {makeInput(buying, kNaN, -1, 0, -1, -1), "grossWeightGrams",
           "Invalid argument (grossWeightGrams): must be finite and greater than zero: NaN"},
          {makeInput(buying, kInfinity, 5.5, 1000, 0, 0), "grossWeightGrams",
           "Invalid argument (grossWeightGrams): must be finite and greater than zero: Infinity"},
          {makeInput(buying, 100, -1, 0, 0, 0), "waterDeduction",
           "Invalid argument (waterDeduction): must be finite and greater than or equal to zero: "
           "-1.0"},
          {makeInput(buying, 100, 5.5, 0, -1, 0), "rateAt23Carat",
           "Invalid argument (rateAt23Carat): must be finite and greater than zero: 0.0"},
          {makeInput(Flow::supplierSelling, 100, 5.5, 1000, -0.5, 0), "particleCount",
           "Invalid argument (particleCount): must be finite and greater than or equal to zero: "
           "-0.5"},
          {makeInput(buying, 100, 5.5, 1000, 0, -kInfinity), "transferOrPaymentAmount",
           "Invalid argument (transferOrPaymentAmount): must be finite and greater than or equal "
           "to zero: "
           "-Infinity"},
      },
      [](const Case& c) {
        // Catching by hand gives access to the error's field name and text, which EXPECT_THROW
        // would not. The failure added after the call is needed, or an input that is wrongly
        // accepted would pass unnoticed.
        try {
          GoldCalculationKernel::calculate(c.input);
          ADD_FAILURE() << "no failure";
        } catch (const ArgumentError& error) {
          EXPECT_EQ(error.name(), QString::fromLatin1(c.field));
          EXPECT_EQ(error.displayText(), QString::fromLatin1(c.shown));
        }
      });
  // A water deduction of zero is valid input: the karat step then gives 1 instead of dividing by
  // it.
  EXPECT_NO_THROW(makeInput(buying, 100, 0, 1000, 0, 0).validate());
}

// These inputs pass validation and fail in a later step, which is why a StateError is expected and
// not an ArgumentError. The overflow rows are refused because a cut would drop integer digits and
// leave a believable but wrong number. In the zero karat row 1 / 2000 is 0.0005, which is cut to
// 0.000 and could not serve as the divisor for the purity.
TEST(GoldCalculationKernelTest, StepFailuresAreStateErrorsWithTheirMessages) {
  struct Case {
    const char* name;
    GoldCalculationInput input;
    const char* message;
  };
  const Flow buying = Flow::customerBuyingWithParticles;
  // The infinite rows also show the order of the arithmetic. With a rate of 1e307, purity 52.44
  // times the rate would already overflow; dividing the rate by 23 first keeps the effective rate
  // near 2.28e307, and the product with 999.99 pounds is what becomes infinite. In the last row
  // the amount of about -1.746e308 is still finite, and taking off 1e308 passes the limit.
  forEachCase<Case>(
      {
          {"weight just over 999.999 pounds", makeInput(buying, 7749.9962, 5.5, 1000, 0, 0),
           "VB6 CalcWlbs display bucket overflow for value 1000.000; review before posting this "
           "transaction."},
          {"particles push the weight over", makeInput(buying, 7749, 5.5, 1000, 1, 0),
           "VB6 CalcWlbs display bucket overflow for value 1000.000; review before posting this "
           "transaction."},
          // 1e+22 would fit a 4-character cut as "1e+2", that is 100 pounds.
          {"weight in exponent form", makeInput(Flow::supplierSelling, 7.75e22, 5.5, 1000, 0, 0),
           "VB6 CalcWlbs display bucket overflow for value 1e+22; review before posting this "
           "transaction."},
          // The cut would have read 100000 as 10000.
          {"karat of 100000", makeInput(buying, 100, 0.001, 1000, 0, 0),
           "VB6 CalcSmall display bucket overflow for value 100000.000000; review before posting "
           "this "
           "transaction."},
          {"karat of 100000, ordinary supplier",
           makeInput(Flow::ordinarySupplierSelling, 100, 0.001, 1000, 0, 0),
           "VB6 CalcSmall display bucket overflow for value 100000.000; review before posting this "
           "transaction."},
          // A karat of 0.01 gives a purity of about -55480, which the cut would read as -5547.
          {"purity with five integer digits", makeInput(buying, 1, 100, 1000, 0, 0),
           "VB6 CalcSmall display bucket overflow for value -55479.900000; review before posting "
           "this "
           "transaction."},
          {"karat cut to 0.000", makeInput(Flow::supplierSelling, 1, 2000, 1000, 0, 0),
           "VB6 CalcSmall cannot divide by zero karat."},
          {"karat infinite", makeInput(buying, 1, 5e-324, 1000, 0, 0),
           "formatNumber.value must be finite; got Infinity"},
          {"effective rate infinite", makeInput(buying, 100, 2, 1e308, 0, 0),
           "formatNumber.value must be finite; got Infinity"},
          {"effective rate negative infinite", makeInput(buying, 100, 0, 1e308, 0, 0),
           "formatNumber.value must be finite; got -Infinity"},
          {"amount infinite", makeInput(buying, 7749.99, 5.5, 1e307, 0, 0),
           "formatCurrencyNumeric.value must be finite; got Infinity"},
          {"balance negative infinite", makeInput(buying, 7.75, 0, 8e306, 0, 1e308),
           "formatCurrencyNumeric.value must be finite; got -Infinity"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        try {
          GoldCalculationKernel::calculate(c.input);
          ADD_FAILURE() << "no failure";
        } catch (const StateError& error) {
          EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
          EXPECT_EQ(error.displayText(),
                    QStringLiteral("Bad state: ") + QString::fromLatin1(c.message));
        }
      });
}

// The rate 8e306 / 23 times purity -502 is about -1.746e308, just inside the range of a double.
// Its text is in exponent form and not rounded to two decimals. A gross weight of 7.75 makes
// exactly 1.00 pound, so the amount equals the effective rate.
TEST(GoldCalculationKernelTest, HugeAmountsAreCarriedInExponentForm) {
  // The balance case above fails only because of the transfer; the amount itself still shows.
  const GoldCalculationResult result = GoldCalculationKernel::calculate(
      makeInput(Flow::customerBuyingWithParticles, 7.75, 0, 8e306, 0, 0));
  EXPECT_EQ(result.effectiveValueDisplay(), QStringLiteral("-1.746086956521739e+308"));
  EXPECT_EQ(result.amount(), -1.746086956521739e+308);
  // With no transfer the balance repeats the amount, exponent form included.
  EXPECT_EQ(result.remainingCashBalanceDisplay(), result.amountDisplay());
}

// Calls each step by itself with the cut value of the step before it: 18.18 goes into the purity,
// 22.29 into the rate, 969.13 and 12.9 into the amount. A failure here points to one step, where a
// failing table row may only show the effect further on.
TEST(GoldLegacyPrecisionContractTest, StepsFormatAndCutLikeTheEarlierForms) {
  using C = GoldLegacyPrecisionContract;
  // The kept length follows the formatted length, so only the last decimal goes: 1.290 keeps four
  // characters, 12.903 keeps five and 123.456 keeps six.
  EXPECT_EQ(C::weightPoundsDisplay(10), QStringLiteral("1.29"));
  EXPECT_EQ(C::weightPoundsDisplay(100), QStringLiteral("12.90"));
  EXPECT_EQ(C::weightPoundsDisplay(956.784), QStringLiteral("123.45"));
  EXPECT_EQ(C::weightPoundsDisplay(7749.99), QStringLiteral("999.99"));
  // 7749.9961 grams is 999.99949 pounds, which still shows as 999.999.
  EXPECT_EQ(C::weightPoundsDisplay(7749.9961), QStringLiteral("999.99"));

  // The flow decides how 9.877 is cut: with three decimals it is five characters long and becomes
  // 9.87, while the six-decimal form 9.877000 below keeps its first five characters, 9.877.
  EXPECT_EQ(C::karatDisplay(Flow::ordinarySupplierSelling, 9.877, 1), QStringLiteral("9.87"));
  EXPECT_EQ(C::karatDisplay(Flow::ordinarySupplierSelling, 7.75, 0.75), QStringLiteral("10.33"));
  EXPECT_EQ(C::karatDisplay(Flow::supplierSelling, 9.877, 1), QStringLiteral("9.877"));
  EXPECT_EQ(C::karatDisplay(Flow::customerBuyingWithParticles, 100, 0), QStringLiteral("1.000"));
  EXPECT_EQ(C::karatDisplay(Flow::customerBuyingWithParticles, 99999.9999, 1),
            QStringLiteral("99999"));
  // 9999.999900 is cut at five characters and so ends on the point; the cut does not round it up
  // to 10000.
  EXPECT_EQ(C::karatDisplay(Flow::customerBuyingWithParticles, 9999.9999, 1),
            QStringLiteral("9999."));

  EXPECT_EQ(C::pureCaratDisplay(Flow::customerBuyingWithParticles, 18.18), QStringLiteral("22.29"));
  EXPECT_EQ(C::pureCaratDisplay(Flow::ordinarySupplierSelling, 10.33), QStringLiteral("-0.92"));
  // The purity divides by the karat, so zero must be refused here and not turned into an infinite
  // figure.
  EXPECT_THROW(C::pureCaratDisplay(Flow::supplierSelling, 0), StateError);

  EXPECT_EQ(C::effectiveRateDisplay(22.29, 1000), QStringLiteral("969.13"));
  EXPECT_EQ(C::amountDisplay(Flow::supplierSelling, 969.13, 12.9), QStringLiteral("12502"));
  EXPECT_EQ(C::amountDisplay(Flow::ordinarySupplierSelling, 969.13, 12.9),
            QStringLiteral("12501.78"));
  EXPECT_EQ(C::transferBalanceDisplay(Flow::ordinaryCustomerBuyingWithParticles, 12754, 500),
            QStringLiteral("12254.00"));
  // 0.4 less 0.5 is -0.1, which rounds to zero at no decimals but keeps its minus sign.
  EXPECT_EQ(C::transferBalanceDisplay(Flow::customerBuyingWithParticles, 0.4, 0.5),
            QStringLiteral("-0"));
}

TEST(GoldLegacyPrecisionContractTest, FormattingHelpers) {
  using C = GoldLegacyPrecisionContract;
  EXPECT_EQ(C::formatNumber(2, 0.125), QStringLiteral("0.13"));  // a tie, away from zero
  EXPECT_EQ(C::formatNumber(2, 2.675), QStringLiteral("2.67"));  // just below the tie in binary
  // Despite its name the helper writes no currency sign and no thousands separators; the tie at .5
  // goes up to 1234568.
  EXPECT_EQ(C::formatCurrencyNumeric(0, 1234567.5), QStringLiteral("1234568"));
  EXPECT_EQ(C::formatCurrencyNumeric(2, -0.001), QStringLiteral("-0.00"));
  // Both helpers must keep the same signature, since the braced list has to deduce a single pair
  // type. The label doubles as the start of the expected message, so a helper that reports the
  // other one's name fails.
  for (const auto& [label, format] :
       {std::pair{"formatNumber", &C::formatNumber},
        std::pair{"formatCurrencyNumeric", &C::formatCurrencyNumeric}}) {
    SCOPED_TRACE(label);
    try {
      format(2, kNaN);
      ADD_FAILURE() << "no failure";
    } catch (const StateError& error) {
      EXPECT_EQ(error.message(),
                QString::fromLatin1(label) + QStringLiteral(".value must be finite; got NaN"));
    }
  }
  // The limit counts the point as a character and nothing is rounded. A text shorter than the
  // limit comes back whole, as the next line shows.
  EXPECT_EQ(C::left(QStringLiteral("1234.56"), 5), QStringLiteral("1234."));
  EXPECT_EQ(C::left(QStringLiteral("1.29"), 5), QStringLiteral("1.29"));
  EXPECT_EQ(C::left(QString(), 4), QString());
}

// The kept texts end on a bare point where the cut falls there; a person
// reads them without it, and nothing else changes.
TEST(GoldLegacyPrecisionContractTest, ACutEndingOnThePointReadsWithoutIt) {
  struct Case {
    QString kept;
    QString read;
  };
  // The point goes when it is the last character and a digit stands before it. Decimals such as
  // 1.000 and -281557.00 stay complete, and a lone point or a minus sign with a point is left
  // alone.
  forEachCase<Case>(
      {{"-502.", "-502"},
       {"-471.", "-471"},
       {"1234.", "1234"},
       {"18.18", "18.18"},
       {"1.000", "1.000"},
       {"12502", "12502"},
       {"-281557.00", "-281557.00"},
       {".", "."},
       {"-.", "-."},
       {"", ""}},
      [](const Case& c) { EXPECT_EQ(GoldLegacyPrecisionContract::readableText(c.kept), c.read); });
  // The calculation keeps its own text.
  const GoldCalculationResult noWater = GoldCalculationKernel::calculate(
      makeInput(Flow::customerBuyingWithParticles, 100, 0, 1000, 0, 0));
  EXPECT_EQ(noWater.pureCaratDisplay(), QStringLiteral("-502."));
  EXPECT_EQ(GoldLegacyPrecisionContract::readableText(noWater.pureCaratDisplay()),
            QStringLiteral("-502"));
}

// Fixes the settings that make the flows differ. The digit fields are the decimals written before
// any cut: 0 gives an amount of 12502, 2 gives 12501.78. ordinaryCustomerBuyingWithParticles is
// the mixed one, with a whole amount and a two-decimal balance. The flow name also appears in the
// exported map, so renaming a flow changes exported data.
TEST(GoldCalculationFlowTest, FieldsNamesAndTexts) {
  struct Case {
    Flow flow;
    const char* name;
    const char* sourceForm;
    const char* phase3Mapping;
    bool includesParticles;
    int karatDigits, purityDigits, amountDigits, balanceDigits;
  };
  forEachCase<Case>(
      {
          {Flow::customerBuyingWithParticles, "customerBuyingWithParticles", "frmCustomersGold.frm",
           "3D", true, 6, 6, 0, 0},
          {Flow::ordinaryCustomerBuyingWithParticles, "ordinaryCustomerBuyingWithParticles",
           "frmOrdinaryCust.frm", "3D", true, 6, 6, 0, 2},
          {Flow::supplierSelling, "supplierSelling", "frmSuppliersGold.frm", "3E", false, 6, 6, 0,
           0},
          {Flow::ordinarySupplierSelling, "ordinarySupplierSelling", "frmOrdinarySupp.frm", "3E",
           false, 3, 4, 2, 2},
      },
      [](const Case& c) {
        const GoldCalculationFlowFields& f = flowFields(c.flow);
        EXPECT_EQ(name(c.flow), QString::fromLatin1(c.name));
        EXPECT_EQ(enumText(c.flow),
                  QStringLiteral("GoldCalculationFlow.") + QString::fromLatin1(c.name));
        EXPECT_EQ(f.sourceForm, QString::fromLatin1(c.sourceForm));
        EXPECT_EQ(f.phase3Mapping, QString::fromLatin1(c.phase3Mapping));
        EXPECT_EQ(f.includesParticles, c.includesParticles);
        EXPECT_EQ(f.karatDigits, c.karatDigits);
        EXPECT_EQ(f.purityDigits, c.purityDigits);
        EXPECT_EQ(f.amountDigits, c.amountDigits);
        EXPECT_EQ(f.balanceDigits, c.balanceDigits);
      });
  EXPECT_EQ(kGoldCalculationFlows.front(), Flow::customerBuyingWithParticles);
  EXPECT_EQ(kGoldCalculationFlows.back(), Flow::ordinarySupplierSelling);
}

// Treats the exported map as a contract: the keys are compared as an ordered list, so moving one
// fails just as renaming one does. Texts and numbers are stored side by side, and the text must be
// the calculation's own, such as 12254.00 beside the number 12254.
TEST(GoldCalculationResultTest, MapKeepsKeyOrderAndStoredTexts) {
  const GoldCalculationResult result = GoldCalculationKernel::calculate(
      makeInput(Flow::ordinaryCustomerBuyingWithParticles, 100, 5.5, 1000, 2, 500));
  const JsonMap map = result.toMap();
  std::vector<std::string> keys;
  for (const auto& item : map.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"flow",
                                            "formulaContractId",
                                            "formulaSourceProcedures",
                                            "precisionContractId",
                                            "precisionSourceRules",
                                            "sourceForm",
                                            "phase3Mapping",
                                            "weightSourceForPounds",
                                            "weightPoundsDisplay",
                                            "karatDisplay",
                                            "pureCaratDisplay",
                                            "effectiveValueDisplay",
                                            "amountDisplay",
                                            "weightPounds",
                                            "karat",
                                            "pureCaratValue",
                                            "effectiveGoldValue",
                                            "amount",
                                            "remainingCashBalanceDisplay",
                                            "remainingCashBalance",
                                            "sourceEvidence"}));
  EXPECT_EQ(map["flow"], "ordinaryCustomerBuyingWithParticles");
  EXPECT_EQ(map["formulaContractId"],
            "V3A-01_VB6_WEIGHT_KARAT_PURITY_RATE_AMOUNT_FORMULA_CONTRACT");
  EXPECT_EQ(map["precisionContractId"], "V3A-02_VB6_ROUNDING_PRECISION_TRUNCATION_CONTRACT");
  // ASSERT and not EXPECT, so a shorter list ends the test before the fixed positions below are
  // read.
  ASSERT_EQ(map["formulaSourceProcedures"].size(), 16u);
  EXPECT_EQ(map["formulaSourceProcedures"][3], "frmCustomersGold.frm::CalcBal(commented)");
  EXPECT_EQ(map["formulaSourceProcedures"][15], "frmOrdinarySupp.frm::CalcBal");
  ASSERT_EQ(map["precisionSourceRules"].size(), 9u);
  EXPECT_EQ(map["precisionSourceRules"][0],
            "CalcWlbs: FormatNumber(weight_source / 7.75, 3, vbUseDefault), then Left(..., 4/5/6) "
            "according to "
            "formatted-string length bucket.");
  EXPECT_EQ(map["precisionSourceRules"][8],
            "CalcBal active ordinary customer/ordinary supplier: FormatCurrency(amount - transfer) "
            "using the VB "
            "default 2 decimal places; commented CalcBal surfaces are recorded but not treated as "
            "active posting "
            "logic.");
  EXPECT_EQ(map["sourceForm"], "frmOrdinaryCust.frm");
  EXPECT_EQ(map["phase3Mapping"], "3D");
  // The weight source has to be a JSON number, not a text: 102 is 100 grams gross plus 2 of
  // particles.
  EXPECT_TRUE(map["weightSourceForPounds"].is_number());
  EXPECT_EQ(map["weightSourceForPounds"].get<double>(), 102.0);
  EXPECT_EQ(map["remainingCashBalanceDisplay"], "12254.00");
  EXPECT_EQ(map["remainingCashBalance"].get<double>(), 12254.0);
  EXPECT_EQ(map["sourceEvidence"],
            "VB6 frmOrdinaryCust.frm CalcWlbs/CalcSmall/CalcEffective/CalcBal; "
            "V3A-01_VB6_WEIGHT_KARAT_PURITY_RATE_AMOUNT_FORMULA_CONTRACT");
  // The evidence text depends on the flow: CalcBal is listed with the other procedures for the
  // ordinary customer flow above, but is marked as commented for this one.
  EXPECT_EQ(
      GoldCalculationKernel::calculate(makeInput(Flow::supplierSelling, 55.2, 3.05, 1250, 0, 100))
          .sourceEvidence(),
      QStringLiteral(
          "VB6 frmSuppliersGold.frm CalcWlbs/CalcSmall/CalcEffective; CalcBal commented; "
          "V3A-01_VB6_WEIGHT_KARAT_PURITY_RATE_AMOUNT_FORMULA_CONTRACT"));
}

}  // namespace
}  // namespace velmorant
