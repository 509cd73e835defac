/*
 * Checks that decimals kept as a big-integer count of minor units plus a scale survive parsing,
 * writing, rescaling, comparing and adding without loss. The balance guard is tested on top of
 * them: doubles are fixed to the scale first, and only then added or subtracted exactly. Tables of
 * rows run through forEachCase, and shownError compares whole error messages, so the wording is
 * part of the contract. Errors raised by the decimal parser reach callers of the guard unchanged,
 * and the order of checks is pinned too, with the scale coming before any value.
 */
#include "gold_domain/value_objects/gold_safe_decimal.h"
#include "gold_domain/value_objects/gold_balance_drift_guard.h"
#include "gold_domain/value_objects/gold_big_int.h"

#include "core_domain/errors.h"

#include "support/table_cases.h"

#include "gold_domain/tests/gold_trade_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kInfinity;
using testing::kNaN;
using testing::shownError;
using Mode = GoldDecimalRoundingMode;

// A parse failure passes straight through this helper, so the refusal tests can call it inside the
// lambda given to shownError.
GoldSafeDecimal dec(const char* text, int scale) {
  return GoldSafeDecimal::parse(QString::fromUtf8(text), scale);
}

// Text is trimmed and stripped of commas, then its fraction is padded to the scale: "1,234.5" at
// scale 2 becomes 1234.50, held as 123450 minor units.
TEST(GoldSafeDecimalParse, ReadsFixedTextsExactly) {
  struct Case {
    QString text;
    int scale;
    QString minorUnits;
    QString fixed;
  };
  forEachCase<Case>(
      {
          {"1,234.5", 2, "123450", "1234.50"},
          {"  -0.00  ", 2, "0", "0.00"},  // negative zero becomes zero
          {"-0", 0, "0", "0"},
          {"12.", 2, "1200", "12.00"},
          {"+5", 0, "5", "5"},
          {"-1.2", 3, "-1200", "-1.200"},
          {"0012.30", 2, "1230", "12.30"},  // leading zeros are decimal, not octal
          {",1,2,,3,", 0, "123", "123"},    // commas may stand anywhere
          {"\t7\n", 0, "7", "7"},
          {"0.000000000001", 12, "1", "0.000000000001"},
          {"-98765432109876543210.123456789012", 12, "-98765432109876543210123456789012",
           "-98765432109876543210.123456789012"},
      },
      [](const Case& c) {
        const GoldSafeDecimal value = GoldSafeDecimal::parse(c.text, c.scale);
        EXPECT_EQ(value.minorUnits().toString(), c.minorUnits);
        EXPECT_EQ(value.scale(), c.scale);
        EXPECT_EQ(value.toFixedString(), c.fixed);
        EXPECT_EQ(value.toString(), c.fixed);
        // The fixed text reads back as the same value.
        EXPECT_EQ(GoldSafeDecimal::parse(value.toFixedString(), c.scale), value);
      });
  EXPECT_EQ(dec("-0.00", 2), GoldSafeDecimal::fromInt(0, 2));
  // The sign is asked for separately, so a zero that merely compares equal while still reporting
  // itself negative would fail here.
  EXPECT_FALSE(dec("-0.00", 2).minorUnits().isNegative());
}

// A text with nothing left after trimming and removing commas gets the "empty" message; other
// malformed texts get the "expected" one. A well-formed text with too many fraction digits is
// refused, not rounded: "1.234" has 3 digits against scale 2. Messages quote the caller's text
// before any trimming.
TEST(GoldSafeDecimalParse, RefusesOtherFormsWithTheTextAsGiven) {
  struct Case {
    QString text;
    int scale;
    QString message;
  };
  const QString expected =
      QStringLiteral("GoldSafeDecimal expected a fixed numeric decimal string; got ");
  forEachCase<Case>(
      {
          {"", 2, "GoldSafeDecimal cannot parse an empty decimal value."},
          {"   ", 2, "GoldSafeDecimal cannot parse an empty decimal value."},
          {",", 2, "GoldSafeDecimal cannot parse an empty decimal value."},
          {".5", 2, expected + "\".5\"."},
          {"-.5", 2, expected + "\"-.5\"."},
          {"1e3", 2, expected + "\"1e3\"."},
          {"1e+21", 2, expected + "\"1e+21\"."},
          {"1..2", 2, expected + "\"1..2\"."},
          {"1.2.3", 2, expected + "\"1.2.3\"."},
          {"1 2", 2, expected + "\"1 2\"."},
          {"+", 2, expected + "\"+\"."},
          {"--1", 2, expected + "\"--1\"."},
          {" 1,2.3x ", 2, expected + "\" 1,2.3x \"."},  // untrimmed, commas kept
          {QString::fromUtf8("\u0661\u0662"), 2,
           expected + QString::fromUtf8("\"\u0661\u0662\".")},  // not ASCII
          {"1.234", 2,
           "GoldSafeDecimal input \"1.234\" has 3 fractional digits, exceeding fixed scale 2."},
          {" 1,0.5 ", 0,
           "GoldSafeDecimal input \" 1,0.5 \" has 1 fractional digits, exceeding fixed scale 0."},
      },
      [](const Case& c) {
        EXPECT_EQ(shownError<FormatError>([&] { GoldSafeDecimal::parse(c.text, c.scale); }),
                  c.message);
      });
}

