#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmorant {

// Every map the system writes keeps a fixed key order and writes absent
// values as null entries.
using JsonMap = nlohmann::ordered_json;

}  // namespace velmorant

// The map type is instantiated once, in json_map.cpp; every other source
// uses that instance instead of compiling the whole class again.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace velmorant {

namespace json {

// Values for writing: texts as UTF-8 strings, absent values as null.
JsonMap text(const QString& value);
JsonMap text(const std::optional<QString>& value);
JsonMap time(const UtcDateTime& value);
JsonMap time(const std::optional<UtcDateTime>& value);
JsonMap integer(const std::optional<std::int64_t>& value);
JsonMap number(const std::optional<double>& value);
JsonMap textList(const QStringList& values);

// Encoders: compact (no blanks between tokens) and indented by two spaces.
QString encode(const JsonMap& value);
QString encodeIndented(const JsonMap& value);

// Decodes a JSON text; fails with a FormatError carrying the decoder's message.
JsonMap decode(const QString& text);
JsonMap decodeUtf8(std::string_view utf8);
// Decodes a JSON text that must hold an object; `what` names it in the error.
JsonMap decodeObject(const QString& text, const QString& what);

QString toQString(const JsonMap& stringValue);

// Readers of one entry of a map. A missing entry and a null one both count as
// absent. The strict readers fail with a FormatError naming the key when the
// entry is absent or of another type; the optional readers only when it is of
// another type.
bool has(const JsonMap& map, const char* key);
QString requireText(const JsonMap& map, const char* key);
std::optional<QString> optionalText(const JsonMap& map, const char* key);
std::int64_t requireInteger(const JsonMap& map, const char* key);
std::optional<std::int64_t> optionalInteger(const JsonMap& map, const char* key);
double requireNumber(const JsonMap& map, const char* key);
std::optional<double> optionalNumber(const JsonMap& map, const char* key);
bool requireBool(const JsonMap& map, const char* key);
std::optional<bool> optionalBool(const JsonMap& map, const char* key);
UtcDateTime requireTime(const JsonMap& map, const char* key);
std::optional<UtcDateTime> optionalTime(const JsonMap& map, const char* key);

}  // namespace json
}  // namespace velmorant
