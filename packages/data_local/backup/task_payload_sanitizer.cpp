#include "data_local/backup/task_payload_sanitizer.h"

#include "core_domain/json_map.h"

#include <QByteArrayView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace velmorant {

namespace {

using Member = TaskPayloadSanitizer::Member;

constexpr std::string_view kDeviceKey = "deviceId";
constexpr std::string_view kRestoredKey = "restoredFromDeviceId";

// Deeper payloads are left to the decoder.
constexpr int kMaxEncoderFormDepth = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a JSON text is exactly what json::encode writes for the value it
// holds, so that decoding and encoding it again gives the same bytes: no
// space between tokens; strings of valid UTF-8 without control characters,
// escaped only where the encoder escapes (\" \\ \b \f \n \r \t, and \u00xx
// in lower case for the other control characters); integers without a sign
// on zero and within 64 bits; other numbers in the encoder's shortest form;
// no key twice in one object (the decoder keeps only the last). Reads the
// outer object's members on the way.
class EncoderForm {
 public:
  EncoderForm(std::string_view text, std::vector<std::string_view>& keys)
      : m_text(text), m_keys(keys) {}

  bool outerObject(std::vector<Member>& members) {
    m_keys.clear();
    members.clear();
    return object(0, &members) && m_at == m_text.size();
  }

 private:
  char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

  bool value(int depth) {
    if (depth > kMaxEncoderFormDepth) return false;
    switch (peek()) {
      case '{':
        return object(depth, nullptr);
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  bool object(int depth, std::vector<Member>* members) {
    if (peek() != '{') return false;
    ++m_at;
    if (peek() == '}') {
      ++m_at;
      return true;
    }
    const std::size_t firstKey = m_keys.size();
    for (;;) {
      const std::size_t begin = m_at;
      if (!string()) return false;
      const std::string_view key = m_text.substr(begin + 1, m_at - begin - 2);
      m_keys.push_back(key);
      if (peek() != ':') return false;
      const std::size_t valueBegin = ++m_at;
      if (!value(depth + 1)) return false;
      if (members) members->push_back(Member{key, begin, valueBegin, m_at});
      const char next = peek();
      ++m_at;
      if (next == '}') break;
      if (next != ',') return false;
    }
    // Escapes have one form each here, so equal keys have equal texts.
    const auto keys = m_keys.begin() + static_cast<std::ptrdiff_t>(firstKey);
    std::sort(keys, m_keys.end());
    const bool unique = std::adjacent_find(keys, m_keys.end()) == m_keys.end();
    m_keys.erase(keys, m_keys.end());
    return unique;
  }

  bool array(int depth) {
    ++m_at;
    if (peek() == ']') {
      ++m_at;
      return true;
    }
    for (;;) {
      if (!value(depth + 1)) return false;
      const char next = peek();
      ++m_at;
      if (next == ']') return true;
      if (next != ',') return false;
    }
  }

  bool string() {
    if (peek() != '"') return false;
    const std::size_t begin = ++m_at;
    bool ascii = true;
    for (;;) {
      if (m_at >= m_text.size()) return false;
      const auto c = static_cast<unsigned char>(m_text[m_at]);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c >= 0x80) ascii = false;
      if (c == '\\' && !escape()) return false;
      ++m_at;
    }
    if (!ascii && !QByteArrayView(m_text.data() + begin, qsizetype(m_at - begin)).isValidUtf8()) {
      return false;
    }
    ++m_at;
    return true;
  }

  // At a backslash: steps to the last character of an escape the encoder
  // writes.
  bool escape() {
    if (m_at + 1 >= m_text.size()) return false;
    switch (m_text[m_at + 1]) {
      case '"':
      case '\\':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        ++m_at;
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    if (m_at + 5 >= m_text.size()) return false;
    const std::string_view hex = m_text.substr(m_at + 2, 4);
    const char high = hex[2];
    const char low = hex[3];
    if (hex[0] != '0' || hex[1] != '0' || (high != '0' && high != '1')) return false;
    int code = high == '1' ? 16 : 0;
    if (isDigit(low)) {
      code += low - '0';
    } else if (low >= 'a' && low <= 'f') {
      code += low - 'a' + 10;
    } else {
      return false;
    }
    // These five have escapes of their own.
    if (code == 0x08 || code == 0x09 || code == 0x0a || code == 0x0c || code == 0x0d) return false;
    m_at += 5;
    return true;
  }

  bool word(std::string_view expected) {
    if (m_text.substr(m_at, expected.size()) != expected) return false;
    m_at += expected.size();
    return true;
  }

  bool number() {
    const std::size_t begin = m_at;
    bool whole = true;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (isDigit(c) || (c == '-' && m_at == begin)) {
        ++m_at;
      } else if (c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
        whole = false;
        ++m_at;
      } else {
        break;
      }
    }
    const std::string_view token = m_text.substr(begin, m_at - begin);
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (whole) {
      const std::string_view digits = token.substr(token.starts_with('-') ? 1 : 0);
      if (digits.empty() || (digits[0] == '0' && digits.size() > 1) || token == "-0") return false;
      // The decoder keeps a whole number within 64 bits as it is; a larger
      // one becomes a double.
      if (token.starts_with('-')) {
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        return error == std::errc() && end == last;
      }
      std::uint64_t number = 0;
      const auto [end, error] = std::from_chars(first, last, number);
      return error == std::errc() && end == last;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || !std::isfinite(number)) return false;
    // The same shortest form the encoder writes.
    char written[64];
    char* writtenEnd = nlohmann::detail::to_chars(written, written + sizeof written, number);
    return std::string_view(written, static_cast<std::size_t>(writtenEnd - written)) == token;
  }

  std::string_view m_text;
  std::vector<std::string_view>& m_keys;
  std::size_t m_at = 0;
};

// A device id the encoder writes as it is between quotes: UTF-8 without
// control characters, quotes or backslashes.
bool isPlainText(std::string_view text) {
  bool ascii = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == '"' || byte == '\\') return false;
    if (byte >= 0x80) ascii = false;
  }
  return ascii || QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8();
}

