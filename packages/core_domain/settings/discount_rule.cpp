/*
 * Turns discount rules into JSON maps and back, and repairs their values. Reading a map and
 * changing the active flag both end in normalized(), so a rule from either path has a name, an id
 * and a finite value. toMap() writes the fields as they stand, without that repair.
 */
#include "core_domain/settings/discount_rule.h"

#include "core_domain/clock.h"
#include "core_domain/json_map.h"
#include "core_domain/settings/settings_text.h"
#include "core_domain/text_utils.h"

#include <algorithm>
#include <cmath>

namespace velmorant {

QString discountTypeName(DiscountType type) {
  switch (type) {
    case DiscountType::fixed:
      return QStringLiteral("fixed");
    case DiscountType::percentage:
      return QStringLiteral("percentage");
  }
  return QStringLiteral("percentage");
}

DiscountType discountTypeFromName(const std::optional<QString>& text) {
  if (text && trimText(*text).toLower() == u"fixed") return DiscountType::fixed;
  return DiscountType::percentage;
}

DiscountRule DiscountRule::normalized() const {
  DiscountRule rule = *this;
  rule.name = trimText(name);
  if (rule.name.isEmpty()) rule.name = QStringLiteral("Discount");
  // NaN is caught first because std::clamp would let it through: its comparisons with NaN are all
  // false.
  if (std::isnan(value)) {
    rule.value = 0;
  } else if (type == DiscountType::percentage) {
    // Positive infinity becomes 100 here, while an infinite fixed amount becomes 0.
    rule.value = std::clamp(value, 0.0, 100.0);
  } else if (value < 0 || std::isinf(value)) {
    rule.value = 0;
  }
  rule.id = trimText(id);
  // Uses the repaired name, so that step has to come first: a blank id with the name "Staff 10%"
  // gives "discount_staff_10_".
  if (rule.id.isEmpty()) {
    rule.id = QStringLiteral("discount_") +
              settings_text::replaceRuns(rule.name.toLower(), /*keepUpperCase=*/false);
  }
  return rule;
}

DiscountRule DiscountRule::copyWith(bool newIsActive) const {
  DiscountRule rule = *this;
  rule.isActive = newIsActive;
  return rule.normalized();
}

JsonMap DiscountRule::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["name"] = json::text(name);
  map["type"] = json::text(discountTypeName(type));
  map["value"] = value;
  map["isActive"] = isActive;
  return map;
}

DiscountRule DiscountRule::fromMap(const JsonMap& map) {
  const std::optional<QString> id = json::optionalText(map, "id");
  const std::optional<QString> name = json::optionalText(map, "name");
  const std::optional<QString> type = json::optionalText(map, "type");
  const std::optional<double> value = json::optionalNumber(map, "value");

  bool isActive = false;
  if (json::has(map, "isActive")) {
    const JsonMap& flag = map.at("isActive");
    // The number 1.0 counts as active too, but 2 or the text "true" gives false.
    isActive =
        flag.is_boolean() ? flag.get<bool>() : (flag.is_number() && flag.get<double>() == 1.0);
  }

  // The time-based id is set before normalized() runs, so a map without an id does not get the
  // name-based one.
  DiscountRule rule{
      .id = isBlank(id) ? QStringLiteral("discount_") +
                              QString::number(Clock::now().microsecondsSinceEpoch())
                        : *id,
      .name = name ? trimText(*name) : QStringLiteral("Discount"),
      .type = discountTypeFromName(type),
      .value = value.value_or(0),
      .isActive = isActive,
  };
  return rule.normalized();
}

}  // namespace velmorant
