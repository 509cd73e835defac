#pragma once

// Light declaration of JsonMap for headers that only name it; sources that
// build or read maps include core_domain/json_map.h.
#include <nlohmann/json_fwd.hpp>

namespace velmorant {

using JsonMap = nlohmann::ordered_json;

}  // namespace velmorant
