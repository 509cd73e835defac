#pragma once

#include "core_domain/json_map.h"

#include <string>
#include <vector>

namespace velmorant::testing {

// The keys of a map, in its order.
inline std::vector<std::string> keysOf(const JsonMap& map) {
  std::vector<std::string> keys;
  for (const auto& item : map.items()) keys.push_back(item.key());
  return keys;
}

}  // namespace velmorant::testing
