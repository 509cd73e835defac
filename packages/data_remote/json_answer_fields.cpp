/*
 * Reads single fields out of JSON answers and writes request bodies. The readers pass absence
 * along, so calls can be nested without checks between them: a null answer comes out of
 * jsonTrimmedText as nothing.
 */
#include "data_remote/json_answer_fields.h"

#include "core_domain/text_utils.h"

namespace velmorant {

const JsonMap* jsonMember(const JsonMap* map, const char* key) {
  if (!map || !map->is_object()) return nullptr;
  auto it = map->find(key);
  if (it == map->end() || it->is_null()) return nullptr;
  // Points into the caller's map, so it is valid only while that entry exists.
  return &*it;
}

std::optional<QString> jsonText(const JsonMap* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<QString> jsonNonBlankText(const JsonMap* value) {
  auto text = jsonText(value);
  if (!text || isBlank(*text)) return std::nullopt;
  return text;
}

std::optional<QString> jsonTrimmedText(const JsonMap* value) {
  auto text = jsonNonBlankText(value);
  if (!text) return std::nullopt;
  return trimText(*text);
}

QByteArray encodeJsonBody(const JsonMap& body) {
  const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace velmorant
