/*
 * Turns a category into a JSON map and back under the same six keys, so a key changed in one
 * function must be changed in the other too.
 */
#include "core_domain/catalog/category.h"

#include "core_domain/json_map.h"

namespace velmorant {

JsonMap Category::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["name"] = json::text(name);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  return map;
}

Category Category::fromMap(const JsonMap& map) {
  // C++ requires these initializers to keep the order in which Category declares its fields.
  return Category{
      .id = json::requireText(map, "id"),
      .name = json::requireText(map, "name"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::optionalText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
  };
}

}  // namespace velmorant