// Both ends of the range are usable: scale 0 writes "7" and scale 12 writes "0.000000000001",
// while -1 and 13 throw.
TEST(GoldSafeDecimalScale, EveryConstructionRefusesAScaleOutside0To12) {
  const QString thirteen =
      QStringLiteral("Invalid value (scale): Not in inclusive range 0..12: 13");
  EXPECT_EQ(shownError<RangeError>([] { dec("1", 13); }), thirteen);
  EXPECT_EQ(shownError<RangeError>([] { dec("", 13); }), thirteen);  // the scale is checked first
  EXPECT_EQ(shownError<RangeError>([] { GoldSafeDecimal::fromInt(1, -1); }),
            "Invalid value (scale): Not in inclusive range 0..12: -1");
  EXPECT_EQ(shownError<RangeError>([] { GoldSafeDecimal::fromMinorUnits(1, 13); }), thirteen);
  // The source value is valid at scale 1, so it is the target scale that rescale refuses.
  EXPECT_EQ(shownError<RangeError>([] { dec("1.5", 1).rescale(13); }), thirteen);
  EXPECT_EQ(GoldSafeDecimal::fromMinorUnits(1, 12).toFixedString(), "0.000000000001");
  EXPECT_EQ(GoldSafeDecimal::fromInt(7, 0).toFixedString(), "7");
}

// Small values need zeros on the left before the point goes in: -5 at scale 2 is written as
// "-0.05". Scale 0 writes no point at all.
TEST(GoldSafeDecimalText, WritesMinorUnitsWithExactlyScaleDigits) {
  struct Case {
    std::int64_t minorUnits;
    int scale;
    QString fixed;
  };
  forEachCase<Case>(
      {
          {123450, 2, "1234.50"},
          {-5, 2, "-0.05"},
          {7, 0, "7"},
          {0, 4, "0.0000"},
          {-123, 0, "-123"},
          {100, 2, "1.00"},
          {-100000, 5, "-1.00000"},
      },
      [](const Case& c) {
        EXPECT_EQ(GoldSafeDecimal::fromMinorUnits(c.minorUnits, c.scale).toFixedString(), c.fixed);
      });

  // fromInt takes whole units while fromMinorUnits takes the stored count. So 23 at scale 4 is
  // stored as 230000 here, but fromMinorUnits(23, 4) would mean 0.0023.
  const GoldSafeDecimal twentyThree = GoldSafeDecimal::fromInt(23, 4);
  EXPECT_EQ(twentyThree.toFixedString(), "23.0000");
  EXPECT_EQ(twentyThree.minorUnits(), GoldBigInt(230000));
  // No upper bound: the smallest 64-bit integer at scale 12 stays exact.
  EXPECT_EQ(GoldSafeDecimal::fromInt(std::numeric_limits<std::int64_t>::min(), 12).toFixedString(),
            "-9223372036854775808.000000000000");
}

