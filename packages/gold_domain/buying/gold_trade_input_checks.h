#pragma once

#include <QString>

#include <cstdint>

namespace velmorant {

// Field checks that the buying and selling inputs add to the shared party
// checks. Each failure is an ArgumentError under the given label with the
// rejected value.
class GoldTradeInputChecks {
 public:
  GoldTradeInputChecks() = delete;

  // NaN or an infinity: "must be finite".
  static void requireFinite(const QString& label, double value);
  // NaN, an infinity or a negative value: "must be finite and greater than
  // or equal to zero".
  static void requireFiniteNonNegative(const QString& label, double value);
  // Outside -32768..32767: "must fit the legacy smallint range".
  static void requireSmallint(const QString& label, std::int64_t value);
};

}  // namespace velmorant
