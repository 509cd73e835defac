#include "core_domain/compact_json_object.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace velmorant {

namespace {

// Room made at once for the top-level entries: the queue's largest payloads
// hold about 35, and the boundary guard adds up to 16.
constexpr std::size_t kRoomForEntries = 80;

// Bytes a dumped string holds as they are: printable ASCII and DEL, but not
// the quote or the backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return table;
}();

bool isPlain(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return kPlainBytes[static_cast<unsigned char>(c)]; });
}

// A lower-case hex digit's value (the dump writes \u escapes in lower case).
int lowerHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text of a string as read (between its quotes), unescaped.
std::string unescape(std::string_view content) {
  if (content.find('\\') == std::string_view::npos) return std::string(content);
  std::string text;
  text.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\\') {
      text += content[i];
      continue;
    }
    const char escaped = content[++i];
    switch (escaped) {
      case 'b':
        text += '\b';
        break;
      case 'f':
        text += '\f';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case 'u':
        text +=
            static_cast<char>(lowerHexDigit(content[i + 3]) * 16 + lowerHexDigit(content[i + 4]));
        i += 4;
        break;
      default:  // the quote and the backslash
        text += escaped;
        break;
    }
  }
  return text;
}

// The keys of one object, to find a key given twice. The keys of a compact
// text have one spelling each, so equal texts are equal keys. A 128-bit
// sketch of the keys seen (one bit per key, chosen from its length and a few
// of its bytes) sends only keys whose bit is taken to the exact comparison.
class KeySet {
 public:
  explicit KeySet(std::vector<std::string_view>& keys) : m_keys(keys), m_first(keys.size()) {}
  ~KeySet() { m_keys.resize(m_first); }
  KeySet(const KeySet&) = delete;
  KeySet& operator=(const KeySet&) = delete;

  // False when the object has the key already.
  bool add(std::string_view key) {
    const std::size_t sketch = sketchOf(key);
    std::uint64_t& word = m_sketch[(sketch >> 6u) & 1u];
    const std::uint64_t bit = std::uint64_t{1} << (sketch & 63u);
    if ((word & bit) != 0 && std::find(m_keys.begin() + static_cast<std::ptrdiff_t>(m_first),
                                       m_keys.end(), key) != m_keys.end()) {
      return false;
    }
    word |= bit;
    m_keys.push_back(key);
    return true;
  }

 private:
  static std::size_t sketchOf(std::string_view key) {
    if (key.empty()) return 0;
    const auto byte = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(key[i]));
    };
    return key.size() * 37u + byte(0) * 11u + byte(key.size() / 2) * 7u + byte(key.size() - 1);
  }

  std::vector<std::string_view>& m_keys;
  std::size_t m_first;
  std::array<std::uint64_t, 2> m_sketch{};
};

// Reads a compact JSON text byte by byte, refusing whatever the compact dump
// would write otherwise.
class CompactReader {
 public:
  CompactReader(const char* begin, const char* end) : m_p(begin), m_end(end) {}

  const char* position() const { return m_p; }
  bool atEnd() const { return m_p == m_end; }
  bool next(char c) const { return m_p != m_end && *m_p == c; }
  bool take(char c) {
    if (!next(c)) return false;
    ++m_p;
    return true;
  }

  // A string from its opening quote; `content` is what stands between the
  // quotes, as written.
  bool string(std::string_view& content) {
    if (!take('"')) return false;
    const char* start = m_p;
    for (;;) {
      skipPlainWords();
      while (m_p != m_end && kPlainBytes[static_cast<unsigned char>(*m_p)]) ++m_p;
      if (m_p == m_end) return false;
      const auto byte = static_cast<unsigned char>(*m_p);
      if (byte == '"') {
        content = std::string_view(start, static_cast<std::size_t>(m_p - start));
        ++m_p;
        return true;
      }
      if (byte == '\\') {
        if (!escape()) return false;
      } else if (byte < 0x20 || !utf8Sequence()) {
        return false;
      }
    }
  }

