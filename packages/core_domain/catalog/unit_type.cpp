/*
 * Converts a UnitType to a JSON map and back; toMap and fromMap must agree on every key.
 */
#include "core_domain/catalog/unit_type.h"

#include "core_domain/json_map.h"

namespace velmorant {

JsonMap UnitType::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["name"] = json::text(name);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["isStockTrackedByDefault"] = isStockTrackedByDefault;
  return map;
}

UnitType UnitType::fromMap(const JsonMap& map) {
  // The initializers must keep the declaration order of the fields. The fallback for an absent
  // flag replaces the member's own default, so the two have to be changed together.
  return UnitType{
      .id = json::requireText(map, "id"),
      .name = json::requireText(map, "name"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::optionalText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .isStockTrackedByDefault = json::optionalBool(map, "isStockTrackedByDefault").value_or(true),
  };
}

}  // namespace velmorant
