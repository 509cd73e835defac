#pragma once

// Declares JsonMap without the whole JSON library, for headers of records
// that only name it in their toMap()/fromMap() declarations. Sources that
// build or read maps include "core_domain/json_map.h".

#include <nlohmann/json_fwd.hpp>

namespace velmorant {
using JsonMap = nlohmann::ordered_json;
}  // namespace velmorant