  // A number; `value` gets what the parser makes of it: an unsigned number
  // when it has no sign, fraction or exponent, a signed one when it only has
  // a minus sign, else a floating-point number.
  bool number(JsonMap* value) {
    const char* start = m_p;
    take('-');
    if (!take('0')) {
      if (m_p == m_end || *m_p < '1' || *m_p > '9') return false;
      digits();
    }
    bool isFloat = false;
    if (take('.')) {
      if (!digits()) return false;
      isFloat = true;
    }
    if (next('e') || next('E')) {
      ++m_p;
      if (!take('+')) take('-');
      if (!digits()) return false;
      isFloat = true;
    }
    const std::string_view token(start, static_cast<std::size_t>(m_p - start));
    if (isFloat) return canonicalFloat(token, value);
    if (*start == '-') {
      std::int64_t integer = 0;
      if (token == "-0" || !fullyRead(std::from_chars(start, m_p, integer))) return false;
      if (value) *value = integer;
      return true;
    }
    std::uint64_t integer = 0;
    if (!fullyRead(std::from_chars(start, m_p, integer))) return false;
    if (value) *value = integer;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(m_end - m_p) < word.size() ||
        std::string_view(m_p, word.size()) != word) {
      return false;
    }
    m_p += word.size();
    return true;
  }

  // Any value; `depth` is the nesting of what holds it.
  bool value(int depth) {
    if (m_p == m_end) return false;
    switch (*m_p) {
      case '"': {
        std::string_view content;
        return string(content);
      }
      case '{':
        ++m_p;
        return object(depth + 1);
      case '[':
        ++m_p;
        return array(depth + 1);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number(nullptr);
    }
  }

 private:
  // Skips whole 8-byte words of plain bytes, eight at a time: a word is
  // plain when none of its bytes is below 0x20, a quote, a backslash or
  // above 0x7F.
  void skipPlainWords() {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    const auto hasZeroByte = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
    while (m_end - m_p >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, m_p, sizeof word);
      const std::uint64_t special =
          (word & kHighBits) | ((word - kOnes * 0x20) & ~word & kHighBits) |
          hasZeroByte(word ^ (kOnes * '"')) | hasZeroByte(word ^ (kOnes * '\\'));
      if (special != 0) return;
      m_p += 8;
    }
  }

  // After the backslash: only the escapes the dump writes.
  bool escape() {
    if (m_end - m_p < 2) return false;
    switch (m_p[1]) {
      case '"':
      case '\\':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        m_p += 2;
        return true;
      case 'u': {
        // Control characters without a short escape, as \u00xx.
        if (m_end - m_p < 6 || m_p[2] != '0' || m_p[3] != '0') return false;
        const int high = lowerHexDigit(m_p[4]);
        const int low = lowerHexDigit(m_p[5]);
        if (high < 0 || high > 1 || low < 0) return false;
        const int code = high * 16 + low;
        if (code == '\b' || code == '\t' || code == '\n' || code == '\f' || code == '\r') {
          return false;
        }
        m_p += 6;
        return true;
      }
      default:
        return false;
    }
  }

  // One well-formed UTF-8 sequence of two to four bytes (no overlong forms,
  // surrogates or code points past U+10FFFF).
  bool utf8Sequence() {
    const auto lead = static_cast<unsigned char>(*m_p);
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (m_end - m_p < length) return false;
    const auto second = static_cast<unsigned char>(m_p[1]);
    if (second < low || second > high) return false;
    for (int i = 2; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(m_p[i]);
      if (byte < 0x80 || byte > 0xBF) return false;
    }
    m_p += length;
    return true;
  }

  bool digits() {
    const char* start = m_p;
    while (m_p != m_end && isDigit(*m_p)) ++m_p;
    return m_p != start;
  }

  bool fullyRead(std::from_chars_result result) const {
    return result.ec == std::errc() && result.ptr == m_p;
  }

  // A fraction or exponent is read as a double and dumped in its shortest
  // form that reads back the same; the text must be that form already. The
  // dump's own formatting decides, so the two cannot drift apart.
  bool canonicalFloat(std::string_view token, JsonMap* value) const {
    double number = 0;
    if (!fullyRead(std::from_chars(token.data(), m_p, number)) || !std::isfinite(number)) {
      return false;
    }
    std::array<char, 64> written{};
    const char* end =
        nlohmann::detail::to_chars(written.data(), written.data() + written.size(), number);
    if (std::string_view(written.data(), static_cast<std::size_t>(end - written.data())) != token) {
      return false;
    }
    if (value) *value = number;
    return true;
  }

  bool object(int depth) {
    if (depth > CompactJsonObject::kMaxDepth) return false;
    if (take('}')) return true;
    KeySet keys(m_keys);
    do {
      std::string_view key;
      if (!string(key) || !keys.add(key) || !take(':') || !value(depth)) return false;
    } while (take(','));
    return take('}');
  }

  bool array(int depth) {
    if (depth > CompactJsonObject::kMaxDepth) return false;
    if (take(']')) return true;
    do {
      if (!value(depth)) return false;
    } while (take(','));
    return take(']');
  }

  const char* m_p;
  const char* m_end;
  std::vector<std::string_view> m_keys;  // of the objects being read, innermost last
};

}  // namespace