// Lowering the scale divides the minor units by a power of ten: 1.235 from scale 3 to 2 is 1235 /
// 10, giving 123 with remainder 5, so truncation keeps 1.23 and the tie rounds to 1.24. Raising it
// multiplies and loses nothing.
TEST(GoldSafeDecimalRescale, TruncatesOrRoundsHalfAwayFromZero) {
  struct Case {
    QString text;
    int from;
    int to;
    QString truncated;
    QString rounded;
  };
  forEachCase<Case>(
      {
          {"1.235", 3, 2, "1.23", "1.24"},
          {"1.2349", 4, 2, "1.23", "1.23"},
          {"-1.235", 3, 2, "-1.23", "-1.24"},
          {"1.2", 1, 4, "1.2000", "1.2000"},
          {"0.005", 3, 2, "0.00", "0.01"},
          {"-0.005", 3, 2, "0.00", "-0.01"},
          {"-0.004", 3, 2, "0.00", "0.00"},  // no negative zero
          {"9.995", 3, 2, "9.99", "10.00"},
          {"0.5", 1, 0, "0", "1"},
          {"-2.5", 1, 0, "-2", "-3"},
          {"0.499999999999", 12, 0, "0", "0"},
          {"123.456", 3, 3, "123.456", "123.456"},
          {"-99999999999999999999.999999999999", 12, 0, "-99999999999999999999",
           "-100000000000000000000"},
      },
      [](const Case& c) {
        const GoldSafeDecimal value = GoldSafeDecimal::parse(c.text, c.from);
        const GoldSafeDecimal truncated = value.rescale(c.to);
        EXPECT_EQ(truncated.toFixedString(), c.truncated);
        EXPECT_EQ(truncated.scale(), c.to);
        // Calling rescale without a mode must mean truncation; a changed default would alter
        // callers silently.
        EXPECT_EQ(value.rescale(c.to, Mode::truncateTowardZero), truncated);
        // The dropped digits are judged together. For 1.2349 at scale 2 they are 49 of 100, below
        // half, so the result is 1.23; rounding one digit at a time would pass through 1.235 and
        // end at 1.24.
        EXPECT_EQ(value.rescale(c.to, Mode::halfAwayFromZero).toFixedString(), c.rounded);
      });
}

TEST(GoldSafeDecimalCompare, ComparesValuesAcrossScalesButEqualityIsStrict) {
  struct Case {
    GoldSafeDecimal a;
    GoldSafeDecimal b;
    int order;
  };
  forEachCase<Case>(
      {
          {dec("1.5", 1), dec("1.50", 2), 0},
          {dec("1.49", 2), dec("1.5", 1), -1},
          {dec("-1.5", 1), dec("-1.51", 2), 1},
          {dec("0", 0), dec("-0.000000000001", 12), 1},
          {dec("100000000000000000000", 0), dec("99999999999999999999.999999999999", 12), 1},
      },
      [](const Case& c) {
        EXPECT_EQ(c.a.compareTo(c.b), c.order);
        // Swapping the operands must flip the sign exactly, since the order is expected as -1, 0
        // or 1.
        EXPECT_EQ(c.b.compareTo(c.a), -c.order);
      });

  // These compare as equal in order, yet 15 at scale 1 and 150 at scale 2 are different values for
  // ==.
  EXPECT_NE(dec("1.5", 1), dec("1.50", 2));
  EXPECT_EQ(dec("1.50", 2), GoldSafeDecimal::fromMinorUnits(150, 2));
  // Both texts parse to 150 at scale 2, and equal values must hash alike to work as keys in
  // unordered containers.
  EXPECT_EQ(std::hash<GoldSafeDecimal>{}(dec("1.50", 2)),
            std::hash<GoldSafeDecimal>{}(dec("1.5", 2)));
}

// At one scale the sum is plain integer addition: 10 + 20 minor units is 30, with none of the
// binary error of 0.1 + 0.2.
TEST(GoldSafeDecimalArithmetic, AddsExactlyAtOneScaleAndRefusesMixedScales) {
  EXPECT_EQ(dec("0.10", 2).plus(dec("0.20", 2)), dec("0.30", 2));
  EXPECT_EQ(dec("0.10", 2).minus(dec("0.25", 2)).toFixedString(), "-0.15");
  EXPECT_EQ(dec("-0.25", 2).plus(dec("0.25", 2)).toFixedString(), "0.00");
  // Past the 64-bit range nothing wraps or saturates.
  EXPECT_EQ(dec("9223372036854775807", 0).plus(dec("1", 0)).toFixedString(), "9223372036854775808");
  EXPECT_EQ(dec("-9223372036854775808", 0).minus(dec("1", 0)).toFixedString(),
            "-9223372036854775809");
  // Multiplying two powers gives 10^80 minor units, so the product and the sum are both tested far
  // beyond any built-in integer.
  const GoldSafeDecimal huge =
      GoldSafeDecimal::fromMinorUnits(GoldBigInt::pow10(40) * GoldBigInt::pow10(40), 12);
  EXPECT_EQ(huge.plus(huge).minorUnits(), GoldBigInt::pow10(80) * 2);

  // Even numerically equal operands are refused when their scales differ. The message names the
  // operation, then the receiver's scale before the argument's.
  EXPECT_EQ(shownError<StateError>([] { dec("1.5", 1).plus(dec("1.50", 2)); }),
            "Bad state: GoldSafeDecimal.plus requires matching scales; got 1 and 2. "
            "Rescale explicitly before arithmetic.");
  EXPECT_EQ(shownError<StateError>([] { dec("1", 4).minus(dec("1", 0)); }),
            "Bad state: GoldSafeDecimal.minus requires matching scales; got 4 and 0. "
            "Rescale explicitly before arithmetic.");
}

