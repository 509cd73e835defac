#include "data_local/gold/gold_write_json.h"

#include <algorithm>

namespace velmorant {

namespace {

// Stands in for the n-th entry while the rest of the map is written; control
// characters are written escaped, so the text "<key>":"<placeholder>" can
// only be the one written for this entry (inside a text value quotes are
// escaped as well).
std::string placeholder(std::size_t n) {
  return "\x01gold-write-entry-" + std::to_string(n) + "\x01";
}

}  // namespace

JsonMap orNull(const std::optional<JsonMap>& map) { return map ? *map : JsonMap(nullptr); }

JsonMap orNull(const DeferredJsonMap& map) { return map ? *map : JsonMap(nullptr); }

std::string goldWriteJsonText(const JsonMap& map) {
  return map.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string goldWriteJsonQuoted(const std::string& text) {
  std::string quoted;
  quoted.reserve(text.size() + text.size() / 8 + 2);
  quoted.push_back('"');
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // Other than plain ASCII: the writer's own escaping, which also mends
      // a text that is no UTF-8.
      return goldWriteJsonText(JsonMap(text));
    }
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    quoted.append(text, run, i - run);
    run = i + 1;
    switch (byte) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default: {
        static const char hex[] = "0123456789abcdef";
        quoted += "\\u00";
        quoted.push_back(hex[byte >> 4]);
        quoted.push_back(hex[byte & 0x0f]);
      }
    }
  }
  quoted.append(text, run, std::string::npos);
  quoted.push_back('"');
  return quoted;
}

std::string goldWriteJsonTextWithEntries(JsonMap map,
                                         const std::vector<GoldWriteJsonEntry>& entries) {
  for (std::size_t n = 0; n < entries.size(); ++n) map[entries[n].key] = placeholder(n);
  const std::string written = goldWriteJsonText(map);

  struct Splice {
    std::size_t at;
    std::size_t length;
    const std::string* text;
  };
  std::vector<Splice> splices;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const std::string value = goldWriteJsonText(JsonMap(placeholder(n)));
    const std::size_t at = written.find(goldWriteJsonText(JsonMap(entries[n].key)) + ":" + value);
    if (at == std::string::npos) {
      // Not where it was put: write the map whole instead.
      for (const GoldWriteJsonEntry& entry : entries) {
        map[entry.key] = JsonMap::parse(*entry.text);
      }
      return goldWriteJsonText(map);
    }
    splices.push_back({written.find(value, at), value.size(), entries[n].text});
  }
  std::sort(splices.begin(), splices.end(),
            [](const Splice& a, const Splice& b) { return a.at < b.at; });

  std::string text;
  std::size_t size = written.size();
  for (const Splice& splice : splices) size += splice.text->size();
  text.reserve(size);
  std::size_t from = 0;
  for (const Splice& splice : splices) {
    text.append(written, from, splice.at - from);
    text.append(*splice.text);
    from = splice.at + splice.length;
  }
  text.append(written, from, std::string::npos);
  return text;
}

}  // namespace velmorant
