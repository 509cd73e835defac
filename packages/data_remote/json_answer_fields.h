#pragma once

#include "core_domain/json_map.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmorant {

// Lenient reading of the backend's JSON answers, where a field may be
// missing, null or of an unexpected kind and each caller decides what that
// means.

// The entry under `key` of an object; nothing when `map` is absent or no
// object, or the entry is missing or null.
const JsonMap* jsonMember(const JsonMap* map, const char* key);
// The value as text when it is a JSON string, untrimmed.
std::optional<QString> jsonText(const JsonMap* value);
// The same, only when it is not blank; untrimmed.
std::optional<QString> jsonNonBlankText(const JsonMap* value);
// A JSON string that is not blank, trimmed; anything else gives nothing.
std::optional<QString> jsonTrimmedText(const JsonMap* value);

// A request body: compact JSON in UTF-8 (a text that is not UTF-8 has its
// bad bytes replaced rather than failing the request).
QByteArray encodeJsonBody(const JsonMap& body);

}  // namespace velmorant
