#pragma once

// An exact decimal for the running totals the gold writes keep: a sum of
// amounts, each taken as the shortest decimal text that reads back as its
// double (12.5 as 12.5, 0.1 as 0.1), added without rounding. Totals are
// stored as that plain decimal text (never as a REAL), so a total of a
// million amounts is the exact sum of what was entered, whatever the order
// the amounts came in; it becomes a double once, when a summary is read.

#include "gold_domain/value_objects/gold_big_int.h"

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace velmorant
