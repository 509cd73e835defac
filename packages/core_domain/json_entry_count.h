#pragma once

#include "core_domain/json_map.h"

#include <cstdint>
#include <optional>

namespace velmorant::json {

// The number of entries of a map; an absent map has none.
std::int64_t entryCount(const JsonMap& map);
std::int64_t entryCount(const std::optional<JsonMap>& map);

}  // namespace velmorant::json
