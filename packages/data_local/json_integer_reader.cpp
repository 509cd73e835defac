/*
 * Converts JSON numbers to 64-bit integers without letting an out-of-range value wrap. Both entry
 * readers come down to jsonNumberAsInteger, and requireJsonInteger turns an absent or null entry
 * into the same FormatError that a wrong kind gives.
 */
#include "data_local/json_integer_reader.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include <cmath>
#include <limits>

namespace velmorant {

namespace {

[[noreturn]] void failNumber(const char* key) {
  throw FormatError(QStringLiteral("Expected a number for \"%1\".").arg(QLatin1String(key)));
}

}  // namespace

std::int64_t jsonNumberAsInteger(const JsonMap& value, const char* key) {
  // This test comes first because is_number_integer also holds for unsigned values, and reading
  // 9223372036854775808 as signed would wrap to a negative number.
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      failNumber(key);
    }
    return static_cast<std::int64_t>(unsignedValue);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // Cutting before the range check keeps the cast defined: 2.9 gives 2, -0.5 gives 0, and -2^63
    // itself still fits.
    const double truncated = std::trunc(value.get<double>());
    // 2^63 is exactly representable; every double below it fits.
    if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 ||
        truncated < -9223372036854775808.0) {
      failNumber(key);
    }
    return static_cast<std::int64_t>(truncated);
  }
  failNumber(key);
}

std::optional<std::int64_t> optionalJsonInteger(const JsonMap& map, const char* key) {
  if (!map.is_object()) failNumber(key);
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  return jsonNumberAsInteger(*it, key);
}

std::int64_t requireJsonInteger(const JsonMap& map, const char* key) {
  if (auto value = optionalJsonInteger(map, key)) return *value;
  failNumber(key);
}

}  // namespace velmorant
