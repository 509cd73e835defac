#include "common/money_formatters.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmorant {
namespace {

using testing::forEachCase;

TEST(MoneyAmountText, RoundsTheDecimalToHundredthsWithTheTrimmedCode) {
  struct Case {
    double amount;
    QString code;
    QString expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  forEachCase<Case>(
      {
          {0.005, {}, "0.01"},  // the decimal typed, whichever side of
          {1.005, {}, "1.01"},  // the half its double lies on
          {0.125, {}, "0.13"},  // an exact half goes away from zero
          {-0.125, {}, "-0.13"},
          {-2.5, {}, "-2.50"},
          {-0.001, {}, "0.00"},  // never "-0.00"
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
  EXPECT_EQ(formatMoney(-0.004), QStringLiteral("GHS 0.00"));
  EXPECT_EQ(formatMoney(87.785), QStringLiteral("GHS 87.79"));
}

}  // namespace
}  // namespace velmorant
