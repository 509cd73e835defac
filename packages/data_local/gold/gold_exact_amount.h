#pragma once

// An exact decimal for the running totals the gold writes keep: a sum of
// amounts, each taken as the shortest decimal text that reads back as its
// double (12.5 as 12.5, 0.1 as 0.1), added without rounding. Totals are
// stored as that plain decimal text (never as a REAL), so a total of a
// million amounts is the exact sum of what was entered, whatever the order
// the amounts came in; it becomes a double once, when a summary is read.

#include "core_domain/number_text.h"
#include "gold_domain/value_objects/gold_big_int.h"
#include "gold_domain/value_objects/gold_safe_decimal.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant {

// A 128-bit integer (a GCC extension, hence the marker).
__extension__ typedef __int128 GoldExactAmountUnits;

class GoldExactAmount {
 public:
  GoldExactAmount() = default;  // 0

  // The double as its shortest round-trip decimal; a StateError for a value
  // that is not finite (no gold amount is).
  static GoldExactAmount ofDouble(double value);
  // A stored text: an optional "-", digits, optionally a point and digits.
  // None for anything else.
  static std::optional<GoldExactAmount> fromText(std::string_view text);

  // The plain decimal text: "-12.345", "0", "1500"; no exponent, no
  // trailing fraction zeros.
  std::string toText() const;
  // The nearest double.
  double toDouble() const;
  // The amount at `scale` (0 to 11) fraction digits, rounded half away from
  // zero from its exact value (GoldSafeDecimal's rounding): what a figure
  // shown with that many decimals states, never passed through a double.
  GoldSafeDecimal toDecimal(int scale) const;
  bool isZero() const;

  GoldExactAmount& operator+=(const GoldExactAmount& other);
  friend GoldExactAmount operator+(GoldExactAmount a, const GoldExactAmount& b) {
    a += b;
    return a;
  }
  friend bool operator==(const GoldExactAmount& a, const GoldExactAmount& b) {
    return a.toText() == b.toText();
  }

 private:
  // value = units / 10^scale. Held in 128 bits while it fits, else as a
  // big integer.
  void widen();
  void normalize();
  void rescaleTo(int scale);

  GoldExactAmountUnits m_small = 0;
  std::optional<GoldBigInt> m_big;
  int m_scale = 0;
};

// Totals shown to a person. A total is the exact sum of its amounts, each
// taken as its shortest decimal text, rounded to a double once; a sum of up
// to 15 significant digits survives that double, so figureText, reading it
// at those 15 digits, has the exact sum again and shows it rounded half away
// from zero from there: 601.255 + 19791.64 + 169968.00 is 190360.895 and shows
// "190360.90", never the .89 of the double nearest to it.
//
// The exact sum of `amounts`, rounded to a double once; the plain double
// sum when an amount is not finite.
double goldExactTotal(std::initializer_list<double> amounts);
double goldExactTotal(const std::vector<double>& amounts);

// A running total of money figures the counter works out in doubles (the
// report's discounts, taxable amounts, taxes, line values and takings): each
// figure is added as the decimal figureText reads it (figureDecimalOf, its
// 15 significant digits), exactly, and the sum becomes a double once, when
// it is read. A long double sum carries error far beyond the 15th digit,
// which would read a taxable total of 138960.895 as .89; this sum is
// 138960.895 and reads "138960.90". Once an amount is not finite the total
// is the plain double sum, as written.
class FigureSum {
 public:
  // An amount read once (figureDecimalOf), to be added to several sums.
  class Term {
   public:
    explicit Term(double amount);
    Term operator-() const;

   private:
    friend class FigureSum;
    double m_amount;
    FigureDecimal m_figure{};  // read only when the amount is finite
  };

  void add(double amount) { add(Term(amount)); }
  void add(const Term& amount);
  // The exact sum's nearest double.
  double value() const;

 private:
  // sum = m_units / 10^m_scale while it fits 128 bits; then m_wide.
  GoldExactAmountUnits m_units = 0;
  int m_scale = 0;
  std::optional<GoldExactAmount> m_wide;
  double m_plain = 0;
  bool m_finite = true;
};

}  // namespace velmorant
