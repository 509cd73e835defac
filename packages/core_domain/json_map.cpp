/*
 * Converts between Qt values and JSON maps and reads typed entries out of them. On the way out,
 * values become JSON nodes that the encoders turn into text; on the way in, the decoders turn
 * parser exceptions into FormatError. The readers build on one lookup that treats missing and null
 * alike, and each strict reader wraps its optional twin, adding only the failure for an absent
 * entry.
 */
#include "core_domain/json_map.h"

#include "core_domain/errors.h"
#include "core_domain/json_entry_count.h"

#include <limits>

// Pairs with the extern declaration in the header: without this line the other sources would have
// no instance to link against.
template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace velmorant::json {

JsonMap text(const QString& value) { return value.toStdString(); }

JsonMap text(const std::optional<QString>& value) {
  return value ? text(*value) : JsonMap(nullptr);
}

JsonMap time(const UtcDateTime& value) { return text(value.toIsoString()); }

JsonMap time(const std::optional<UtcDateTime>& value) {
  return value ? time(*value) : JsonMap(nullptr);
}

JsonMap integer(const std::optional<std::int64_t>& value) {
  return value ? JsonMap(*value) : JsonMap(nullptr);
}

// A NaN or infinite value is kept in the node, but the JSON library writes it as null, so after
// encoding and decoding it reads as absent.
JsonMap number(const std::optional<double>& value) {
  return value ? JsonMap(*value) : JsonMap(nullptr);
}

JsonMap textList(const QStringList& values) {
  // Starting from an explicit array makes an empty list encode as [] rather than null.
  JsonMap list = JsonMap::array();
  for (const auto& value : values) list.push_back(text(value));
  return list;
}

QString encode(const JsonMap& value) {
  return QString::fromStdString(
      value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString encodeIndented(const JsonMap& value) {
  return QString::fromStdString(
      value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

JsonMap decode(const QString& text) { return decodeUtf8(text.toStdString()); }

JsonMap decodeUtf8(std::string_view utf8) {
  try {
    return JsonMap::parse(utf8);
  } catch (const nlohmann::json::exception& error) {
    // A syntax error, and also a number beyond the range of a double (1e400).
    throw FormatError(QString::fromUtf8(error.what()));
  }
}

JsonMap decodeObject(const QString& text, const QString& what) {
  JsonMap value = decode(text);
  // Syntax errors have already left through decode, without `what`; this check catches valid JSON
  // of another kind, such as [1].
  if (!value.is_object()) throw FormatError(what + QStringLiteral(" is not a JSON object."));
  return value;
}

QString toQString(const JsonMap& stringValue) {
  return QString::fromStdString(stringValue.get<std::string>());
}

namespace {

// The pointer refers into the map itself, so it holds only while the map lives and is not changed.
const JsonMap* entry(const JsonMap& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

// Being noreturn lets the strict readers end with this call and no return value.
[[noreturn]] void fail(const char* key, const char* expected) {
  throw FormatError(
      QStringLiteral("Expected %1 for \"%2\".").arg(QLatin1String(expected), QLatin1String(key)));
}

}  // namespace

std::int64_t entryCount(const JsonMap& map) { return static_cast<std::int64_t>(map.size()); }

std::int64_t entryCount(const std::optional<JsonMap>& map) { return map ? entryCount(*map) : 0; }

bool has(const JsonMap& map, const char* key) { return entry(map, key) != nullptr; }

std::optional<QString> optionalText(const JsonMap& map, const char* key) {
  const JsonMap* value = entry(map, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) fail(key, "a text");
  return toQString(*value);
}

QString requireText(const JsonMap& map, const char* key) {
  if (auto value = optionalText(map, key)) return *value;
  fail(key, "a text");
}

std::optional<std::int64_t> optionalInteger(const JsonMap& map, const char* key) {
  const JsonMap* value = entry(map, key);
  if (!value) return std::nullopt;
  // True for signed and unsigned integers alike, but not for 1.0, which the decoder stores as a
  // floating-point number.
  if (!value->is_number_integer()) fail(key, "an integer");
  // The decoder keeps integers above the signed 64-bit range as unsigned
  // ones; read as signed they would wrap to negative numbers.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw FormatError(
        QStringLiteral("Expected an integer for \"%1\"; %2 lies outside the 64-bit range.")
            .arg(QLatin1String(key), QString::number(value->get<std::uint64_t>())));
  }
  return value->get<std::int64_t>();
}

std::int64_t requireInteger(const JsonMap& map, const char* key) {
  if (auto value = optionalInteger(map, key)) return *value;
  fail(key, "an integer");
}

std::optional<double> optionalNumber(const JsonMap& map, const char* key) {
  const JsonMap* value = entry(map, key);
  if (!value) return std::nullopt;
  // Integers pass too: 5 reads as 5.0.
  if (!value->is_number()) fail(key, "a number");
  return value->get<double>();
}

double requireNumber(const JsonMap& map, const char* key) {
  if (auto value = optionalNumber(map, key)) return *value;
  fail(key, "a number");
}

std::optional<bool> optionalBool(const JsonMap& map, const char* key) {
  const JsonMap* value = entry(map, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) fail(key, "a boolean");
  return value->get<bool>();
}

bool requireBool(const JsonMap& map, const char* key) {
  if (auto value = optionalBool(map, key)) return *value;
  fail(key, "a boolean");
}

std::optional<UtcDateTime> optionalTime(const JsonMap& map, const char* key) {
  auto value = optionalText(map, key);
  if (!value) return std::nullopt;
  return UtcDateTime::parse(*value);
}

UtcDateTime requireTime(const JsonMap& map, const char* key) {
  // A non-text entry fails earlier, in optionalText, with "a text"; the message below is for an
  // absent one.
  if (auto value = optionalTime(map, key)) return *value;
  fail(key, "a date-time text");
}

}  // namespace velmorant::json
