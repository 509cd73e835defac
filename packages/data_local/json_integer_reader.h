#pragma once

#include "core_domain/json_map_fwd.h"

#include <cstdint>
#include <optional>

namespace velmorant {

// Readers of JSON numbers that stand for whole counts and sizes in files the
// system reads (backup manifests, support bundles). Any JSON number is
// accepted and taken as a 64-bit integer (a fraction is cut off); another
// kind of value fails with a FormatError naming the key, and so does a number
// outside the 64-bit range.

// The value itself (`key` only names it in the error).
std::int64_t jsonNumberAsInteger(const JsonMap& value, const char* key);

// An entry of an object: absent or null gives nothing.
std::optional<std::int64_t> optionalJsonInteger(const JsonMap& map, const char* key);
// An entry of an object that must be present.
std::int64_t requireJsonInteger(const JsonMap& map, const char* key);

}  // namespace velmorant
