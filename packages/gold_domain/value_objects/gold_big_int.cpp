/*
 * Implements the arbitrary-precision integer by keeping a Boost cpp_int alive inside the raw bytes
 * of m_storage. The constructors create that object in place, the destructor ends it, and the
 * operations in between reach it through GoldBigIntAccess, mostly by way of raw(). Arithmetic and
 * parsing work on plain cpp_int values and wrap the result with make().
 */
#include "gold_domain/value_objects/gold_big_int.h"

#include "core_domain/errors.h"
#include "gold_domain/value_objects/gold_big_int_boost.h"

#include <limits>
#include <new>
#include <string>
#include <utility>

namespace velmorant {

using boost::multiprecision::cpp_int;

struct GoldBigIntAccess {
  static cpp_int& get(GoldBigInt& value) noexcept {
    // The array is declared as bytes, so std::launder is needed to get a valid pointer to the
    // cpp_int created there. This holds only between construction and destruction.
    return *std::launder(reinterpret_cast<cpp_int*>(value.m_storage));
  }
  static const cpp_int& get(const GoldBigInt& value) noexcept {
    return *std::launder(reinterpret_cast<const cpp_int*>(value.m_storage));
  }
  static GoldBigInt make(cpp_int&& value) noexcept {
    // The default constructor has already put a live cpp_int in the storage, so the value is
    // move-assigned; a second placement new would skip the destruction of the first.
    GoldBigInt result;
    get(result) = std::move(value);
    return result;
  }
  // Stops the build if the library's type outgrows the storage declared in the header, where
  // placement new would write past the array.
  static_assert(sizeof(cpp_int) <= GoldBigInt::kStorageSize,
                "GoldBigInt storage too small for cpp_int");
  static_assert(alignof(cpp_int) <= GoldBigInt::kStorageAlign,
                "GoldBigInt storage under-aligned for cpp_int");
};

namespace {

cpp_int& raw(GoldBigInt& value) noexcept { return GoldBigIntAccess::get(value); }
const cpp_int& raw(const GoldBigInt& value) noexcept { return GoldBigIntAccess::get(value); }

// Runs ahead of each division here, so that a zero divisor raises this ArgumentError and not
// Boost's own exception.
void requireNonZeroDivisor(const GoldBigInt& divisor) {
  if (divisor.isZero())
    throw ArgumentError(QStringLiteral("divisor"), QStringLiteral("must not be zero"), 0);
}

}  // namespace

GoldBigInt::GoldBigInt() noexcept { new (m_storage) cpp_int(); }

GoldBigInt::GoldBigInt(std::int64_t value) noexcept { new (m_storage) cpp_int(value); }

GoldBigInt::GoldBigInt(const GoldBigInt& other) { new (m_storage) cpp_int(raw(other)); }

GoldBigInt::GoldBigInt(GoldBigInt&& other) noexcept {
  // The source still holds a live cpp_int afterwards, which its own destructor ends.
  new (m_storage) cpp_int(std::move(raw(other)));
}

GoldBigInt& GoldBigInt::operator=(const GoldBigInt& other) {
  // Both sides already hold a live cpp_int, so its own assignment is used, which also copes with
  // self-assignment.
  raw(*this) = raw(other);
  return *this;
}

GoldBigInt& GoldBigInt::operator=(GoldBigInt&& other) noexcept {
  raw(*this) = std::move(raw(other));
  return *this;
}

// The storage is only bytes to the compiler, so without this explicit call the heap memory of a
// large number would leak.
GoldBigInt::~GoldBigInt() { raw(*this).~cpp_int(); }

GoldBigInt GoldBigInt::parse(const QString& text) {
  const qsizetype size = text.size();
  qsizetype i = 0;
  bool negative = false;
  if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  // Catches empty text as well as a lone sign.
  if (i == size) throw FormatError(QStringLiteral("Invalid integer text: \"%1\".").arg(text));
  // The library's own text constructor reads a leading 0 as octal, so the
  // digits are taken in chunks of up to 18 that fit a 64-bit word.
  cpp_int value;
  while (i < size) {
    std::uint64_t chunk = 0;
    // Grows with the digits actually read, so a short last chunk shifts the value by its own
    // length. For "12345678901234567890" the first chunk is 123456789012345678, then 90 with scale
    // 100, giving 123456789012345678 * 100 + 90.
    std::uint64_t scale = 1;
    for (int n = 0; n < 18 && i < size; ++n, ++i) {
      const char16_t c = text.at(i).unicode();
      // Compares code units, so digits of other scripts, spaces and a second sign are refused.
      if (c < u'0' || c > u'9')
        throw FormatError(QStringLiteral("Invalid integer text: \"%1\".").arg(text));
      chunk = chunk * 10 + static_cast<std::uint64_t>(c - u'0');
      scale *= 10;
    }
    value *= scale;
    value += chunk;
  }
  // Applied after the digits are gathered; "-0" ends as plain zero, because cpp_int has no
  // negative zero.
  if (negative) value = -value;
  return GoldBigIntAccess::make(std::move(value));
}

GoldBigInt GoldBigInt::pow10(int exponent) {
  if (exponent < 0) {
    throw ArgumentError(QStringLiteral("exponent"),
                        QStringLiteral("must be greater than or equal to zero"), exponent);
  }
  cpp_int value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return GoldBigIntAccess::make(std::move(value));
}

QString GoldBigInt::toString() const { return QString::fromStdString(raw(*this).str()); }

int GoldBigInt::sign() const noexcept { return raw(*this).sign(); }

GoldBigInt GoldBigInt::abs() const {
  return GoldBigIntAccess::make(boost::multiprecision::abs(raw(*this)));
}

std::optional<std::int64_t> GoldBigInt::toInt64() const {
  const cpp_int& value = raw(*this);
  // The range check must come before convert_to, which cannot keep a value beyond 64 bits. Both
  // limits are included: 9223372036854775807 is returned, 9223372036854775808 gives nullopt.
  if (value < std::numeric_limits<std::int64_t>::min() ||
      value > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return value.convert_to<std::int64_t>();
}

std::size_t GoldBigInt::hashValue() const noexcept { return hash_value(raw(*this)); }

GoldBigInt::Division GoldBigInt::divideWithRemainder(const GoldBigInt& divisor) const {
  requireNonZeroDivisor(divisor);
  cpp_int quotient;
  cpp_int remainder;
  // One division fills both results, and quotient * divisor + remainder equals the dividend: 7 by
  // -2 gives -3 and 1.
  boost::multiprecision::divide_qr(raw(*this), raw(divisor), quotient, remainder);
  return Division{GoldBigIntAccess::make(std::move(quotient)),
                  GoldBigIntAccess::make(std::move(remainder))};
}

GoldBigInt operator-(const GoldBigInt& value) {
  // Boost operators may return a lazy expression that refers to its operands; the cpp_int(...)
  // here and in the operators below evaluates it at once.
  return GoldBigIntAccess::make(cpp_int(-raw(value)));
}

GoldBigInt operator+(const GoldBigInt& a, const GoldBigInt& b) {
  return GoldBigIntAccess::make(cpp_int(raw(a) + raw(b)));
}

GoldBigInt operator-(const GoldBigInt& a, const GoldBigInt& b) {
  return GoldBigIntAccess::make(cpp_int(raw(a) - raw(b)));
}

GoldBigInt operator*(const GoldBigInt& a, const GoldBigInt& b) {
  return GoldBigIntAccess::make(cpp_int(raw(a) * raw(b)));
}

GoldBigInt operator/(const GoldBigInt& a, const GoldBigInt& b) {
  requireNonZeroDivisor(b);
  return GoldBigIntAccess::make(cpp_int(raw(a) / raw(b)));
}

GoldBigInt operator%(const GoldBigInt& a, const GoldBigInt& b) {
  requireNonZeroDivisor(b);
  return GoldBigIntAccess::make(cpp_int(raw(a) % raw(b)));
}

bool operator==(const GoldBigInt& a, const GoldBigInt& b) noexcept { return raw(a) == raw(b); }

std::strong_ordering operator<=>(const GoldBigInt& a, const GoldBigInt& b) noexcept {
  // Only the sign of compare() carries meaning, so it is mapped to an ordering and not tested
  // against 1 or -1.
  const int c = raw(a).compare(raw(b));
  if (c < 0) return std::strong_ordering::less;
  if (c > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

// The reference points into the argument's own storage, so it must not outlive that GoldBigInt.
const cpp_int& toCppInt(const GoldBigInt& value) noexcept { return raw(value); }

GoldBigInt fromCppInt(cpp_int value) noexcept { return GoldBigIntAccess::make(std::move(value)); }

}  // namespace velmorant