bool CompactJsonObject::readEntries(std::string_view text, std::vector<Entry>& entries) {
  entries.clear();
  CompactReader reader(text.data(), text.data() + text.size());
  const auto offset = [&](const char* at) { return static_cast<std::size_t>(at - text.data()); };
  if (!reader.take('{')) return false;
  std::vector<std::string_view> keyTexts;
  KeySet keys(keyTexts);
  if (!reader.take('}')) {
    do {
      const char* keyStart = reader.position();
      std::string_view key;
      if (!reader.string(key) || !keys.add(key) || !reader.take(':')) return false;
      const char* valueStart = reader.position();
      if (!reader.value(0)) return false;
      entries.push_back(Entry{key, offset(keyStart), offset(valueStart), offset(reader.position())});
    } while (reader.take(','));
    if (!reader.take('}')) return false;
  }
  return reader.atEnd();
}

std::optional<CompactJsonObject> CompactJsonObject::read(std::string_view text) {
  std::vector<Entry> entries;
  entries.reserve(kRoomForEntries);
  if (!readEntries(text, entries)) return std::nullopt;
  JsonMap members = JsonMap::object();
  auto& objectEntries = members.get_ref<JsonMap::object_t&>();
  // Room for the payloads the queue holds and the entries the guard adds,
  // so that the keys (constant, hence copied) are not copied as they grow.
  objectEntries.reserve(kRoomForEntries);
  std::vector<std::string_view> nested;
  for (const Entry& entry : entries) {
    const std::string_view written = text.substr(entry.valueBegin, entry.end - entry.valueBegin);
    JsonMap value;
    switch (written.front()) {
      case '"':
        value = unescape(written.substr(1, written.size() - 2));
        break;
      case '{':
      case '[':
        nested.push_back(written);
        value = JsonMap::binary(JsonMap::binary_t::container_type{}, nested.size() - 1);
        break;
      case 't':
        value = true;
        break;
      case 'f':
        value = false;
        break;
      case 'n':
        break;
      default:
        // Checked already: read again for its value.
        CompactReader(written.data(), written.data() + written.size()).number(&value);
        break;
    }
    objectEntries.emplace_back(unescape(entry.key), std::move(value));
  }
  return CompactJsonObject(std::move(members), std::move(nested));
}

void CompactJsonObject::appendString(std::string& out, std::string_view text) {
  if (isPlain(text)) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += JsonMap(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

namespace {

// Integers are written in plain decimal, as the dump writes them.
template <typename Integer>
void appendInteger(std::string& out, Integer value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

}  // namespace

std::string CompactJsonObject::write(const JsonMap& members) const {
  if (!members.is_object()) {
    return members.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  std::size_t size = 2;
  for (const std::string_view text : m_nested) size += text.size();
  std::string out;
  out.reserve(size + members.size() * 48);
  out += '{';
  bool first = true;
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (!first) out += ',';
    first = false;
    appendString(out, it.key());
    out += ':';
    const JsonMap& value = it.value();
    if (value.is_binary()) {
      out += m_nested.at(static_cast<std::size_t>(value.get_binary().subtype()));
    } else if (value.is_string()) {
      appendString(out, value.get_ref<const std::string&>());
    } else if (value.is_number_unsigned()) {
      appendInteger(out, value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
      appendInteger(out, value.get<std::int64_t>());
    } else if (value.is_boolean()) {
      out += value.get<bool>() ? "true" : "false";
    } else if (value.is_null()) {
      out += "null";
    } else {
      out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }
  out += '}';
  return out;
}

}  // namespace velmorant
