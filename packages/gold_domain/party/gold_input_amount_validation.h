#pragma once

#include <QString>

#include <cstdint>

namespace velmorant {

// The amount checks of the gold inputs (buys and sales, payments and debits,
// expenses, capital movements). Each returns the value unchanged or raises an
// ArgumentError under the label with the rule's message and the value.
class GoldInputAmountValidation {
 public:
  GoldInputAmountValidation() = delete;

  static constexpr std::int64_t kLegacySmallintMin = -32768;
  static constexpr std::int64_t kLegacySmallintMax = 32767;

  // NaN, an infinity or a negative value: "must be finite and greater than or
  // equal to zero".
  static double nonNegativeAmount(const QString& label, double value);
  // NaN or an infinity: "must be finite".
  static double finiteAmount(const QString& label, double value);
  // Outside -32768..32767: "must fit the legacy smallint range".
  static std::int64_t legacySmallint(const QString& label, std::int64_t value);
};

}  // namespace velmorant
