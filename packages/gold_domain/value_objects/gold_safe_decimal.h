#pragma once

#include "gold_domain/value_objects/gold_big_int.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace velmorant {

enum class GoldDecimalRoundingMode { truncateTowardZero, halfAwayFromZero };

QString goldDecimalRoundingModeName(GoldDecimalRoundingMode mode);

// An exact decimal with a fixed number of fraction digits: `minorUnits`
// divided by 10 to the power `scale` (0 to 12). Immutable; no negative zero,
// no upper bound.
//
// Equality is strict: 1.5 at scale 1 and 1.50 at scale 2 are different
// values, although compareTo() finds them equal.
class GoldSafeDecimal {
 public:
  static constexpr int kMinScale = 0;
  static constexpr int kMaxScale = 12;

  GoldSafeDecimal() = default;  // 0 at scale 0

  // Trims white space, drops every comma, then reads an optional sign, one
  // or more ASCII digits and optionally a point with zero or more digits.
  // Fails with a FormatError for an empty text, any other form, or more
  // fraction digits than the scale (nothing is rounded); with a RangeError
  // for a scale outside 0..12.
  static GoldSafeDecimal parse(const QString& text, int scale);
  // value × 10^scale minor units: fromInt(23, 4) is 23.0000.
  static GoldSafeDecimal fromInt(std::int64_t value, int scale);
  static GoldSafeDecimal fromMinorUnits(GoldBigInt minorUnits, int scale);

  // Fails with a RangeError naming "scale" unless 0 <= scale <= 12.
  static void checkScale(int scale);

  const GoldBigInt& minorUnits() const noexcept { return m_minorUnits; }
  int scale() const noexcept { return m_scale; }

  // Up: exact. Down: truncated toward zero, or rounded half away from zero.
  GoldSafeDecimal rescale(int newScale, GoldDecimalRoundingMode mode =
                                            GoldDecimalRoundingMode::truncateTowardZero) const;
  // Negative, zero or positive; operands of different scales are compared
  // exactly at the larger scale.
  int compareTo(const GoldSafeDecimal& other) const;
  // Both operands must have the same scale (else a StateError).
  GoldSafeDecimal plus(const GoldSafeDecimal& other) const;
  GoldSafeDecimal minus(const GoldSafeDecimal& other) const;

  // "-0.05", "1234.50", "7", "0.0000": exactly `scale` fraction digits, no
  // grouping.
  QString toFixedString() const;
  QString toString() const { return toFixedString(); }

  std::size_t hashValue() const noexcept;

  friend bool operator==(const GoldSafeDecimal&, const GoldSafeDecimal&) = default;

 private:
  GoldSafeDecimal(GoldBigInt minorUnits, int scale) noexcept;

  GoldBigInt m_minorUnits;
  int m_scale = 0;
};

}  // namespace velmorant

template <>
struct std::hash<velmorant::GoldSafeDecimal> {
  std::size_t operator()(const velmorant::GoldSafeDecimal& value) const noexcept {
    return value.hashValue();
  }
};
