#include "common/money_formatters.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmorant {
namespace {

using testing::forEachCase;

TEST(MoneyAmountText, RoundsTheExactValueToHundredthsWithTheTrimmedCode) {
  struct Case {
    double amount;
    QString code;
    QString expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  forEachCase<Case>(
      {
          {0.005, {}, "0.01"},  // its binary value lies above the half
          {1.005, {}, "1.00"},  // and this one below
          {0.125, {}, "0.13"},  // an exact half goes away from zero
          {-0.125, {}, "-0.13"},
          {-2.5, {}, "-2.50"},
          {-0.001, {}, "-0.00"},  // a tiny negative keeps its sign
          {3, {}, "3.00"},
          {1234567.891, {}, "1234567.89"},  // no grouping
          {12.5, "  GHS ", "GHS 12.50"},
          {12.5, "   ", "12.50"},  // a code of spaces is dropped
          {12.5, "USD", "USD 12.50"},
          {std::nan(""), {}, "NaN"},
          {inf, {}, "Infinity"},
          {-inf, {}, "-Infinity"},
          {-inf, "GHS", "GHS -Infinity"},
      },
      [](const Case& c) { EXPECT_EQ(moneyAmountText(c.amount, c.code), c.expected); });
}

TEST(FormatMoney, WritesTheShopCurrency) {
  EXPECT_EQ(formatMoney(12.5), QStringLiteral("GHS 12.50"));
  EXPECT_EQ(formatMoney(0.005), QStringLiteral("GHS 0.01"));
  EXPECT_EQ(formatMoney(-0.004), QStringLiteral("GHS -0.00"));
}

}  // namespace
}  // namespace velmorant
