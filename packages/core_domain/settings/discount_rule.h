#pragma once

#include "core_domain/json_map_fwd.h"

#include <QString>

#include <optional>

namespace velmorant {

// How a discount rule's value is meant; stored by value name.
enum class DiscountType { fixed, percentage };

QString discountTypeName(DiscountType type);
// Never fails: "fixed" (trimmed, any letter case) gives fixed; anything else,
// an absent text included, gives percentage.
DiscountType discountTypeFromName(const std::optional<QString>& text);

// A named discount of the settings.
struct DiscountRule {
  QString id{};
  QString name{};
  DiscountType type = DiscountType::percentage;
  double value = 0;  // an amount for fixed, a percentage for percentage
  bool isActive = false;

  // Name trimmed ("Discount" when blank); a percentage kept within 0 to 100, a
  // negative fixed amount made 0; id trimmed, or when blank "discount_" and
  // the lower-cased name with every run of characters other than a-z and 0-9
  // made one "_". A value that is not a number becomes 0, and so does an
  // infinite fixed amount.
  DiscountRule normalized() const;
  // A normalised copy with a new active flag.
  DiscountRule copyWith(bool newIsActive) const;

  // Keys "id", "name", "type" (value name), "value", "isActive".
  JsonMap toMap() const;
  // Lenient reader of a rule map: a blank or absent id becomes "discount_"
  // and the current time in microseconds since the epoch; an absent name
  // "Discount"; the type through discountTypeFromName; an absent value 0;
  // active only for the boolean true or the number 1. The rule is then
  // normalised. Fails with a FormatError when "id", "name" or "type" holds
  // something other than text, or "value" something other than a number.
  static DiscountRule fromMap(const JsonMap& map);

  friend bool operator==(const DiscountRule&, const DiscountRule&) = default;
};

}  // namespace velmorant