// The quotient is cut toward zero and the remainder takes the sign of the dividend, so n =
// quotient * d + remainder holds: -7 = -3 * 2 + -1.
TEST(GoldBigInt, TruncatingDivisionAndLimits) {
  struct Case {
    std::int64_t n;
    std::int64_t d;
    std::int64_t quotient;
    std::int64_t remainder;
  };
  forEachCase<Case>({{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {6, 3, 2, 0}},
                    [](const Case& c) {
                      const auto division = GoldBigInt(c.n).divideWithRemainder(c.d);
                      EXPECT_EQ(division.quotient, GoldBigInt(c.quotient));
                      EXPECT_EQ(division.remainder, GoldBigInt(c.remainder));
                      EXPECT_EQ(GoldBigInt(c.n) / c.d, GoldBigInt(c.quotient));
                      EXPECT_EQ(GoldBigInt(c.n) % c.d, GoldBigInt(c.remainder));
                    });
  // Dividing by zero throws, where a built-in integer division would be undefined behaviour.
  EXPECT_THROW(GoldBigInt(1) / 0, ArgumentError);
  EXPECT_THROW(GoldBigInt(1).divideWithRemainder(0), ArgumentError);
  EXPECT_EQ(GoldBigInt::pow10(0), GoldBigInt(1));
  // The largest 64-bit integer is about 9.2 * 10^18, so 10^18 converts and 10^19 yields no value
  // instead of a wrapped one.
  EXPECT_EQ(GoldBigInt::pow10(18).toInt64(), 1000000000000000000LL);
  EXPECT_EQ(GoldBigInt::pow10(19).toInt64(), std::nullopt);
  EXPECT_EQ(GoldBigInt::parse("-007"), GoldBigInt(-7));
  EXPECT_THROW(GoldBigInt::parse("0x10"), FormatError);
  EXPECT_THROW(GoldBigInt::parse("-"), FormatError);
  EXPECT_LT(GoldBigInt(-1), GoldBigInt(0));
}

struct DriftCase {
  int scale;
  double opening;
  std::vector<double> add;
  std::vector<double> subtract;
  QString display;
  // Compared with exact equality, so it must be the very double that the expected literal denotes;
  // adding 0.1 and 0.2 as doubles gives 0.30000000000000004 and would fail against 0.3.
  double legacyDouble;
};

// Each operand is rounded on its own before the sum: at scale 0, 1000.5 becomes 1001 and 1001 +
// 12502 is 13503. Rounding goes by the double's exact binary value, so 2.675, stored slightly
// below the tie, goes down, while 0.125 is a true tie.
TEST(GoldBalanceDriftGuard, FixesEveryDoubleToTheScaleBeforeExactArithmetic) {
  forEachCase<DriftCase>(
      {
          {2, 0.1, {0.2}, {}, "0.30", 0.3},
          {0, 1000.4, {12502}, {}, "13502", 13502},
          {0, 1000.5, {12502}, {}, "13503", 13503},
          {2, 10, {}, {2.675}, "7.33", 7.33},  // 2.675 is taken as 2.67
          {2, 0, {0.125}, {}, "0.13", 0.13},   // an exact tie rounds away from zero
          {2, -0.001, {}, {}, "0.00", 0},      // "-0.00" reads as zero
          {4, 100, {}, {12.34567}, "87.6543", 87.6543},
          {2, 100, {1.005, 2.5}, {0.1, 0.2}, "103.20", 103.2},  // 1.005 lies below the tie
          {12, 0.1, {0.2}, {}, "0.300000000000", 0.3},
          {2, -5, {}, {0.005}, "-5.01", -5.01},
      },
      [](const DriftCase& c) {
        const GoldBalanceDriftResult result = GoldBalanceDriftGuard::applyLegacyDoubles(
            "gold_capital_current_capital_after", c.scale, c.opening, c.add, c.subtract);
        EXPECT_EQ(result.fieldName(), "gold_capital_current_capital_after");
        EXPECT_EQ(result.value().scale(), c.scale);
        EXPECT_EQ(result.display(), c.display);
        EXPECT_EQ(result.legacyDouble(), c.legacyDouble);
      });

  const auto set =
      GoldBalanceDriftGuard::setLegacyDouble("gold_customer_master_balance_after", 4, 12.34567);
  EXPECT_EQ(set.display(), "12.3457");
  EXPECT_EQ(set.legacyDouble(), 12.3457);
  EXPECT_EQ(set.value(), dec("12.3457", 4));
  EXPECT_EQ(GoldBalanceDriftGuard::legacyDoubleDisplay("label", 2, 2.675), "2.67");
  // This display is the raw fixed text and keeps the minus sign of a value rounded to zero, unlike
  // the balance results, which drop it.
  EXPECT_EQ(GoldBalanceDriftGuard::legacyDoubleDisplay("label", 0, -0.4), "-0");
}

// The running balance goes 5.00, 6.00, 2.50, 2.00, 1002.00. A set discards what came before it, so
// reordering the list changes the result.
TEST(GoldBalanceDriftGuard, AppliesDisplayAdjustmentsInOrder) {
  using Kind = GoldBalanceAdjustmentKind;
  const auto result = GoldBalanceDriftGuard::applyDisplayArithmetic(
      {{Kind::add, "1.00"}, {Kind::set, "2.50"}, {Kind::subtract, "0.50"}, {Kind::add, "1,000"}},
      "field", "5.00", 2);
  EXPECT_EQ(result.display(), "1002.00");
  EXPECT_EQ(GoldBalanceDriftGuard::applyDisplayArithmetic({}, "field", "-0.00", 2).display(),
            "0.00");
  EXPECT_EQ(
      shownError<FormatError>([] {
        // Text amounts with surplus digits are refused, whereas the double path rounds 0.125 to
        // 0.13 at the same scale.
        GoldBalanceDriftGuard::applyDisplayArithmetic({{Kind::add, "0.125"}}, "field", "1", 2);
      }),
      "GoldSafeDecimal input \"0.125\" has 3 fractional digits, exceeding fixed scale 2.");
}

// Several rows hold more than one bad value so that the order shows: in the first, add[1] is
// reported although subtract[0] and the opening balance are NaN as well. Indexes count from zero.
// The optional last argument of setLegacyDouble replaces the default name in the message.
TEST(GoldBalanceDriftGuard, RefusesNonFiniteValuesNamingTheFirstInCheckOrder) {
  struct Case {
    std::function<void()> action;
    QString message;
  };
  const QString prefix =
      QStringLiteral("Bad state: Gold balance drift guard received a non-finite value for ");
  forEachCase<Case>(
      {
          // add values first, then subtract values, then the opening balance
          {[] {
             GoldBalanceDriftGuard::applyLegacyDoubles("f", 2, kNaN, {1, kNaN}, {kNaN});
           },
           prefix + "add[1]: NaN"},
          {[] {
             GoldBalanceDriftGuard::applyLegacyDoubles("f", 2, kNaN, {1}, {2, -kInfinity});
           },
           prefix + "subtract[1]: -Infinity"},
          {[] { GoldBalanceDriftGuard::applyLegacyDoubles("f", 2, kInfinity, {1}, {2}); },
           prefix + "openingBalance: Infinity"},
          {[] { GoldBalanceDriftGuard::setLegacyDouble("f", 4, kNaN); },
           prefix + "explicitBalanceAfter: NaN"},
          {[] { GoldBalanceDriftGuard::setLegacyDouble("f", 4, kNaN, "movementAmount"); },
           prefix + "movementAmount: NaN"},
          {[] { GoldBalanceDriftGuard::legacyDoubleDisplay("grams", 4, -kInfinity); },
           prefix + "grams: -Infinity"},
      },
      [](const Case& c) { EXPECT_EQ(shownError<StateError>(c.action), c.message); });

  // The scale is checked before any value.
  EXPECT_THROW(GoldBalanceDriftGuard::applyLegacyDoubles("f", 13, kNaN, {kNaN}), RangeError);
  EXPECT_THROW(GoldBalanceDriftGuard::setLegacyDouble("f", -1, kNaN), RangeError);
  // A double of 1e21 or more has no fixed text; its exponent form is refused.
  EXPECT_EQ(
      shownError<FormatError>([] { GoldBalanceDriftGuard::applyLegacyDoubles("f", 2, 1e21); }),
      "GoldSafeDecimal expected a fixed numeric decimal string; got \"1e+21\".");
}

}  // namespace
}  // namespace velmorant
