#pragma once

// JSON texts of the gold write path (used by the task builders and the
// store's gold writes).

#include "core_domain/deferred_json_map.h"
#include "core_domain/json_map.h"

#include <optional>
#include <string>
#include <vector>

namespace velmorant {

// The map a present value holds, else a null entry.
JsonMap orNull(const std::optional<JsonMap>& map);
JsonMap orNull(const DeferredJsonMap& map);

// The compact JSON text of a map in UTF-8, as json::encode writes it.
std::string goldWriteJsonText(const JsonMap& map);

// The JSON text of a text value (quoted and escaped) as a compact dump
// writes it, for a text that is JSON already and goes into another map as a
// text (a task's payload inside the task's map).
std::string goldWriteJsonQuoted(const std::string& text);

// A top-level entry of a map and the compact JSON text of its value.
struct GoldWriteJsonEntry {
  const char* key;
  const std::string* text;
};

// The compact JSON text of `map` (as json::encode writes it) with the given
// top-level entries written as the texts of their values, made before: the
// maps a write carries in several texts (the record's, the audit intent's,
// the side-effect envelope's) go in as they were written once, neither
// copied as maps nor written again. Each key is set in `map` (keeping the
// place it has there, else added at its end); the texts must be compact
// JSON.
std::string goldWriteJsonTextWithEntries(JsonMap map,
                                         const std::vector<GoldWriteJsonEntry>& entries);

}  // namespace velmorant