const Member* memberNamed(const std::vector<Member>& members, std::string_view key) {
  const auto found = std::find_if(members.begin(), members.end(),
                                  [&](const Member& member) { return member.key == key; });
  return found == members.end() ? nullptr : &*found;
}

// The payload decoded whole, changed and encoded again.
TaskPayloadSanitizer::Outcome sanitizedByDecoding(std::string_view payload,
                                                  std::optional<std::string_view> rowDeviceId,
                                                  std::string& rewritten) {
  using Outcome = TaskPayloadSanitizer::Outcome;
  JsonMap object;
  try {
    object = JsonMap::parse(payload.begin(), payload.end());
  } catch (const nlohmann::json::exception&) {
    return Outcome::unreadable;
  }
  if (!object.is_object()) return Outcome::unreadable;
  std::optional<std::string> sourceDevice;
  if (rowDeviceId) sourceDevice.emplace(*rowDeviceId);
  if (const auto found = object.find(kDeviceKey); found != object.end() && !found->is_null()) {
    if (!found->is_string()) return Outcome::unreadable;
    sourceDevice = found->get<std::string>();
  }
  if (sourceDevice && !sourceDevice->empty()) {
    const auto restored = object.find(kRestoredKey);
    if (restored == object.end() || restored->is_null()) {
      object[std::string(kRestoredKey)] = *sourceDevice;
    }
  }
  object.erase(std::string(kDeviceKey));
  rewritten = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return Outcome::rewritten;
}

}  // namespace

TaskPayloadSanitizer::Outcome TaskPayloadSanitizer::sanitize(
    std::string_view payload, std::optional<std::string_view> rowDeviceId, std::string& rewritten) {
  if (!EncoderForm(payload, m_keys).outerObject(m_members)) {
    return sanitizedByDecoding(payload, rowDeviceId, rewritten);
  }
  const Member* device = memberNamed(m_members, kDeviceKey);
  const Member* restored = memberNamed(m_members, kRestoredKey);
  const auto valueOf = [&](const Member& member) {
    return payload.substr(member.valueBegin, member.end - member.valueBegin);
  };
  // The device it came from, quoted as the encoder writes it: a text in the
  // encoder's form is written again as it stands.
  std::string_view quotedSource;
  if (device && valueOf(*device) != "null") {
    if (!valueOf(*device).starts_with('"')) return Outcome::unreadable;
    quotedSource = valueOf(*device);
  } else if (rowDeviceId) {
    if (!isPlainText(*rowDeviceId)) return sanitizedByDecoding(payload, rowDeviceId, rewritten);
    m_quotedRowDevice.assign(1, '"').append(*rowDeviceId).push_back('"');
    quotedSource = m_quotedRowDevice;
  }
  const bool restore =
      quotedSource.size() > 2 && (restored == nullptr || valueOf(*restored) == "null");
  if (device == nullptr && !restore) return Outcome::unchanged;

  rewritten.clear();
  rewritten.reserve(payload.size() + kRestoredKey.size() + quotedSource.size() + 4);
  rewritten.push_back('{');
  bool first = true;
  const auto separate = [&] {
    if (!first) rewritten.push_back(',');
    first = false;
  };
  for (const Member& member : m_members) {
    if (&member == device) continue;
    separate();
    if (&member == restored && restore) {
      rewritten.append(payload.substr(member.begin, member.valueBegin - member.begin));
      rewritten.append(quotedSource);
    } else {
      rewritten.append(payload.substr(member.begin, member.end - member.begin));
    }
  }
  if (restore && restored == nullptr) {
    separate();
    rewritten.push_back('"');
    rewritten.append(kRestoredKey);
    rewritten.append("\":");
    rewritten.append(quotedSource);
  }
  rewritten.push_back('}');
  return Outcome::rewritten;
}

}  // namespace velmorant
