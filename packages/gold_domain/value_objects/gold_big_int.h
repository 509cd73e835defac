#pragma once

#include <QString>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmorant {

// Arbitrary-precision signed integer: the minor units of GoldSafeDecimal.
//
// The value lives in place (no heap use for shop-sized numbers); the
// big-number library itself stays out of this header so that the many files
// that see a decimal don't compile it. Code that wants the library's own type
// includes gold_domain/value_objects/gold_big_int_boost.h.
class GoldBigInt {
 public:
  GoldBigInt() noexcept;  // zero
  GoldBigInt(
      std::int64_t value) noexcept;  // NOLINT(google-explicit-constructor): integers convert freely
  GoldBigInt(const GoldBigInt& other);
  GoldBigInt(GoldBigInt&& other) noexcept;
  GoldBigInt& operator=(const GoldBigInt& other);
  GoldBigInt& operator=(GoldBigInt&& other) noexcept;
  ~GoldBigInt();

  // An optional sign ("+" or "-") and one or more ASCII digits, nothing else
  // (leading zeros are plain decimal digits); fails with a FormatError.
  static GoldBigInt parse(const QString& text);
  // 10 to the power `exponent` (0 or more), built by repeated multiplication
  // by 10 starting from 1.
  static GoldBigInt pow10(int exponent);

  // Plain decimal digits with a leading "-" when negative.
  QString toString() const;
  int sign() const noexcept;  // -1, 0 or 1
  bool isZero() const noexcept { return sign() == 0; }
  bool isNegative() const noexcept { return sign() < 0; }
  GoldBigInt abs() const;
  // The value when it fits a signed 64-bit integer.
  std::optional<std::int64_t> toInt64() const;
  std::size_t hashValue() const noexcept;

  // Truncating division: the quotient rounds toward zero and the remainder
  // takes the dividend's sign (-7 / 2 is -3 remainder -1). A zero divisor
  // fails with an ArgumentError.
  struct Division;
  Division divideWithRemainder(const GoldBigInt& divisor) const;

  friend GoldBigInt operator-(const GoldBigInt& value);
  friend GoldBigInt operator+(const GoldBigInt& a, const GoldBigInt& b);
  friend GoldBigInt operator-(const GoldBigInt& a, const GoldBigInt& b);
  friend GoldBigInt operator*(const GoldBigInt& a, const GoldBigInt& b);
  friend GoldBigInt operator/(const GoldBigInt& a, const GoldBigInt& b);
  friend GoldBigInt operator%(const GoldBigInt& a, const GoldBigInt& b);
  friend bool operator==(const GoldBigInt& a, const GoldBigInt& b) noexcept;
  friend std::strong_ordering operator<=>(const GoldBigInt& a, const GoldBigInt& b) noexcept;

 private:
  friend struct GoldBigIntAccess;
  static constexpr std::size_t kStorageSize = 32;
  static constexpr std::size_t kStorageAlign = 16;
  alignas(kStorageAlign) std::byte m_storage[kStorageSize];
};

struct GoldBigInt::Division {
  GoldBigInt quotient;
  GoldBigInt remainder;
};

}  // namespace velmorant

template <>
struct std::hash<velmorant::GoldBigInt> {
  std::size_t operator()(const velmorant::GoldBigInt& value) const noexcept {
    return value.hashValue();
  }
};
